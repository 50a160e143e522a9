// The open Notch as the screen shows it. The real panel, controller and cards (the cards as the
// application composes them) stand over another client's window of a known colour on an Xvfb
// display of their own; the screen is read back through X (GetImage on the root window), never
// from the widgets. Each case runs once without a compositing manager, where the window's
// shape decides which pixels are drawn at all, and once with xcompmgr, which blends the
// window's transparent pixels over what lies below. Screenshots of every case go to
// "snapshots" beside the program.

#include "app/notch/NotchRootView.h"
#include "app/notch/NotchWindow.h"
#include "app/notchviews/AppModelActions.h"
#include "app/notchviews/CardModel.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/NotchCardView.h"
#include "app/notchviews/ViewEnvironment.h"
#include "tests/notchcontroller/ControllerRig.h"
#include "tests/notchwindow/XClient.h"
#include "tests/testsupport/Async.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace {

// What lies below the Notch: a plain window over the whole screen, and the root window
// behind it, both in this colour.
const QColor below(78, 109, 142);
const QColor dark(36, 36, 37);
// Away from the Notch on every edge and from its cards.
const QPoint parking(640, 400);

QColor blended(const QColor& over, qreal alpha, const QColor& under) {
    const auto mix = [alpha](int a, int b) {
        return int(std::lround(a * alpha + b * (1 - alpha)));
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& colour) {
    return QStringLiteral("(%1, %2, %3)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .toStdString();
}

const char* nameOf(NotchEdge edge) {
    switch (edge) {
    case NotchEdge::top:
        return "top";
    case NotchEdge::left:
        return "left";
    case NotchEdge::bottom:
        return "bottom";
    case NotchEdge::right:
        return "right";
    }
    return "?";
}

// GitHub signed in, with `count` unread notification threads.
AppState stateWithThreads(int count) {
    QList<Item> threads;
    for (int i = 1; i <= count; ++i) {
        Item thread;
        thread.kind = ItemKind::pullRequest;
        thread.url = Url(u"https://github.com/octo/api/pull/"_s + QString::number(i));
        thread.repository = u"octo/api"_s;
        thread.number = i;
        thread.title = u"Speed up the parser, part "_s + QString::number(i);
        thread.updatedAt = QDateTime::fromSecsSinceEpoch(1714564500 - 60 * i, QTimeZone::utc());
        thread.threadId = u"thread-"_s + QString::number(i);
        thread.unread = true;
        threads.append(thread);
    }
    PellanStates states;
    for (const Pellan& pellan : Pellan::all())
        states.insert(pellan.id, PellanState{});
    states[Pellan::notifications().id].items = threads;
    SignInState signIn;
    signIn.status = SignInState::Status::signedIn(u"mona"_s);
    return AppState(Pellan::all(), states, {}, {}, {}, std::nullopt, true, signIn,
                    LinearSignInState{}, std::nullopt,
                    QDateTime::fromSecsSinceEpoch(1714564800, QTimeZone::utc()), QTimeZone::utc());
}

// xcompmgr on the test's display, for as long as it lives.
class Compositor {
public:
    explicit Compositor(XClient& x)
        : x_(x) {}
    ~Compositor() { stop(); }

    // Starts it and waits until it holds the compositing manager's selection.
    bool start() {
        process_.setProgram(u"xcompmgr"_s);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
        return process_.waitForStarted(5000) && waitForOwner(true);
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(5000);
        waitForOwner(false);
    }

private:
    bool owned() {
        const xcb_get_selection_owner_cookie_t cookie =
            xcb_get_selection_owner(x_.connection(), x_.atom("_NET_WM_CM_S0"));
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(x_.connection(), cookie, nullptr);
        const bool owner = reply && reply->owner != XCB_NONE;
        free(reply);
        return owner;
    }

    bool waitForOwner(bool wanted) {
        const QDeadlineTimer deadline(5000);
        while (owned() != wanted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return owned() == wanted;
    }

    XClient& x_;
    QProcess process_;
};

// The controller with the cards the application shows in it.
struct Scene {
    Scene() = default;
    ~Scene() { rig.controller.reset(); }

    NotchController& make(NotchEdge edge, NotchSurface surface, AppState state) {
        rig.surfaces.setSurface(surface);
        NotchController& controller = rig.make(state, /*realPlatform=*/true);
        rig.displays->setEdge(edge);
        environment = std::make_unique<ViewEnvironment>(ViewEnvironment::Host::notch,
                                                        rig.accessibility, frames);
        actions = std::make_unique<AppModelActions>(*rig.model);
        menus = std::make_unique<AppModelMenuActions>(*rig.model);
        cards = std::make_unique<AppModelCardModel>(*rig.model, rig.models.clock.function(),
                                                    [](std::optional<SettingsPage>) {});
        controller.rootView().cardContent =
            NotchCardView::factory(CardServices{*environment, *actions, *menus, *cards});
        rig.models.render(std::move(state));
        settle();
        return controller;
    }

    ControllerRig rig;
    // The cards' own frames, on the Notch's clock.
    FrameDriver frames{[seconds = rig.frameSeconds] { return *seconds; }};
    std::unique_ptr<ViewEnvironment> environment;
    std::unique_ptr<AppModelActions> actions;
    std::unique_ptr<AppModelMenuActions> menus;
    std::unique_ptr<AppModelCardModel> cards;
};

class NotchScreenTest : public ::testing::Test, private QAbstractNativeEventFilter {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s)
            << "the screen tests must run under tests/notchwindow/with-xvfb";
        ASSERT_TRUE(x.isConnected());
        markWindow_.create();
        QCoreApplication::instance()->installNativeEventFilter(this);
        x.movePointer(parking);
        // The root window in the same colour, so that whatever shows through reads it.
        const uint32_t pixel = below.rgb() & 0xffffff;
        xcb_change_window_attributes(x.connection(), x.root(), XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(x.connection(), 0, x.root(), 0, 0, 0, 0);
        plain_ = x.createWindow(QRect(0, 0, 1280, 800), pixel);
        settleX();
    }
    void TearDown() override {
        x.destroyWindow(plain_);
        x.movePointer(parking);
        settleX();
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // Runs the event loop until the application has handled everything the X server sent it
    // so far.
    void settleX() {
        ++sent_;
        x.mark(xcb_window_t(markWindow_.winId()), sent_);
        const QDeadlineTimer deadline(5000);
        while (seen_ < sent_ && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GE(seen_, sent_) << "the X server's events did not reach the application";
        test::settle();
    }

    // Shows the panel, opens the Notch on the notifications card and lets it come to rest.
    void open(Scene& scene) {
        ControllerRig& rig = scene.rig;
        rig.controller->showPanel();
        const QDeadlineTimer deadline(5000);
        while (!rig.window().windowHandle()->isExposed() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(rig.window().windowHandle()->isExposed());
        rig.finishAnimations();
        rig.model->setPresence(NotchPresence{NotchPresence::Phase::open});
        settleX();
        rig.layout().focusCell(Pellan::notifications().id);
        rig.finishAnimations();
        settleX();
        ASSERT_EQ(rig.controller->rootView().scene().card, Pellan::notifications().id);
    }

    // A point of the stage on the screen.
    static QPoint onScreen(const NotchWindow& panel, const QPointF& point) {
        const QPointF at = flippedVertically(panel.frame()).topLeft() + point;
        return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
    }

    // The screen as the X server shows it.
    QImage grab() {
        const xcb_get_image_cookie_t cookie = xcb_get_image(
            x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, 1280, 800, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(x.connection(), cookie, nullptr);
        if (!reply) {
            ADD_FAILURE() << "GetImage failed";
            return {};
        }
        const QImage image =
            QImage(xcb_get_image_data(reply), 1280, 800, 1280 * 4, QImage::Format_RGB32).copy();
        free(reply);
        return image;
    }

    // The screen once `ready` holds for it, or after a few seconds: a compositing manager
    // draws the application's frames on its own time.
    QImage screenWhen(const std::function<bool(const QImage&)>& ready) {
        settleX();
        QImage image = grab();
        const QDeadlineTimer deadline(3000);
        while (!ready(image) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            image = grab();
        }
        return image;
    }

    static void save(const QImage& image, const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots"_s;
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + u"/notchscreen-"_s + name + u".png"_s, "PNG"));
    }

    XClient x;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type != markAtom_)
            return false;
        seen_ = std::max(seen_, client->data.data32[0]);
        return true;
    }

    xcb_window_t plain_ = 0;
    QWindow markWindow_;
    xcb_atom_t markAtom_ = x.atom("PELLANS_TEST_MARK");
    uint32_t sent_ = 0;
    uint32_t seen_ = 0;
};

struct CardCase {
    NotchEdge edge;
    NotchSurface surface;
};

const CardCase cardCases[] = {
    {NotchEdge::right, NotchSurface::dark},  {NotchEdge::left, NotchSurface::dark},
    {NotchEdge::top, NotchSurface::dark},    {NotchEdge::bottom, NotchSurface::dark},
    {NotchEdge::right, NotchSurface::glass}, {NotchEdge::left, NotchSurface::glass},
    {NotchEdge::top, NotchSurface::glass},   {NotchEdge::bottom, NotchSurface::glass},
};

class NotchScreenCardTest : public NotchScreenTest {
protected:
    // The pixels of an open card, on each edge and surface: the card's own surface inside it,
    // what lies below just outside its rounded corners, and the white text of its rows.
    void checkCards(bool composited) {
        for (const CardCase& c : cardCases) {
            const bool glass = c.surface == NotchSurface::glass;
            const QString name = QString::fromLatin1(glass ? "glass-" : "dark-") +
                                 (composited ? u"composited-"_s : u"plain-"_s) +
                                 QString::fromLatin1(nameOf(c.edge));
            SCOPED_TRACE(name.toStdString());
            Scene scene;
            scene.make(c.edge, c.surface, stateWithThreads(3));
            open(scene);
            if (HasFatalFailure())
                return;
            const NotchWindow& panel = scene.rig.window();
            const QRectF card = scene.rig.controller->rootView().scene().cardFrame;
            // Inside the card, in its padding beside the rows; just outside two rounded
            // corners of its body.
            const QPoint inside = onScreen(panel, QPointF(card.left() + 4, card.center().y()));
            const QPoint topLeft = onScreen(panel, card.topLeft() + QPointF(1, 1));
            const QPoint bottomRight = onScreen(panel, card.bottomRight() - QPointF(2, 2));
            // Without a compositing manager the server shows the premultiplied pixels as they
            // are; with one, glass is blended over what lies below.
            const QColor surface = !glass       ? dark
                                   : composited ? blended(dark, 0.7, below)
                                                : blended(dark, 0.7, Qt::black);
            const QImage screen = screenWhen([&](const QImage& image) {
                return near(image.pixelColor(inside), surface) &&
                       near(image.pixelColor(topLeft), below);
            });
            save(screen, name);
            EXPECT_TRUE(near(screen.pixelColor(inside), surface))
                << "inside the card " << describe(screen.pixelColor(inside)) << ", expected "
                << describe(surface);
            for (const QPoint& corner : {topLeft, bottomRight}) {
                EXPECT_TRUE(near(screen.pixelColor(corner), below))
                    << "outside a corner " << describe(screen.pixelColor(corner));
            }
            // The rows' titles, white on the surface.
            const QRect body = QRectF(QPointF(onScreen(panel, card.topLeft())), card.size())
                                   .toRect()
                                   .adjusted(2, 2, -2, -2);
            EXPECT_GT(whitePixels(screen, body), 50) << "no white text in the card";
        }
    }

    // The number of nearly white pixels (the rows' text) inside a card.
    static int whitePixels(const QImage& screen, const QRect& body) {
        int white = 0;
        for (int y = body.top(); y <= body.bottom(); ++y) {
            for (int xAt = body.left(); xAt <= body.right(); ++xAt) {
                const QColor pixel = screen.pixelColor(xAt, y);
                if (std::min({pixel.red(), pixel.green(), pixel.blue()}) > 200)
                    ++white;
            }
        }
        return white;
    }

    // A row leaves while the pointer rests on the card: within half a second nothing of the
    // old card's extent outside the new outline is drawn.
    void checkShrink(bool composited) {
        Scene scene;
        scene.make(NotchEdge::right, NotchSurface::dark, stateWithThreads(4));
        open(scene);
        if (HasFatalFailure())
            return;
        ControllerRig& rig = scene.rig;
        const NotchWindow& panel = rig.window();
        const QRectF before = rig.controller->rootView().scene().cardFrame;
        x.movePointer(onScreen(panel, QPointF(before.center().x(), before.bottom() - 8)));
        settleX();
        rig.models.render(stateWithThreads(1));
        for (int frame = 0; frame < 30; ++frame) {
            *rig.frameSeconds += 1.0 / 60;
            rig.controller->frameDriver().tick();
            scene.frames.tick();
            test::settle();
        }
        settleX();
        const QRectF after = rig.controller->rootView().scene().cardFrame;
        ASSERT_LT(after.height(), before.height() - 40) << "the card did not shrink";
        const QRect old = QRectF(QPointF(onScreen(panel, before.topLeft())), before.size())
                              .toRect()
                              .adjusted(1, 1, -1, -1);
        const QRect kept = QRectF(QPointF(onScreen(panel, after.topLeft())), after.size())
                               .toRect()
                               .adjusted(-3, -3, 3, 3);
        const auto stale = [&](const QImage& image) {
            QList<QPoint> points;
            for (int y = old.top(); y <= old.bottom(); ++y) {
                for (int xAt = old.left(); xAt <= old.right(); ++xAt) {
                    if (!kept.contains(xAt, y) && !near(image.pixelColor(xAt, y), below))
                        points.append(QPoint(xAt, y));
                }
            }
            return points;
        };
        const QImage screen =
            screenWhen([&](const QImage& image) { return stale(image).isEmpty(); });
        save(screen, composited ? u"shrunk-composited"_s : u"shrunk-plain"_s);
        const QList<QPoint> points = stale(screen);
        EXPECT_TRUE(points.isEmpty())
            << points.size() << " pixels of the old card still drawn, the first at ("
            << points.value(0).x() << ", " << points.value(0).y() << ") "
            << describe(screen.pixelColor(points.value(0)));
    }
};

TEST_F(NotchScreenCardTest, WithoutACompositingManagerTheCardIsItsSurfaceInsideItsOutline) {
    checkCards(/*composited=*/false);
}

TEST_F(NotchScreenCardTest, WithACompositingManagerTheCardIsItsSurfaceOverWhatLiesBelow) {
    Compositor compositor(x);
    ASSERT_TRUE(compositor.start()) << "xcompmgr did not start";
    settleX();
    checkCards(/*composited=*/true);
}

TEST_F(NotchScreenCardTest, SwitchingToGlassWhileTheCardIsOpenKeepsItsRowsOnItsSurface) {
    Compositor compositor(x);
    ASSERT_TRUE(compositor.start()) << "xcompmgr did not start";
    settleX();
    Scene scene;
    scene.make(NotchEdge::right, NotchSurface::dark, stateWithThreads(3));
    open(scene);
    if (HasFatalFailure())
        return;
    scene.rig.surfaces.setSurface(NotchSurface::glass);
    // The next turn of the event loop and one frame, no more.
    settleX();
    *scene.rig.frameSeconds += 1.0 / 60;
    scene.rig.controller->frameDriver().tick();
    scene.frames.tick();
    const NotchWindow& panel = scene.rig.window();
    const QRectF card = scene.rig.controller->rootView().scene().cardFrame;
    const QPoint inside = onScreen(panel, QPointF(card.left() + 4, card.center().y()));
    const QRect body = QRectF(QPointF(onScreen(panel, card.topLeft())), card.size())
                           .toRect()
                           .adjusted(2, 2, -2, -2);
    const QColor glass = blended(dark, 0.7, below);
    const QImage screen = screenWhen([&](const QImage& image) {
        return near(image.pixelColor(inside), glass) && whitePixels(image, body) > 50;
    });
    save(screen, u"switched-to-glass"_s);
    EXPECT_TRUE(near(screen.pixelColor(inside), glass)) << describe(screen.pixelColor(inside));
    EXPECT_GT(whitePixels(screen, body), 50) << "no rows in the card";
}

TEST_F(NotchScreenCardTest, WithoutACompositingManagerAShrunkCardLeavesNothingBehind) {
    checkShrink(/*composited=*/false);
}

TEST_F(NotchScreenCardTest, WithACompositingManagerAShrunkCardLeavesNothingBehind) {
    Compositor compositor(x);
    ASSERT_TRUE(compositor.start()) << "xcompmgr did not start";
    settleX();
    checkShrink(/*composited=*/true);
}

} // namespace
} // namespace pellans::test
