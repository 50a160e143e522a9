/*
 * Maps each text role to a base size and weight at 100 % and builds the role's font from them.
 * pixelSize scales the base size through NotchMetrics for the chosen text size. font takes the
 * system font at that size and applies the weight, stepped by boldTextWeight when bold text is on.
 * faint dims a colour relative to its own alpha.
 */
#include "app/notch/TypeScale.h"

#include "app/notchgeometry/NotchMetrics.h"

#include <QFontDatabase>

namespace pellans {

namespace {

// One row of the role table: size at 100 % and default weight.
struct RoleStyle {
    int baseSize;
    QFont::Weight weight;
};

RoleStyle style(TypeScale::Role role) {
    using R = TypeScale::Role;
    switch (role) {
    case R::title:
        return {13, QFont::DemiBold};
    case R::rowTitle:
        return {13, QFont::Normal};
    case R::body:
        return {12, QFont::Normal};
    case R::rowDetail:
        return {11, QFont::Normal};
    case R::caption:
        return {10, QFont::Normal};
    case R::badge:
        return {10, QFont::Bold};
    case R::glyph:
        return {9, QFont::Bold};
    case R::dot:
        return {6, QFont::Bold};
    case R::icon:
        return {15, QFont::Medium};
    case R::count:
        return {12, QFont::DemiBold};
    case R::control:
        return {12, QFont::Medium};
    case R::code:
        return {22, QFont::DemiBold};
    case R::pageTitle:
        return {20, QFont::Bold};
    case R::sidebar:
        return {11, QFont::Normal};
    case R::sidebarIcon:
        return {12, QFont::Normal};
    case R::sidebarCaption:
        return {9, QFont::Normal};
    }
    // Reached only for a value outside the enumerators, which falls back to rowTitle's style.
    return {13, QFont::Normal};
}

} // namespace

int baseSize(TypeScale::Role role) {
    return style(role).baseSize;
}

QFont::Weight defaultWeight(TypeScale::Role role) {
    return style(role).weight;
}

QFont::Weight boldTextWeight(QFont::Weight weight) {
    switch (weight) {
    case QFont::Thin:
        return QFont::ExtraLight;
    case QFont::ExtraLight:
        return QFont::Light;
    case QFont::Light:
        return QFont::Normal;
    case QFont::Normal:
        return QFont::DemiBold;
    case QFont::Medium:
        return QFont::DemiBold;
    case QFont::DemiBold:
        return QFont::Bold;
    case QFont::Bold:
        return QFont::ExtraBold;
    case QFont::ExtraBold:
    case QFont::Black:
        return QFont::Black;
    }
    // Values between the named weights, such as 450, come back unchanged.
    return weight;
}

bool canSelectMonospacedDigits() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Decided at build time by the Qt version the code is built against.
    return true;
#else
    return false;
#endif
}

int TypeScale::pixelSize(Role role) const {
    // int() drops any fraction NotchMetrics leaves, so the size is in whole pixels.
    return int(NotchMetrics{size}.scaled(baseSize(role)));
}

qreal TypeScale::scaled(qreal length) const {
    return NotchMetrics{size}.scaled(length);
}

QFont TypeScale::font(Role role, std::optional<QFont::Weight> weight, bool monospacedDigits) const {
    QFont font = QFontDatabase::systemFont(role == Role::code ? QFontDatabase::FixedFont
                                                              : QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize(role));
    // An explicit weight is stepped too: asking for Normal with bold text gives DemiBold.
    QFont::Weight chosen = weight.value_or(defaultWeight(role));
    if (boldText)
        chosen = boldTextWeight(chosen);
    font.setWeight(chosen);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Tabular figures: counts that change do not make their neighbours jump.
    if (monospacedDigits)
        font.setFeature(QFont::Tag("tnum"), 1);
#else
    // Qt before 6.7 cannot select font features; proportional digits remain.
    Q_UNUSED(monospacedDigits);
#endif
    return font;
}

QColor faint(QColor foreground, bool increasedContrast) {
    // Multiplies the existing alpha rather than setting it, unlike NotchEnvironment::faint: a
    // foreground at 0.8 alpha becomes 0.24, or 0.44 with increased contrast.
    foreground.setAlphaF(foreground.alphaF() * (increasedContrast ? 0.55f : 0.30f));
    return foreground;
}

} // namespace pellans
