#pragma once

#include "app/settings/SettingsEnvironment.h"

#include <QAbstractButton>
#include <QPointer>

namespace pellans {

// An on/off switch drawn as a rounded track with a round knob. It never changes itself: a
// click or the space bar only asks for the other position through `switchRequested`, and
// the owner sets what was stored with setOn(). A change that is refused, or that takes a
// while to arrive, so never leaves the switch showing a value that is not stored.
class Switch : public QAbstractButton {
    Q_OBJECT

public:
    // `environment` may be null: the regular control size.
    explicit Switch(SettingsEnvironment* environment, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    // Shows the stored position; emits nothing.
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user asked for `on`; nothing has changed yet.
    void switchRequested(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& position) const override;

private:
    QPointer<SettingsEnvironment> environment_;
};

} // namespace pellans
