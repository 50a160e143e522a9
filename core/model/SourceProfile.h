#pragma once

#include "core/model/Pellan.h"
#include "core/model/SourceResults.h"
#include "core/model/VectorMark.h"
#include "core/support/Url.h"

#include <QString>

namespace pellans {

// The fixed texts and the mark of one source. There are exactly two, GitHub's and
// Linear's, reached through the source's name.
struct SourceProfile {
    // The source's name in sentences and headings.
    QString title;
    // The source's logo.
    VectorMark mark;
    // The name shown for a connected account without a name.
    QString unnamedAccount;
    // The page that lists the source's items; the link of the refresh warning.
    Url listURL;
    // How the hint names the page at listURL.
    QString listName;
    // The subject and verb of the rate-limit sentence.
    QString updatesAgain;
    // The text every web page of the source starts with.
    QString pages;

    static const SourceProfile& github();
    static const SourceProfile& linear();

    // The sentence that says what went wrong with this source.
    QString problem(SourceFailure failure) const;
    // The problem followed by where to look.
    QString problemHint(SourceFailure failure) const;
    // Whether the URL's text starts with `pages` (exact, case-sensitive).
    bool isPage(const Url& url) const;

    // Whether the URL is a page of GitHub or of Linear.
    static bool isSourcePage(const Url& url);

    friend bool operator==(const SourceProfile&, const SourceProfile&) = default;
};

// The profile of a source.
const SourceProfile& profile(SourceName source);
// The title of a source's profile: "GitHub" or "Linear".
QString title(SourceName source);
// Whether the URL is a page of GitHub or of Linear; only those are opened from the Notch.
bool isSourcePage(const Url& url);

} // namespace pellans
