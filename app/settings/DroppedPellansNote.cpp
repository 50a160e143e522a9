/*
 * Shows an explanation with a Dismiss button, and hides the whole row while there is no note.
 * Dismissing only sends a command; the row disappears once setNote(std::nullopt) arrives with the
 * new state.
 */
#include "app/settings/DroppedPellansNote.h"

#include "app/settings/SettingRow.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace pellans {

DroppedPellansNote::DroppedPellansNote(PellanSettings::Run run, SettingsEnvironment* environment,
                                       QWidget* parent)
    : QWidget(parent)
    , run_(std::move(run))
    , explanation_(new Explanation(QString(), environment, this))
    , dismiss_(new QPushButton(u"Dismiss"_s, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(explanation_, 1, Qt::AlignVCenter);
    layout->addWidget(dismiss_, 0, Qt::AlignVCenter);
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        // Without a run road the click does nothing and the note stays.
        if (run_)
            run_(AppCommand::dismissDroppedPellans());
    });
    // The row starts hidden until a note is given.
    setNote(std::nullopt);
}

void DroppedPellansNote::setNote(const std::optional<QString>& note) {
    note_ = note;
    explanation_->setText(note.value_or(QString()));
    setVisible(note.has_value());
}

} // namespace pellans
