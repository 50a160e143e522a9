/*
 * Builds an account's header: the avatar, then a column with the account's name, elided in the
 * middle, above a status line of a mark and up to two wrapped lines. setCard pushes a SourceCard
 * into the avatar, the name and the status, then resets the accessible name; a factory installed
 * once per process makes each header a single static-text element named by its label, with no
 * children. The text widgets take their fonts from the environment's TypeScale and restyle on each
 * change. StatusMark shows nothing, a green dot, an orange warning symbol or an eight-spoke
 * spinner that turns only while visible.
 */
#include "app/settings/AccountHeader.h"

#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchgeometry/NotchMetrics.h"
#include "app/settings/AccountAvatarView.h"
#include "app/settings/SettingsEnvironment.h"
#include "core/model/SourceProfile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr int nameStatusSpacing = 2;
constexpr int markTextSpacing = 5;
constexpr int dotSide = 7;
constexpr int spinnerInterval = 80;
constexpr int spinnerSpokes = 8;

// Without an environment the default TypeScale is used.
TypeScale scaleOf(const SettingsEnvironment* environment) {
    return environment ? environment->typeScale() : TypeScale{};
}

// Scales the foreground's alpha by 0.55: opaque text becomes 55 % opaque.
QColor secondaryOf(const QWidget* widget) {
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(colour.alphaF() * 0.55f);
    return colour;
}

// The system's green, for a working account.
QColor systemGreen() {
    return {52, 199, 89};
}

// The header is one element to assistive technology: its label says it all.
class AccountHeaderAccessible : public QAccessibleWidget {
public:
    // Reported as static text, so the header reads as one label rather than a group.
    explicit AccountHeaderAccessible(AccountHeader* header)
        : QAccessibleWidget(header, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<const AccountHeader*>(widget())->accessibleLabel();
        return QAccessibleWidget::text(kind);
    }
    // No children, so the avatar, name and status are never read out on their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Any object that is not a header gets null, leaving it to the other factories and Qt's own
// interfaces.
QAccessibleInterface* headerAccessibleFactory(const QString&, QObject* object) {
    if (auto* header = qobject_cast<AccountHeader*>(object))
        return new AccountHeaderAccessible(header);
    return nullptr;
}

void installHeaderAccessibility() {
    // Every header's constructor calls this; call_once installs the factory only the first time.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(headerAccessibleFactory); });
}

} // namespace

// MiddleElidedText

MiddleElidedText::MiddleElidedText(SettingsEnvironment* environment, TypeScale::Role role,
                                   QWidget* parent)
    : QWidget(parent)
    , environment_(environment)
    , role_(role) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &MiddleElidedText::restyle);
}

void MiddleElidedText::setText(const QString& text) {
    // An unchanged text skips the relayout and repaint.
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

QString MiddleElidedText::shownText() const {
    // Elided against the current width at each paint, so a resize shows more or less of the
    // middle.
    return fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
}

QSize MiddleElidedText::sizeHint() const {
    // The preferred width is the whole text, plus one pixel.
    return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
}

QSize MiddleElidedText::minimumSizeHint() const {
    // The layout may squeeze it to three ellipsis widths.
    return {fontMetrics().horizontalAdvance(u"…"_s) * 3, fontMetrics().height()};
}

void MiddleElidedText::restyle() {
    setFont(scaleOf(environment_).font(role_));
    updateGeometry();
    update();
}

void MiddleElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter, shownText());
}

// WrappedText

WrappedText::WrappedText(SettingsEnvironment* environment, TypeScale::Role role, int maxLines,
                         QWidget* parent)
    : QWidget(parent)
    , environment_(environment)
    , role_(role)
    , maxLines_(std::max(1, maxLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Lets the layout ask heightForWidth, so the text's height follows the width it is given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &WrappedText::restyle);
}

void WrappedText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void WrappedText::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

// Lays the text out line by line at the given width, wrapping at word boundaries or, for one long
// word, anywhere, and stops after maxLines_ lines. rest ends at the last laid line's end; if text
// is left over, the last line is remade from that line onward to the text's end, whitespace
// collapsed, and elided on the right at the width. With maxLines 2 and three lines' worth of text,
// the second line ends in an ellipsis.
QStringList WrappedText::lines(int width) const {
    QStringList result;
    if (text_.isEmpty())
        return result;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // A width of zero or less is treated as 1, so each line still gets a positive width.
    const qreal lineWidth = std::max(1, width);
    layout.beginLayout();
    qsizetype rest = 0;
    while (result.size() < maxLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        result.append(text_.mid(line.textStart(), line.textLength()).trimmed());
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // What does not fit ends the last line with an ellipsis.
    if (rest < text_.size() && !result.isEmpty()) {
        // Steps back from rest by the last line's trimmed length to find where the remade line
        // begins.
        const qsizetype lastStart = rest - result.last().size();
        result.last() =
            fontMetrics().elidedText(text_.mid(lastStart).simplified(), Qt::ElideRight, width);
    }
    return result;
}

int WrappedText::lineCount(int width) const {
    return int(lines(width).size());
}

int WrappedText::lineHeight() const {
    return fontMetrics().lineSpacing();
}

int WrappedText::heightForWidth(int width) const {
    // Empty text still takes one line's height, so the row does not collapse.
    return std::max(1, lineCount(width)) * lineHeight();
}

QSize WrappedText::sizeHint() const {
    // The preferred size is the whole text on one line.
    return {fontMetrics().horizontalAdvance(text_) + 1, lineHeight()};
}

QSize WrappedText::minimumSizeHint() const {
    // At least four average characters wide.
    return {fontMetrics().averageCharWidth() * 4, lineHeight()};
}

void WrappedText::restyle() {
    setFont(scaleOf(environment_).font(role_));
    updateGeometry();
    update();
}

void WrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An invalid colour, the default, draws in the secondary strength.
    painter.setPen(colour_.isValid() ? colour_ : secondaryOf(this));
    const int height = lineHeight();
    int top = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, top, width(), height), Qt::AlignLeading | Qt::AlignVCenter, line);
        top += height;
    }
}

// StatusMark

StatusMark::StatusMark(SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , environment_(environment) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One step every 80 ms through 8 spokes: a full turn takes 640 ms.
    spinner_.setInterval(spinnerInterval);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % spinnerSpokes;
        update();
    });
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, [this] {
            updateGeometry();
            update();
        });
    hide();
}

void StatusMark::setKind(Kind kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    // Visibility follows the kind: none hides the mark, any other shows it.
    setVisible(kind != Kind::none);
    updateGeometry();
    update();
    // Called after setVisible, so isVisible already reflects the new kind.
    followSpinner();
}

QSize StatusMark::sizeHint() const {
    const TypeScale scale = scaleOf(environment_);
    switch (kind_) {
    case Kind::none:
        return {0, 0};
    case Kind::dot:
        return {dotSide, dotSide};
    case Kind::warning: {
        // The warning takes the size of a symbol in the row-detail role.
        const int side = int(symbolSide(scale, TypeScale::Role::rowDetail));
        return {side, side};
    }
    case Kind::spinner: {
        // The smallest control size: about the height of the line it stands beside.
        const int side = scale.pixelSize(TypeScale::Role::rowDetail);
        return {side, side};
    }
    }
    // Reached only by a value outside the enumeration.
    return {0, 0};
}

// Show and hide events also come when an ancestor is shown or hidden, so the timer follows what
// can actually be seen.
void StatusMark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followSpinner();
}

void StatusMark::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followSpinner();
}

void StatusMark::followSpinner() {
    // Turns only while it can be seen.
    if (kind_ == Kind::spinner && isVisible())
        spinner_.start();
    else
        spinner_.stop();
}

void StatusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    switch (kind_) {
    case Kind::none:
        break;
    case Kind::dot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemGreen());
        painter.drawEllipse(QRectF(0, 0, dotSide, dotSide)
                                .translated(area.center() - QPointF(dotSide / 2.0, dotSide / 2.0)));
        break;
    case Kind::warning:
        paintSymbol(painter, area, u"exclamationmark.triangle.fill", systemOrange(),
                    std::min(area.width(), area.height()));
        break;
    case Kind::spinner: {
        const QColor colour = secondaryOf(this);
        const qreal radius = std::min(area.width(), area.height()) / 2.0;
        painter.translate(area.center());
        for (int spoke = 0; spoke < spinnerSpokes; ++spoke) {
            // The newest spoke is the darkest; the others fade behind it.
            const int age = (spoke - phase_ + spinnerSpokes) % spinnerSpokes;
            QColor faded = colour;
            faded.setAlphaF(colour.alphaF() * float(1.0 - age / qreal(spinnerSpokes)));
            // Pen width is a quarter of the radius, at least 1; each spoke runs from 45 % to 90 %
            // of the radius.
            painter.setPen(QPen(faded, std::max(1.0, radius / 4), Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
            // 45 degrees per spoke, so eight spokes close the circle.
            painter.rotate(360.0 / spinnerSpokes);
        }
        break;
    }
    }
}

// AccountStatus

AccountStatus::AccountStatus(SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , mark_(new StatusMark(environment, this))
    , text_(new WrappedText(environment, TypeScale::Role::rowDetail, 2, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(markTextSpacing);
    layout->addWidget(mark_, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 1);
}

void AccountStatus::setCard(const SourceCard& card) {
    // The status text is set whatever the state; only the mark and colour depend on it.
    text_->setText(card.statusText());
    const auto& state = card.state.value;
    if (std::holds_alternative<SourceCard::State::Connected>(state)) {
        mark_->setKind(StatusMark::Kind::dot);
        // Resets to the invalid colour so a state left behind does not keep the orange.
        text_->setColour(QColor());
    } else if (std::holds_alternative<SourceCard::State::NeedsSignIn>(state)) {
        mark_->setKind(StatusMark::Kind::warning);
        text_->setColour(systemOrange());
    } else if (std::holds_alternative<SourceCard::State::SigningIn>(state)) {
        mark_->setKind(StatusMark::Kind::spinner);
        text_->setColour(QColor());
    } else {
        // Any other state shows no mark.
        mark_->setKind(StatusMark::Kind::none);
        text_->setColour(QColor());
    }
}

// AccountHeader

AccountHeader::AccountHeader(SettingsEnvironment* environment, AvatarCache* avatars,
                             QWidget* parent)
    : QWidget(parent)
    , environment_(environment)
    , avatar_(new AccountAvatarView(environment, avatars, this))
    , name_(new MiddleElidedText(environment, TypeScale::Role::title, this))
    , status_(new AccountStatus(environment, this)) {
    installHeaderAccessibility();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(avatar_, 0, Qt::AlignVCenter);
    // In a widget of its own: an aligned layout would lose the status's height for its width.
    auto* texts = new QWidget(this);
    auto* textsLayout = new QVBoxLayout(texts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->setSpacing(nameStatusSpacing);
    // Moved under the column widget, since both were created with the header as parent.
    name_->setParent(texts);
    status_->setParent(texts);
    textsLayout->addWidget(name_);
    textsLayout->addWidget(status_);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &AccountHeader::restyle);
    // Pushes card_ as it stands, so the avatar, name, status and accessible name start in step
    // with it.
    setCard(card_);
}

void AccountHeader::setCard(const SourceCard& card) {
    card_ = card;
    avatar_->setAvatar(card.source, card.avatar);
    name_->setText(name(card));
    status_->setCard(card);
    // The accessible name is rebuilt from the new card each time.
    setAccessibleName(accessibleLabel());
}

QString AccountHeader::name(const SourceCard& card) {
    // The state's account name when it has one, else the source's title.
    return card.state.account().value_or(title(card.source));
}

QString AccountHeader::accessibleLabel() const {
    // The name, a comma, then the status text.
    return name(card_) + u", "_s + card_.statusText();
}

int AccountHeader::gap(TextSize size) {
    // 10 pixels at the base size, scaled with the text size.
    return int(NotchMetrics{size}.scaled(10));
}

void AccountHeader::restyle() {
    const TextSize size = environment_ ? environment_->textSize() : TextSize::standard;
    // The avatar's own box already holds the badge's overhang on its right.
    static_cast<QHBoxLayout*>(layout())->setSpacing(gap(size) - AccountAvatarView::badgeOffset);
}

} // namespace pellans
