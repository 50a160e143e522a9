#pragma once

#include "core/model/Item.h"

#include "tests/testsupport/Fakes.h"

#include <QString>

namespace pellans::test {

// The instant the row fixtures are built at, and the update time five minutes before it.
inline QDateTime rowNow() {
    return date("2024-05-01T12:00:00Z");
}
inline QDateTime fiveMinutesAgo() {
    return date("2024-05-01T11:55:00Z");
}

inline Item gitHubItem(ItemKind kind, ItemState state = ItemState::open) {
    using namespace Qt::StringLiterals;
    Item item;
    item.kind = kind;
    item.url = Url(u"https://github.com/octo/api/pull/12"_s);
    item.repository = u"octo/api"_s;
    item.number = 12;
    item.title = u"Speed up the parser"_s;
    item.state = state;
    item.updatedAt = fiveMinutesAgo();
    item.author = Author{u"mona"_s, Url(u"https://avatars.githubusercontent.com/u/1?v=4"_s)};
    return item;
}

inline Item linearItem() {
    using namespace Qt::StringLiterals;
    Item item;
    item.kind = ItemKind::linearIssue;
    item.url = Url(u"https://linear.app/acme/issue/ENG-7/fix-it"_s);
    item.repository = u"Engineering"_s;
    item.identifier = u"ENG-7"_s;
    item.issueId = u"issue-7"_s;
    item.title = u"Fix the sync"_s;
    item.updatedAt = fiveMinutesAgo();
    return item;
}

} // namespace pellans::test
