/*
 * Builds a collapsible key entry: a disclosure toggle above a content widget that holds a labelled
 * key field, its submit button, and a link below. expanded() decides whether the content is open.
 * The user's last click on the disclosure wins; until then it is open while the field holds any
 * text or the owner has set pointsToKey. Typing, setPointsToKey, setBusy and setKeyShown all end
 * in showState, which reapplies the open state, the disclosure's check and the submit button's
 * enabled state. Submitting and the link are only passed on as signals.
 */
#include "app/settings/KeySection.h"

#include "app/notch/TypeScale.h"
#include "app/settings/APIKeyField.h"
#include "app/settings/PageParts.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr int sectionSpacing = 10;
constexpr int sectionTopPadding = 8;
constexpr int controlsSpacing = 8;

} // namespace

// ---- LinkButton ----

LinkButton::LinkButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setAutoDefault(false);
    // Hover events make the button repaint when the mouse enters or leaves, so the underline
    // follows underMouse.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Adds 2 px of padding on each side, matching the inset used when painting. For example, text
    // 60 px wide in a 16 px font gives 64×20.
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont shown = font();
    shown.setUnderline(underMouse());
    painter.setFont(shown);
    QColor colour = palette().color(QPalette::Link);
    if (!isEnabled())
        colour = withAlpha(colour, 0.4f);
    painter.setPen(colour);
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(palette().color(QPalette::Highlight), 0.6f), 1));
        // The half-pixel inset puts the 1 px focus line on whole pixels inside the bounds.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---- SectionDisclosure ----

SectionDisclosure::SectionDisclosure(const QString& text, SettingsEnvironment* environment,
                                     QWidget* parent)
    : QToolButton(parent)
    , environment_(environment) {
    setText(text);
    setCheckable(true);
    setArrowType(Qt::RightArrow);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Keeps the arrow type in step with the checked state, whether the user or code changed it.
    connect(this, &QToolButton::toggled, this,
            [this](bool open) { setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
}

int SectionDisclosure::chevronSpace() const {
    // The chevron takes a square as wide as the font's line height.
    return QFontMetrics(font()).height();
}

QSize SectionDisclosure::sizeHint() const {
    const QFontMetrics metrics(font());
    // The chevron square, then the text, then 2 px of slack.
    return {chevronSpace() + metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
}

void SectionDisclosure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool increasedContrast = environment_ && environment_->increasedContrast();
    const QColor colour =
        styledColor(palette().color(QPalette::WindowText), TextStyle::secondary, increasedContrast);
    // The chevron, centred in its square.
    const qreal side = QFontMetrics(font()).height() * 0.3;
    // For example, a font height of 20 gives side 6 and a centre x of 9. Checked draws the points
    // (−6,−3), (0,3), (6,−3) from the centre, a downward V. Unchecked draws (−3,−6), (3,0),
    // (−3,6), pointing right.
    const QPointF centre(chevronSpace() / 2.0 - 1, height() / 2.0);
    QPainterPath chevron;
    if (isChecked()) {
        chevron.moveTo(centre + QPointF(-side, -side / 2));
        chevron.lineTo(centre + QPointF(0, side / 2));
        chevron.lineTo(centre + QPointF(side, -side / 2));
    } else {
        chevron.moveTo(centre + QPointF(-side / 2, -side));
        chevron.lineTo(centre + QPointF(side / 2, 0));
        chevron.lineTo(centre + QPointF(-side / 2, side));
    }
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    painter.setPen(colour);
    painter.setFont(font());
    // The text starts after the chevron square.
    painter.drawText(rect().adjusted(chevronSpace(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(palette().color(QPalette::Highlight), 0.6f), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---- KeySection ----

KeySection::KeySection(const Texts& texts, SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , environment_(environment) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    disclosure_ = new SectionDisclosure(texts.disclosure, environment, this);
    disclosure_->setObjectName(u"keyDisclosure"_s);
    layout->addWidget(disclosure_, 0, Qt::AlignLeft);

    content_ = new QWidget(this);
    content_->setObjectName(u"keySection"_s);
    auto* section = new QVBoxLayout(content_);
    section->setContentsMargins(0, sectionTopPadding, 0, 0);
    section->setSpacing(sectionSpacing);
    // The field and its button keep their height; the pair may stretch sideways.
    auto* controls = new QWidget;
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(controlsSpacing);
    field_ = new APIKeyField(texts.title, texts.prompt, environment, controls);
    submitButton_ = new QPushButton(texts.submit, controls);
    submitButton_->setObjectName(u"submitKey"_s);
    submitButton_->setAutoDefault(false);
    submitButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    controlsLayout->addWidget(field_);
    controlsLayout->addWidget(submitButton_, 0, Qt::AlignVCenter);
    // The fixed vertical policy keeps the field and button pair at its own height.
    controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row_ = new SettingRow(texts.title, texts.explanation, controls, environment, content_);
    section->addWidget(row_);
    link_ = new LinkButton(texts.link, content_);
    link_->setObjectName(u"keyLink"_s);
    section->addWidget(link_, 0, Qt::AlignLeft);
    layout->addWidget(content_);

    // clicked carries the new checked state, so a click records the user's choice. From then on
    // the section stops following pointsToKey and the field's text.
    connect(disclosure_, &QToolButton::clicked, this, &KeySection::setKeyShown);
    // Each edit re-evaluates both whether the section is open and whether submit is enabled.
    connect(field_, &QLineEdit::textChanged, this, &KeySection::showState);
    // Return emits submitRequested even while the submit button is disabled, so receivers must
    // check the key and the busy state themselves.
    connect(field_, &QLineEdit::returnPressed, this, &KeySection::submitRequested);
    connect(submitButton_, &QPushButton::clicked, this, &KeySection::submitRequested);
    connect(link_, &QPushButton::clicked, this, &KeySection::linkClicked);

    const auto restyle = [this] {
        const QFont text = roleFont(environment_, TypeScale::Role::rowTitle);
        submitButton_->setFont(text);
        link_->setFont(text);
        disclosure_->setFont(roleFont(environment_, TypeScale::Role::rowDetail));
        // The size hints depend on the font, so layouts are told to ask again.
        disclosure_->updateGeometry();
        link_->updateGeometry();
    };
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, restyle);
    // Applies the initial open state and button state before any input.
    showState();
}

QString KeySection::key() const {
    return field_->text();
}

bool KeySection::hasKey() const {
    // A key of only whitespace counts as no key.
    return !key().trimmed().isEmpty();
}

void KeySection::forgetKey() {
    field_->forget();
}

bool KeySection::expanded() const {
    if (keyShown_)
        return *keyShown_;
    // This test uses the untrimmed text, so a field holding only spaces keeps the section open
    // while submit stays disabled.
    return !key().isEmpty() || pointsToKey_;
}

void KeySection::setPointsToKey(bool points) {
    // An unchanged value returns without reapplying the state.
    if (points == pointsToKey_)
        return;
    pointsToKey_ = points;
    showState();
}

void KeySection::setBusy(bool busy) {
    // No early return: each call reapplies the state.
    busy_ = busy;
    showState();
}

void KeySection::setKeyShown(bool shown) {
    keyShown_ = shown;
    showState();
}

void KeySection::showState() {
    const bool open = expanded();
    // Setting the check from code fires toggled, which updates the arrow, but not clicked, so no
    // user choice is recorded.
    disclosure_->setChecked(open);
    content_->setVisible(open);
    submitButton_->setEnabled(hasKey() && !busy_);
}

} // namespace pellans
