/*
 * Draws a run's status line: a spinner at the leading edge while the run goes on, or a Close
 * button at the trailing edge once it has ended, with the wrapped status text in the column
 * between, and gives screen readers one text element for it all. setStatus swaps which of the two
 * children is visible, then asks for a new layout, moves the children with place and repaints.
 * textColumn decides where the text goes and how wide it is, and heightForWidth, lines and
 * paintEvent all wrap the text into that same column, so measuring and drawing agree. A change of
 * the environment runs the same relayout.
 */
#include "app/notchviews/RunStatusLine.h"

#include "app/notchviews/ActionButton.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/Spinner.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr int spacing = 6;
constexpr int maxLines = 2;

// The line as one element: its text, and "Close" once the run has ended.
class RunStatusAccessible : public QAccessibleWidget {
public:
    explicit RunStatusAccessible(RunStatusLine* line)
        : QAccessibleWidget(line, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return line()->status().text;
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // The action list follows the status as it is now, so "Close" appears only once `ended` is
    // true; doAction checks the same flag again, so a request made before the run ended does
    // nothing.
    QStringList actionNames() const override {
        return line()->status().ended ? QStringList{u"Close"_s} : QStringList();
    }
    void doAction(const QString& name) override {
        if (name == u"Close"_s && line()->status().ended)
            line()->close();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    RunStatusLine* line() const { return static_cast<RunStatusLine*>(widget()); }
};

QAccessibleInterface* runStatusAccessible(const QString& className, QObject* object) {
    // The factory answers only for objects whose class name is this widget's; for any other object
    // it returns null, and Qt then asks its other factories.
    if (className == u"pellans::RunStatusLine"_s && object && object->isWidgetType())
        return new RunStatusAccessible(static_cast<RunStatusLine*>(object));
    return nullptr;
}

} // namespace

RunStatusLine::RunStatusLine(ViewEnvironment& environment, const HeadingStatus& status,
                             std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , close_action_(std::move(close))
    , spinner_(new Spinner(environment, this))
    , close_(new ActionButton(environment, u"Close"_s, u"Close"_s, closeGlyph(),
                              HoverStyle::primary(), this)) {
    // The function-local static installs the factory once per process, the first time any line is
    // built.
    static const bool installed = [] {
        QAccessible::installFactory(runStatusAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(close_, &QAbstractButton::clicked, this, &RunStatusLine::close);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        place();
        update();
    });
    status_ = status;
    // The first status shows as given.
    status_.ended = !status.ended;
    setStatus(status);
}

void RunStatusLine::setStatus(const HeadingStatus& status) {
    if (status == status_)
        return;
    status_ = status;
    spinner_->setVisible(!status.ended);
    close_->setVisible(status.ended);
    updateGeometry();
    place();
    update();
    // The accessible Name is the status text, so screen readers are told it may have changed; the
    // event is sent only while accessibility is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void RunStatusLine::close() {
    // A click or accessible action before the run ends does nothing, and an empty callback is
    // skipped.
    if (status_.ended && close_action_)
        close_action_();
}

QFont RunStatusLine::textFont() const {
    return environment_ ? environment_->font(TypeScale::Role::caption, std::nullopt, true) : font();
}

std::pair<qreal, qreal> RunStatusLine::textColumn(int width) const {
    qreal left = 0;
    qreal right = width;
    // Example: a spinner hint 12 wide at width 300 gives a column starting at 18 and 282 wide;
    // once ended, a 40-wide button gives a column starting at 0 and 254 wide. A width smaller than
    // the reserved space clamps the column to 0.
    if (!status_.ended)
        left = spinner_->sizeHint().width() + spacing;
    else
        right -= close_->sizeHint().width() + spacing;
    return {left, std::max<qreal>(right - left, 0)};
}

QStringList RunStatusLine::lines() const {
    return wrapText(status_.text, textFont(), textColumn(width()).second, maxLines).lines;
}

int RunStatusLine::heightForWidth(int width) const {
    const TextLines text = wrapText(status_.text, textFont(), textColumn(width).second, maxLines);
    int height = int(std::ceil(text.height()));
    // The line is at least as tall as the visible child, so a short or empty text still leaves
    // room for the spinner or button.
    height = std::max(height,
                      status_.ended ? close_->sizeHint().height() : spinner_->sizeHint().height());
    return height;
}

QSize RunStatusLine::sizeHint() const {
    // Before the widget has been given a width, the hint is measured at 300.
    const int width = this->width() > 0 ? this->width() : 300;
    return {width, heightForWidth(width)};
}

QSize RunStatusLine::minimumSizeHint() const {
    // The minimum is measured at width zero, where the text column is empty.
    return {0, heightForWidth(0)};
}

void RunStatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void RunStatusLine::place() {
    const QSize spinner = spinner_->sizeHint();
    // Both children are placed even while hidden, each centred vertically; the button sits flush
    // with the trailing edge.
    spinner_->setGeometry(0, (height() - spinner.height()) / 2, spinner.width(), spinner.height());
    const QSize button = close_->sizeHint();
    close_->setGeometry(width() - button.width(), (height() - button.height()) / 2, button.width(),
                        button.height());
}

void RunStatusLine::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    const auto [left, columnWidth] = textColumn(width());
    const TextLines text = wrapText(status_.text, textFont(), columnWidth, maxLines);
    // The wrapped block is centred vertically, each line stepping down by the font's line spacing.
    qreal top = (height() - text.height()) / 2;
    const QColor colour = environment_->style(ViewEnvironment::Level::secondary);
    for (const QString& line : text.lines) {
        drawTextLine(painter, left, top, line, text.font, colour);
        top += text.lineSpacing;
    }
}

} // namespace pellans
