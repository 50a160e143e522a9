/*
 * Builds and runs the Notch. SystemScreens turns screen events into one queued changed signal.
 * NotchController owns the window, the root view and a layout, and wires them to the app model.
 * Model and settings signals queue an observe pass: it rebuilds the Notch view only when one of
 * its inputs changed, passes badge, attention and settings to the root view, updates the layout,
 * and applies the stage when the frame, hot regions, unfolding or Escape ownership differ. Drags
 * hold a temporary position until they end, and Escape is grabbed only while the Notch is
 * expanded.
 */
#include "app/notch/NotchController.h"

#include "app/appmodel/AppModel.h"
#include "app/notch/CollapsedBadge.h"
#include "app/notch/NotchRootView.h"
#include "app/notch/NotchWindow.h"
#include "app/platform/AccessibilityOptions.h"
#include "app/platform/DisplaySettings.h"
#include "app/platform/EscapeHotKey.h"
#include "app/platform/ScreenDisplays.h"
#include "app/platform/SleepWatcher.h"
#include "app/platform/SurfaceSettings.h"
#include "app/platform/TextSizeSettings.h"
#include "app/platform/X11EscapeKeyGrab.h"
#include "core/support/Detached.h"
#include "core/support/Logging.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

PELLANS_LOG(lcNotchController, "notch")

namespace pellans {

// ---- SystemScreens ----

SystemScreens::SystemScreens(QObject* parent)
    : NotchScreens(parent) {
    // Screens connected now are watched up front; screens added later are watched when screenAdded
    // fires.
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changedSoon();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &SystemScreens::changedSoon);
    // The primary screen comes first in the system's order.
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &SystemScreens::changedSoon);
}

void SystemScreens::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &SystemScreens::changedSoon);
    connect(screen, &QScreen::availableGeometryChanged, this, &SystemScreens::changedSoon);
}

// Coalesces changes: the first call queues one changed emission, and later calls return early
// until it runs. Several geometry signals in one event-loop turn therefore produce a single
// changed.
void SystemScreens::changedSoon() {
    if (std::exchange(pending_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

QList<Display> SystemScreens::displays() const {
    return ScreenDisplays().displays();
}

std::optional<ScreenDescription> SystemScreens::screenWithID(const QString& id) const {
    const QScreen* screen = ScreenDisplays::screenWithID(id);
    if (!screen)
        return std::nullopt;
    return describe(*screen);
}

// Both the frame and the visible frame pass through flippedVertically, so they share one
// coordinate convention.
ScreenDescription SystemScreens::describe(const QScreen& screen) {
    ScreenDescription description;
    description.frame = flippedVertically(QRectF(screen.geometry()));
    description.visibleFrame = flippedVertically(QRectF(screen.availableGeometry()));
    return description;
}

// ---- NotchController ----

namespace {

// Taking the shared_ptr by value copies it into the coroutine frame, which keeps the actor alive
// until the refresh finishes.
QCoro::Task<void> refreshThrough(std::shared_ptr<CommandActor> core) {
    co_await core->refresh();
}

} // namespace

// The model and settings in Setup are dereferenced without checks and held as references, so they
// must be set and must outlive the controller. A missing screens source, escape grab, quit or
// frame clock gets a default.
NotchController::NotchController(Setup setup, QObject* parent)
    : QObject(parent)
    , model_(*setup.model)
    , displays_(*setup.displays)
    , surfaces_(*setup.surfaces)
    , textSizes_(*setup.textSizes)
    , accessibility_(*setup.accessibility)
    , openSettings_(std::move(setup.openSettings))
    , screens_(setup.screens ? std::move(setup.screens) : std::make_unique<SystemScreens>())
    , escapeGrab_(std::move(setup.escapeGrab))
    , quit_(std::move(setup.quit))
    , driver_(setup.frameClock ? std::move(setup.frameClock) : steadyClock())
    , window_(std::make_unique<NotchWindow>()) {
    if (!escapeGrab_)
        escapeGrab_ = [] { return std::unique_ptr<EscapeKeyGrab>(X11EscapeKeyGrab::make()); };
    if (!quit_)
        quit_ = [] { QCoreApplication::quit(); };

    // Choosing a display places the Notch again; the destructor swaps this callback for a no-op.
    displays_.setOnChoose([this] { place(); });
    // Frames at the refresh rate of the screen the Notch stands on.
    QWindow* handle = window_->windowHandle();
    driver_.setScreen(handle->screen());
    connect(handle, &QWindow::screenChanged, this,
            [this](QScreen* screen) { driver_.setScreen(screen); });
    root_ = new NotchRootView(driver_);
    window_->setContent(root_);
    // The window takes its shape from the root view at the given ratio, and drawnChanged tells the
    // window to read that shape again.
    window_->drawnShape = [root = root_](qreal ratio) { return root->drawnRegion(ratio); };
    connect(root_, &NotchRootView::drawnChanged, window_.get(), &NotchWindow::drawnShapeChanged);
    wireRootView();
    wirePanel();
    // The layout's steps move the Notch along its edge, and its own changes apply the stage again.
    layout_.step = [this](int steps) { stepAlongEdge(steps); };
    layout_.changed = [this] { applyStage(); };
    watchInputs();
    if (setup.sleepWatcher)
        connect(setup.sleepWatcher, &SleepWatcher::woke, this, &NotchController::place);
    // A first pass runs synchronously, so the root view and layout start from the model's current
    // state.
    observe();
}

NotchController::~NotchController() {
    // Nothing that outlives the controller may call into it any more.
    displays_.setOnChoose([] {});
}

void NotchController::wirePanel() {
    window_->contextMenu = [this] { return contextMenu(); };
    // The hover and pointer rules need only the layout and the model.
    const QPointer<NotchLayout> layout(&layout_);
    const QPointer<AppModel> model(&model_);
    // These lambdas hold QPointers rather than this, so a call after the layout or model is gone
    // does nothing. Entering begins a hover only when the layout isn't awaiting the pointer;
    // leaving always ends it.
    window_->onHover = [layout, model](bool entered) {
        if (!layout || !model)
            return;
        if (!entered)
            model->hoverEnded();
        else if (!layout->awaitsPointer())
            model->hoverBegan();
    };
    window_->onPointer = [layout, model](QPointF point) {
        if (!layout || !model)
            return;
        layout->pointer(point);
        // Only when the model is expanded but its presence is not does the pointer go on to the
        // hot-region test.
        if (layout->awaitsPointer() || !model->isExpanded() || model->presence().isExpanded())
            return;
        // Unfolded by attention alone: coming onto it opens it.
        const QList<QRectF> regions = layout->hotRegions();
        if (std::any_of(regions.begin(), regions.end(),
                        [&point](const QRectF& rect) { return containsPoint(rect, point); }))
            model->hoverBegan();
    };
    window_->onMove = [this](std::optional<QSizeF> offset) { moveAlongEdge(offset); };
}

void NotchController::wireRootView() {
    NotchRootView& root = *root_;
    const QPointer<NotchController> self(this);
    // Card heights reach the layout only while the controller still exists.
    root.onContentHeight = [self](const QString& cell, qreal height) {
        if (self)
            self->layout_.setCardHeight(cell, height);
    };
    root.focusCell = [this](const QString& cell) { layout_.focusCell(cell); };
    root.step = [this](int steps) { layout_.step(steps); };
    const QPointer<AppModel> model(&model_);
    root.closeNotch = [model] {
        if (model)
            model->closeNotch();
    };
    root.openNotch = [model] {
        // Opening and connecting run as detached tasks, each labelled with a description and the
        // Notch log category.
        if (model)
            startDetached(model->openNotch(), lcNotchController(), u"Opening the Notch"_s);
    };
    root.dismissMenus = [model] {
        if (model)
            model->dismissMenus();
    };
    root.connectSource = [model](SourceName source) {
        if (model)
            startDetached(model->connect(source), lcNotchController(), u"Connecting"_s);
    };
    root.openSettings = [self](bool accountsPage) {
        if (self && self->openSettings_)
            self->openSettings_(accountsPage ? std::optional(SettingsPage::accounts)
                                             : std::nullopt);
    };
    NotchWindow* panel = window_.get();
    // Drags on the root view are forwarded to the window's move methods.
    root.setPanelMove({[panel](const QPointF& at) { panel->beginMove(at); },
                       [panel](const QPointF& at) { panel->continueMove(at); },
                       [panel] { panel->endMove(); }});
    root.follow(layout_);
}

void NotchController::watchInputs() {
    AppModel* model = &model_;
    // What the Notch view is made of: only these build it again.
    for (const auto signal :
         {&AppModel::stateChanged, &AppModel::finishedShownChanged,
          &AppModel::moreActionsOpenChanged, &AppModel::allThreadsRunChanged,
          &AppModel::linearInboxReadChanged, &AppModel::linearDeletionChanged}) {
        connect(model, signal, this, [this] {
            notchViewStale_ = true;
            observeSoon();
        });
    }
    for (const auto signal :
         {&AppModel::badgeChanged, &AppModel::pulsesChanged, &AppModel::showsNotchChanged,
          &AppModel::presenceChanged, &AppModel::attentionChanged,
          &AppModel::threadActionsOpenChanged, &AppModel::refreshesInFlightChanged})
        connect(model, signal, this, &NotchController::observeSoon);
    connect(&surfaces_, &SurfaceSettings::surfaceChanged, this, &NotchController::observeSoon);
    connect(&textSizes_, &TextSizeSettings::sizeChanged, this, &NotchController::observeSoon);
    // Accessibility changes update the layout's surface and the root view at once, then also queue
    // a pass.
    connect(&accessibility_, &AccessibilityOptions::changed, this, [this] {
        accessibilityChanged();
        observeSoon();
    });
    // Screen changes place the Notch directly instead of queuing an observe pass.
    connect(screens_.get(), &NotchScreens::changed, this, &NotchController::place);
}

// ---- Showing and placing ----

void NotchController::showPanel() {
    // The display list is refreshed before layout, so currentGeometry resolves against the screens
    // connected now.
    const QList<Display> connected = screens_->displays();
    displays_.setAvailable(connected);
    layout_.apply(currentGeometry());
    window_->show();
    window_->raise();
    window_->startPointerTracking();
}

// Returns null when no display is chosen or the chosen one has no matching screen. During a drag,
// movedTo_ overrides the saved position.
std::optional<NotchGeometry> NotchController::currentGeometry() const {
    const std::optional<Display> display = displays_.display();
    if (!display)
        return std::nullopt;
    const std::optional<ScreenDescription> screen = screens_->screenWithID(display->id);
    if (!screen)
        return std::nullopt;
    NotchGeometry geometry = NotchGeometry::fromScreen(*screen);
    geometry.edge = displays_.edge();
    geometry.position = movedTo_ ? movedTo_ : displays_.position();
    geometry.textSize = textSizes_.size();
    return geometry;
}

void NotchController::place() {
    // DisplaySettings tells its observers only when the list differs.
    displays_.setAvailable(screens_->displays());
    layout_.apply(currentGeometry());
}

void NotchController::accessibilityChanged() {
    layout_.setSurface(shownSurface());
    root_->setAccessibility(accessibility_.settings());
}

NotchSurface NotchController::shownSurface() const {
    // Reduced transparency forces the dark surface for the layout. passToRootView still hands the
    // root view the surface setting and the accessibility settings separately.
    return accessibility_.reduceTransparency() ? NotchSurface::dark : surfaces_.surface();
}

// ---- Observation ----

void NotchController::observeSoon() {
    // Coalesces like changedSoon: at most one observe pass is queued at a time.
    if (std::exchange(observePending_, true))
        return;
    QMetaObject::invokeMethod(this, &NotchController::observe, Qt::QueuedConnection);
}

void NotchController::observe() {
    // The flag is cleared first, so signals raised during this pass queue another one.
    observePending_ = false;
    ++observations_;
    if (notchViewStale_) {
        notchView_ = model_.notchView();
        notchViewStale_ = false;
        root_->setNotchView(notchView_);
    }
    QStringList cells;
    cells.reserve(notchView_.cells.size());
    // Cell ids are collected in view order for the layout.
    for (const NotchCell& cell : notchView_.cells)
        cells.append(cell.id());
    // The badge counts only if the badge shown, chosen by CollapsedBadge from the state's views,
    // has something to show.
    const bool showsBadge = CollapsedBadge::hasSomethingToShow(
        CollapsedBadge::shownBadge(model_.badge(), model_.state().views));
    // Attention is active while any cell has an expiry.
    const bool attending = !model_.attention().expires.isEmpty();
    passToRootView();

    // The layout's own change test, with one more flag: folding while attending keeps the
    // unfolded look but must give Escape back.
    const Note before = note();
    layout_.update(model_.presence(), attending, showsBadge, shownSurface(), cells);
    const Note after = note();
    if (!sameRect(before.frame, after.frame) || !sameRects(before.hotRegions, after.hotRegions) ||
        before.unfolded != after.unfolded || before.takesEscape != after.takesEscape)
        applyStage();

    layout_.apply(currentGeometry());
}

void NotchController::passToRootView() {
    NotchRootView& root = *root_;
    root.setBadge(CollapsedBadge::shownBadge(model_.badge(), model_.state().views));
    root.setBadgePulses(int(model_.pulses()));
    root.setThreadActionsOpen(model_.threadActionsOpen().has_value());
    root.setAccountConnected(!model_.state().accounts.sources().isEmpty());
    const NotchAttention& attention = model_.attention();
    QSet<QString> lit;
    // The lit set is every cell with an expiry; the fading set is passed on as the model keeps it.
    for (auto it = attention.expires.cbegin(); it != attention.expires.cend(); ++it)
        lit.insert(it.key());
    root.setAttention(lit, attention.fading);
    root.setSurface(surfaces_.surface());
    root.setAccessibility(accessibility_.settings());
}

NotchController::Note NotchController::note() const {
    Note note;
    if (layout_.stage())
        note.frame = layout_.stage()->frame;
    note.hotRegions = layout_.hotRegions();
    note.unfolded = layout_.isUnfolded();
    note.takesEscape = takesEscape();
    return note;
}

bool NotchController::takesEscape() const {
    // Only while the Notch is open or folding up. Attention alone unfolds it for a few
    // seconds after a refresh with news; taking Escape from every other application then
    // would swallow the user's keystrokes.
    return layout_.presence().isExpanded();
}

// ---- The stage ----

void NotchController::applyStage() {
    // Escape is registered while expanded and released otherwise. escape() creates the hot key on
    // first need, so nothing is grabbed before the Notch first opens.
    if (takesEscape())
        escape().registerKey();
    else if (escape_)
        escape_->unregisterKey();
    // The frame moves only when it differs, and the root view's origin then follows the window's
    // new stage offset. Hot regions are set on every call.
    if (const std::optional<NotchStage>& stage = layout_.stage();
        stage && !sameRect(window_->frame(), stage->frame)) {
        // The panel checks the pointer itself once it stands on its new frame.
        window_->setFrame(stage->frame);
        root_->setOrigin(window_->stageOffset());
    }
    window_->setHotRegion(layout_.hotRegions());
}

EscapeHotKey& NotchController::escape() {
    if (!escape_) {
        // The callback holds a QPointer, so a key delivered after destruction is dropped.
        const QPointer<NotchController> self(this);
        escape_ = std::make_unique<EscapeHotKey>(
            [self] {
                if (self)
                    self->handleEscape();
            },
            escapeGrab_());
    }
    return *escape_;
}

void NotchController::handleEscape() {
    // Escape dismisses open menus first, and closes the Notch only when none is open. The check
    // reads a fresh model_.notchView() rather than the cached notchView_.
    if (model_.notchView().menuOpen || model_.threadActionsOpen())
        model_.dismissMenus();
    else
        model_.closeNotch();
}

// ---- Moves ----

void NotchController::moveAlongEdge(std::optional<QSizeF> offset) {
    // A null offset ends a drag. A moved position is saved to the display settings, otherwise
    // nothing is saved, and both drag fields clear.
    if (!offset) {
        if (movedTo_)
            displays_.setPosition(*movedTo_);
        moveStart_.reset();
        movedTo_.reset();
        return;
    }
    // The geometry at the drag's first offset is kept, so every later offset is measured from that
    // same start instead of accumulating.
    if (!moveStart_)
        moveStart_ = currentGeometry();
    if (!moveStart_)
        return;
    const NotchGeometry& start = *moveStart_;
    const qreal span = start.tabLength();
    const qreal startCenter = start.tabCenter();
    // Only the offset's component along the edge counts. The new tab centre is clamped to the edge
    // and stored as a fraction of it.
    const qreal along = pellans::along(start.edge, QPointF(offset->width(), offset->height()));
    movedTo_ = start.fraction(start.clampAlongEdge(startCenter + along, span));
    layout_.apply(currentGeometry());
}

void NotchController::stepAlongEdge(int steps) {
    const std::optional<NotchGeometry> geometry = currentGeometry();
    if (!geometry)
        return;
    // Unlike a drag, a step saves the position immediately.
    displays_.setPosition(geometry->stepped(steps));
    layout_.apply(currentGeometry());
}

// ---- The context menu ----

std::unique_ptr<QMenu> NotchController::contextMenu() {
    // The menu has no Qt parent; the returned unique_ptr decides its lifetime.
    auto menu = std::make_unique<QMenu>();
    connect(menu->addAction(u"Settings…"_s), &QAction::triggered, this,
            &NotchController::openSettings);
    connect(menu->addAction(u"Refresh"_s), &QAction::triggered, this, &NotchController::refresh);
    menu->addSeparator();
    connect(menu->addAction(u"Quit Pellans"_s), &QAction::triggered, this, &NotchController::quit);
    return menu;
}

void NotchController::openSettings() {
    // The Notch closes before any settings window opens. With no account connected, Settings opens
    // on the Accounts page.
    model_.closeNotch();
    if (!openSettings_)
        return;
    // Without an account there is nothing else worth seeing first.
    if (model_.state().accounts.sources().isEmpty())
        openSettings_(SettingsPage::accounts);
    else
        openSettings_(std::nullopt);
}

void NotchController::refresh() {
    // Does nothing without a core actor; otherwise the refresh runs detached under the Notch log
    // category.
    if (const std::shared_ptr<CommandActor>& core = model_.core())
        startDetached(refreshThrough(core), lcNotchController(), u"Refreshing from the Notch"_s);
}

void NotchController::quit() {
    // quit_ defaults to quitting the application when Setup provides none.
    quit_();
}

} // namespace pellans
