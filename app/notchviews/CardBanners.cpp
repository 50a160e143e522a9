/*
 * Builds the banners and prompts shown inside an open Pellan card: the refresh warning with its
 * Retry button, the note about dropped Pellans, and the sign-in and connect-account prompts. Each
 * widget takes its fonts and colours from a ViewEnvironment and applies them again on every
 * `changed` signal. It holds the environment and the card model through QPointer, so once either
 * is destroyed drawing stops and gestures do nothing. Gestures go back through CardModel or
 * ViewActions and change no state here. The refresh warning's height follows its width:
 * WarningLink wraps its text beside its icon, and the banner then pushes the text down so its
 * first baseline meets the Retry button's.
 */
#include "app/notchviews/CardBanners.h"

#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchviews/ContentStack.h"
#include "app/notchviews/DismissButton.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"
#include "core/model/SourceProfile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Padding on every side of a banner; the placement of the dropped-Pellans banner and its height
// measurement both subtract it twice.
constexpr int bannerPadding = 8;
constexpr qreal bannerRadius = 8;
constexpr int promptSpacing = 8;
// Lines of a warning are not cut: it wraps as far as it needs.
constexpr int allLines = 1000;

// Sets both the window-text and text roles, so the colour holds whichever of the two the widget's
// style reads.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

// Makes a prompt's body text: plain (never rich text), wrapping, with a translucent background, in
// the body font and the secondary colour.
QLabel* promptText(ViewEnvironment& environment, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // The lambda holds a guarded pointer, so a change arriving after the environment is destroyed
    // leaves the label as it is.
    const auto style = [label, e = QPointer<ViewEnvironment>(&environment)] {
        if (!e)
            return;
        label->setFont(e->font(TypeScale::Role::body));
        setTextColour(label, e->style(ViewEnvironment::Level::secondary));
    };
    // The label is the connection's context, so the connection ends when the label is destroyed.
    QObject::connect(&environment, &ViewEnvironment::changed, label, style);
    // The signal only reports later changes, so the style is applied once here as well.
    style();
    return label;
}

// Fills the widget's whole rectangle with rounded corners of `bannerRadius` and no outline; the
// caller chooses the fill.
void paintBanner(QWidget* widget, const QColor& fill) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(widget->rect()), bannerRadius, bannerRadius);
}

// The dropped-Pellans note as one element: its text, with a "Dismiss" action.
class DroppedAccessible : public QAccessibleWidget {
public:
    explicit DroppedAccessible(DroppedPellansBanner* banner)
        : QAccessibleWidget(banner, QAccessible::StaticText) {}

    // Only the name is replaced, and it is the whole note, so the banner is read as its text.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return banner()->note();
        return QAccessibleWidget::text(t);
    }
    // Reports no children, so the label and dismiss button inside are not reached as separate
    // elements.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override { return {u"Dismiss"_s}; }
    // Runs the same dismiss as the visible button.
    void doAction(const QString& name) override {
        if (name == u"Dismiss"_s)
            banner()->dismiss();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The widget is the banner given to the constructor, so the cast matches the type the factory
    // checked.
    DroppedPellansBanner* banner() const { return static_cast<DroppedPellansBanner*>(widget()); }
};

// The warning link: a button named by the warning's hint.
class WarningLinkAccessible : public QAccessibleWidget {
public:
    explicit WarningLinkAccessible(WarningLink* link)
        : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    // The press action is offered only while the link is enabled, that is, while the warning has a
    // page to open.
    QStringList actionNames() const override {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    // Checks the enabled state again, because it can change between listing the actions and
    // running one.
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<WarningLink*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The factory picks an interface by the meta-object class name, which carries the namespace. Any
// other class, or an object that is not a widget, gets null, so the default interfaces are used.
QAccessibleInterface* bannerAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == u"pellans::DroppedPellansBanner"_s)
        return new DroppedAccessible(static_cast<DroppedPellansBanner*>(object));
    if (className == u"pellans::WarningLink"_s)
        return new WarningLinkAccessible(static_cast<WarningLink*>(object));
    return nullptr;
}

void installAccessibility() {
    // A function-local static is initialised exactly once, even across threads, so the factory is
    // installed once however many banners are built.
    static const bool installed = [] {
        QAccessible::installFactory(bannerAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// Builds a button that never takes keyboard focus and never becomes a dialog's default button.
// Prominent buttons get the accent fill and the application palette's highlighted-text colour.
// Other buttons keep their palette and only get the caption font.
QPushButton* makeCardButton(ViewEnvironment& environment, const QString& title, bool prominent,
                            QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    const auto style = [button, prominent, e = QPointer<ViewEnvironment>(&environment)] {
        if (!e)
            return;
        // The warning's small button takes the smaller text of a small control.
        button->setFont(e->font(prominent ? TypeScale::Role::body : TypeScale::Role::caption));
        if (prominent) {
            QPalette colours = button->palette();
            colours.setColor(QPalette::Button, accentColour());
            colours.setColor(QPalette::ButtonText,
                             QGuiApplication::palette().color(QPalette::HighlightedText));
            button->setPalette(colours);
        }
    };
    QObject::connect(&environment, &ViewEnvironment::changed, button, style);
    style();
    return button;
}

// ---- WarningLink ----

WarningLink::WarningLink(ViewEnvironment& environment, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment) {
    // Installed before the widget can be reached by accessibility, so its interface comes from the
    // factory.
    installAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Expanding horizontally with height-for-width, so a layout gives it the row's spare width and
    // then asks how tall that makes it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A change in the environment can change the font and the icon side, and so the size as well
    // as the drawing.
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

// A disabled link is painted in the secondary colour and offers no press action.
void WarningLink::setWarning(const RefreshWarning& warning) {
    setText(warning.text);
    setToolTip(warning.hint);
    setAccessibleName(warning.hint);
    // Without a page to open the warning is only read.
    setEnabled(warning.url.has_value());
    updateGeometry();
    update();
}

// Falls back to the widget's own font and a zero icon side when the environment is gone, so size
// queries still get an answer.
QFont WarningLink::textFont() const {
    return environment_ ? environment_->font(TypeScale::Role::body) : font();
}

qreal WarningLink::iconSide() const {
    return environment_ ? symbolSide(environment_->typeScale(), TypeScale::Role::body) : 0;
}

// An unchanged inset returns at once, so calls that do not move the text cause no relayout.
void WarningLink::setTopInset(int inset) {
    if (inset == topInset_)
        return;
    topInset_ = inset;
    updateGeometry();
    update();
}

qreal WarningLink::firstBaseline() const {
    return topInset_ + QFontMetricsF(textFont()).ascent();
}

// The text column is the width minus the icon and a 6-pixel gap, but never less than 1. The height
// is the inset plus the wrapped lines, or one line's height when there are fewer lines. For
// example, at width 300 with a 16-pixel icon the text wraps at 278 pixels.
int WarningLink::heightForWidth(int width) const {
    const qreal column = std::max<qreal>(width - iconSide() - 6, 1);
    const TextLines lines = wrapText(text(), textFont(), column, allLines);
    return topInset_ + int(std::ceil(std::max(lines.height(), QFontMetricsF(textFont()).height())));
}

// The width that holds the whole text on one line, after the icon and gap; the height is measured
// at that width.
QSize WarningLink::sizeHint() const {
    const int width = int(std::ceil(iconSide() + 6 + textWidth(text(), textFont())));
    return {width, heightForWidth(width)};
}

// The minimum leaves 40 pixels of text beside the icon, and its height is measured at that narrow
// width, where the text wraps most.
QSize WarningLink::minimumSizeHint() const {
    return {int(std::ceil(iconSide() + 6 + 40)), heightForWidth(int(iconSide() + 46))};
}

// Draws nothing once the environment is gone.
void WarningLink::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const qreal side = iconSide();
    // The triangle sits on the first line of text.
    paintSymbol(painter, QRectF(0, topInset_ + (metrics.height() - side) / 2, side, side),
                u"exclamationmark.triangle.fill", systemYellow(), side);
    // Uses the same column as heightForWidth, so the painted lines fit the height the layout gave.
    const TextLines lines =
        wrapText(text(), font, std::max<qreal>(width() - side - 6, 1), allLines);
    const QColor colour = environment_->style(isEnabled() ? ViewEnvironment::Level::primary
                                                          : ViewEnvironment::Level::secondary);
    // Lines start below the inset and move down by the font's line spacing.
    qreal top = topInset_;
    for (const QString& line : lines.lines) {
        drawTextLine(painter, side + 6, top, line, font, colour);
        top += lines.lineSpacing;
    }
}

// ---- RefreshWarningBanner ----

RefreshWarningBanner::RefreshWarningBanner(ViewEnvironment& environment, CardModel& model,
                                           const RefreshWarning& warning, QWidget* parent)
    : QWidget(parent)
    , model_(&model)
    , link_(new WarningLink(environment))
    , retry_(makeCardButton(environment, u"Retry"_s, false)) {
    // The link is given all the spare width. The button keeps a fixed size, and both sit at the
    // top, so a long warning wraps beside the button from the same top edge that alignBaselines
    // assumes.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(bannerPadding, bannerPadding, bannerPadding, bannerPadding);
    layout->setSpacing(8);
    // Adding them to the layout makes the link and the button, created without a parent, children
    // of this banner.
    layout->addWidget(link_, 1, Qt::AlignTop);
    layout->addWidget(retry_, 0, Qt::AlignTop);
    retry_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    retry_->setToolTip(u"Retry updating Pellans"_s);
    // Clicks that arrive after the model is destroyed do nothing.
    connect(link_, &QAbstractButton::clicked, this, [this] {
        if (model_)
            model_->openRefreshWarning();
    });
    connect(retry_, &QAbstractButton::clicked, this, [this] {
        if (model_)
            model_->refresh();
    });
    // Fonts change with the environment, and the alignment depends on both fonts.
    connect(&environment, &ViewEnvironment::changed, this, &RefreshWarningBanner::alignBaselines);
    // The label and state of Retry are read once here; refreshRetry must be called again whenever
    // the refreshes in flight change.
    setWarning(warning);
    refreshRetry();
    alignBaselines();
}

// The button's baseline is half its spare height plus its font's ascent. For example, a hint
// height of 22 with a font height of 14 and an ascent of 11 gives 4 + 11 = 15. A link ascent of 12
// then gives an inset of 3. When the link's baseline is already lower, the inset stays 0.
void RefreshWarningBanner::alignBaselines() {
    // A push button centres its one line of text.
    const QFontMetricsF button(retry_->font());
    const qreal retryBaseline =
        (retry_->sizeHint().height() - button.height()) / 2 + button.ascent();
    // Resets the inset first, because firstBaseline includes the current inset and would otherwise
    // be measured from the old value.
    link_->setTopInset(0);
    link_->setTopInset(std::max(0, int(std::lround(retryBaseline - link_->firstBaseline()))));
}

void RefreshWarningBanner::setWarning(const RefreshWarning& warning) {
    link_->setWarning(warning);
}

// With no model the count is 0, so the button reads "Retry" and can be pressed; any count of one
// or more disables it.
void RefreshWarningBanner::refreshRetry() {
    const qint64 running = model_ ? model_->refreshesInFlight() : 0;
    retry_->setText(running < 1 ? u"Retry"_s : u"Retrying…"_s);
    retry_->setEnabled(running <= 0);
}

// Yellow at 12 % opacity over the whole rounded rectangle.
void RefreshWarningBanner::paintEvent(QPaintEvent*) {
    paintBanner(this, withOpacity(systemYellow(), 0.12));
}

// ---- DroppedPellansBanner ----

DroppedPellansBanner::DroppedPellansBanner(ViewEnvironment& environment, ViewActions& actions,
                                           const QString& note, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , actions_(actions)
    , text_(new QLabel(this))
    , dismiss_(new DismissButton(environment, u"Dismiss"_s, this)) {
    // The label and button are placed by hand in place() rather than by a layout, so place and
    // heightForWidth must use the same column.
    installAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAttribute(Qt::WA_TranslucentBackground);
    // Each change updates the font and colour, then the geometry hint, the children's positions
    // and the painting, in that order, because placing reads the new font.
    const auto style = [this] {
        if (!environment_)
            return;
        text_->setFont(environment_->font(TypeScale::Role::body));
        setTextColour(text_, environment_->style(ViewEnvironment::Level::primary));
        updateGeometry();
        place();
        update();
    };
    connect(&environment, &ViewEnvironment::changed, this, style);
    connect(dismiss_, &QAbstractButton::clicked, this, &DroppedPellansBanner::dismiss);
    // Styled before the note is set, so the first placement already uses the body font.
    style();
    setNote(note);
}

void DroppedPellansBanner::setNote(const QString& note) {
    text_->setText(note);
    updateGeometry();
    place();
}

QString DroppedPellansBanner::note() const {
    return text_->text();
}

// The banner does not hide itself; it goes away only if the command's effect removes it.
void DroppedPellansBanner::dismiss() {
    actions_.run(AppCommand::dismissDroppedPellans());
}

qreal DroppedPellansBanner::iconSide() const {
    return environment_ ? symbolSide(environment_->typeScale(), TypeScale::Role::body) : 0;
}

// The column is the width minus padding on both sides, the icon, two 6-pixel gaps and the button.
// For example, 320 - 16 - 16 - 12 - 24 = 252 for a 16-pixel icon and a 24-pixel button. The height
// is the padding plus the tallest of the text, the button and the icon.
int DroppedPellansBanner::heightForWidth(int width) const {
    const QSize button = dismiss_->sizeHint();
    const int column = std::max(
        width - 2 * bannerPadding - int(std::ceil(iconSide())) - 6 - 6 - button.width(), 1);
    const int text = std::max(text_->heightForWidth(column), 0);
    return 2 * bannerPadding + std::max({text, button.height(), int(std::ceil(iconSide()))});
}

// Until it has a width the banner answers for 320 pixels; after that it answers for its current
// width.
QSize DroppedPellansBanner::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

// No minimum width; the minimum height is measured at 120 pixels, where the note wraps most.
QSize DroppedPellansBanner::minimumSizeHint() const {
    return {0, heightForWidth(120)};
}

// Children follow the new width, since they are not managed by a layout.
void DroppedPellansBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// The text starts after the padding, the icon and a gap. The button sits against the right
// padding, and the text stops 6 pixels before it.
void DroppedPellansBanner::place() {
    const QSize button = dismiss_->sizeHint();
    const int left = bannerPadding + int(std::ceil(iconSide())) + 6;
    const int right = width() - bannerPadding - button.width();
    const int column = std::max(right - 6 - left, 1);
    text_->setGeometry(left, bannerPadding, column, std::max(text_->heightForWidth(column), 0));
    // The button's middle sits on the first line's baseline.
    const qreal baseline = bannerPadding + QFontMetricsF(text_->font()).ascent();
    dismiss_->setGeometry(right, int(std::lround(baseline - button.height() / 2.0)), button.width(),
                          button.height());
}

// A faint ground of the foreground colour at 8 %, then the info symbol centred on the first line's
// height, matching where the text starts.
void DroppedPellansBanner::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    paintBanner(this, withOpacity(environment_->foreground(), 0.08));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = iconSide();
    const qreal line = QFontMetricsF(text_->font()).height();
    paintSymbol(painter, QRectF(bannerPadding, bannerPadding + (line - side) / 2, side, side),
                u"info.circle.fill", environment_->style(ViewEnvironment::Level::secondary), side);
}

// ---- SignInPrompt ----

SignInPrompt::SignInPrompt(ViewEnvironment& environment, CardModel& model, SourceName source,
                           QWidget* parent)
    : QWidget(parent)
    , model_(&model)
    , source_(source) {
    // Stacks the text above a left-aligned button, which keeps its own width rather than filling
    // the prompt.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new StackLayout(this);
    stack->setStackSpacing(promptSpacing);
    text_ = promptText(environment, title(source) + u" needs you to sign in again."_s, this);
    stack->addWidget(text_);
    // Only the GitHub button gets a spoken description; the Linear title ends with an ellipsis
    // instead.
    const bool github = source == SourceName::github;
    button_ = makeCardButton(
        environment, github ? u"Sign in with GitHub"_s : u"Sign in to Linear…"_s, true, this);
    if (github)
        button_->setAccessibleDescription(u"Opens Settings with the code to enter on GitHub"_s);
    stack->addWidget(button_, 0, Qt::AlignLeft);
    // Clicks that arrive after the model is destroyed do nothing.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (model_)
            model_->connectAccount(source_);
    });
}

// ---- ConnectAccountPrompt ----

ConnectAccountPrompt::ConnectAccountPrompt(ViewEnvironment& environment, CardModel& model,
                                           QWidget* parent)
    : QWidget(parent)
    , model_(&model) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new StackLayout(this);
    stack->setStackSpacing(promptSpacing);
    text_ = promptText(
        environment,
        u"Connect GitHub or Linear to see your notifications, pull requests and issues here."_s,
        this);
    stack->addWidget(text_);
    button_ = makeCardButton(environment, u"Connect an account…"_s, true, this);
    button_->setAccessibleDescription(u"Opens Settings on Accounts"_s);
    stack->addWidget(button_, 0, Qt::AlignLeft);
    // The Notch is folded first, then Settings opens on Accounts.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (!model_)
            return;
        model_->closeNotch();
        model_->openSettings(SettingsPage::accounts);
    });
}

} // namespace pellans
