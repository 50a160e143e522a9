#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace pellans {

// One secret text: the GitHub token, or the Linear credentials.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    // The kept text; absent when none is kept.
    virtual QCoro::Task<std::optional<QString>> token() = 0;
    // Replaces the kept text; absent deletes it (also when none is kept).
    virtual QCoro::Task<void> setToken(std::optional<QString> token) = 0;
};

} // namespace pellans
