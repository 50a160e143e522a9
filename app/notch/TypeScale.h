#pragma once

#include "app/notchgeometry/TextSize.h"

#include <QColor>
#include <QFont>

#include <array>
#include <optional>

namespace pellans {

// The one typographic scale of the application: fonts by text role, grown with the user's
// text size, and lengths that grow with the text.
struct TypeScale {
    // The text roles, in this order.
    enum class Role {
        title,
        rowTitle,
        body,
        rowDetail,
        caption,
        badge,
        glyph,
        dot,
        icon,
        count,
        control,
        code,
        pageTitle,
        sidebar,
        sidebarIcon,
        sidebarCaption,
    };

    TextSize size = TextSize::standard;
    // Steps every weight up once (the system's bold-text preference).
    bool boldText = false;

    // The role's font at this scale: the system font (the fixed-pitch system font for
    // `code`) at the role's pixel size, with `weight` or the role's own weight, stepped up
    // when `boldText` is set. `monospacedDigits` asks for digits of equal width where the
    // font engine can select them.
    QFont font(Role role, std::optional<QFont::Weight> weight = std::nullopt,
               bool monospacedDigits = false) const;

    // The role's text size in pixels at this scale (no bold step).
    int pixelSize(Role role) const;

    // A length given at 100 % for this text size, rounded half away from zero.
    qreal scaled(qreal length) const;

    friend bool operator==(const TypeScale&, const TypeScale&) = default;
};

// Every role, in order.
inline constexpr std::array<TypeScale::Role, 16> allTypeRoles{
    TypeScale::Role::title,          TypeScale::Role::rowTitle, TypeScale::Role::body,
    TypeScale::Role::rowDetail,      TypeScale::Role::caption,  TypeScale::Role::badge,
    TypeScale::Role::glyph,          TypeScale::Role::dot,      TypeScale::Role::icon,
    TypeScale::Role::count,          TypeScale::Role::control,  TypeScale::Role::code,
    TypeScale::Role::pageTitle,      TypeScale::Role::sidebar,  TypeScale::Role::sidebarIcon,
    TypeScale::Role::sidebarCaption,
};

// A role's size in points at 100 %.
int baseSize(TypeScale::Role role);
// A role's weight when none is given.
QFont::Weight defaultWeight(TypeScale::Role role);

// One step up the weight ladder for bold text: Medium becomes DemiBold; otherwise Thin,
// ExtraLight, Light, Normal, DemiBold, Bold, ExtraBold, Black each move one place (Normal
// to DemiBold, Black stays). Weights on neither rule stay as they are.
QFont::Weight boldTextWeight(QFont::Weight weight);

// Whether digits of equal width can be asked of a font in this build of Qt.
bool canSelectMonospacedDigits();

// The faint text style outside the Notch: the foreground at the tertiary strength (30 %), or
// at the secondary strength (55 %) when the user asked for increased contrast.
QColor faint(QColor foreground, bool increasedContrast);

} // namespace pellans
