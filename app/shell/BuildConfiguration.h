#pragma once

#include <QString>

#include <optional>

namespace pellans::shell {

// What the build says about this copy of the application: values a packager sets as CMake
// cache variables. An empty value counts as absent.
struct BuildConfiguration {
    // The OAuth client identifiers of the GitHub and Linear sign-ins in the browser.
    std::optional<QString> githubClientId;
    std::optional<QString> linearClientId;
    // A build made for testing updates runs isolated on the store in this folder, unless the
    // environment says otherwise.
    std::optional<QString> updateTestDirectory;

    friend bool operator==(const BuildConfiguration&, const BuildConfiguration&) = default;

    // The values of this build (the generated app/BuildConfig.h).
    static BuildConfiguration current();
    // The values given as texts, each empty one absent.
    static BuildConfiguration fromTexts(const QString& githubClientId,
                                        const QString& linearClientId,
                                        const QString& updateTestDirectory);
};

} // namespace pellans::shell
