#pragma once

#include "core/presentation/PellanView.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>

namespace pellans {

class CardModel;
class ViewEnvironment;

// What the two load-more controls share: a press asks for one more page of the Pellan and
// shows "Loading…" until the command has been carried out, whatever its outcome; meanwhile the
// control is disabled, so one control never has two loads in flight. The hover flag follows
// the pointer at once. Screen readers hear "Lists more of " and the Pellan's name as its hint.
class LoadMoreControl : public QAbstractButton {
    Q_OBJECT

public:
    LoadMoreControl(ViewEnvironment& environment, CardModel& model, const PellanView& view,
                    QWidget* parent = nullptr);

    // The Pellan's newer view; the load in flight goes on.
    void setView(const PellanView& view);
    const PellanView& view() const { return view_; }

    bool isHovered() const { return hovered_; }
    bool isLoading() const { return loading_; }
    // "Load more", or "Loading…" while loading.
    QString title() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    ViewEnvironment* environment() const { return environment_; }

private:
    void load();
    void setLoading(bool loading);
    static QCoro::Task<void> finish(QPointer<LoadMoreControl> self, QCoro::Task<void> load);

    QPointer<ViewEnvironment> environment_;
    QPointer<CardModel> model_;
    PellanView view_;
    bool hovered_ = false;
    bool loading_ = false;
};

} // namespace pellans
