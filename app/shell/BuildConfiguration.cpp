/*
 * Turns the build's generated texts into a BuildConfiguration, counting each empty text as absent
 * so that later code tests for presence rather than emptiness.
 */
#include "app/shell/BuildConfiguration.h"

#include "app/BuildConfig.h"

namespace pellans::shell {

namespace {

// Only a text with no characters becomes nullopt; any other text, even one of spaces only, is kept
// as it is.
std::optional<QString> present(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

BuildConfiguration BuildConfiguration::fromTexts(const QString& githubClientId,
                                                 const QString& linearClientId,
                                                 const QString& updateTestDirectory) {
    return BuildConfiguration{
        .githubClientId = present(githubClientId),
        .linearClientId = present(linearClientId),
        .updateTestDirectory = present(updateTestDirectory),
    };
}

BuildConfiguration BuildConfiguration::current() {
    // The generated values are byte strings, read as UTF-8.
    return fromTexts(QString::fromUtf8(buildconfig::githubClientID),
                     QString::fromUtf8(buildconfig::linearClientID),
                     QString::fromUtf8(buildconfig::updateTestDirectory));
}

} // namespace pellans::shell
