/*
 * Holds the press-to-load behaviour that both load-more widgets inherit. A click calls load(),
 * which marks the control as loading and asks the card model for one more page of the current
 * Pellan. The task is handed to a detached runner, wrapped in finish(), which clears the loading
 * state when the task ends, whether it returns or throws. setLoading keeps the enabled state,
 * accessible name, geometry and paint in step with the flag.
 */
#include "app/notchviews/LoadMoreControl.h"

#include "app/notchviews/CardModel.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/notchviews/ViewsLog.h"
#include "core/support/Detached.h"

using namespace Qt::StringLiterals;

namespace pellans {

LoadMoreControl::LoadMoreControl(ViewEnvironment& environment, CardModel& model,
                                 const PellanView& view, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment)
    , model_(&model) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, &LoadMoreControl::load);
    // The size hints depend on the environment's fonts and scale, so a change needs a new geometry
    // as well as a repaint.
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
    setView(view);
}

void LoadMoreControl::setView(const PellanView& view) {
    view_ = view;
    setAccessibleName(title());
    setAccessibleDescription(u"Lists more of "_s + view_.pellan.name);
}

QString LoadMoreControl::title() const {
    return loading_ ? u"Loading…"_s : u"Load more"_s;
}

void LoadMoreControl::load() {
    // Does nothing while a load is in flight or after the model is gone.
    if (loading_ || !model_)
        return;
    // Busy before the command starts, so a second press meanwhile finds it disabled.
    setLoading(true);
    QCoro::Task<void> loading = model_->loadMore(view_.pellan.id);
    startDetached(finish(QPointer<LoadMoreControl>(this), std::move(loading)), pellansViewsLog(),
                  u"Loading more"_s);
}

// self is a guarded pointer, so a control destroyed during the load is never touched when the task
// ends.
QCoro::Task<void> LoadMoreControl::finish(QPointer<LoadMoreControl> self, QCoro::Task<void> load) {
    try {
        co_await std::move(load);
    } catch (...) {
        if (self)
            self->setLoading(false);
        // After resetting the flag, the failure is passed on to whatever runs the task.
        throw;
    }
    // The control may have gone with the state the load brought.
    if (self)
        self->setLoading(false);
}

void LoadMoreControl::setLoading(bool loading) {
    // An unchanged flag returns early, which avoids needless relayouts.
    if (loading == loading_)
        return;
    loading_ = loading;
    setEnabled(!loading);
    setAccessibleName(title());
    // The two titles differ in width, so the size hint changes with the flag.
    updateGeometry();
    update();
}

void LoadMoreControl::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LoadMoreControl::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pellans
