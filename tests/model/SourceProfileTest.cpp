/*
 * Checks the fixed per-source profiles: the problem sentence and hint given for each failure, the
 * titles and account labels, the marks and list URLs, and the URL-prefix test that decides whether
 * a link belongs to a source. Each test looks profiles up through profile(SourceName), with no
 * shared state.
 */
#include "core/model/SourceProfile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace sourceprofiletest {

// The same failure gives wording tied to the source. For rate limits, the GitHub sentence speaks
// of Pellans while the Linear one speaks of the Linear inbox.
TEST(SourceProfile, ProblemSentencesByFailure) {
    const SourceProfile& github = profile(SourceName::github);
    const SourceProfile& linear = profile(SourceName::linear);
    EXPECT_EQ(github.problem(SourceFailure::needsSignIn),
              u"GitHub no longer accepts this computer’s sign-in."_s);
    EXPECT_EQ(github.problem(SourceFailure::rateLimited),
              u"GitHub’s rate limit is reached; Pellans update again in a few minutes."_s);
    EXPECT_EQ(
        linear.problem(SourceFailure::rateLimited),
        u"Linear’s rate limit is reached; the Linear inbox updates again in a few minutes."_s);
    EXPECT_EQ(linear.problem(SourceFailure::offline),
              u"We’re having trouble connecting to Linear."_s);
    EXPECT_EQ(github.problem(SourceFailure::other), u"GitHub returned an error."_s);
}

// The hint is the problem sentence followed by one more sentence pointing to that source's own
// page.
TEST(SourceProfile, HintAddsWhereToLook) {
    EXPECT_EQ(profile(SourceName::github).problemHint(SourceFailure::other),
              u"GitHub returned an error. Click to see your pull requests on GitHub."_s);
    EXPECT_EQ(
        profile(SourceName::linear).problemHint(SourceFailure::needsSignIn),
        u"Linear no longer accepts this computer’s sign-in. Click to see your inbox in Linear."_s);
}

TEST(SourceProfile, TitlesNamesAndMarks) {
    EXPECT_EQ(title(SourceName::github), u"GitHub"_s);
    EXPECT_EQ(title(SourceName::linear), u"Linear"_s);
    EXPECT_EQ(profile(SourceName::github).unnamedAccount, u"Saved token"_s);
    EXPECT_EQ(profile(SourceName::linear).unnamedAccount, u"Saved key"_s);
    EXPECT_EQ(profile(SourceName::github).mark, VectorMark::github());
    EXPECT_EQ(profile(SourceName::linear).mark, VectorMark::linear());
    EXPECT_EQ(profile(SourceName::github).listURL.text(), u"https://github.com/pulls"_s);
    EXPECT_EQ(profile(SourceName::linear).listURL.text(), u"https://linear.app/inbox"_s);
}

TEST(SourceProfile, SourcePagesArePrefixedExactly) {
    // A page must start with a source's list prefix, matched exactly. The scheme must be https and
    // the host's case must match. A bare host with no path does not match, nor does a longer host
    // that only begins with the same text.
    const std::vector<std::pair<QString, bool>> cases{
        {u"https://github.com/pulls"_s, true},
        {u"https://linear.app/inbox"_s, true},
        {u"https://github.com/o/r/pull/1"_s, true},
        {u"https://github.com"_s, false},
        {u"http://github.com/o/r"_s, false},
        {u"https://GITHUB.COM/o/r"_s, false},
        {u"https://avatars.githubusercontent.com/u/1"_s, false},
        {u"https://github.com.evil.example/x"_s, false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isSourcePage(Url(text)), expected) << text.toStdString();
    // A profile's isPage accepts only its own source's pages.
    EXPECT_TRUE(profile(SourceName::linear).isPage(Url(u"https://linear.app/team/issue/A-1"_s)));
    EXPECT_FALSE(profile(SourceName::linear).isPage(Url(u"https://github.com/pulls"_s)));
}

} // namespace sourceprofiletest
