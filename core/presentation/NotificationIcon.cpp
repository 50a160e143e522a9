/*
 * Provides qHash overloads for notification icons, thread actions and action offers. Enums hash by
 * their raw text from enumText, not by numeric value, and each struct feeds its fields into
 * ValueHash one after another.
 */
#include "core/presentation/NotificationIcon.h"

#include "core/presentation/ValueHash.h"

namespace pellans {

size_t qHash(NotificationIcon::Name name, size_t seed) noexcept {
    return ::qHash(enumText(name), seed);
}

size_t qHash(ThreadAction action, size_t seed) noexcept {
    return ::qHash(enumText(action), seed);
}

size_t qHash(const NotificationIcon& icon, size_t seed) noexcept {
    return ValueHash(seed)(enumText(icon.name))(icon.tone)(icon.label).value();
}

size_t qHash(const ThreadActionOffer& offer, size_t seed) noexcept {
    return ValueHash(seed)(enumText(offer.action))(offer.name)(offer.label).value();
}

} // namespace pellans
