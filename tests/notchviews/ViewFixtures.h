#pragma once

#include "app/notch/FrameDriver.h"
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/platform/AccessibilityOptions.h"
#include "core/presentation/FinishedRowView.h"
#include "core/presentation/ItemRowView.h"
#include "tests/testsupport/Fakes.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace pellans::test {

// Records what the views hand back, as the application model would receive it.
class FakeActions : public ViewActions {
public:
    struct Opened {
        Url url;
        std::optional<QString> threadId;
        friend bool operator==(const Opened&, const Opened&) = default;
    };

    QList<Opened> opened;
    QList<Url> dismissed;
    // Commands other than dismiss, by their index in AppCommand's variant.
    QList<size_t> otherCommands;
    QList<QString> toggledFinished;

    void openItem(const Url& url, const std::optional<QString>& threadId) override {
        opened.append({url, threadId});
    }
    void run(AppCommand command) override {
        if (const auto* dismiss = std::get_if<AppCommand::Dismiss>(&command.value))
            dismissed.append(dismiss->url);
        else
            otherCommands.append(command.value.index());
    }
    QCoro::Task<void> toggleFinished(PellanView view) override {
        toggledFinished.append(view.id());
        co_return;
    }
};

// The Notch's environment with a clock the test moves, and an avatar loader over a fake
// transport.
struct ViewWorld {
    explicit ViewWorld(TextSize size = TextSize::standard,
                       ViewEnvironment::Host host = ViewEnvironment::Host::notch);

    // Moves the animation clock and delivers one frame.
    void advance(double seconds);

    std::shared_ptr<double> seconds = std::make_shared<double>(100);
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    AccessibilityOptions accessibility;
    FrameDriver frames;
    AvatarCache avatars;
    ViewEnvironment environment;
    FakeActions actions;
};

Url url(const char* text);

// An item row with every part: avatar, reference, age, status, failing checks, labels and a
// dismiss button.
ItemRowView itemRow(const QString& id = QStringLiteral("1"));
// A Linear notification row: a notifier's reason and the workflow state below it.
ItemRowView reasonRow(const QString& id = QStringLiteral("r1"));
FinishedRowView finishedRow(const QString& id = QStringLiteral("https://github.com/o/r/pull/9"));

// A small picture as PNG bytes.
QByteArray pngBytes(int width, int height, QColor colour = Qt::red);

// Saves an image under "snapshots" beside the test program for a person to look at.
QString saveSnapshot(const QImage& image, const QString& name);
// A widget drawn onto the Notch's dark surface at twice its size.
QImage renderOnNotch(QWidget& widget);

} // namespace pellans::test
