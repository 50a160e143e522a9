/*
 * Derives a card's account and status text from its sign-in case, and hashes cards from the same
 * fields that equality compares. Only the Connected and NeedsSignIn cases carry an account; the
 * status text names the source but never the account.
 */
#include "app/appmodel/SourceCard.h"

#include "core/model/SourceProfile.h"

using namespace Qt::StringLiterals;

namespace pellans {

std::optional<QString> SourceCard::State::account() const {
    if (const auto* connected = std::get_if<Connected>(&value))
        return connected->account;
    if (const auto* needsSignIn = std::get_if<NeedsSignIn>(&value))
        return needsSignIn->account;
    return std::nullopt;
}

QString SourceCard::statusText() const {
    if (std::holds_alternative<State::Connected>(state.value))
        return u"Connected to "_s + title(source);
    if (std::holds_alternative<State::NeedsSignIn>(state.value))
        return title(source) + u" needs you to sign in again"_s;
    if (std::holds_alternative<State::SigningIn>(state.value))
        return u"Waiting for the code on GitHub"_s;
    return u"Not connected"_s;
}

size_t qHash(const SourceCard::State& state, size_t seed) noexcept {
    // The case index is mixed with the account, so Connected("a") and NeedsSignIn("a") hash
    // differently; cases without an account contribute an empty string.
    return qHashMulti(seed, state.value.index(), state.account().value_or(QString()));
}

size_t qHash(const SourceCard& card, size_t seed) noexcept {
    const std::optional<AccountAvatar>& avatar = card.avatar;
    // Hashing the avatar's presence and the url's presence as separate flags keeps "no avatar" and
    // "avatar without url" apart even though both feed the same empty texts.
    const QString url = avatar && avatar->url ? avatar->url->text() : QString();
    return qHashMulti(seed, card.source, card.state, avatar.has_value(),
                      avatar && avatar->url.has_value(), url,
                      avatar ? avatar->initials : QString());
}

} // namespace pellans
