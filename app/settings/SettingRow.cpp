/*
 * Builds a setting row from a title, a wrapping secondary explanation and optional controls.
 * Explanation and SettingLabel both ignore their width hint and use height-for-width. The row's
 * horizontal layout therefore hands the label whatever width the controls leave, and the label
 * grows tall enough for the wrapped text.
 */
#include "app/settings/SettingRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellans {

Explanation::Explanation(const QString& text, SettingsEnvironment* environment, QWidget* parent)
    : RoleLabel(text, environment, TypeScale::Role::rowDetail, TextStyle::secondary, std::nullopt,
                parent) {
    setWordWrap(true);
    // Any width, and as tall as the wrapped text needs at that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    // Without height-for-width, the layout keeps the one-line height and the wrapped lines are
    // clipped.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SettingLabel::SettingLabel(const QString& title, const QString& explanation,
                           SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , title_(new RoleLabel(title, environment, TypeScale::Role::rowTitle, TextStyle::primary,
                           std::nullopt, this))
    , explanation_(new Explanation(explanation, environment, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(title_);
    layout->addWidget(explanation_);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    // The container repeats this policy so that its own layout also asks its children for their
    // height at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SettingRow::SettingRow(const QString& title, const QString& explanation, QWidget* controls,
                       SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , label_(new SettingLabel(title, explanation, environment, this))
    , controls_(controls) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Stretch 1 against the controls' 0 gives the label all the spare width.
    layout->addWidget(label_, 1, Qt::AlignVCenter);
    // With null controls, the label stands alone in the row.
    if (controls_)
        layout->addWidget(controls_, 0, Qt::AlignVCenter);
}

} // namespace pellans
