#pragma once

#include <QHashFunctions>
#include <QList>

#include <optional>
#include <type_traits>

namespace pellans {

// Folds the fields of a view value into one hash, in the order they are added. An optional
// adds whether it holds a value before the value itself, so an absent field and an empty
// one hash apart; a list adds its length, then each element.
class ValueHash {
public:
    explicit ValueHash(size_t seed) noexcept
        : seed_(seed) {}

    template <typename T>
    ValueHash& operator()(const T& value) {
        if constexpr (std::is_enum_v<T>) {
            seed_ = combine(seed_, int(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            seed_ = combine(seed_, int(value));
        } else {
            seed_ = combine(seed_, value);
        }
        return *this;
    }

    template <typename T>
    ValueHash& operator()(const std::optional<T>& value) {
        (*this)(value.has_value());
        if (value)
            (*this)(*value);
        return *this;
    }

    template <typename T>
    ValueHash& operator()(const QList<T>& values) {
        (*this)(values.size());
        for (const T& value : values)
            (*this)(value);
        return *this;
    }

    size_t value() const noexcept { return seed_; }

private:
    template <typename T>
    static size_t combine(size_t seed, const T& value) {
        return QtPrivate::QHashCombine()(seed, value);
    }

    size_t seed_;
};

} // namespace pellans
