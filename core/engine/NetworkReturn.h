#pragma once

namespace pellans {

// Notices the network coming back, so that a refresh can run at once instead of at the next
// tick of the refresh timer.
class NetworkReturn {
public:
    // Records whether the network is now reachable; true only when it was not and now is.
    bool pathChanged(bool online);

private:
    // Starts as online, so the first report of a network that is up is no return.
    bool online_ = true;
};

} // namespace pellans
