/*
 * Builds the open Notch's view from the application state and the Notch's own memory. The view
 * holds the ordered cells, the refresh warning, the dropped-Pellans note, whether a more-actions
 * menu is open, and the commands to send. Cells are a connect prompt, sign-in prompts, a message
 * or Pellan cards. NotchCell gives each cell its id, name, spoken label and account mark, and the
 * qHash functions fold the whole view so that equal views hash equally.
 */
#include "core/presentation/NotchView.h"

#include "core/engine/SourceStatusesOf.h"
#include "core/model/SourceProfile.h"
#include "core/presentation/AppState.h"
#include "core/presentation/ModelHash.h"
#include "core/presentation/ValueHash.h"

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

bool menuIsOpen(const NotchMemory& memory) {
    // Besides the open flag, a threads run that is counting or confirming, or a deletion that is
    // finding or confirming, counts as an open menu. Those are the steps its menu view shows.
    if (memory.moreActionsOpen)
        return true;
    const auto& run = memory.allThreadsRun;
    if (run && (run->step.asCounting() || run->step.asConfirming()))
        return true;
    const auto& deletion = memory.linearDeletion;
    return deletion && (deletion->step.isFinding() || deletion->step.asConfirming());
}

} // namespace

const PellanCard* NotchCell::asCard() const {
    const auto* card = std::get_if<Card>(&value);
    return card ? &card->card : nullptr;
}

QString NotchCell::id() const {
    // Ids are fixed per case: a sign-in cell uses "sign-in-" plus the source's stored text, and a
    // card uses the card's own id.
    if (std::holds_alternative<ConnectAccount>(value))
        return u"connect-account"_s;
    if (const auto* signIn = std::get_if<SignIn>(&value))
        return u"sign-in-"_s + enumText(signIn->source);
    if (const PellanCard* card = asCard())
        return card->id();
    return u"message"_s;
}

QString NotchCell::name() const {
    if (std::holds_alternative<ConnectAccount>(value))
        return u"Connect an account"_s;
    if (const auto* signIn = std::get_if<SignIn>(&value))
        return u"Sign in to "_s + profile(signIn->source).title;
    if (const PellanCard* card = asCard())
        return card->view.pellan.name;
    // Any cell not matched above is taken to be a message.
    return std::get<Message>(value).text;
}

QString NotchCell::accessibilityLabel() const {
    const PellanCard* card = asCard();
    if (!card)
        return name();
    const Pellan& pellan = card->view.pellan;
    // A name that already holds the source's title, ignoring case, is spoken as it is. With the
    // title "Linear", the name "Triage" is spoken as "Triage, Linear".
    const QString title = profile(pellan.source).title;
    // Without a locale, so every machine speaks the same label.
    if (pellan.name.contains(title, Qt::CaseInsensitive))
        return pellan.name;
    return pellan.name + u", "_s + title;
}

std::optional<SourceName> NotchCell::accountMark() const {
    if (const PellanCard* card = asCard())
        return card->view.pellan.source;
    return std::nullopt;
}

NotchView NotchView::make(const AppState& state, const NotchMemory& memory, const QTimeZone& zone) {
    NotchView view;
    view.menuOpen = menuIsOpen(memory);
    // Without any account, only the connect cell shows, with no warning, note or commands.
    if (state.accounts.sources().isEmpty()) {
        view.cells.append(NotchCell::connectAccount());
        return view;
    }

    QList<SourceName> signIns;
    // Sign-in cells follow the order of allSourceNames.
    for (const SourceName source : allSourceNames()) {
        if (needsSignIn(statusOf(state.sourceStatuses, source)))
            signIns.append(source);
    }
    view.warning = state.refreshWarning;
    // The sign-in cell already says so.
    if (view.warning && view.warning->source && signIns.contains(*view.warning->source))
        view.warning.reset();
    view.droppedNote = state.droppedPellansNote;

    // Sign-in cells come first, then the empty-list message, then the cards grouped by source in
    // allSourceNames order. Each group keeps the order of state.views.
    for (const SourceName source : signIns)
        view.cells.append(NotchCell::signIn(source));
    if (state.emptyListMessage)
        view.cells.append(NotchCell::message(*state.emptyListMessage));
    for (const SourceName source : allSourceNames()) {
        for (const PellanView& pellanView : state.views) {
            if (pellanView.pellan.source != source)
                continue;
            view.cells.append(NotchCell::pellan(
                PellanCard{pellanView, PellanHeading::make(pellanView, memory, zone)}));
        }
    }

    for (const PellanView& pellanView : state.views) {
        // A recently-finished view is sent only for a Pellan whose finished list the memory holds
        // open and which still has unseen items.
        if (memory.finishedOpen.contains(pellanView.id()) && pellanView.recentlyFinished &&
            pellanView.recentlyFinished->unseen > 0)
            view.commands.append(NotchCommand::viewRecentlyFinished(pellanView.id()));
    }
    return view;
}

size_t qHash(const PellanCard& card, size_t seed) noexcept {
    return ValueHash(seed)(card.view)(card.heading).value();
}

size_t qHash(const NotchCell& cell, size_t seed) noexcept {
    ValueHash hash(seed);
    // The case index comes first, so cells of different kinds with similar payloads hash apart.
    hash(cell.value.index());
    if (const auto* signIn = std::get_if<NotchCell::SignIn>(&cell.value))
        hash(signIn->source);
    if (const PellanCard* card = cell.asCard())
        hash(*card);
    if (const auto* message = std::get_if<NotchCell::Message>(&cell.value))
        hash(message->text);
    return hash.value();
}

size_t qHash(const NotchView& view, size_t seed) noexcept {
    ValueHash hash(seed);
    // The warning is hashed through modelHash, because the domain value brings no qHash of its
    // own.
    hash(view.cells)(view.warning.has_value());
    if (view.warning)
        hash(modelHash(*view.warning));
    return hash(view.droppedNote)(view.menuOpen)(view.commands).value();
}

} // namespace pellans
