/*
 * Checks the raw names of notification icons and thread actions, and that icons and action offers
 * hash and compare by every field, so sets keep distinct ones apart.
 */
#include "core/presentation/NotificationIcon.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using Name = NotificationIcon::Name;

namespace notificationicontest {

TEST(NotificationIcon, RawNamesInTableOrder) {
    // Raw names in declaration order; each case's int value must equal its position here, and its
    // text must parse back to it.
    const char* const raw[] = {"git-pull-request",
                               "git-pull-request-draft",
                               "git-merge",
                               "git-pull-request-closed",
                               "issue-opened",
                               "issue-closed",
                               "skip",
                               "comment-discussion",
                               "discussion-closed",
                               "tag",
                               "x-circle",
                               "check-circle",
                               "play",
                               "shield",
                               "git-commit",
                               "bell"};
    const auto cases = enumCases<Name>();
    ASSERT_EQ(cases.size(), std::size(raw));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const QString text = QString::fromLatin1(raw[i]);
        EXPECT_EQ(int(cases[i]), int(i));
        EXPECT_EQ(enumText(cases[i]), text);
        EXPECT_EQ(enumFromText<Name>(text), cases[i]);
    }
    // Parsing accepts only the exact kebab-case text: a camelCase or capitalised name gives
    // nullopt.
    EXPECT_EQ(enumFromText<Name>(u"gitMerge"), std::nullopt);
    EXPECT_EQ(enumFromText<Name>(u"Bell"), std::nullopt);
}

TEST(NotificationIcon, ThreadActionsFromTheirExactRawText) {
    EXPECT_EQ(enumFromText<ThreadAction>(u"done"), ThreadAction::done);
    EXPECT_EQ(enumFromText<ThreadAction>(u"unsubscribe"), ThreadAction::unsubscribe);
    EXPECT_EQ(enumFromText<ThreadAction>(u"mark-read"), ThreadAction::markRead);
    // markRead's raw text is "mark-read"; other capitalisations and camelCase fail to parse.
    EXPECT_EQ(enumFromText<ThreadAction>(u"Mark-Read"), std::nullopt);
    EXPECT_EQ(enumFromText<ThreadAction>(u"markRead"), std::nullopt);
    EXPECT_EQ(enumText(ThreadAction::markRead), u"mark-read"_s);
}

TEST(NotificationIcon, HashesTellIconsAndOffersApart) {
    // Four icons with one duplicate: changing only the tone or only the name keeps an icon
    // distinct, so three remain.
    const QSet<NotificationIcon> icons{
        {Name::gitMerge, StatusTone::merged, u"Merged pull request"_s},
        {Name::gitMerge, StatusTone::merged, u"Merged pull request"_s},
        {Name::gitMerge, StatusTone::bad, u"Merged pull request"_s},
        {Name::bell, StatusTone::merged, u"Merged pull request"_s}};
    EXPECT_EQ(icons.size(), 3);
    // Offers that differ only in their third text stay apart, and the duplicate collapses, leaving
    // two.
    const QSet<ThreadActionOffer> offers{{ThreadAction::done, u"Done"_s, u"Done api#1"_s},
                                         {ThreadAction::done, u"Done"_s, u"Done api#1"_s},
                                         {ThreadAction::done, u"Done"_s, u"Done api#2"_s}};
    EXPECT_EQ(offers.size(), 2);
}

} // namespace notificationicontest
