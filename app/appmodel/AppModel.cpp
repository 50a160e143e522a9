/*
 * Implements the application model's construction, its observed-field setters, the core's reports,
 * the Notch view, and the attention and render paths. Setters store through store(), which signals
 * only on a real change. Attention, pulse and refresh-count writes signal on every write.
 * Coroutines are static and hold the model through a QPointer, so after any wait a destroyed model
 * ends the work rather than being touched. The attention timer lives in attentionWait_; it wakes
 * at each highlight deadline to expire and fade entries, and is stopped when rescheduled, cleared
 * or destroyed.
 */
#include "app/appmodel/AppModel.h"

#include "app/notchgeometry/BadgeFilter.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The native settings file keeps Booleans as the texts "true" and "false"; anything else
// stored under the key counts as false.
bool storedBool(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // A plain toBool() would count texts such as "1" or "yes" as true; here only the exact text
    // "true" does.
    return value.typeId() == QMetaType::QString && value.toString() == "true"_L1;
}

// Stores the value and tells whether it changed.
template <typename T>
bool store(T& field, T value) {
    // Comparing before moving keeps an equal value from disturbing the field or its observers;
    // setPulses(3) while pulses is 3 returns false and emits nothing.
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

AppModel::AppModel(AppState initial, Setup setup, QObject* parent)
    : QObject(parent)
    , state_(std::move(initial))
    , defaults_(setup.defaults)
    , effects_(std::move(setup.effects))
    , now_(std::move(setup.now))
    , zone_(std::move(setup.zone))
    , sleep_(std::move(setup.sleep))
    , attentionSleep_(std::move(setup.attentionSleep)) {
    // Without a settings store the Notch stays hidden until markSignedIn() runs.
    if (defaults_)
        showsNotch_ = storedBool(*defaults_, QString::fromLatin1(signedInOnceKey));
}

AppModel::~AppModel() {
    // The timer holds the model weakly and would end on its own; stopping it ends its wait now.
    cancel(attentionWait_);
    // The pending presence step is stopped the same way.
    cancel(presenceWait_);
}

// ---- Observed fields ----

void AppModel::setState(AppState state) {
    if (store(state_, std::move(state)))
        Q_EMIT stateChanged();
}

void AppModel::setBadge(std::optional<Badge> badge) {
    if (store(badge_, std::move(badge)))
        Q_EMIT badgeChanged();
}

void AppModel::setPulses(qint64 pulses) {
    if (store(pulses_, pulses))
        Q_EMIT pulsesChanged();
}

void AppModel::setShowsNotch(bool shows) {
    if (store(showsNotch_, shows))
        Q_EMIT showsNotchChanged();
}

void AppModel::setPresence(NotchPresence presence) {
    if (store(presence_, presence))
        Q_EMIT presenceChanged();
}

void AppModel::setAttention(NotchAttention attention) {
    attention_ = std::move(attention);
    Q_EMIT attentionChanged();
}

void AppModel::setFinishedShown(QSet<QString> shown) {
    if (store(finishedShown_, std::move(shown)))
        Q_EMIT finishedShownChanged();
}

void AppModel::setMoreActionsOpen(std::optional<QString> id) {
    if (store(moreActionsOpen_, std::move(id)))
        Q_EMIT moreActionsOpenChanged();
}

void AppModel::setThreadActionsOpen(std::optional<QString> id) {
    if (store(threadActionsOpen_, std::move(id)))
        Q_EMIT threadActionsOpenChanged();
}

void AppModel::setAllThreadsRun(std::optional<AllThreadsRun> run) {
    if (store(allThreadsRun_, std::move(run)))
        Q_EMIT allThreadsRunChanged();
}

void AppModel::setLinearInboxRead(std::optional<LinearInboxReadRun> run) {
    if (store(linearInboxRead_, std::move(run)))
        Q_EMIT linearInboxReadChanged();
}

void AppModel::setLinearDeletion(std::optional<LinearDeletionRun> run) {
    if (store(linearDeletion_, std::move(run)))
        Q_EMIT linearDeletionChanged();
}

void AppModel::setRefreshesInFlight(qint64 count) {
    if (store(refreshesInFlight_, count))
        Q_EMIT refreshesInFlightChanged();
}

// ---- Reported by the core ----

void AppModel::applyRuns(const AppCommandRuns& runs) {
    // Each run goes through its setter, so only runs that differ from the stored copy signal.
    setAllThreadsRun(runs.allThreads);
    setLinearInboxRead(runs.linearRead);
    setLinearDeletion(runs.linearDeletion);
}

void AppModel::refreshStarted() {
    // Stamped at the start, not the finish, so refreshAge measures from when the last refresh
    // began.
    lastRefreshAt_ = now_();
    ++refreshesInFlight_;
    Q_EMIT refreshesInFlightChanged();
}

void AppModel::refreshFinished() {
    --refreshesInFlight_;
    Q_EMIT refreshesInFlightChanged();
}

// ---- Read by the views ----

NotchView AppModel::notchView() const {
    // threadActionsOpen_ is not part of this memory, so changing it leaves the built view
    // unchanged.
    NotchMemory memory;
    memory.finishedOpen = finishedShown_;
    memory.moreActionsOpen = moreActionsOpen_;
    memory.allThreadsRun = allThreadsRun_;
    memory.linearInboxRead = linearInboxRead_;
    memory.linearDeletion = linearDeletion_;
    // Without a zone provider the system time zone is used.
    return NotchView::make(state_, memory, zone_ ? zone_() : QTimeZone::systemTimeZone());
}

bool AppModel::isExpanded() const {
    // Any unexpired highlight keeps the Notch expanded even when presence alone would fold it.
    return presence_.isExpanded() || attentionPending();
}

// ---- Attention ----

void AppModel::cancel(std::optional<PendingTask>& task) {
    // Only requests a stop; the slot keeps its handle, so the task can still be awaited to its
    // end.
    if (task)
        task->cancel();
}

void AppModel::clearAttention() {
    // Stopping first means a timer that wakes finds its stop request and returns instead of
    // expiring.
    cancel(attentionWait_);
    attention_.expires.clear();
    attention_.fading.clear();
    Q_EMIT attentionChanged();
}

void AppModel::scheduleAttentionExpiry() {
    // Each schedule replaces the previous timer: the old one is stopped, and a new one reads the
    // current next deadline.
    cancel(attentionWait_);
    if (!attention_.nextDeadline())
        return; // the cancelled timer's handle stays; nothing new runs
    // The coroutine gets a QPointer and its own copy of the sleep, never a raw model pointer held
    // across waits.
    PendingTask::startIn(attentionWait_, [this](std::stop_token stop) {
        return attentionTimer(QPointer(this), attentionSleep_, std::move(stop));
    });
}

void AppModel::expireAttention(const QDateTime& now) {
    // An entry due at or before now is dropped: with now at 12:00:05, an entry due 12:00:05 goes
    // and one due 12:00:06 stays.
    attention_.expires.removeIf([&](const auto& entry) { return entry.value() <= now; });
    // Fading is rebuilt from the remaining entries on each pass, so no key stays fading after its
    // entry expires.
    QSet<QString> fading;
    for (auto it = attention_.expires.cbegin(); it != attention_.expires.cend(); ++it) {
        if (NotchAttention::isFading(it.value(), now))
            fading.insert(it.key());
    }
    attention_.fading = std::move(fading);
    Q_EMIT attentionChanged();
}

QCoro::Task<void> AppModel::attentionTimer(QPointer<AppModel> self, Sleep sleep,
                                           std::stop_token stop) {
    // Goes deadline by deadline: sleep until the earliest remaining one, expire, look again, and
    // end when none remain.
    for (;;) {
        if (!self)
            co_return;
        const std::optional<QDateTime> deadline = self->attention_.nextDeadline();
        if (!deadline)
            co_return;
        // A deadline already passed gives a zero or negative delay, e.g. -200 for one 200 ms ago,
        // so the pass expires at once without sleeping.
        const qint64 delay = self->now_().msecsTo(*deadline);
        if (delay > 0) {
            try {
                co_await sleep(Duration(delay), stop);
            } catch (...) {
                co_return; // a failed wait ends the timer and leaves the highlights alone
            }
        }
        // Checked after the wait because a sleep may return normally on a stop, and expiring then
        // would touch a cancelled timer's highlights.
        if (stop.stop_requested() || !self)
            co_return;
        self->expireAttention(self->now_());
    }
}

// ---- Render path ----

QCoro::Task<void> AppModel::apply(AppState state, AppStateOrigin origin) {
    return applyIn(QPointer(this), std::move(state), std::move(origin));
}

QCoro::Task<void> AppModel::applyIn(QPointer<AppModel> self, AppState state,
                                    AppStateOrigin origin) {
    // Steps up to the marking run without suspending, so no reader sees a state, badge and
    // highlights of different renders.
    const std::optional<Badge> shownBefore = shownBadge(self->badge_, self->state_.views);
    self->setState(std::move(state));
    const AppState& current = self->state_;
    const QDateTime now = self->now_();
    self->attention_.update(current, origin, now);
    Q_EMIT self->attentionChanged();
    // Rescheduled after every update, since new highlights may bring an earlier deadline.
    self->scheduleAttentionExpiry();
    self->setBadge(current.badge);
    // A rising render adds exactly one pulse, written in place.
    if (current.badge.rose(shownBefore)) {
        ++self->pulses_;
        Q_EMIT self->pulsesChanged();
    }
    // The showsNotch_ guard keeps the settings write to once; when both conditions hold, the
    // second check finds the Notch already shown.
    if (current.signInState.status.asSignedIn() && !self->showsNotch_)
        self->markSignedIn();
    if (current.linearConnection && !self->showsNotch_)
        self->markSignedIn();
    // Skipped while a marking runs; that marking rereads the Notch view on its next pass and so
    // picks up this state.
    if (!self->markingSeen_)
        co_await self->markFinishedSeen();
}

void AppModel::markSignedIn() {
    setShowsNotch(true);
    // Persisted so later launches show the Notch from the start, through the constructor's read.
    if (defaults_)
        defaults_->setValue(QString::fromLatin1(signedInOnceKey), true);
}

void AppModel::open(const Url& url) {
    if (effects_.open)
        effects_.open(url);
    // The Notch closes even when no open effect is set.
    closeNotch();
}

QCoro::Task<void> AppModel::start() {
    return startSteps(QPointer(this));
}

QCoro::Task<void> AppModel::startSteps(QPointer<AppModel> self) {
    // A local copy keeps the actor alive across the refresh wait even if the model is destroyed
    // meanwhile.
    const std::shared_ptr<CommandActor> core = self->core_;
    if (core)
        co_await core->refresh();
    if (!self)
        co_return;
    if (self->state_.accounts.sources().isEmpty() && self->effects_.openSettings)
        self->effects_.openSettings(SettingsPage::accounts);
    // Runs beside the rest of the start; nothing keeps or awaits it.
    self->resumeAllThreads();
    // Sign-in resumes only when a device code is still waiting; otherwise the start ends here.
    if (!self || !self->state_.signInState.status.waitingCode() || !core)
        co_return;
    co_await core->run(AppCommand::resumeSignIn());
}

} // namespace pellans
