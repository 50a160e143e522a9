#pragma once

#include "core/model/PellanState.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <variant>

namespace pellans {

// What the folded Notch shows: the review requests waiting for the user, or that a source
// needs the user to sign in again.
struct Badge {
    // The number of distinct review requests waiting, 0 or more.
    struct ReviewsRequested {
        qint64 count = 0;
        friend bool operator==(const ReviewsRequested&, const ReviewsRequested&) = default;
    };
    // Some Pellan's last refresh failed because a source needs the user to sign in again.
    struct NeedsSignIn {
        friend bool operator==(const NeedsSignIn&, const NeedsSignIn&) = default;
    };

    std::variant<ReviewsRequested, NeedsSignIn> value;

    static Badge reviewsRequested(qint64 count) { return {ReviewsRequested{count}}; }
    static Badge needsSignIn() { return {NeedsSignIn{}}; }

    // The badge of the stored Pellan states. A needed sign-in anywhere wins, even in a Pellan
    // that does not count toward the badge: the user cannot see the counts without it.
    static Badge fromStates(const PellanStates& states);

    bool isNeedsSignIn() const { return std::holds_alternative<NeedsSignIn>(value); }
    // The review requests counted; a needed sign-in counts as 0.
    qint64 count() const;

    // The short text: "!", nothing for no reviews, or the count.
    QString text() const;
    QString accessibilityLabel() const;
    // Whether the count went up since the previous badge; never for the first badge.
    bool rose(const std::optional<Badge>& previous) const;

    friend bool operator==(const Badge&, const Badge&) = default;
};

inline size_t qHash(const Badge& badge, size_t seed = 0) noexcept {
    return badge.isNeedsSignIn() ? ::qHashMulti(seed, 1) : ::qHashMulti(seed, 0, badge.count());
}

} // namespace pellans
