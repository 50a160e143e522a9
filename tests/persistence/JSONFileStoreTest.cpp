#include "core/persistence/JSONFileStore.h"
#include "core/persistence/Migration.h"

#include "tests/persistence/Fixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace pellans;
using pellans::test::compact;
using pellans::test::date;
using pellans::test::json;
using pellans::test::run;

namespace jsonfilestoretest {

using pellans::test::PrintTo;

class JSONFile : public ::testing::Test {
protected:
    QString folder() const { return root_.path() + u"/Pellans"_s; }
    QString file() const { return folder() + u"/store.json"_s; }

    QByteArray bytes() const {
        QFile in(file());
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

    // The file's JSON, compact with sorted keys.
    QByteArray fileJson() const { return compact(QJsonDocument::fromJson(bytes()).object()); }

    void writeFile(const QByteArray& contents) const {
        QDir().mkpath(folder());
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(contents);
    }

    static mode_t modeOf(const QString& path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        return info.st_mode & 07777;
    }

    QTemporaryDir root_;
};

const char* const emptyFile = R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}}})";

TEST_F(JSONFile, NewInstallReadsDefaultsAndWritesNothing) {
    JSONFileStore store(folder());
    EXPECT_EQ(run(store.pellans()), Pellan::all());
    EXPECT_EQ(run(store.droppedPellans()), std::nullopt);
    EXPECT_EQ(run(store.legacyPellans()), std::nullopt);
    EXPECT_EQ(run(store.signInState()), SignInState{});
    EXPECT_EQ(run(store.linearSignInState()), LinearSignInState{});
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(JSONFile, FirstWriteMakesAPrivateFolderAndFile) {
    JSONFileStore store(folder());
    run(store.setDroppedPellans({}));
    EXPECT_EQ(
        fileJson(),
        R"({"droppedPellans":[],"pellanStates":{},"signInState":{"status":{"signedOut":{}}}})");
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    EXPECT_EQ(modeOf(file()), mode_t(0600));

    // A rewrite keeps the file private, whatever it was.
    ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0644), 0);
    run(store.setUnreadsOnly({u"issues"_s}));
    EXPECT_EQ(modeOf(file()), mode_t(0600));
}

TEST_F(JSONFile, IsPrettyPrintedWithSortedKeys) {
    JSONFileStore store(folder());
    run(store.setUnreadsOnly({u"notifications"_s, u"issues"_s}));
    run(store.setAllDoneThrough(date("2025-03-01T09:30:00Z")));
    const QByteArray text = bytes();
    EXPECT_TRUE(text.startsWith("{\n    \"githubAllDoneThrough\": \"2025-03-01T09:30:00Z\",\n"))
        << text.constData();
    const qsizetype states = text.indexOf("\"pellanStates\"");
    const qsizetype signIn = text.indexOf("\"signInState\"");
    const qsizetype unreads = text.indexOf("\"unreadsOnly\"");
    EXPECT_TRUE(states < signIn && signIn < unreads);
}

// What each write puts into the file, starting from a new install.
struct Shape {
    const char* name;
    std::function<void(JSONFileStore&)> change;
    // The file's members besides "pellanStates" and "signInState", compact.
    const char* members;
};

class JSONFileShapes : public JSONFile, public ::testing::WithParamInterface<Shape> {};

TEST_P(JSONFileShapes, WriteTheirMembersSo) {
    JSONFileStore store(folder());
    GetParam().change(store);
    QJsonObject object = QJsonDocument::fromJson(bytes()).object();
    EXPECT_EQ(compact(object.take(u"pellanStates"_s)), "{}");
    EXPECT_EQ(compact(object.take(u"signInState"_s)), R"({"status":{"signedOut":{}}})");
    EXPECT_EQ(compact(object), GetParam().members);
}

INSTANTIATE_TEST_SUITE_P(
    Members, JSONFileShapes,
    ::testing::Values(
        Shape{
            "pellanSettings",
            [](JSONFileStore& s) {
                QList<Pellan> pellans = Pellan::all();
                pellans[2].switchedOff = true;
                run(s.setPellans(pellans));
            },
            R"({"pellanSettings":[{"id":"notifications"},{"id":"pull-requests"},{"id":"issues","switchedOff":true},{"id":"linear-inbox"}]})"},
        Shape{"emptyMapsAreWritten",
              [](JSONFileStore& s) {
                  run(s.setDismissedItems({}));
                  run(s.setSeenFinishedItems({}));
              },
              R"({"dismissedItems":{},"seenFinishedItems":{}})"},
        Shape{
            "urlKeysAsText",
            [](JSONFileStore& s) {
                run(s.setDismissedItems(
                    {{Url(u"https://github.com/o/r/pull/1"_s),
                      DismissedItem{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    date("2024-05-01T12:00:00Z")}}}));
                run(s.setSeenFinishedItems(
                    {{Url(u"https://github.com/o/r/pull/2"_s), date("2024-05-01T12:00:00Z")}}));
            },
            R"({"dismissedItems":{"https://github.com/o/r/pull/1":{"seenAt":"2024-05-01T12:00:00Z"}},"seenFinishedItems":{"https://github.com/o/r/pull/2":"2024-05-01T12:00:00Z"}})"},
        Shape{"linearSignInState",
              [](JSONFileStore& s) { run(s.setLinearSignInState(LinearSignInState())); },
              R"({"linearSignInState":{"status":{"signedOut":{}}}})"},
        Shape{"doneThreads",
              [](JSONFileStore& s) {
                  run(s.setDoneThreads({{u"42"_s, date("2024-05-01T09:00:00Z")}}));
              },
              R"({"githubDoneThreads":{"42":"2024-05-01T09:00:00Z"}})"},
        Shape{"emptyDoneThreadsRemoveTheMember",
              [](JSONFileStore& s) {
                  run(s.setDoneThreads({{u"42"_s, date("2024-05-01T09:00:00Z")}}));
                  run(s.setDoneThreads({}));
              },
              R"({})"},
        Shape{"unreadsOnlySortedWithoutRepeats",
              [](JSONFileStore& s) {
                  run(s.setUnreadsOnly({u"notifications"_s, u"issues"_s}));
              },
              R"({"unreadsOnly":["issues","notifications"]})"},
        Shape{"emptyUnreadsOnlyRemovesTheMember",
              [](JSONFileStore& s) {
                  run(s.setUnreadsOnly({u"issues"_s}));
                  run(s.setUnreadsOnly({}));
              },
              R"({})"},
        Shape{"allDoneThrough",
              [](JSONFileStore& s) { run(s.setAllDoneThrough(date("2024-05-01T09:00:00Z"))); },
              R"({"githubAllDoneThrough":"2024-05-01T09:00:00Z"})"},
        Shape{"absentValuesRemoveTheirMembers",
              [](JSONFileStore& s) {
                  run(s.setAllDoneThrough(date("2024-05-01T09:00:00Z")));
                  run(s.setNotificationsPoll(test::fixturePoll()));
                  run(s.setAllThreadsRun(test::fixtureRun()));
                  run(s.setAllDoneThrough(std::nullopt));
                  run(s.setNotificationsPoll(std::nullopt));
                  run(s.setAllThreadsRun(std::nullopt));
              },
              R"({})"},
        Shape{"datesInWholeSecondsUtc",
              [](JSONFileStore& s) {
                  run(s.setAllDoneThrough(QDateTime::fromString(u"2024-05-01T11:00:00.750+02:00"_s,
                                                                Qt::ISODateWithMs)));
              },
              R"({"githubAllDoneThrough":"2024-05-01T09:00:00Z"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JSONFile, NestedValuesKeepTheirOwnForms) {
    JSONFileStore store(folder());
    run(store.setNotificationsPoll(test::fixturePoll()));
    run(store.setAllThreadsRun(test::fixtureRun()));
    run(store.setPellanStates({{u"issues"_s, test::fixtureState()}}));
    const QJsonObject object = QJsonDocument::fromJson(bytes()).object();
    EXPECT_EQ(compact(object.value(u"githubNotifications"_s)),
              compact(toJson(test::fixturePoll())));
    EXPECT_EQ(compact(object.value(u"githubAllThreadsRun"_s)), compact(toJson(test::fixtureRun())));
    EXPECT_EQ(compact(object.value(u"pellanStates"_s)),
              compact(toJson(PellanStates{{u"issues"_s, test::fixtureState()}})));
}

TEST_F(JSONFile, LegacyPellansAreCarriedThroughEveryWrite) {
    writeFile(R"({"pellans":[{"id":"a","name":"Mine","query":"is:open","preset":"inbox"}],
                  "pellanStates":{},"signInState":{"status":{"signedOut":{}}}})");
    JSONFileStore store(folder());
    run(store.setUnreadsOnly({u"issues"_s}));
    run(store.setPellans(Pellan::all()));
    const QJsonObject object = QJsonDocument::fromJson(bytes()).object();
    EXPECT_EQ(compact(object.value(u"pellans"_s)),
              R"([{"id":"a","name":"Mine","preset":"inbox","query":"is:open"}])");
    EXPECT_EQ(run(store.legacyPellans())->size(), 1);
}

TEST_F(JSONFile, UnknownMembersAreIgnoredAndGoneAfterTheNextWrite) {
    writeFile(R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}},"version":3})");
    JSONFileStore store(folder());
    EXPECT_EQ(run(store.pellanStates()), PellanStates());
    run(store.setDroppedPellans({}));
    EXPECT_FALSE(QJsonDocument::fromJson(bytes()).object().contains(u"version"_s));
}

TEST_F(JSONFile, MapMembersWhoseNamesAreNoUrlsAreLeftOutUntilTheMapIsSet) {
    writeFile(R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}},
                  "dismissedItems":{"not a url":{},"https://github.com/o/r/pull/1":{}},
                  "seenFinishedItems":{"/relative":"2024-05-01T12:00:00Z"}})");
    JSONFileStore store(folder());
    EXPECT_EQ(run(store.dismissedItems()),
              (DismissedItems{{Url(u"https://github.com/o/r/pull/1"_s), DismissedItem{}}}));
    EXPECT_TRUE(run(store.seenFinishedItems()).isEmpty());
    run(store.setUnreadsOnly({u"issues"_s}));
    EXPECT_TRUE(QJsonDocument::fromJson(bytes())
                    .object()
                    .value(u"dismissedItems"_s)
                    .toObject()
                    .contains(u"not a url"_s));
    run(store.setDismissedItems({}));
    EXPECT_EQ(compact(QJsonDocument::fromJson(bytes()).object().value(u"dismissedItems"_s)), "{}");
}

// ---- Damaged files ----

struct Damage {
    const char* name;
    const char* bytes;
};

class DamagedFile : public JSONFile, public ::testing::WithParamInterface<Damage> {};

// Captures the messages of the store's log category.
class LogCapture {
public:
    LogCapture() {
        messages().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (QByteArray(context.category) == "org.pellans.Pellans.store")
                    messages().append(message);
            });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler previous_;
};

template <typename T>
QCoro::Task<void> ignoreValue(QCoro::Task<T> task) {
    co_await std::move(task);
}

TEST_P(DamagedFile, FailsEveryOperationAndKeepsItsBytes) {
    const QByteArray damaged(GetParam().bytes);
    writeFile(damaged);
    LogCapture log;
    JSONFileStore store(folder());
    const std::vector<std::function<QCoro::Task<void>()>> operations{
        [&] { return ignoreValue(store.pellans()); },
        [&] { return ignoreValue(store.pellanStates()); },
        [&] { return ignoreValue(store.signInState()); },
        [&] { return ignoreValue(store.droppedPellans()); },
        [&] { return ignoreValue(store.notificationsPoll()); },
        [&]() { return store.setUnreadsOnly({u"issues"_s}); },
        [&]() { return store.setDroppedPellans({}); },
        [&]() { return store.setPellanStates({}); },
        [&]() { return store.setSignInState({}); },
        [&]() { return store.setNotificationsPoll(std::nullopt); },
    };
    for (const auto& operation : operations)
        EXPECT_THROW(run(operation()), Error);
    EXPECT_EQ(bytes(), damaged);
    ASSERT_EQ(LogCapture::messages().size(), 1);
    EXPECT_TRUE(LogCapture::messages().first().contains(file()))
        << LogCapture::messages().first().toStdString();

    // Once the file is mended, the same store reads it.
    writeFile(emptyFile);
    EXPECT_EQ(run(store.pellanStates()), PellanStates());
}

#define VALID_MEMBERS R"("pellanStates":{},"signInState":{"status":{"signedOut":{}}})"
#define ITEM(kind, date)                                                                                          \
    R"({"kind":")" kind                                                                                           \
    R"(","url":"https://github.com/o/r/pull/1","repository":"o/r","title":"t","state":"open","updatedAt":")" date \
    R"("})"

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(
        Damage{"notJson", "{\"pellanStates\": {"}, Damage{"empty", ""}, Damage{"array", "[]"},
        Damage{"withoutPellanStates", R"({"signInState":{"status":{"signedOut":{}}}})"},
        Damage{"withoutSignInState", R"({"pellanStates":{}})"},
        Damage{"pellanStatesOfWrongType",
               R"({"pellanStates":[],"signInState":{"status":{"signedOut":{}}}})"},
        Damage{"unknownItemKind",
               R"({"pellanStates":{"issues":{"items":[)" ITEM("pull_request",
                                                              "2024-05-01T10:00:00Z") R"(]}},
                   "signInState":{"status":{"signedOut":{}}}})"},
        Damage{"dateWithFraction",
               R"({"pellanStates":{"issues":{"items":[)" ITEM("pull-request",
                                                              "2024-05-01T10:00:00.000Z") R"(]}},
                   "signInState":{"status":{"signedOut":{}}}})"},
        Damage{"dateWithoutZone",
               "{" VALID_MEMBERS R"(,"githubAllDoneThrough":"2024-05-01T10:00:00"})"},
        Damage{"unknownSignInError",
               R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}},"error":"nope"}})"},
        Damage{"doneThreadNotADate", "{" VALID_MEMBERS R"(,"githubDoneThreads":{"1":5}})"},
        Damage{"unreadsOnlyNotAList", "{" VALID_MEMBERS R"(,"unreadsOnly":"issues"})"},
        Damage{"pollWithoutThreads",
               "{" VALID_MEMBERS
               R"(,"githubNotifications":{"cutOff":false,"nextPollAt":"2024-05-01T10:00:00Z"}})"},
        Damage{"badAllThreadsRun",
               "{" VALID_MEMBERS R"(,"githubAllThreadsRun":{"action":"sideways"}})"},
        Damage{"badLinearSignInState", "{" VALID_MEMBERS R"(,"linearSignInState":{"status":{}}})"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef ITEM
#undef VALID_MEMBERS

// ---- Failed and interrupted writes ----

TEST_F(JSONFile, AWriteThatFailsLeavesTheFileAndWhatIsReadAsBefore) {
    bool fail = false;
    JSONFileStore store(folder(), [&](const QString& path, const QByteArray& data) {
        if (fail)
            throw StorageError(u"disk full"_s);
        writeFileAtomically(path, data);
    });
    run(store.setUnreadsOnly({u"issues"_s}));
    const QByteArray before = bytes();
    fail = true;
    EXPECT_THROW(run(store.setUnreadsOnly({u"notifications"_s})), StorageError);
    EXPECT_EQ(run(store.unreadsOnly()), QSet<QString>{u"issues"_s});
    EXPECT_EQ(bytes(), before);
    // The next write does not carry the lost change either.
    fail = false;
    run(store.setAllDoneThrough(date("2024-05-01T09:00:00Z")));
    EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
}

// A full disk fails the write part way, or only once the data goes to the disk: the
// failure names the system's reason, and the file and what is read stay as they were.
TEST_F(JSONFile, AFullDiskNamesTheReasonAndKeepsTheFile) {
    {
        JSONFileStore store(folder());
        run(store.setPellanStates({{u"issues"_s, test::fixtureState()}}));
    }
    const QByteArray before = bytes();

    struct Failure {
        const char* name;
        FileWriteCalls calls;
        int error;
    };
    FileWriteCalls fullPartWay;
    fullPartWay.write = [room = std::size_t(100)](int descriptor, const void* data,
                                                  std::size_t size) mutable -> ssize_t {
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t count = ::write(descriptor, data, std::min(size, room));
        if (count > 0)
            room -= std::size_t(count);
        return count;
    };
    FileWriteCalls overQuotaOnDisk;
    overQuotaOnDisk.fsync = [](int) {
        errno = EDQUOT;
        return -1;
    };
    // Naming the complete temporary file takes a directory entry, which a full disk refuses.
    FileWriteCalls fullAtTheName;
    fullAtTheName.link = [](int, int, const char*) {
        errno = ENOSPC;
        return -1;
    };
    const Failure failures[] = {{"fullPartWay", fullPartWay, ENOSPC},
                                {"overQuotaOnDisk", overQuotaOnDisk, EDQUOT},
                                {"fullAtTheName", fullAtTheName, ENOSPC}};

    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        JSONFileStore store(folder(), [&failure](const QString& path, const QByteArray& data) {
            writeFileAtomically(path, data, failure.calls);
        });
        const QString reason = QString::fromLocal8Bit(std::strerror(failure.error));
        try {
            run(store.setPellanStates({}));
            ADD_FAILURE() << "the write succeeded";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.message(), u"Could not write "_s + file() + u": "_s + reason);
        }
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(run(store.pellanStates()).size(), 1);
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{u"store.json"_s});
    }
}

TEST_F(JSONFile, AFolderThatCannotBeMadeFailsTheWrite) {
    QFile blocker(root_.path() + u"/Pellans"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    JSONFileStore store(root_.path() + u"/Pellans/inner"_s);
    EXPECT_THROW(run(store.setDroppedPellans({})), StorageError);
    EXPECT_EQ(run(store.droppedPellans()), std::nullopt);
}

// The write's temporary file is abandoned half written, as by a crash.
TEST_F(JSONFile, AnInterruptedWriteLeavesThePreviousContentsReadable) {
    {
        JSONFileStore store(folder());
        run(store.setPellanStates({{u"issues"_s, test::fixtureState()}}));
    }
    const QByteArray before = bytes();

    // In this process: the temporary file is dropped before it replaces the file.
    JSONFileStore interrupted(folder(), [](const QString& path, const QByteArray& data) {
        QSaveFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(data.left(data.size() / 2));
        throw StorageError(u"interrupted"_s);
    });
    EXPECT_THROW(run(interrupted.setPellanStates({})), StorageError);
    EXPECT_EQ(run(interrupted.pellanStates()).size(), 1);

    // In a process that dies in the middle of the write, leaving its temporary file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QSaveFile out(file());
        out.open(QIODevice::WriteOnly);
        out.write("{\"pellanStates\": {\"issues\": {\"ite");
        out.flush();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_EQ(bytes(), before);
    JSONFileStore after(folder());
    EXPECT_EQ(run(after.pellanStates()), (PellanStates{{u"issues"_s, test::fixtureState()}}));
    run(after.setUnreadsOnly({u"issues"_s}));
    EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
}

// A write that dies once its complete temporary file has a name, before that file takes the
// stored file's place, leaves that temporary file behind.
void crashAfterTheName(const QString& file) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileWriteCalls dyingAtTheRename;
        dyingAtTheRename.rename = [](int, const char*, const char*) -> int { ::_exit(0); };
        try {
            writeFileAtomically(file, "{}", dyingAtTheRename);
        } catch (...) {
        }
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not get as far";
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The store removes what its own interrupted writes left when it opens the folder, and
// nothing else: not a file the user keeps beside store.json under a name of their own, nor
// what earlier writers left, which cannot be told from such a file.
TEST_F(JSONFile, OpeningRemovesOnlyWhatItsOwnInterruptedWritesLeft) {
    {
        JSONFileStore store(folder());
        run(store.setPellanStates({{u"issues"_s, test::fixtureState()}}));
    }
    const QByteArray before = bytes();
    crashAfterTheName(file());
    QStringList leftByTheCrash = entriesOf(folder());
    leftByTheCrash.removeOne(u"store.json"_s);
    ASSERT_EQ(leftByTheCrash.size(), 1);
    EXPECT_TRUE(isWriteLeftover(leftByTheCrash.first(), u"store.json"_s))
        << leftByTheCrash.first().toStdString();

    const QDir dir(folder());
    const QStringList usersFiles{
        u"store.json.backup"_s, u"store.json.broken"_s, u"store.json.2025-1"_s,
        u"store.json.abc123"_s, u"store.json.bak"_s, u"notes.txt"_s,
        u".store.json.pellans-write-"_s, u".store.json.pellans-write-abc"_s,
        // One character too many, one outside the form, another file's name.
        u".store.json.pellans-write-abcdefghijklm"_s, u".store.json.pellans-write-abcdefghijk_"_s,
        u".other.json.pellans-write-abcdefghijkl"_s};
    for (const QString& name : usersFiles) {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("kept?");
    }
    // Only files: a folder or a link of the writer's form is not the writer's.
    ASSERT_TRUE(dir.mkdir(u".store.json.pellans-write-folder000000"_s));
    ASSERT_TRUE(QFile::link(dir.filePath(u"notes.txt"_s),
                            dir.filePath(u".store.json.pellans-write-linked000000"_s)));

    JSONFileStore store(folder());
    EXPECT_EQ(run(store.pellanStates()).size(), 1);
    QStringList expected =
        usersFiles + QStringList{u"store.json"_s, u".store.json.pellans-write-folder000000"_s,
                                 u".store.json.pellans-write-linked000000"_s};
    expected.sort();
    EXPECT_EQ(entriesOf(folder()), expected);
    EXPECT_EQ(bytes(), before);
    for (const QString& name : usersFiles)
        EXPECT_FALSE(isWriteLeftover(name, u"store.json"_s)) << name.toStdString();
}

// With store.json a link into another folder, the temporary file goes beside the target;
// what a crash leaves there goes when the store next opens, and nothing of the user's does.
TEST_F(JSONFile, OpeningRemovesWhatAnInterruptedWriteLeftBesideTheTargetOfALink) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + u"/kept.json"_s;
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile::link(target, file()));
    {
        JSONFileStore store(folder());
        run(store.setUnreadsOnly({u"issues"_s}));
    }
    QFile mine(elsewhere.path() + u"/kept.json.old"_s);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    crashAfterTheName(file());
    ASSERT_EQ(entriesOf(elsewhere.path()).size(), 3);

    JSONFileStore store(folder());
    EXPECT_EQ(run(store.unreadsOnly()), QSet<QString>{u"issues"_s});
    EXPECT_EQ(entriesOf(elsewhere.path()), (QStringList{u"kept.json"_s, u"kept.json.old"_s}));
    EXPECT_EQ(entriesOf(folder()), QStringList{u"store.json"_s});
}

struct FolderMode {
    const char* name;
    JSONFileStore::Folder folder;
    mode_t before;
    mode_t after;
};

class FolderModes : public JSONFile, public ::testing::WithParamInterface<FolderMode> {};

// Pellans' own data folder may come from an earlier version, readable by others: it is the
// user's alone once the store opens it. A folder the user named, or one meant to be shared
// (sticky or setgid), keeps its mode, also through a write.
TEST_P(FolderModes, AreMadePrivateOnlyForPellansOwnFolder) {
    const FolderMode& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), c.before), 0);
    ASSERT_EQ(modeOf(folder()), c.before);
    JSONFileStore store(folder(), c.folder);
    EXPECT_EQ(run(store.pellans()), Pellan::all());
    EXPECT_EQ(modeOf(folder()), c.after);
    run(store.setDroppedPellans({}));
    EXPECT_EQ(modeOf(folder()), c.after);
    EXPECT_EQ(modeOf(file()), mode_t(0600));
}

using Folder = JSONFileStore::Folder;

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderModes,
    ::testing::Values(FolderMode{"OwnOpenFolder", Folder::own, 0755, 0700},
                      FolderMode{"OwnGroupWritableFolder", Folder::own, 0775, 0700},
                      FolderMode{"OwnPrivateFolder", Folder::own, 0700, 0700},
                      FolderMode{"OwnStickyFolder", Folder::own, 01777, 01777},
                      FolderMode{"OwnSetgidFolder", Folder::own, 02775, 02775},
                      FolderMode{"NamedOpenFolder", Folder::named, 0755, 0755},
                      FolderMode{"NamedStickyFolder", Folder::named, 01777, 01777},
                      FolderMode{"NamedSetgidFolder", Folder::named, 02775, 02775}),
    [](const auto& info) { return std::string(info.param.name); });

// Pellans' own folder when it is a link the user made: the folder it points to is the user's.
TEST_F(JSONFile, OwnFolderThatIsALinkKeepsItsTargetsMode) {
    QTemporaryDir elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder()));
    JSONFileStore store(folder(), Folder::own);
    run(store.setDroppedPellans({}));
    EXPECT_EQ(modeOf(elsewhere.path()), mode_t(0755));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + u"/store.json"_s));
}

// A file system that refuses permissions (FAT, or a mount that denies chmod) still keeps
// every write; the user hears of it once.
TEST_F(JSONFile, AFileSystemThatRefusesPermissionsStillTakesTheWrite) {
    LogCapture log;
    FileWriteCalls refusingChmod;
    refusingChmod.chmod = [](int, mode_t) {
        errno = EPERM;
        return -1;
    };
    JSONFileStore store(folder(), Folder::own, refusingChmod);
    run(store.setDroppedPellans({}));
    run(store.setUnreadsOnly({u"issues"_s}));
    EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
    const QStringList lines = log.messages().filter(u"readable by the user alone"_s);
    ASSERT_EQ(lines.size(), 1) << log.messages().join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QString::fromLocal8Bit(std::strerror(EPERM))));
    EXPECT_EQ(entriesOf(folder()), QStringList{u"store.json"_s});
}

// Without /proc an unnamed temporary file cannot be named: the write goes through a named
// one instead, in the writer's own form, and leaves nothing behind.
TEST_F(JSONFile, WithoutProcTheWriteGoesThroughANamedTemporaryFile) {
    QStringList renamedFrom;
    FileWriteCalls noProc;
    noProc.link = [](int, int, const char*) {
        errno = ENOENT;
        return -1;
    };
    noProc.rename = [&renamedFrom](int folder, const char* from, const char* to) {
        renamedFrom.append(QFile::decodeName(from));
        return ::renameat(folder, from, folder, to);
    };
    JSONFileStore store(folder(), Folder::own, noProc);
    run(store.setUnreadsOnly({u"issues"_s}));
    run(store.setDroppedPellans({}));
    EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
    EXPECT_EQ(entriesOf(folder()), QStringList{u"store.json"_s});
    EXPECT_EQ(modeOf(file()), mode_t(0600));
    ASSERT_EQ(renamedFrom.size(), 2);
    EXPECT_TRUE(isWriteLeftover(renamedFrom.first(), u"store.json"_s))
        << renamedFrom.first().toStdString();
}

// A write reported done survives a power cut only once the folder that names the new file
// is on disk too: the folder is synced after the rename, and a folder the write makes is
// synced in its parent first.
TEST_F(JSONFile, TheFolderIsSyncedAfterTheNewFileTakesItsPlace) {
    QStringList calls;
    FileWriteCalls watched;
    watched.fsync = [&calls](int descriptor) {
        struct stat info {};
        ::fstat(descriptor, &info);
        calls.append(S_ISDIR(info.st_mode) ? u"fsync folder"_s : u"fsync file"_s);
        return ::fsync(descriptor);
    };
    watched.rename = [&calls](int folder, const char* from, const char* to) {
        calls.append(u"rename"_s);
        return ::renameat(folder, from, folder, to);
    };
    JSONFileStore store(folder(), Folder::own, watched);
    run(store.setDroppedPellans({}));
    EXPECT_EQ(calls,
              (QStringList{u"fsync folder"_s, u"fsync file"_s, u"rename"_s, u"fsync folder"_s}));
    calls.clear();
    run(store.setDroppedPellans({u"old"_s}));
    EXPECT_EQ(calls, (QStringList{u"fsync file"_s, u"rename"_s, u"fsync folder"_s}));
}

// Once the new file has taken store.json's place, every later read finds it: a folder that
// cannot then be synced (a failing disk), nor the parent of a folder just made, fails the
// write. The change is kept, in the file and in memory. Each folder that could not be synced
// is said once, by name, with what a power cut may undo.
TEST_F(JSONFile, AFolderThatCannotBeSyncedOnceTheFileIsInPlaceStillTakesTheWrite) {
    FileWriteCalls failingFolderSync;
    failingFolderSync.fsync = [](int descriptor) {
        struct stat info {};
        if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
            errno = EIO;
            return -1;
        }
        return ::fsync(descriptor);
    };
    const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
    for (const bool folderExists : {true, false}) {
        SCOPED_TRACE(folderExists ? "an existing folder" : "a folder the write makes");
        LogCapture log;
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        if (folderExists) {
            ASSERT_TRUE(QDir().mkpath(folder()));
        }
        JSONFileStore store(folder(), Folder::named, failingFolderSync);
        EXPECT_NO_THROW(run(store.setUnreadsOnly({u"issues"_s})));
        EXPECT_EQ(run(store.unreadsOnly()), QSet<QString>{u"issues"_s});
        EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
        // The next write carries it.
        EXPECT_NO_THROW(run(store.setDroppedPellans({})));
        EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
        QStringList expected{u"Could not sync the folder "_s + folder() + u" after a change to "_s +
                             file() + u" landed in it, so a power cut may still undo the "_s +
                             u"change: "_s + reason};
        if (!folderExists)
            expected.prepend(u"Could not sync the folder "_s + root_.path() + u" after making "_s +
                             folder() + u" in it, so a power cut may undo making it: "_s + reason);
        EXPECT_EQ(log.messages().filter(u"Could not sync"_s), expected);
        EXPECT_EQ(entriesOf(folder()), QStringList{u"store.json"_s});
    }
}

// What a child process reports, a line each, through a pipe.
class ChildReport {
public:
    ChildReport() { EXPECT_EQ(::pipe(ends_), 0); }
    ~ChildReport() {
        for (const int end : ends_)
            if (end >= 0)
                ::close(end);
    }

    // In the child.
    void say(const QString& line) const {
        const QByteArray bytes = line.toUtf8() + '\n';
        [[maybe_unused]] const auto written = ::write(ends_[1], bytes.constData(), bytes.size());
    }

    // In the parent, once the child has ended.
    QStringList lines() {
        ::close(ends_[1]);
        ends_[1] = -1;
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t count; (count = ::read(ends_[0], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, count);
        return QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    int ends_[2] = {-1, -1};
};

// An unprivileged user, for what root's rights would hide.
constexpr uid_t otherUser = 65534;

// A folder the user may write in but not list (0333): it cannot be opened to be synced, and
// every write lands all the same. Root may open any folder, so as root the writes are made
// by a child process of another user.
TEST_F(JSONFile, AFolderTheUserMayWriteButNotListTakesEveryWrite) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(root_.path()).constData(), 0711), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), otherUser, otherUser), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0333), 0);

    ChildReport report;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (asRoot &&
            (::setgroups(0, nullptr) != 0 || ::setgid(otherUser) != 0 || ::setuid(otherUser) != 0))
            ::_exit(3);
        // So that its own /proc/self/fd stays its own after the change of user.
        ::prctl(PR_SET_DUMPABLE, 1);
        LogCapture log;
        const int opened =
            ::open(QFile::encodeName(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        report.say(opened < 0 ? u"folder: "_s + QString::fromLocal8Bit(std::strerror(errno))
                              : u"folder: opened"_s);
        JSONFileStore store(folder());
        for (const auto& write : std::vector<std::function<QCoro::Task<void>()>>{
                 [&] { return store.setUnreadsOnly({u"issues"_s}); },
                 [&] { return store.setDroppedPellans({}); }}) {
            try {
                run(write());
                report.say(u"write: done"_s);
            } catch (const Error& error) {
                report.say(u"write: "_s + error.message());
            }
        }
        try {
            const QSet<QString> unreads = run(JSONFileStore(folder()).unreadsOnly());
            report.say(u"read: "_s + QStringList(unreads.cbegin(), unreads.cend()).join(u','));
        } catch (const Error& error) {
            report.say(u"read: "_s + error.message());
        }
        report.say(u"logged: "_s + QString::number(log.messages().size()));
        for (const QString& line : log.messages())
            report.say(line);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const QStringList lines = report.lines();
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    ASSERT_GE(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, 5), (QStringList{u"folder: "_s + denied, u"write: done"_s,
                                            u"write: done"_s, u"read: issues"_s, u"logged: 1"_s}))
        << lines.join(u'\n').toStdString();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[5].contains(denied)) << lines[5].toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0700), 0);
    EXPECT_EQ(entriesOf(folder()), QStringList{u"store.json"_s});
}

// ---- Links another user made ----

struct ForeignLink {
    const char* name;
    // Whether the file the chain ends at is there before.
    bool targetExists;
    // Whether store.json is the user's own link to another user's.
    bool throughARelay;
    // Whether store.json is the user's own link through a folder that is another user's link
    // to the user's folder.
    bool throughAFolderLink = false;
};

class ForeignLinks : public JSONFile, public ::testing::WithParamInterface<ForeignLink> {};

// Another user who shares the folder (/tmp, a group's folder) plants store.json as a link to
// a file of the user's: the store neither reads nor writes through it, says which link it is,
// and creates, replaces or removes nothing anywhere.
TEST_P(ForeignLinks, AreNeitherReadNorWrittenThrough) {
    const ForeignLink& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link owned by another user needs root";
    QTemporaryDir victim;
    QTemporaryDir shared;
    const QString target = victim.path() + u"/.profile"_s;
    if (c.targetExists) {
        QFile profile(target);
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("export PATH\n");
    }
    // Of the user's own form, beside the target: what the sweep would remove there.
    const QString besideTarget = victim.path() + u"/..profile.pellans-write-abcdefghijkl"_s;
    {
        QFile leftover(besideTarget);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder()));
    QString foreign = file();
    if (c.throughARelay) {
        foreign = shared.path() + u"/relay"_s;
        ASSERT_TRUE(QFile::link(foreign, file()));
    }
    if (c.throughAFolderLink) {
        foreign = shared.path() + u"/x"_s;
        ASSERT_TRUE(QFile::link(foreign + u"/.profile"_s, file()));
        ASSERT_TRUE(QFile::link(victim.path(), foreign));
    } else {
        ASSERT_TRUE(QFile::link(target, foreign));
    }
    ASSERT_EQ(::lchown(QFile::encodeName(foreign).constData(), otherUser, otherUser), 0);
    const QStringList victimBefore = entriesOf(victim.path());

    const QString refusal = foreign +
                            u" is a link that another user (nobody, uid 65534) made; remove it or "
                            "point Pellans at a folder of your own"_s;
    JSONFileStore store(folder());
    try {
        run(store.pellans());
        ADD_FAILURE() << "read through the link";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.message(), u"Could not read "_s + file() + u": "_s + refusal);
    }
    EXPECT_THROW(run(store.setUnreadsOnly({u"issues"_s})), StorageError);
    try {
        writeFileAtomically(file(), "{}");
        ADD_FAILURE() << "written through the link";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.message(), u"Could not write "_s + file() + u": "_s + refusal);
    }

    EXPECT_EQ(entriesOf(victim.path()), victimBefore);
    if (c.targetExists) {
        QFile profile(target);
        ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
        EXPECT_EQ(profile.readAll(), "export PATH\n");
    }
    EXPECT_EQ(entriesOf(folder()), QStringList{u"store.json"_s});
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Links, ForeignLinks,
                         ::testing::Values(ForeignLink{"ToAFileOfTheUsers", true, false},
                                           ForeignLink{"ToAFileNotMadeYet", false, false},
                                           ForeignLink{"OnTheWayFromTheUsersOwnLink", true, true},
                                           ForeignLink{"AFolderOnTheWay", true, false, true},
                                           ForeignLink{"AFolderOnTheWayToAFileNotMadeYet", false,
                                                       false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a folder others may write without the sticky bit (a team's folder at 0777), another user
// keeps exchanging the user's own store.json link with a link of theirs to a file of the
// user's while the store writes. Each write either follows the user's link or refuses the
// other user's: the file the other link points at is never made or replaced.
TEST_F(JSONFile, ALinkExchangedWhileTheStoreWritesIsNeverWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link owned by another user needs root";
    QTemporaryDir victim;
    QTemporaryDir elsewhere;
    const QString profile = victim.path() + u"/.profile"_s;
    {
        QFile out(profile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("export PATH\n");
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(profile).constData(), &before), 0);
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    const QString own = elsewhere.path() + u"/store.json"_s;
    const QString decoy = folder() + u"/decoy"_s;
    ASSERT_TRUE(QFile::link(own, file()));
    ASSERT_TRUE(QFile::link(profile, decoy));
    ASSERT_EQ(::lchown(QFile::encodeName(decoy).constData(), otherUser, otherUser), 0);

    const QByteArray fileName = QFile::encodeName(file());
    const QByteArray decoyName = QFile::encodeName(decoy);
    std::atomic<bool> stop = false;
    std::thread exchanger([&] {
        while (!stop.load(std::memory_order_relaxed))
            ::renameat2(AT_FDCWD, fileName.constData(), AT_FDCWD, decoyName.constData(),
                        RENAME_EXCHANGE);
    });
    // What is on disk matters here, not that it survives a power cut.
    FileWriteCalls unsynced;
    unsynced.fsync = [](int) { return 0; };
    JSONFileStore store(folder(), Folder::named, unsynced);
    int written = 0;
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        try {
            run(store.setUnreadsOnly({QString::number(i)}));
            ++written;
        } catch (const StorageError& error) {
            ++refused;
            EXPECT_TRUE(error.message().contains(u"is a link that another user (nobody"_s))
                << error.message().toStdString();
        }
    }
    stop = true;
    exchanger.join();

    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(profile).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(entriesOf(victim.path()), QStringList{u".profile"_s});
    EXPECT_EQ(entriesOf(folder()), (QStringList{u"decoy"_s, u"store.json"_s}));
    // Both links were met: the exchange did race the writes.
    EXPECT_GT(written, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(entriesOf(elsewhere.path()), QStringList{u"store.json"_s});
}

// A relative target goes on from the folder the link is in, as the system goes: `..` out of
// a folder reached through a link is that folder's parent, not the parent the path's text
// names. store.json -> ../x/link2, x -> real/deep, link2 -> ../y/store.json ends in
// real/y/store.json, where realpath says; nothing is read or made at y/store.json.
TEST_F(JSONFile, ARelativeTargetThroughALinkedFolderEndsWhereTheSystemSays) {
    const QString root = root_.path();
    for (const QString& made : {u"/real/deep"_s, u"/real/y"_s, u"/y"_s, u"/Pellans"_s})
        ASSERT_TRUE(QDir().mkpath(root + made));
    ASSERT_TRUE(QFile::link(root + u"/real/deep"_s, root + u"/x"_s));
    ASSERT_TRUE(QFile::link(u"../y/store.json"_s, root + u"/real/deep/link2"_s));
    ASSERT_TRUE(QFile::link(u"../x/link2"_s, file()));
    const QString real = root + u"/real/y/store.json"_s;
    ASSERT_EQ(QFileInfo(file()).canonicalFilePath(), QString()); // not there yet
    run(JSONFileStore(root + u"/real/y"_s).setUnreadsOnly({u"issues"_s}));
    ASSERT_EQ(QFileInfo(file()).canonicalFilePath(), real);

    JSONFileStore store(folder());
    EXPECT_EQ(run(store.unreadsOnly()), QSet<QString>{u"issues"_s});
    run(store.setDroppedPellans({u"old"_s}));
    EXPECT_EQ(run(JSONFileStore(root + u"/real/y"_s).droppedPellans()),
              std::optional(QList<QString>{u"old"_s}));
    EXPECT_EQ(entriesOf(root + u"/y"_s), QStringList());
    EXPECT_EQ(entriesOf(root + u"/real/y"_s), QStringList{u"store.json"_s});
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
}

// As the system does, a chain of links is followed to its fortieth link and no further, and a
// loop fails rather than spinning: the read and the write both say why, and make nothing.
TEST_F(JSONFile, AChainOfLinksIsFollowedAsFarAsTheSystemFollowsOne) {
    struct Chain {
        const char* name;
        int links; // store.json's own included; 0 for a loop
    };
    for (const Chain& chain :
         {Chain{"forty links", 40}, Chain{"forty-one links", 41}, Chain{"a loop", 0}}) {
        SCOPED_TRACE(chain.name);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
        const QString link = folder() + u"/link"_s;
        ASSERT_TRUE(QFile::link(u"link1"_s, file()));
        if (chain.links == 0) {
            ASSERT_TRUE(QFile::link(u"store.json"_s, link + u"1"_s));
        } else {
            for (int i = 1; i < chain.links; ++i)
                ASSERT_TRUE(QFile::link(i + 1 < chain.links ? u"link"_s + QString::number(i + 1)
                                                            : u"kept.json"_s,
                                        link + QString::number(i)));
        }
        const QStringList before = entriesOf(folder());
        JSONFileStore store(folder());
        if (chain.links == 40) {
            EXPECT_EQ(run(store.unreadsOnly()), QSet<QString>());
            run(store.setUnreadsOnly({u"issues"_s}));
            EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
            EXPECT_TRUE(QFileInfo::exists(folder() + u"/kept.json"_s));
            continue;
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(ELOOP));
        try {
            run(store.unreadsOnly());
            ADD_FAILURE() << "read through the chain";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.message(), u"Could not read "_s + file() + u": "_s + reason);
        }
        try {
            writeFileAtomically(file(), "{}");
            ADD_FAILURE() << "written through the chain";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.message(), u"Could not write "_s + file() + u": "_s + reason);
        }
        EXPECT_EQ(entriesOf(folder()), before);
    }
}

// A store.json that is a symbolic link whose target is missing is no file yet: it reads
// empty, and the first write makes the target, leaving the link in place.
TEST_F(JSONFile, ADanglingLinkReadsEmptyAndTheWriteMakesItsTarget) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + u"/kept.json"_s;
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile::link(target, file()));

    JSONFileStore store(folder());
    EXPECT_EQ(run(store.pellans()), Pellan::all());
    EXPECT_EQ(run(store.droppedPellans()), std::nullopt);
    run(store.setUnreadsOnly({u"issues"_s}));

    EXPECT_EQ(QFileInfo(file()).symLinkTarget(), target);
    EXPECT_EQ(modeOf(target), mode_t(0600));
    EXPECT_EQ(run(JSONFileStore(folder()).unreadsOnly()), QSet<QString>{u"issues"_s});
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"kept.json"_s});
}

// ---- The migration on a stored file ----

TEST_F(JSONFile, MigratesALegacyFile) {
    const QString state = QString::fromUtf8(compact(toJson(test::fixtureState())));
    writeFile((uR"({"pellans":[
        {"id":"r1","name":"Review","query":"is:open review-requested:@me","preset":"inbox","switchedOff":true},
        {"id":"m2","name":"Mine","query":"is:open author:@me","preset":"inbox"},
        {"id":"linear-inbox","name":"Linear","query":""},
        {"id":"o3","name":"Old","query":"label:x"}],
      "pellanStates":{"r1":)"_s +
               state + uR"(,"m2":)"_s + state + uR"(,"notifications":)"_s + state + uR"(},
      "signInState":{"status":{"signedOut":{}}}})"_s)
                  .toUtf8());
    const QJsonValue legacy = QJsonDocument::fromJson(bytes()).object().value(u"pellans"_s);

    auto store = std::make_shared<JSONFileStore>(folder());
    run(migrateToFixedPellans(store));

    QJsonObject object = QJsonDocument::fromJson(bytes()).object();
    EXPECT_EQ(compact(object.take(u"pellans"_s)), compact(legacy));
    EXPECT_EQ(compact(object.take(u"pellanStates"_s)),
              "{\"pull-requests\":" + compact(toJson(test::fixtureState())) + "}");
    EXPECT_EQ(
        compact(object),
        R"({"droppedPellans":["Mine","Old"],"pellanSettings":[{"id":"notifications"},{"id":"pull-requests","switchedOff":true},{"id":"issues"},{"id":"linear-inbox"}],"signInState":{"status":{"signedOut":{}}}})");
    EXPECT_EQ(droppedPellansNote(run(store->droppedPellans())),
              u"Pellans are fixed now: Notifications, Pull requests, Issues and the Linear inbox. "
              u"Gone: Mine and Old."_s);
}

TEST_F(JSONFile, MigratingANewInstallWritesOnlyTheEmptyDroppedList) {
    auto store = std::make_shared<JSONFileStore>(folder());
    run(migrateToFixedPellans(store));
    EXPECT_EQ(
        fileJson(),
        R"({"droppedPellans":[],"pellanStates":{},"signInState":{"status":{"signedOut":{}}}})");
}

TEST(JSONFileStoreLocation, IsTheUsersDataFolder) {
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/share"_s));
    const auto store = JSONFileStore::applicationSupport();
    EXPECT_EQ(store->file(), home.path() + u"/share/Pellans/store.json"_s);
    EXPECT_TRUE(QFileInfo(home.path() + u"/share"_s).isDir());
    EXPECT_FALSE(QFileInfo::exists(home.path() + u"/share/Pellans"_s));
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

// The default place is Pellans' own folder: one that an earlier version left readable by
// others becomes the user's alone.
TEST(JSONFileStoreLocation, MakesItsOwnFolderInTheDefaultPlacePrivate) {
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/share"_s));
    const QString folder = home.path() + u"/share/Pellans"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const auto store = JSONFileStore::applicationSupport();
    EXPECT_EQ(run(store->pellans()), Pellan::all());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

} // namespace jsonfilestoretest
