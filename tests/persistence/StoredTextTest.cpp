// The stored file's direct reader and writer give exactly what the JSON codecs and
// QJsonDocument give, and leave everything else to them.

#include "core/persistence/JSONFileStore.h"
#include "core/persistence/JsonText.h"

#include "tests/persistence/Fixtures.h"
#include "tests/testsupport/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pellans;
using pellans::test::date;

namespace storedtexttest {

// ---- Random documents ----

class Random {
public:
    // `halves`: now and then a surrogate without its partner, which the direct reader
    // leaves to QJsonDocument.
    explicit Random(quint32 seed, bool halves = true)
        : generator_(seed)
        , halves_(halves) {}

    int below(int n) { return int(generator_.bounded(n)); }

    // Text with the characters that need care: quotes, backslashes, control characters,
    // non-ASCII letters, emoji, and now and then a surrogate without its partner.
    QString text(int maxLength = 12) {
        static const char16_t pieces[] = u"aZ09 \"\\/\b\f\n\r\t\x01\x1f\x7f\u00e9\u00df\u2019\u2713"
                                         u"\u4e2d\uffff";
        const int pieceCount = int(std::size(pieces)) - 1;
        QString result;
        const int length = below(maxLength + 1);
        for (int i = 0; i < length; ++i) {
            if (halves_ && below(60) == 0)
                result += QChar(char16_t(below(2) ? 0xd83d : 0xde00));
            else if (halves_ && below(60) == 0)
                result += QChar(u'\ufeff'); // QJsonDocument drops it at the start of a text
            else if (below(20) == 0)
                result += QString::fromUtf16(u"\U0001F600");
            else
                result += QChar(pieces[below(pieceCount)]);
        }
        return result;
    }

    QJsonValue value(int depth) {
        switch (below(depth > 3 ? 5 : 7)) {
        case 0:
            return QJsonValue(QJsonValue::Null);
        case 1:
            return below(2) == 1;
        case 2:
            return qint64(generator_.generate64()) >> below(64);
        case 3:
            return text();
        case 4:
            return double(below(1000)) / 8.0;
        case 5: {
            QJsonArray array;
            for (int i = below(4); i > 0; --i)
                array.append(value(depth + 1));
            return array;
        }
        default: {
            QJsonObject object;
            for (int i = below(5); i > 0; --i)
                object.insert(text(6), value(depth + 1));
            return object;
        }
        }
    }

private:
    QRandomGenerator generator_;
    bool halves_;
};

QByteArray written(const QJsonObject& object) {
    JsonTextWriter w;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        w.key(it.key());
        w.value(it.value());
    }
    return w.finish();
}

// The message a decoder fails with; empty when it reads the bytes.
QString failureOf(JSONFileStore::Contents (*decode)(const QByteArray&), const QByteArray& bytes) {
    try {
        decode(bytes);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

TEST(JsonTextWriter, WritesWhatToJsonWrites) {
    EXPECT_EQ(written(QJsonObject()), QJsonDocument(QJsonObject()).toJson());
    Random random(1);
    for (int round = 0; round < 500; ++round) {
        QJsonObject object;
        for (int i = random.below(4); i > 0; --i)
            object.insert(random.text(5), random.value(1));
        ASSERT_EQ(written(object), QJsonDocument(object).toJson()) << round;
    }
}

// Reads the text with the direct reader, or says it refused.
std::optional<QJsonValue> readDirectly(const QByteArray& text) {
    try {
        JsonTextReader r(text);
        QJsonValue value = r.value();
        r.finish();
        return value;
    } catch (const JsonTextRefused&) {
        return std::nullopt;
    }
}

TEST(JsonTextReader, ReadsWhatQJsonDocumentReadsOrRefuses) {
    Random random(2);
    int read = 0;
    for (int round = 0; round < 500; ++round) {
        QJsonObject object;
        for (int i = random.below(4); i >= 0; --i)
            object.insert(random.text(5), random.value(1));
        for (const QByteArray& text : {QJsonDocument(object).toJson(QJsonDocument::Indented),
                                       QJsonDocument(object).toJson(QJsonDocument::Compact)}) {
            const auto direct = readDirectly(text);
            if (direct) {
                ASSERT_EQ(direct->toVariant(),
                          QJsonValue(QJsonDocument::fromJson(text).object()).toVariant())
                    << text.constData();
                ++read;
            }
            // Damaged copies: whatever the direct reader takes, QJsonDocument takes alike.
            for (int damage = 0; damage < 4; ++damage) {
                QByteArray broken = text;
                const int at = random.below(int(broken.size()));
                if (damage == 0)
                    broken.truncate(at);
                else
                    broken[at] = "{}[]\",:\\x0\x80\xff"[random.below(13)];
                const auto damaged = readDirectly(broken);
                if (!damaged)
                    continue;
                QJsonParseError error{};
                const QJsonDocument reference = QJsonDocument::fromJson(broken, &error);
                ASSERT_EQ(error.error, QJsonParseError::NoError) << broken.constData();
                ASSERT_EQ(damaged->toVariant(), reference.isObject()
                                                    ? QJsonValue(reference.object()).toVariant()
                                                    : QJsonValue(reference.array()).toVariant())
                    << broken.constData();
            }
        }
    }
    // Most of the clean documents are read directly (those with a lone surrogate or a
    // fraction are not).
    EXPECT_GT(read, 300);
}

// simdjson's On Demand passes leniently over values nobody reads (a string followed by a
// colon counts as a key there); read to their ends, such documents are refused as
// QJsonDocument refuses them.
TEST(JsonTextReader, RefusesBrokenStructureWhereverItIs) {
    const char* const texts[] = {
        R"({"a":["b","c":true},"d"]})",
        R"({"a":[{"b":1},"c":true},"d"]})",
        R"({"a":[1,"c":true}]})",
        R"({"a":["x":1]})",
        R"({"a":["plain","c":{"d":[1,2]}]})",
        R"({"a":[1,2}})",
        R"({"a":{"b":1 "c":2}})",
        R"({"a":"b"}})",
        R"({"a":tru})",
    };
    for (const char* text : texts) {
        EXPECT_FALSE(readDirectly(text).has_value()) << text;
        QJsonParseError error{};
        QJsonDocument::fromJson(text, &error);
        EXPECT_NE(error.error, QJsonParseError::NoError) << text;
    }
    // What QJsonDocument reads in its own way is left to it.
    for (const char* text : {R"({"a":"\q"})", R"({"a":"\ud800"})", "\xEF\xBB\xBF{\"a\":1}"})
        EXPECT_FALSE(readDirectly(text).has_value()) << text;
}

// ---- The stored file ----

Item richItem(int n, Random& random) {
    Item item = test::fixtureItem(n);
    item.kind = ItemKind::linearIssue;
    item.issueId = random.text();
    item.identifier = u"T-"_s + QString::number(n);
    item.title = random.text(30);
    item.state = ItemState::merged;
    item.finishedAt = date("2024-05-02T10:00:00Z");
    item.closeReason = CloseReason::notPlanned;
    item.headCommitId = random.text();
    item.ciStatus = CiStatus::failing;
    item.reviewDecision = ReviewDecision::changesRequested;
    item.reviewRequestedFromViewer = true;
    item.reviewRequestedFromTeam = false;
    item.author = Author{random.text(), Url(u"https://avatars.githubusercontent.com/u/2"_s)};
    item.authoredByViewer = false;
    item.checks = Checks{-3, 9007199254740993LL};
    item.labels = n % 2 ? QList<Label>{} : QList<Label>{{random.text(), u"d73a4a"_s}};
    item.assignedToViewer = true;
    item.answered = false;
    item.reason = random.text();
    item.repositoryOwner = Author{u"o"_s, Url(u"https://avatars.githubusercontent.com/u/3"_s)};
    item.notifier = Notifier{random.text(),
                             n % 2 ? std::nullopt : std::optional(Url(u"https://linear.app/a"_s))};
    item.unread = true;
    item.threadId = QString();
    item.subjectType = u"Release"_s;
    item.workflowState = WorkflowState{u"Done"_s, u"#5e6ad2"_s, u"completed"_s};
    item.beyondFirstPage = true;
    return item;
}

JSONFileStore::Contents richContents(quint32 seed) {
    Random random(seed, seed % 7 == 0);
    JSONFileStore::Contents c;
    c.legacyPellans = QList<LegacyPellan>{{u"a"_s, random.text(), u"q"_s, QList<QString>{u"x"_s},
                                           u"inbox"_s, true, u"k"_s, std::nullopt}};
    c.pellanSettings = QList<PellanSetting>{{u"issues"_s, true}, {u"notifications"_s, false}};
    c.droppedPellans = QList<QString>{random.text()};
    // A Pellan id that is no plain name now and then (left to the codecs).
    const QString odd = seed % 5 == 0 ? u"zé"_s : u"zz"_s;
    for (const QString& id : {u"pull-requests"_s, u"issues"_s, odd, u"linear-inbox"_s}) {
        PellanState state = test::fixtureState();
        for (int n = 0; n < 6; ++n)
            state.items.append(n % 3 ? test::fixtureItem(n) : richItem(n, random));
        c.pellanStates.insert(id, state);
    }
    c.pellanStates.insert(u"empty"_s, PellanState{});
    c.signInState = SignInState{SignInState::Status::signedIn(random.text()), SignInError::other};
    c.dismissedItems = QMap<QString, DismissedItem>{
        {u"https://github.com/o/r/pull/1"_s,
         DismissedItem{u"a"_s, true, false, std::nullopt, date("2024-05-01T12:00:00Z")}},
        {u"https://github.com/o/r/pull/"_s + random.text(3), DismissedItem{}}};
    c.seenFinishedItems =
        QMap<QString, QDateTime>{{u"https://x.y/ü"_s, date("2024-05-01T12:00:00Z")}};
    c.linearSignInState = test::fixtureLinearState();
    NotificationsPoll poll = test::fixturePoll();
    NotificationThread thread = poll.threads.first();
    thread.title = random.text(40);
    thread.unread.reset();
    thread.repositoryOwner.reset();
    poll.threads.append(thread);
    c.githubNotifications = poll;
    c.githubDoneThreads = DoneThreads{{u"1"_s, date("2024-05-01T09:00:00Z")}};
    c.unreadsOnly = QList<QString>{u"issues"_s, u"notifications"_s};
    c.githubAllThreadsRun = test::fixtureRun();
    c.githubAllDoneThrough = date("2024-05-01T09:00:00Z");
    return c;
}

TEST(StoredText, WritesTheFileAsTheCodecsDo) {
    for (quint32 seed = 1; seed <= 30; ++seed) {
        const JSONFileStore::Contents c = richContents(seed);
        ASSERT_EQ(JSONFileStore::encode(c), JSONFileStore::encodeThroughDocument(c)) << seed;
    }
    JSONFileStore::Contents empty;
    EXPECT_EQ(JSONFileStore::encode(empty), JSONFileStore::encodeThroughDocument(empty));
}

TEST(StoredText, ReadsTheFileAsTheCodecsDo) {
    int readDirectly = 0;
    for (quint32 seed = 1; seed <= 30; ++seed) {
        const JSONFileStore::Contents c = richContents(seed);
        const QByteArray bytes = JSONFileStore::encodeThroughDocument(c);
        const JSONFileStore::Contents reference = JSONFileStore::decodeThroughDocument(bytes);
        ASSERT_EQ(JSONFileStore::decode(bytes), reference) << seed;
        if (const auto direct = JSONFileStore::decodeDirectly(bytes)) {
            ASSERT_EQ(*direct, reference) << seed;
            ++readDirectly;
        }
    }
    // Files without a surrogate half, an opening byte-order mark or an unusual Pellan id
    // are read directly.
    EXPECT_GT(readDirectly, 10);
}

// Forms the writer never makes but the stored form allows: each read as the reference does.
TEST(StoredText, LeavesUnusualFormsToTheCodecs) {
    const char* const files[] = {
        // Members in another order, unknown members, nulls, a boolean cut-off.
        R"({"signInState":{"status":{"signedOut":{}}},"x":[1,{"y":null}],
            "pellanStates":{"issues":{"pages":null,"cutOff":true,"items":[
              {"url":"https://github.com/o/r/pull/1","kind":"issue","title":"t","state":"open",
               "repository":"o/r","updatedAt":"2024-05-01T10:00:00Z","number":null,"labels":[],
               "extra":{"nested":[true,false]}}]}},
            "githubNotifications":null,"githubAllDoneThrough":null})",
        // Numbers with fractions, escaped and non-ASCII keys, an offset date.
        R"({"pellanStates":{"\u0069ssues":{"items":[],"pages":2.0},"é":{"items":[]}},
            "signInState":{"status":{"signedOut":{}}},
            "githubAllDoneThrough":"2024-05-01T11:00:00+02:00"})",
        // A repeated member: the last one counts, as QJsonDocument reads it.
        R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}},
            "unreadsOnly":["a"],"unreadsOnly":["b"]})",
        // A thread without the optional members, a poll read from an older file.
        R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}},
            "githubNotifications":{"threads":[{"id":"1","reason":"r","updatedAt":"2024-05-01T10:00:00Z",
              "title":"t","repository":"o/r","kind":"other","url":"https://github.com/o/r"}],
              "cutOff":false,"nextPollAt":"2024-05-01T10:00:00Z"}})",
    };
    for (const char* text : files) {
        const QByteArray bytes(text);
        EXPECT_EQ(JSONFileStore::decode(bytes), JSONFileStore::decodeThroughDocument(bytes))
            << text;
    }
}

// A damaged file is reported as the reference reader reports it.
TEST(StoredText, ReportsDamageAsTheCodecsDo) {
    const char* const files[] = {
        R"({"pellanStates":{"issues":{"items":[{"kind":"issue"}]}},"signInState":{"status":{"signedOut":{}}}})",
        R"({"pellanStates":{"issues":{"items":null}},"signInState":{"status":{"signedOut":{}}}})",
        R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}},"githubNotifications":{"threads":[{"id":1}]}})",
        R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}}} trailing)",
        // Broken structure in what the direct reader steps over: an unknown member of an
        // item, and an element of a list read directly.
        R"({"pellanStates":{"issues":{"items":[{"kind":"issue","url":"https://github.com/o/r/pull/1",)"
        R"("repository":"o/r","title":"t","state":"open","updatedAt":"2024-05-01T10:00:00Z",)"
        R"("extra":["a":1]}]}},"signInState":{"status":{"signedOut":{}}}})",
        R"({"pellanStates":{"issues":{"items":[{"kind":"issue","url":"https://github.com/o/r/pull/1",)"
        R"("repository":"o/r","title":"t","state":"open","updatedAt":"2024-05-01T10:00:00Z",)"
        R"("labels":[{"name":"n","color":"c"},"x":1]}]}},"signInState":{"status":{"signedOut":{}}}})",
    };
    for (const char* text : files) {
        const QByteArray bytes(text);
        const QString direct = failureOf(&JSONFileStore::decode, bytes);
        const QString reference = failureOf(&JSONFileStore::decodeThroughDocument, bytes);
        EXPECT_FALSE(reference.isEmpty()) << text;
        EXPECT_EQ(direct, reference) << text;
    }
}

// A file nested deeper than QJsonDocument reads is unreadable, wherever the nesting is and
// however deep it goes, and reading it never runs out of stack.
TEST(StoredText, RefusesFilesNestedTooDeeply) {
    const QByteArray item =
        R"({"kind":"issue","url":"https://github.com/o/r/pull/1","repository":"o/r","title":"t",)"
        R"("state":"open","updatedAt":"2024-05-01T10:00:00Z","extra":%1})";
    for (const qsizetype depth : {qsizetype(1100), qsizetype(200000)}) {
        const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
        // In an unknown member of the file, and in an unknown member of an item.
        const QByteArray files[] = {
            R"({"pellanStates":{},"signInState":{"status":{"signedOut":{}}},"x":)" + nested + "}",
            R"({"pellanStates":{"issues":{"items":[)" + QByteArray(item).replace("%1", nested) +
                R"(]}},"signInState":{"status":{"signedOut":{}}}})",
        };
        for (const QByteArray& bytes : files) {
            const QString direct = failureOf(&JSONFileStore::decode, bytes);
            const QString reference = failureOf(&JSONFileStore::decodeThroughDocument, bytes);
            EXPECT_TRUE(reference.contains(u"too deeply nested"_s)) << reference.toStdString();
            EXPECT_EQ(direct, reference) << depth;
        }
    }
}

} // namespace storedtexttest
