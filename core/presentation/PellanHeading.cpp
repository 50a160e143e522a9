/*
 * Builds the heading of a Pellan card from its PellanView and the Notch's memory. make gives bulk
 * actions and a status line only to the notifications Pellan and the Linear inbox, depending on
 * which bulk run the memory holds and at what step; any other Pellan gets only the count, warning,
 * finished flag and an absent toggle. The helpers decide when a run is asking the user, which
 * forces its menu open, and when a run in flight hides the actions. sourceWarningText words a
 * failed fetch, and the qHash overloads fold every field, including the held variant case, into
 * ValueHash.
 */
#include "core/presentation/PellanHeading.h"

#include "core/model/SourceProfile.h"
#include "core/presentation/LinearRunTexts.h"
#include "core/presentation/ModelHash.h"
#include "core/presentation/ValueHash.h"

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

using DeletionStep = LinearDeletionRun::Step;

// An all-threads run asks the user while it is counting or confirming; an absent run never asks.
bool allThreadsAsks(const std::optional<AllThreadsRun>& run) {
    return run && (run->step.asCounting() || run->step.asConfirming());
}

// A deletion run asks while it is finding or confirming; an absent run never asks.
bool deletionAsks(const std::optional<LinearDeletionRun>& run) {
    return run && (run->step.isFinding() || run->step.asConfirming());
}

HeadingActions notificationsActions(const PellanView& view, const NotchMemory& memory,
                                    const QTimeZone& zone) {
    HeadingActions::Notifications actions;
    // Mark-all-read depends only on the view, so it stays offered even when the other actions are
    // hidden below.
    if (view.offersMarkAllRead())
        actions.markAllRead = NotchCommand::markAllThreadsRead();
    const std::optional<AllThreadsRun>& run = memory.allThreadsRun;
    const bool asks = allThreadsAsks(run);
    const bool listsItems = view.items && !view.items->isEmpty();
    const bool sending = run && run->step.asSending();
    // While a run is sending, Done all and the menu are hidden. With no loaded or listed items and
    // nothing asked (for example, items absent and no run), only mark-all-read can remain.
    if ((!listsItems && !asks) || sending)
        return {actions};
    // The short-circuit on asks keeps run from being dereferenced when it is empty, because
    // allThreadsAsks is false for an absent run. The button shows as asking only when the asking
    // run is a Done run.
    actions.doneAll = DoneAll{asks && run->action == AllThreadsAction::done,
                              NotchCommand::countAllThreads(AllThreadsAction::done)};
    // The menu is forced open while a run asks, even if the user never opened it; otherwise it is
    // open only when moreActionsOpen names this Pellan.
    actions.menu = HeadingMenu{AllThreadsRun::menuView(run, zone),
                               asks || memory.moreActionsOpen == view.pellan.id,
                               NotchCommand::confirmAllThreads()};
    return {actions};
}

HeadingActions linearInboxActions(const PellanView& view, const NotchMemory& memory) {
    HeadingActions::LinearInbox actions;
    const std::optional<LinearInboxReadRun>& read = memory.linearInboxRead;
    const std::optional<LinearDeletionRun>& deletion = memory.linearDeletion;
    // A mark-read run that has not ended, or a deletion that is actually deleting, hides the whole
    // menu.
    if (read && !read->asEnded())
        return {actions};
    if (deletion && deletion->step.asDeleting())
        return {actions};
    const bool asks = deletionAsks(deletion);
    // Unlike the notifications case, a loaded but empty list still gets the menu; only an unloaded
    // list with nothing asked leaves it out.
    if (view.items || asks) {
        actions.menu = HeadingMenu{LinearDeletionRun::menuView(deletion),
                                   asks || memory.moreActionsOpen == view.pellan.id,
                                   NotchCommand::confirmLinearDeletion()};
    }
    return {actions};
}

// No status text means no line, which lets the caller fall back to another run's line.
std::optional<HeadingStatus> statusLine(const std::optional<RunStatusText>& text,
                                        NotchCommand close) {
    if (!text)
        return std::nullopt;
    return HeadingStatus{text->text, text->ended, std::move(close)};
}

} // namespace

std::optional<DoneAll> HeadingActions::doneAll() const {
    if (const auto* notifications = std::get_if<Notifications>(&value))
        return notifications->doneAll;
    return std::nullopt;
}

std::optional<NotchCommand> HeadingActions::markAllRead() const {
    if (const auto* notifications = std::get_if<Notifications>(&value))
        return notifications->markAllRead;
    return std::nullopt;
}

std::optional<HeadingMenu> HeadingActions::menu() const {
    // Both cases have a menu member, so the generic lambda reads it from whichever case is held.
    return std::visit([](const auto& actions) { return actions.menu; }, value);
}

PellanHeading PellanHeading::make(const PellanView& view, const NotchMemory& memory,
                                  const QTimeZone& zone) {
    PellanHeading heading;
    const Pellan& pellan = view.pellan;
    // Pellans are matched by comparing ids with those of the built-in Pellans.
    if (pellan.id == Pellan::linearInbox().id) {
        heading.actions = linearInboxActions(view, memory);
        // The deletion's line wins over the mark-read run's.
        heading.status = statusLine(LinearDeletionRun::statusText(memory.linearDeletion),
                                    NotchCommand::cancelLinearDeletion());
        if (!heading.status) {
            heading.status = statusLine(LinearInboxReadRun::statusText(memory.linearInboxRead),
                                        NotchCommand::closeLinearInboxRead());
        }
    } else if (pellan.id == Pellan::notifications().id) {
        heading.actions = notificationsActions(view, memory, zone);
        heading.status = statusLine(AllThreadsRun::statusText(memory.allThreadsRun, zone),
                                    NotchCommand::cancelAllThreads());
    }
    // The fields from here on are filled for every Pellan, whether or not it has bulk actions.
    heading.count = view.countText();
    if (view.failure)
        heading.warning = sourceWarningText(pellan, *view.failure);
    heading.finishedOpen = memory.finishedOpen.contains(pellan.id);
    heading.unreadsOnly = view.unreadsOnlyToggle();
    return heading;
}

QString sourceWarningText(const Pellan& pellan, SourceFailure failure) {
    // The title comes from the source's profile, so the same source always gives the same wording.
    const QString title = profile(pellan.source).title;
    switch (failure) {
    case SourceFailure::needsSignIn:
        return u"Not updated: "_s + title + u" needs you to sign in again."_s;
    case SourceFailure::rateLimited:
        return u"Not updated: "_s + title +
               u"’s rate limit is reached. Showing the last known Items."_s;
    case SourceFailure::offline:
        return u"Not updated: "_s + title + u" can’t be reached. Showing the last known Items."_s;
    case SourceFailure::other:
        break;
    }
    // Only the `other` case leaves the switch. The Linear inbox then speaks of issues, and every
    // other Pellan speaks of Items.
    if (pellan.id == Pellan::linearInbox().id)
        return u"Not updated: Linear returned an error. Showing the last known issues."_s;
    return u"Not updated: "_s + title + u" returned an error. Showing the last known Items."_s;
}

size_t qHash(const NotchMemory& memory, size_t seed) noexcept {
    ValueHash hash(seed);
    // Each optional hashes its presence flag before its contents, so an absent run cannot hash the
    // same as a present one whose hash matches the following fields.
    hash(::qHash(memory.finishedOpen))(memory.moreActionsOpen)(memory.allThreadsRun.has_value());
    if (memory.allThreadsRun)
        hash(modelHash(*memory.allThreadsRun));
    hash(memory.linearInboxRead.has_value());
    if (memory.linearInboxRead)
        hash(modelHash(*memory.linearInboxRead));
    hash(memory.linearDeletion.has_value());
    if (memory.linearDeletion)
        hash(modelHash(*memory.linearDeletion));
    return hash.value();
}

size_t qHash(const DoneAll& doneAll, size_t seed) noexcept {
    return ValueHash(seed)(doneAll.asking)(doneAll.command).value();
}

size_t qHash(const HeadingMenu& menu, size_t seed) noexcept {
    return ValueHash(seed)(modelHash(menu.view))(menu.open)(menu.confirm).value();
}

size_t qHash(const HeadingStatus& status, size_t seed) noexcept {
    return ValueHash(seed)(status.text)(status.ended)(status.close).value();
}

size_t qHash(const HeadingActions& actions, size_t seed) noexcept {
    ValueHash hash(seed);
    // The variant index goes first, so a Notifications case holding only a menu hashes differently
    // from a LinearInbox case with the same menu.
    hash(actions.value.index());
    if (const auto* notifications = std::get_if<HeadingActions::Notifications>(&actions.value))
        hash(notifications->doneAll)(notifications->markAllRead)(notifications->menu);
    if (const auto* inbox = std::get_if<HeadingActions::LinearInbox>(&actions.value))
        hash(inbox->menu);
    return hash.value();
}

size_t qHash(const PellanHeading& heading, size_t seed) noexcept {
    return ValueHash(seed)(heading.count)(heading.warning)(heading.finishedOpen)(
               heading.unreadsOnly)(heading.actions)(heading.status)
        .value();
}

} // namespace pellans
