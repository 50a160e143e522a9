#pragma once

#include <QWidget>

#include <functional>

namespace pellans {

// The invisible layer under an open menu: it fills the space it is given, takes every click
// there, and a single click on it closes the menus. Assistive technologies never see it. The
// layer that uses it sizes and places it.
class ClickOutsideMenu final : public QWidget {
    Q_OBJECT

public:
    explicit ClickOutsideMenu(QWidget* parent = nullptr);

    // Closes the open menus: the application model's dismissMenus.
    std::function<void()> dismissMenus;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace pellans
