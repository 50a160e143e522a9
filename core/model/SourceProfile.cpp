#include "core/model/SourceProfile.h"

#include "core/model/WebHosts.h"

using namespace Qt::StringLiterals;

namespace pellans {

const SourceProfile& SourceProfile::github() {
    // Built once on the first call and returned by reference afterwards, so the web host is read
    // only at that moment. The fields follow the declaration order: title, mark, unnamed account,
    // list page, list name, rate-limit subject, page prefix.
    static const SourceProfile profile{
        u"GitHub"_s,
        VectorMark::github(),
        u"Saved token"_s,
        Url(u"https://"_s + WebHosts::githubWeb() + u"/pulls"_s),
        u"your pull requests on GitHub"_s,
        u"Pellans update"_s,
        u"https://"_s + WebHosts::githubWeb() + u"/"_s,
    };
    return profile;
}

const SourceProfile& SourceProfile::linear() {
    static const SourceProfile profile{
        u"Linear"_s,
        VectorMark::linear(),
        u"Saved key"_s,
        Url(u"https://"_s + WebHosts::linearWeb() + u"/inbox"_s),
        u"your inbox in Linear"_s,
        u"the Linear inbox updates"_s,
        u"https://"_s + WebHosts::linearWeb() + u"/"_s,
    };
    return profile;
}

QString SourceProfile::problem(SourceFailure failure) const {
    // For GitHub and rateLimited, this gives "GitHub’s rate limit is reached; Pellans update again
    // in a few minutes."
    switch (failure) {
    case SourceFailure::needsSignIn:
        return title + u" no longer accepts this computer’s sign-in."_s;
    case SourceFailure::rateLimited:
        return title + u"’s rate limit is reached; "_s + updatesAgain +
               u" again in a few minutes."_s;
    case SourceFailure::offline:
        return u"We’re having trouble connecting to "_s + title + u"."_s;
    case SourceFailure::other:
        // Any failure not returned above, other included, ends in the generic sentence below.
        break;
    }
    return title + u" returned an error."_s;
}

QString SourceProfile::problemHint(SourceFailure failure) const {
    // For example, Linear offline gives "We’re having trouble connecting to Linear. Click to see
    // your inbox in Linear."
    return problem(failure) + u" Click to see "_s + listName + u"."_s;
}

bool SourceProfile::isPage(const Url& url) const {
    // This is a plain prefix test on the whole text. Because pages ends in "/", a host that only
    // begins with the same letters does not match.
    return url.text().startsWith(pages);
}

bool SourceProfile::isSourcePage(const Url& url) {
    return github().isPage(url) || linear().isPage(url);
}

const SourceProfile& profile(SourceName source) {
    // Any name other than github gets Linear's profile.
    return source == SourceName::github ? SourceProfile::github() : SourceProfile::linear();
}

QString title(SourceName source) {
    return profile(source).title;
}

bool isSourcePage(const Url& url) {
    return SourceProfile::isSourcePage(url);
}

} // namespace pellans
