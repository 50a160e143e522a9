#pragma once

#include "core/persistence/TokenStore.h"

namespace pellans {

// A token kept in memory for the life of the object: test runs and isolated runs.
class MemoryTokenStore : public TokenStore {
public:
    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt)
        : stored_(std::move(token)) {}

    QCoro::Task<std::optional<QString>> token() override;
    QCoro::Task<void> setToken(std::optional<QString> token) override;

private:
    std::optional<QString> stored_;
};

} // namespace pellans
