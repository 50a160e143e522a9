#pragma once

#include "app/appmodel/SettingsPage.h"
#include "core/model/Pellan.h"

#include <QList>
#include <QSet>
#include <QString>

#include <variant>

namespace pellans {

// The page's heading and its row in the sidebar: "General", "Accounts", "GitHub", "Linear",
// "Notch".
QString title(SettingsPage page);

// The sentence under the page's heading. Only the Accounts page's depends on which sources
// have an account.
QString explanation(const QSet<SourceName>& connected, SettingsPage page);

// One editor of a settings page; compares by case and payload.
struct SettingsControl {
    struct LaunchAtLogin {
        friend bool operator==(const LaunchAtLogin&, const LaunchAtLogin&) = default;
    };
    struct TextSize {
        friend bool operator==(const TextSize&, const TextSize&) = default;
    };
    struct Updates {
        friend bool operator==(const Updates&, const Updates&) = default;
    };
    struct Account {
        SourceName source = SourceName::github;
        friend bool operator==(const Account&, const Account&) = default;
    };
    struct Pellans {
        SourceName source = SourceName::github;
        friend bool operator==(const Pellans&, const Pellans&) = default;
    };
    struct DroppedPellans {
        friend bool operator==(const DroppedPellans&, const DroppedPellans&) = default;
    };
    struct Edge {
        friend bool operator==(const Edge&, const Edge&) = default;
    };
    struct Display {
        friend bool operator==(const Display&, const Display&) = default;
    };
    struct Look {
        friend bool operator==(const Look&, const Look&) = default;
    };

    std::variant<LaunchAtLogin, TextSize, Updates, Account, Pellans, DroppedPellans, Edge, Display,
                 Look>
        value;

    static SettingsControl launchAtLogin() { return {LaunchAtLogin{}}; }
    static SettingsControl textSize() { return {TextSize{}}; }
    static SettingsControl updates() { return {Updates{}}; }
    static SettingsControl account(SourceName source) { return {Account{source}}; }
    static SettingsControl pellans(SourceName source) { return {Pellans{source}}; }
    static SettingsControl droppedPellans() { return {DroppedPellans{}}; }
    static SettingsControl edge() { return {Edge{}}; }
    static SettingsControl display() { return {Display{}}; }
    static SettingsControl look() { return {Look{}}; }

    friend bool operator==(const SettingsControl&, const SettingsControl&) = default;
};

size_t qHash(const SettingsControl& control, size_t seed = 0) noexcept;

// A titled group of editors on a page.
struct SettingsSection {
    QString title;
    QList<SettingsControl> controls;
    friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};

// The sections of a page, in order. The Accounts page has none: it shows the account cards.
QList<SettingsSection> sections(SettingsPage page);

} // namespace pellans
