#pragma once

#include "app/notch/TypeScale.h"
#include "app/settings/SettingsEnvironment.h"

#include <QLabel>
#include <QPointer>

#include <optional>

namespace pellans {

// A line of plain text in a type role and a text strength. It restyles itself when the
// environment changes and takes its colour from the palette at paint time, so a light or
// dark palette set on the window reaches it like any other text.
class RoleLabel : public QLabel {
    Q_OBJECT

public:
    RoleLabel(const QString& text, SettingsEnvironment* environment, TypeScale::Role role,
              TextStyle style = TextStyle::primary,
              std::optional<QFont::Weight> weight = std::nullopt, QWidget* parent = nullptr);

    TypeScale::Role role() const { return role_; }
    TextStyle textStyle() const { return style_; }
    void setTextStyle(TextStyle style);
    // The colour the text is drawn in.
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    TypeScale::Role role_;
    TextStyle style_;
    std::optional<QFont::Weight> weight_;
};

} // namespace pellans
