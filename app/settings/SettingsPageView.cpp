/*
 * Builds one page of the Settings window: a heading of title and explanation, a divider, then
 * either the account cards on the Accounts page or a scrolling form of sections. Each section is a
 * header over a rounded SettingsGroup whose rows are SettingsControlViews, and each row asks
 * makeEditor for the widget that edits its control from the SettingsObjects passed in, falling
 * back to an empty row one line of text tall. Visibility travels upward through event filters: an
 * editor's explicit show or hide is copied onto its row view, and the group then shows or hides
 * that row's holder and decides which dividers stay. The environment's changed signal re-sizes the
 * empty rows and resets the heading's margins.
 */
#include "app/settings/SettingsPageView.h"

#include "app/settings/AccountsOverview.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/Divider.h"
#include "app/settings/DroppedPellansNote.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/GitHubSettings.h"
#include "app/settings/LinearSettings.h"
#include "app/settings/NotchSettings.h"
#include "app/settings/PellanSettings.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingsAccessibility.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SourcePellans.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Fixed pixel lengths of the page; the only text-size dependent length on the page is the
// heading's bottom margin, which restyle sets.
constexpr int headingSideMargin = 24;
constexpr int headingTopMargin = 38;
constexpr int headingSpacing = 4;
constexpr int formMargin = 20;
constexpr int sectionSpacing = 18;
constexpr int sectionHeaderSpacing = 6;
constexpr int groupRowHorizontalMargin = 12;
constexpr int groupRowVerticalMargin = 8;
// Used as both the horizontal and vertical corner radius of the group's frame.
constexpr qreal groupRadius = 8;

// Scales the text colour's own alpha instead of replacing it: an opacity of 0.1 gives alpha 0.1 on
// an opaque text colour but 0.05 on one whose alpha is 0.5.
QColor foregroundAt(const QWidget* widget, float opacity) {
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// The rounded frame that holds a section's rows, with a line between rows. A row that is
// hidden takes its margins and its line with it.
class SettingsGroup : public QWidget {
public:
    // No margins or spacing, so the only gaps between rows are each holder's margins and the
    // dividers.
    explicit SettingsGroup(QWidget* parent)
        : QWidget(parent) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }

    // Every row after the first gets a divider placed above it, so n rows carry n-1 dividers and
    // the first Row entry keeps a null divider.
    void addRow(QWidget* row) {
        Divider* divider = nullptr;
        if (layout_->count() > 0) {
            divider = new Divider(Qt::Horizontal, this);
            layout_->addWidget(divider);
        }
        // The row sits in a holder that carries the row margins, so hiding the holder removes the
        // margins together with the row.
        auto* holder = new QWidget(this);
        auto* margins = new QVBoxLayout(holder);
        margins->setContentsMargins(groupRowHorizontalMargin, groupRowVerticalMargin,
                                    groupRowHorizontalMargin, groupRowVerticalMargin);
        // Rows arrive without a parent from SettingsSectionView; reparenting puts them inside
        // their holder.
        row->setParent(holder);
        margins->addWidget(row);
        layout_->addWidget(holder);
        rows_.append({row, holder, divider});
        // The filter goes on the row, not the holder, because followRows drives the holder's
        // visibility and only the row's own show or hide signals a real change.
        row->installEventFilter(this);
        // Run on every addition so a row that was already hidden when added, such as a control
        // view that hid itself in its constructor, disappears at once with its divider.
        followRows();
    }

protected:
    // ShowToParent and HideToParent come from explicit show or hide calls, the same state isHidden
    // reads; the whole pass is redone and the event is not consumed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            followRows();
        return QWidget::eventFilter(watched, event);
    }

    // The frame is inset by half a pixel so the one-pixel antialiased outline lands on whole
    // pixels inside the widget instead of being clipped at its edge.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(foregroundAt(this, 0.1f), 1));
        painter.setBrush(foregroundAt(this, 0.035f));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), groupRadius,
                                groupRadius);
    }

private:
    // One added row, the holder that wraps it, and the divider above it, which is null for the
    // first row.
    struct Row {
        QWidget* row;
        QWidget* holder;
        Divider* divider;
    };

    // A divider shows only when its row shows and some earlier row shows. Rows A shown, B hidden,
    // C shown: B's holder and divider hide, C's divider shows because A set above, leaving one
    // line between A and C; with A hidden and B shown, B's divider hides, so no line sits at the
    // top.
    void followRows() {
        bool above = false;
        for (const Row& row : std::as_const(rows_)) {
            // isHidden reads only explicit hiding, so the pass also works before the group is on
            // screen, when isVisible would be false for every row.
            const bool shown = !row.row->isHidden();
            row.holder->setVisible(shown);
            if (row.divider)
                row.divider->setVisible(shown && above);
            above = above || shown;
        }
    }

    QVBoxLayout* layout_;
    QList<Row> rows_;
};

// Gives each control kind a fixed name; the final else covers Look, the one alternative left after
// the eight tests.
const char* controlName(const SettingsControl& control) {
    return std::visit(
        [](const auto& value) -> const char* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, SettingsControl::LaunchAtLogin>)
                return "launchAtLogin";
            else if constexpr (std::is_same_v<T, SettingsControl::TextSize>)
                return "textSize";
            else if constexpr (std::is_same_v<T, SettingsControl::Updates>)
                return "updates";
            else if constexpr (std::is_same_v<T, SettingsControl::Account>)
                return "account";
            else if constexpr (std::is_same_v<T, SettingsControl::Pellans>)
                return "pellans";
            else if constexpr (std::is_same_v<T, SettingsControl::DroppedPellans>)
                return "droppedPellans";
            else if constexpr (std::is_same_v<T, SettingsControl::Edge>)
                return "edge";
            else if constexpr (std::is_same_v<T, SettingsControl::Display>)
                return "display";
            else
                return "look";
        },
        control.value);
}

// The editor of a control, made from the objects it edits; null while it has none here (an
// object the shell did not hand over, or an editor still to come).
QWidget* makeEditor(const SettingsControl& control, const SettingsObjects& objects,
                    SettingsEnvironment* environment, QWidget* parent) {
    // The run callback holds PellanSettings through a QPointer, so a command sent after that
    // object is destroyed is dropped instead of reaching a dangling pointer.
    PellanSettings* pellans = objects.pellans;
    const auto run = [pellans = QPointer<PellanSettings>(pellans)](AppCommand command) {
        if (pellans)
            pellans->run(std::move(command));
    };
    // Each branch returns an editor only when the object it edits was handed over; otherwise
    // control falls through to the nullptr at the end.
    return std::visit(
        [&](const auto& value) -> QWidget* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, SettingsControl::LaunchAtLogin>) {
                if (objects.launchAtLogin)
                    return new LaunchAtLoginToggle(objects.launchAtLogin, environment, parent);
            } else if constexpr (std::is_same_v<T, SettingsControl::TextSize>) {
                if (objects.textSizes)
                    return new TextSizePicker(objects.textSizes, environment, parent);
            } else if constexpr (std::is_same_v<T, SettingsControl::Updates>) {
                if (objects.updates)
                    return new UpdateSettings(objects.updates, environment, parent);
            } else if constexpr (std::is_same_v<T, SettingsControl::Account>) {
                // The editor depends on the source; any other source, or a missing object, gives
                // no editor.
                if (value.source == SourceName::linear && objects.linear)
                    return new LinearSettings(objects.linear, environment, parent);
                if (value.source == SourceName::github && objects.accountSettings)
                    return new GitHubSettings(objects.accountSettings, environment, parent);
            } else if constexpr (std::is_same_v<T, SettingsControl::Pellans>) {
                // The editor is seeded with the current Pellans list and reseeded on every changed
                // signal; the editor as context object ends the connection when the editor is
                // destroyed.
                if (pellans) {
                    auto* editor = new SourcePellans(value.source, run, environment, parent);
                    editor->setPellans(pellans->pellans());
                    QObject::connect(pellans, &PellanSettings::changed, editor,
                                     [editor, pellans] { editor->setPellans(pellans->pellans()); });
                    return editor;
                }
            } else if constexpr (std::is_same_v<T, SettingsControl::DroppedPellans>) {
                if (pellans) {
                    // Same pattern as the Pellans editor: the note is set now and refreshed on
                    // every changed signal.
                    auto* editor = new DroppedPellansNote(run, environment, parent);
                    editor->setNote(pellans->droppedNote());
                    QObject::connect(pellans, &PellanSettings::changed, editor, [editor, pellans] {
                        editor->setNote(pellans->droppedNote());
                    });
                    return editor;
                }
            } else if constexpr (std::is_same_v<T, SettingsControl::Edge>) {
                if (objects.displays)
                    return new EdgePicker(objects.displays, environment, parent);
            } else if constexpr (std::is_same_v<T, SettingsControl::Display>) {
                if (objects.displays)
                    return new DisplayPicker(objects.displays, environment, parent);
            } else if constexpr (std::is_same_v<T, SettingsControl::Look>) {
                if (objects.surfaces) {
                    return new SurfacePicker(objects.surfaces, objects.accessibility, environment,
                                             parent);
                }
            }
            return nullptr;
        },
        control.value);
}

} // namespace

// SettingsControlView

SettingsControlView::SettingsControlView(const SettingsControl& control,
                                         const SettingsObjects& objects,
                                         SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , control_(control) {
    // Names the row after its control kind, for example "textSize", so it can be found by object
    // name.
    setObjectName(QString::fromLatin1(controlName(control)));
    if (QWidget* editor = makeEditor(control, objects, environment, this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        // An editor with nothing to show (no dropped-Pellans note) takes its row away.
        if (editor->isHidden())
            hide();
        // Later shows and hides of the editor reach this view through eventFilter, and the
        // SettingsGroup's filter on this view then passes them on to the holder and dividers.
        editor->installEventFilter(this);
        return;
    }
    // An empty row as tall as a line of text, until the control's editor arrives.
    const auto fit = [this, environment] {
        // With no environment a default TypeScale is used, so the row still gets a height.
        const TypeScale scale = environment ? environment->typeScale() : TypeScale{};
        setMinimumHeight(QFontMetrics(scale.font(TypeScale::Role::rowTitle)).height());
    };
    // Runs once now and again on each environment change, so the placeholder follows the chosen
    // text size.
    fit();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, fit);
}

// Copies the editor's explicit show or hide onto this view; that setVisible is itself an explicit
// show or hide, which the SettingsGroup watching this view picks up.
bool SettingsControlView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent)
        setVisible(true);
    else if (event->type() == QEvent::HideToParent)
        setVisible(false);
    return QWidget::eventFilter(watched, event);
}

// SettingsSectionView

SettingsSectionView::SettingsSectionView(const SettingsSection& section,
                                         const SettingsObjects& objects,
                                         SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , header_(new RoleLabel(section.title, environment, TypeScale::Role::title, TextStyle::primary,
                            std::nullopt, this)) {
    // Header over group, with sectionHeaderSpacing between them and no outer margins; the form
    // layout supplies the margins.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionHeaderSpacing);
    layout->addWidget(header_);
    auto* group = new SettingsGroup(this);
    for (const SettingsControl& control : section.controls) {
        // Made without a parent; addRow reparents it into its row holder. controls_ keeps the
        // section's order.
        auto* view = new SettingsControlView(control, objects, environment);
        controls_.append(view);
        group->addRow(view);
    }
    layout->addWidget(group);
}

// SettingsPageView

SettingsPageView::SettingsPageView(SettingsPage page, const SettingsObjects& objects,
                                   SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , page_(page)
    , objects_(objects)
    , environment_(environment) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* heading = new QWidget(this);
    // The heading's margins are left to restyle, since its bottom margin depends on the text size.
    heading_ = new QVBoxLayout(heading);
    heading_->setSpacing(headingSpacing);
    title_ = new RoleLabel(pellans::title(page), environment, TypeScale::Role::pageTitle,
                           TextStyle::primary, std::nullopt, heading);
    // Marks the page title as a heading for assistive technology.
    markAsHeading(title_);
    // Starts empty; updateExplanation fills it below, once the form or account cards exist.
    explanation_ = new RoleLabel(QString(), environment, TypeScale::Role::rowTitle,
                                 TextStyle::secondary, std::nullopt, heading);
    explanation_->setWordWrap(true);
    heading_->addWidget(title_);
    heading_->addWidget(explanation_);
    layout->addWidget(heading);
    layout->addWidget(new Divider(Qt::Horizontal, this));

    if (page == SettingsPage::accounts) {
        accountsOverview_ = new AccountsOverview(objects, environment, this);
        // Stretch factor 1 gives the account cards all height below the heading and divider.
        layout->addWidget(accountsOverview_, 1);
    } else {
        form_ = new QScrollArea(this);
        form_->setFrameShape(QFrame::NoFrame);
        form_->setWidgetResizable(true);
        // Rows are laid out at the viewport's width, so only vertical scrolling is ever needed.
        form_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page's background shows through the form.
        form_->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget(form_);
        content->setAutoFillBackground(false);
        auto* sections = new QVBoxLayout(content);
        // The form is as tall as its rows are at the form's width: their least heights, taken
        // at the narrowest widths, would add up to a scroll bar on a page that fits.
        sections->setSizeConstraint(QLayout::SetNoConstraint);
        content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        sections->setContentsMargins(formMargin, formMargin, formMargin, formMargin);
        sections->setSpacing(sectionSpacing);
        for (const SettingsSection& section : pellans::sections(page)) {
            auto* view = new SettingsSectionView(section, objects, environment, content);
            sections_.append(view);
            sections->addWidget(view);
        }
        // The trailing stretch keeps the sections packed at the top when they are shorter than the
        // viewport.
        sections->addStretch(1);
        form_->setWidget(content);
        layout->addWidget(form_, 1);
    }

    updateExplanation();
    // Only the Accounts page listens for account changes, because only its explanation depends on
    // which sources are connected.
    if (objects.accounts && page == SettingsPage::accounts) {
        connect(objects.accounts, &ConnectedAccounts::changed, this,
                &SettingsPageView::updateExplanation);
    }
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &SettingsPageView::restyle);
    // Run once here so the heading has its margins even without an environment to signal changes.
    restyle();
}

// Reads back the bottom margin restyle last set on the heading layout.
int SettingsPageView::headingBottomSpace() const {
    return heading_->contentsMargins().bottom();
}

void SettingsPageView::updateExplanation() {
    // Without an accounts object the explanation is computed for an empty set of connected
    // sources.
    explanation_->setText(pellans::explanation(
        objects_.accounts ? objects_.accounts->sources() : QSet<SourceName>{}, page_));
}

void SettingsPageView::restyle() {
    // Falls back to the standard text size when there is no environment or it has been destroyed,
    // since environment_ is a QPointer.
    const TextSize size = environment_ ? environment_->textSize() : TextSize::standard;
    heading_->setContentsMargins(headingSideMargin, headingTopMargin, headingSideMargin,
                                 settingsHeadingBottomSpace(size));
}

void SettingsPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Paints the window colour itself; the form's viewport and content do not fill, so this colour
    // shows behind the sections.
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace pellans
