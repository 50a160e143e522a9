#pragma once

#include "tests/settings/SettingsFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include "app/notchviews/AvatarCache.h"
#include "app/platform/TextSizeSettings.h"
#include "app/settings/AccountSettings.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsNavigation.h"
#include "core/model/SourceProfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <memory>

namespace pellans::test {

// A clipboard in the test's hands: it keeps what it is given, unless told to refuse.
class FakeClipboard : public TextClipboard {
public:
    QString held;
    bool refuses = false;
    int writes = 0;

    QString text() const override { return held; }
    void setText(const QString& text) override {
        ++writes;
        held.clear();
        if (!refuses)
            held = text;
        Q_EMIT changed();
    }
    // Someone else put text on the clipboard.
    void putElsewhere(const QString& text) {
        held = text;
        Q_EMIT changed();
    }
};

// The account values with everything around them faked: a clock and a minute ticker the
// test moves, avatars over a fake transport, the clipboard, the browser and the roads to the
// model, which record what they are asked and end when the test opens their gate.
struct AccountWorld {
    explicit AccountWorld(TextSize size = TextSize::standard) {
        textSizes.setSize(size);
        settings.setAvatars(&avatars);
        settings.setClipboard(&clipboard);
        settings.setOpenUrl([this](const QUrl& url) { opened.append(url); });
        settings.setConnect([this](SourceName source) {
            connects.append(source);
            return gate.wait();
        });
        settings.setStartGitHubSignIn([this] {
            ++signIns;
            return gate.wait();
        });
        settings.setRun([this](AppCommand command) {
            commands.append(command.value.index());
            return gate.wait();
        });
    }

    // The commands sent, as their place among AppCommand's cases.
    static size_t index(const AppCommand& command) { return command.value.index(); }

    FakeClock clock{date("2024-05-01T12:00:30Z")};
    MinuteTicker ticker{clock.function(), MinuteTicker::Mode::manual};
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    AvatarCache avatars{transport};
    TemporaryDefaults defaults;
    SettingsNavigation navigation{defaults.get()};
    TextSizeSettings textSizes{defaults.get()};
    SettingsEnvironment environment{&textSizes};
    FakeClipboard clipboard;
    AccountSettings settings{clock.function(), &ticker};
    Gate gate;
    QList<SourceName> connects;
    QList<size_t> commands;
    int signIns = 0;
    QList<QUrl> opened;
};

inline Url avatarUrl(int n) {
    return Url(QStringLiteral("https://avatars.githubusercontent.com/u/%1").arg(n));
}

inline QByteArray pngBytes(int side, QColor colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline SourceCard card(SourceName source, SourceCard::State state,
                       std::optional<AccountAvatar> avatar = std::nullopt) {
    return SourceCard{source, std::move(state), std::move(avatar)};
}

inline void clickOn(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Saves a widget's picture under "snapshots/accounts" beside the test program, for a person
// to look at; nothing compares its pixels.
inline void saveAccountSnapshot(QWidget& widget, const QString& name) {
    QCoreApplication::processEvents();
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/snapshots/accounts");
    QDir().mkpath(folder);
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
}

} // namespace pellans::test
