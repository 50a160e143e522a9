#pragma once

#include "core/presentation/RowParts.h"
#include "core/support/Json.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace pellans {

// The icon of a notification-thread row: which glyph, its colour class, and what it stands
// for in words (read out in place of the glyph).
struct NotificationIcon {
    // Raw names through enumText / enumFromText; every case, in order, through enumCases.
    enum class Name {
        gitPullRequest,
        gitPullRequestDraft,
        gitMerge,
        gitPullRequestClosed,
        issueOpened,
        issueClosed,
        skip,
        commentDiscussion,
        discussionClosed,
        tag,
        xCircle,
        checkCircle,
        play,
        shield,
        gitCommit,
        bell,
    };

    Name name = Name::bell;
    StatusTone tone = StatusTone::neutral;
    QString label;

    friend bool operator==(const NotificationIcon&, const NotificationIcon&) = default;
};

template <>
struct EnumTexts<NotificationIcon::Name> {
    using N = NotificationIcon::Name;
    static constexpr std::array<std::pair<N, std::u16string_view>, 16> table{{
        {N::gitPullRequest, u"git-pull-request"},
        {N::gitPullRequestDraft, u"git-pull-request-draft"},
        {N::gitMerge, u"git-merge"},
        {N::gitPullRequestClosed, u"git-pull-request-closed"},
        {N::issueOpened, u"issue-opened"},
        {N::issueClosed, u"issue-closed"},
        {N::skip, u"skip"},
        {N::commentDiscussion, u"comment-discussion"},
        {N::discussionClosed, u"discussion-closed"},
        {N::tag, u"tag"},
        {N::xCircle, u"x-circle"},
        {N::checkCircle, u"check-circle"},
        {N::play, u"play"},
        {N::shield, u"shield"},
        {N::gitCommit, u"git-commit"},
        {N::bell, u"bell"},
    }};
};

// What a thread row lets the user do with its thread. Never stored.
enum class ThreadAction { done, unsubscribe, markRead };

template <>
struct EnumTexts<ThreadAction> {
    static constexpr std::array<std::pair<ThreadAction, std::u16string_view>, 3> table{{
        {ThreadAction::done, u"done"},
        {ThreadAction::unsubscribe, u"unsubscribe"},
        {ThreadAction::markRead, u"mark-read"},
    }};
};

// One action as a row offers it: its short visible name and the spoken label that names the
// thread.
struct ThreadActionOffer {
    ThreadAction action = ThreadAction::done;
    QString name;
    QString label;
    friend bool operator==(const ThreadActionOffer&, const ThreadActionOffer&) = default;
};

size_t qHash(NotificationIcon::Name name, size_t seed = 0) noexcept;
size_t qHash(ThreadAction action, size_t seed = 0) noexcept;
size_t qHash(const NotificationIcon& icon, size_t seed = 0) noexcept;
size_t qHash(const ThreadActionOffer& offer, size_t seed = 0) noexcept;

} // namespace pellans
