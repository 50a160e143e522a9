#pragma once

// Small pieces that several Settings pages draw and lay out alike.

#include "app/notch/TypeScale.h"
#include "app/settings/SettingsEnvironment.h"

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QVBoxLayout>
#include <QWidget>

namespace pellans {

// Between the rows of a sign-in page.
inline constexpr int signInRowSpacing = 8;

// The system's red, for a failed sign-in on light and dark windows alike.
inline QColor failureRed() {
    return {255, 59, 48};
}

// The colour with its opacity scaled by `alpha`.
inline QColor withAlpha(QColor colour, float alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

// A column without margins for the widget's children.
inline QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The text role's font at the environment's text size; the default size without one.
inline QFont roleFont(const SettingsEnvironment* environment, TypeScale::Role role) {
    return (environment ? environment->typeScale() : TypeScale{}).font(role);
}

// An action with nothing to do, for a command whose target has gone.
inline QCoro::Task<void> nothing() {
    co_return;
}

} // namespace pellans
