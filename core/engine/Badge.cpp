#include "core/engine/Badge.h"

#include "core/model/Pellan.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace pellans {

Badge Badge::fromStates(const PellanStates& states) {
    for (const PellanState& state : states) {
        if (state.failure == SourceFailure::needsSignIn)
            return needsSignIn();
    }
    // The same pull request listed by two Pellans, or twice in one, is one request.
    QSet<Url> requested;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (!Pellan::countsTowardBadgeFor(it.key()))
            continue;
        for (const Item& item : it->items) {
            // Items beyond the first page are only there because the user asked for more;
            // the badge stays the same whether or not they did.
            if (item.reviewRequestedFromViewer == true && item.beyondFirstPage != true)
                requested.insert(item.url);
        }
    }
    return reviewsRequested(requested.size());
}

qint64 Badge::count() const {
    const auto* reviews = std::get_if<ReviewsRequested>(&value);
    return reviews ? reviews->count : 0;
}

QString Badge::text() const {
    if (isNeedsSignIn())
        return u"!"_s;
    return count() == 0 ? QString() : QString::number(count());
}

QString Badge::accessibilityLabel() const {
    if (isNeedsSignIn())
        return u"Sign in needed"_s;
    switch (count()) {
    case 0:
        return u"No reviews requested"_s;
    case 1:
        return u"1 review requested"_s;
    default:
        return QString::number(count()) + u" reviews requested"_s;
    }
}

bool Badge::rose(const std::optional<Badge>& previous) const {
    return previous && count() > previous->count();
}

} // namespace pellans
