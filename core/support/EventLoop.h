#pragma once

#include <functional>

namespace pellans {

// Runs `work` on a later turn of the event loop, never inside the caller.
void postToEventLoop(std::function<void()> work);

} // namespace pellans
