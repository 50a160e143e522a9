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
#include "tests/testsupport/Async.h"
#include "tests/testsupport/x11/X11Test.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace notchscreentest {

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

class NotchScreenTest : public X11Test {
protected:
    NotchScreenTest()
        : X11Test(parking) {}

    void SetUp() override {
        X11Test::SetUp();
        if (HasFatalFailure())
            return;
        // The root window in the same colour, so that whatever shows through reads it.
        const uint32_t pixel = below.rgb() & 0xffffff;
        xcb_change_window_attributes(x.connection(), x.root(), XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(x.connection(), 0, x.root(), 0, 0, 0, 0);
        plain_ = x.createWindow(QRect(0, 0, 1280, 800), pixel);
        settle();
    }
    void TearDown() override {
        x.destroyWindow(plain_);
        X11Test::TearDown();
    }

    // Shows the panel, opens the Notch on the notifications card and lets it come to rest.
    void open(Scene& scene) {
        ControllerRig& rig = scene.rig;
        rig.controller->showPanel();
        ASSERT_TRUE(processUntil([&] { return rig.window().windowHandle()->isExposed(); }));
        rig.finishAnimations();
        rig.model->setPresence(NotchPresence{NotchPresence::Phase::open});
        settle();
        rig.layout().focusCell(Pellan::notifications().id);
        rig.finishAnimations();
        settle();
        ASSERT_EQ(rig.controller->rootView().scene().card, Pellan::notifications().id);
    }

    // A point of the stage on the screen.
    static QPoint onScreen(const NotchWindow& panel, const QPointF& point) {
        const QPointF at = flippedVertically(panel.frame()).topLeft() + point;
        return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
    }

    // The screen once `ready` holds for it, or after a few seconds: a compositing manager
    // draws the application's frames on its own time.
    QImage screenWhen(const std::function<bool(const QImage&)>& ready) {
        settle();
        QImage image = grabScreen(x);
        processUntil(
            [&] {
                image = grabScreen(x);
                return ready(image);
            },
            std::chrono::seconds(3));
        return image;
    }

    static void save(const QImage& image, const QString& name) {
        saveScreenshot(image, u"notchscreen-"_s + name);
    }

private:
    xcb_window_t plain_ = 0;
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
        settle();
        rig.models.render(stateWithThreads(1));
        for (int frame = 0; frame < 30; ++frame) {
            *rig.frameSeconds += 1.0 / 60;
            rig.controller->frameDriver().tick();
            scene.frames.tick();
            test::settle();
        }
        settle();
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
    settle();
    checkCards(/*composited=*/true);
}

TEST_F(NotchScreenCardTest, SwitchingToGlassWhileTheCardIsOpenKeepsItsRowsOnItsSurface) {
    Compositor compositor(x);
    ASSERT_TRUE(compositor.start()) << "xcompmgr did not start";
    settle();
    Scene scene;
    scene.make(NotchEdge::right, NotchSurface::dark, stateWithThreads(3));
    open(scene);
    if (HasFatalFailure())
        return;
    scene.rig.surfaces.setSurface(NotchSurface::glass);
    // The next turn of the event loop and one frame, no more.
    settle();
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
    settle();
    checkShrink(/*composited=*/true);
}

} // namespace notchscreentest
} // namespace pellans::test
