/*
 * Tests how a decoded notification thread picks the web page to open, and how ThreadJSON::decode
 * reads the API's JSON. The helper thread() builds a ThreadJSON that varies only in subject type,
 * subject API address and repository page. webPage() is then called on it, either with its default
 * hosts or with a given GitHubHosts. A table of PageCase rows drives one parameterised test, and
 * each row gives the expected kind, page address and number. The decode tests pass JSON text
 * through json() and check which members come out absent and which inputs throw DecodeError.
 */
#include "core/github/ThreadJSON.h"
#include "tests/testsupport/Printers.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace threadjsontest {

using pellans::test::PrintTo;

// Builds the smallest thread that webPage() needs. The repository page defaults to the public
// repository address, so a row with no usable subject falls back to that page. The repository's
// third field is left absent.
ThreadJSON thread(const QString& type, std::optional<QString> subjectUrl,
                  QString htmlUrl = u"https://github.com/o/r"_s) {
    ThreadJSON t;
    t.id = u"1"_s;
    t.reason = u"mention"_s;
    // The subject takes a fixed title, the optional API address and the type string from the row.
    t.subject = {u"Title"_s, std::move(subjectUrl), type};
    t.repository = {u"o/r"_s, std::move(htmlUrl), std::nullopt};
    return t;
}

// One row of the web-page table. name becomes the test name suffix, type and subjectUrl build the
// thread, and the other fields are what the test expects. Rows write an absent number as {}.
struct PageCase {
    const char* name;
    const char16_t* type;
    const char16_t* subjectUrl; // nullptr: none
    ItemKind kind;
    const char16_t* page;
    std::optional<qint64> number;
};

class FindsTheWebPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(FindsTheWebPage, OfEachSubject) {
    const PageCase& c = GetParam();
    // A null pointer in the row means the thread has no subject address at all, which the table
    // keeps apart from an address that cannot be used.
    const auto url = c.subjectUrl ? std::optional(QString::fromUtf16(c.subjectUrl)) : std::nullopt;
    const auto page = thread(QString::fromUtf16(c.type), url).webPage();
    // Every row expects some page; the cases that give no page at all are in
    // IsNothingWhenNoAddressCanBeMade.
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->kind, c.kind);
    EXPECT_EQ(page->url.text(), QString::fromUtf16(c.page));
    EXPECT_EQ(page->number, c.number);
}

// Short names that keep the table rows narrow.
constexpr auto pr = ItemKind::pullRequest;
constexpr auto other = ItemKind::other;

// In the rows, repos/o/r/pulls/N and issues/N become pull/N and issues/N pages with number N, and
// a leading plus sign is read (pulls/+12 gives 12). Number 0, a query string, another host, plain
// http, an extra segment or a commits path all fall back to the repository page with kind other. A
// pull request under issues/12 keeps kind pullRequest and the issues page. A discussion whose last
// segment is not a number goes to the discussions list. A commit keeps its page only when its id
// is all lowercase. Releases, check suites and security subjects go to fixed repository subpages.
INSTANTIATE_TEST_SUITE_P(
    Subjects, FindsTheWebPage,
    ::testing::Values(
        PageCase{"pullRequest", u"PullRequest", u"https://api.github.com/repos/o/r/pulls/12", pr,
                 u"https://github.com/o/r/pull/12", 12},
        PageCase{"issue", u"Issue", u"https://api.github.com/repos/o/r/issues/7", ItemKind::issue,
                 u"https://github.com/o/r/issues/7", 7},
        PageCase{"discussion", u"Discussion", u"https://api.github.com/repos/o/r/discussions/3",
                 ItemKind::discussion, u"https://github.com/o/r/discussions/3", 3},
        PageCase{"discussionWithoutAddress",
                 u"Discussion",
                 nullptr,
                 ItemKind::discussion,
                 u"https://github.com/o/r/discussions",
                 {}},
        PageCase{"discussionEndingInAWord",
                 u"Discussion",
                 u"https://api.github.com/repos/o/r/discussions/latest",
                 ItemKind::discussion,
                 u"https://github.com/o/r/discussions",
                 {}},
        PageCase{"pullRequestWithPlusSign", u"PullRequest",
                 u"https://api.github.com/repos/o/r/pulls/+12", pr,
                 u"https://github.com/o/r/pull/12", 12},
        PageCase{"pullRequestWithoutAddress",
                 u"PullRequest",
                 nullptr,
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"pullRequestNumberZero",
                 u"PullRequest",
                 u"https://api.github.com/repos/o/r/pulls/0",
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"pullRequestWithQuery",
                 u"PullRequest",
                 u"https://api.github.com/repos/o/r/pulls/12?x=1",
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"pullRequestOnAnotherHost",
                 u"PullRequest",
                 u"https://api.example.com/repos/o/r/pulls/12",
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"pullRequestOverHttp",
                 u"PullRequest",
                 u"http://api.github.com/repos/o/r/pulls/12",
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"pullRequestUnderIssues", u"PullRequest",
                 u"https://api.github.com/repos/o/r/issues/12", pr,
                 u"https://github.com/o/r/issues/12", 12},
        PageCase{"pullRequestUnderCommits",
                 u"PullRequest",
                 u"https://api.github.com/repos/o/r/commits/12",
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"tooManySegments",
                 u"Issue",
                 u"https://api.github.com/repos/o/r/issues/7/x",
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"commit",
                 u"Commit",
                 u"https://api.github.com/repos/o/r/commits/0a1b2c3d",
                 other,
                 u"https://github.com/o/r/commit/0a1b2c3d",
                 {}},
        PageCase{"commitWithCapitals",
                 u"Commit",
                 u"https://api.github.com/repos/o/r/commits/0A1b2c3d",
                 other,
                 u"https://github.com/o/r",
                 {}},
        PageCase{"release",
                 u"Release",
                 u"https://api.github.com/repos/o/r/releases/1",
                 other,
                 u"https://github.com/o/r/releases",
                 {}},
        PageCase{
            "checkSuite", u"CheckSuite", nullptr, other, u"https://github.com/o/r/actions", {}},
        PageCase{"alert",
                 u"RepositoryVulnerabilityAlert",
                 nullptr,
                 other,
                 u"https://github.com/o/r/security",
                 {}},
        PageCase{"advisory",
                 u"RepositoryAdvisory",
                 nullptr,
                 other,
                 u"https://github.com/o/r/security",
                 {}},
        PageCase{"unknownType", u"TeamDiscussion", nullptr, other, u"https://github.com/o/r", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// When the repository page is not a valid address, subjects whose page is built from it (the
// releases list, the discussions list) give no page at all instead of a broken address.
TEST(ThreadJSONWebPage, IsNothingWhenNoAddressCanBeMade) {
    EXPECT_EQ(thread(u"Release"_s, std::nullopt, u"not a url"_s).webPage(), std::nullopt);
    EXPECT_EQ(thread(u"Discussion"_s, std::nullopt, u"not a url"_s).webPage(), std::nullopt);
}

TEST(ThreadJSONWebPage, FollowsTheGivenHosts) {
    GitHubHosts local;
    local.web = Url(u"http://127.0.0.1:8080"_s);
    local.api = Url(u"http://127.0.0.1:8081"_s);
    const auto page =
        thread(u"Issue"_s, u"http://127.0.0.1:8081/repos/o/r/issues/9"_s).webPage(local);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->url.text(), u"http://127.0.0.1:8080/o/r/issues/9"_s);
    // Another port is another host.
    EXPECT_EQ(
        thread(u"Issue"_s, u"http://127.0.0.1:9999/repos/o/r/issues/9"_s).webPage(local)->kind,
        ItemKind::other);
}

// Parses the text and wraps its top-level object as a value. Text that does not parse yields an
// empty object, so each text in these tests must be valid JSON for its case to mean anything.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// Unknown keys such as extra are ignored. Explicit nulls for optional members (unread, subject
// url) decode as absent instead of failing. The nested owner object is read into login and avatar
// address.
TEST(ThreadJSONDecode, ReadsGitHubsKeysAndNullsAsAbsent) {
    const ThreadJSON t = ThreadJSON::decode(json(R"({
        "id": "42", "reason": "review_requested", "updated_at": "2024-05-01T10:00:00Z",
        "unread": null, "extra": 1,
        "subject": {"title": "Fix", "url": null, "type": "PullRequest"},
        "repository": {"full_name": "o/r", "html_url": "https://github.com/o/r",
                       "owner": {"login": "o", "avatar_url": "https://avatars.githubusercontent.com/u/1"}}
    })"),
                                            {});
    EXPECT_EQ(t.id, u"42"_s);
    EXPECT_EQ(t.unread, std::nullopt);
    EXPECT_EQ(t.subject.url, std::nullopt);
    // The owner is checked before it is dereferenced, so a missing owner fails here and does not
    // crash.
    ASSERT_TRUE(t.repository.owner.has_value());
    EXPECT_EQ(t.repository.owner->avatarUrl.text(), u"https://avatars.githubusercontent.com/u/1"_s);
}

// Each text breaks one rule, named in the comment above it. That includes a timestamp with
// fractional seconds, an owner without avatar_url, and an id sent as a number instead of a string.
TEST(ThreadJSONDecode, FailsOnAMissingOrMistypedRequiredMember) {
    const char* bad[] = {
        // no reason
        R"({"id":"1","updated_at":"2024-05-01T10:00:00Z","subject":{"title":"t","type":"Issue"},
            "repository":{"full_name":"o/r","html_url":"https://github.com/o/r"}})",
        // unread is not a boolean
        R"({"id":"1","reason":"r","updated_at":"2024-05-01T10:00:00Z","unread":"yes",
            "subject":{"title":"t","type":"Issue"},
            "repository":{"full_name":"o/r","html_url":"https://github.com/o/r"}})",
        // fractional seconds
        R"({"id":"1","reason":"r","updated_at":"2024-05-01T10:00:00.1Z",
            "subject":{"title":"t","type":"Issue"},
            "repository":{"full_name":"o/r","html_url":"https://github.com/o/r"}})",
        // an owner without avatar
        R"({"id":"1","reason":"r","updated_at":"2024-05-01T10:00:00Z",
            "subject":{"title":"t","type":"Issue"},
            "repository":{"full_name":"o/r","html_url":"https://github.com/o/r","owner":{"login":"o"}}})",
        // a numeric id
        R"({"id":1,"reason":"r","updated_at":"2024-05-01T10:00:00Z",
            "subject":{"title":"t","type":"Issue"},
            "repository":{"full_name":"o/r","html_url":"https://github.com/o/r"}})",
    };
    // The text goes into the failure message, so a case that decodes without error shows which
    // input it was.
    for (const char* text : bad)
        EXPECT_THROW(ThreadJSON::decode(json(text), {}), DecodeError) << text;
}

} // namespace threadjsontest
