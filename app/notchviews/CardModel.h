#pragma once

#include "app/appmodel/SettingsPage.h"
#include "core/model/Pellan.h"
#include "core/model/RefreshWarning.h"
#include "core/support/Clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace pellans {

class AppModel;
class MenuActions;
class ViewActions;
class ViewEnvironment;

// What the open card reads of the application model beyond its cell, and the gestures of the
// card and its sections that the rows do not make. `changed` says that something read here
// may have changed; the card then reads it all again.
class CardModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The whole Notch's refresh warning and dropped-Pellans note.
    virtual std::optional<RefreshWarning> refreshWarning() const = 0;
    virtual std::optional<QString> droppedNote() const = 0;
    // When the source last completed a refresh, if ever.
    virtual std::optional<QDateTime> lastRefreshAt(SourceName source) const = 0;
    virtual QDateTime now() const = 0;
    // Refreshes under way.
    virtual qint64 refreshesInFlight() const = 0;

    // Loads one more page for the Pellan; ends when the command has been carried out, whatever
    // its outcome. Never throws.
    virtual QCoro::Task<void> loadMore(QString pellanId) = 0;
    // Opens the Pellan's more-actions menu, or closes it when it is the one open.
    virtual void toggleMoreActions(const QString& pellanId) = 0;
    // Folds the Notch.
    virtual void closeNotch() = 0;
    // Brings Settings up, on the page when one is given.
    virtual void openSettings(std::optional<SettingsPage> page) = 0;
    // Each of these starts its work and returns at once; nothing waits for it.
    virtual void refresh() = 0;
    virtual void connectAccount(SourceName source) = 0;
    virtual void openRefreshWarning() = 0;

Q_SIGNALS:
    void changed();
};

// What every view of an open card is built with: its environment and the three ways back to
// the application model (the rows' actions, the menus, and the card's own reads and gestures).
struct CardServices {
    ViewEnvironment& environment;
    ViewActions& actions;
    MenuActions& menus;
    CardModel& model;
};

// The application model as the card's model. Once the model is gone every read gives
// nothing and every gesture does nothing.
class AppModelCardModel final : public CardModel {
    Q_OBJECT

public:
    // `now` is the model's clock; `openSettings` its open-Settings effect.
    AppModelCardModel(AppModel& model, Clock now,
                      std::function<void(std::optional<SettingsPage>)> openSettings,
                      QObject* parent = nullptr);

    std::optional<RefreshWarning> refreshWarning() const override;
    std::optional<QString> droppedNote() const override;
    std::optional<QDateTime> lastRefreshAt(SourceName source) const override;
    QDateTime now() const override;
    qint64 refreshesInFlight() const override;

    QCoro::Task<void> loadMore(QString pellanId) override;
    void toggleMoreActions(const QString& pellanId) override;
    void closeNotch() override;
    void openSettings(std::optional<SettingsPage> page) override;
    void refresh() override;
    void connectAccount(SourceName source) override;
    void openRefreshWarning() override;

private:
    QPointer<AppModel> model_;
    Clock now_;
    std::function<void(std::optional<SettingsPage>)> openSettings_;
};

} // namespace pellans
