// Writes the store of an isolated run for measuring the launch: four Pellans of 50 items each
// in <folder>/store.json, and "signedInOnce" in that run's settings, so that the Notch is
// shown from the start. The settings go where QSettings puts them ($XDG_CONFIG_HOME).
//
//   shell_launch_store <folder>

#include "app/shell/Storage.h"
#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/persistence/JSONFileStore.h"

#include "tests/testsupport/Async.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTimeZone>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

// The number of items written for each Pellan in Pellan::all().
constexpr int itemsPerPellan = 50;

// Item n of a Pellan is built only from its inputs. Its fields vary with n, so the list is not
// uniform.
Item itemOf(const Pellan& pellan, int n, const QDateTime& now) {
    Item item;
    item.url = Url(u"https://github.com/octo/"_s + pellan.id + u"/pull/"_s + QString::number(n));
    item.repository = u"octo/api"_s;
    item.number = n;
    item.title = u"Make the thing number "_s + QString::number(n) + u" faster and safer"_s;
    // Each item is 17 minutes older than the one before; for n = 3 that is 51 minutes before now.
    item.updatedAt = now.addSecs(-60LL * 17 * n);
    // Items with an even n are unread, which is half of them.
    item.unread = n % 2 == 0;
    // With n below 50, n % 50 equals n, so every item has its own author.
    item.author = Author{u"someone"_s + QString::number(n % 50),
                         Url(u"https://avatars.githubusercontent.com/u/"_s + QString::number(n))};
    // The Linear inbox gets issue-style fields, notifications get thread ids and a reason, and
    // every other Pellan gets CI status, checks and labels.
    if (pellan.id == Pellan::linearInbox().id) {
        item.kind = ItemKind::linearIssue;
        item.url = Url(u"https://linear.app/acme/issue/ENG-"_s + QString::number(n));
        item.identifier = u"ENG-"_s + QString::number(n);
        item.threadId = u"notification-"_s + QString::number(n);
        item.reason = u"issueNewComment"_s;
        item.workflowState = WorkflowState{u"In Progress"_s, u"#f2c94c"_s, u"started"_s};
    } else if (pellan.id == Pellan::notifications().id) {
        // The thread id is distinct for each n.
        item.threadId = QString::number(9000000 + n);
        item.reason = u"review_requested"_s;
        item.kind = ItemKind::pullRequest;
    } else {
        item.kind = pellan.kind == PellanKind::issues ? ItemKind::issue : ItemKind::pullRequest;
        // Every fourth item fails CI: n = 0, 4, 8 and so on.
        item.ciStatus = n % 4 == 0 ? CiStatus::failing : CiStatus::passing;
        item.checks = Checks{9, 10};
        item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}};
    }
    return item;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Wrong usage exits with 2, which keeps it apart from 1, a settings failure.
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_launch_store <folder>\n");
        return 2;
    }
    // A relative argument is resolved against the current directory now, and the store and the
    // settings name both use the result.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // One timestamp serves all items and every refreshedAt, so the items' ages relative to each
    // other are fixed.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    PellanStates states;
    for (const Pellan& pellan : Pellan::all()) {
        PellanState state;
        for (int n = 0; n < itemsPerPellan; ++n)
            state.items.append(itemOf(pellan, n, now));
        state.refreshedAt = now;
        state.kind = pellan.kind;
        states.insert(pellan.id, state);
    }
    auto store = std::make_shared<JSONFileStore>(folder);
    // test::run waits for each write to finish before the next step.
    test::run(store->setPellans(Pellan::all()));
    test::run(store->setPellanStates(states));

    // The settings use the same domain name that an isolated run of this folder uses.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       shell::isolatedDomainName(folder));
    settings.setValue(u"signedInOnce"_s, true);
    // sync writes now, so status() below reflects any write error.
    settings.sync();
    // The store file and the settings file are printed for the caller.
    std::printf("%s\n%s\n", qPrintable(QDir(folder).filePath(u"store.json"_s)),
                qPrintable(settings.fileName()));
    return settings.status() == QSettings::NoError ? 0 : 1;
}
