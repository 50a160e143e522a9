#include "tests/settings/EditorFixtures.h"

#include "app/platform/TextSizeSettings.h"
#include "app/settings/DroppedPellansNote.h"
#include "app/settings/PellanSettings.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SourcePellans.h"
#include "app/settings/Switch.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace pellans {
namespace pellaneditorstest {

using test::SentCommands;

// The four fixed Pellans in their first order, the issues one switched off.
QList<Pellan> storedPellans() {
    QList<Pellan> pellans = Pellan::all();
    for (Pellan& pellan : pellans) {
        if (pellan.id == Pellan::issues().id)
            pellan.switchedOff = true;
    }
    return pellans;
}

// One source's list in a window of its own, over a text size the test picks.
struct PellanListFixture {
    test::TemporaryDefaults defaults;
    TextSizeSettings textSizes{defaults.get()};
    SettingsEnvironment environment{&textSizes};
    SentCommands sent;
    QWidget window;
    SourcePellans* list;

    explicit PellanListFixture(SourceName source, QList<Pellan> pellans = storedPellans(),
                               int width = 560, TextSize size = TextSize::standard) {
        textSizes.setSize(size);
        auto* layout = new QVBoxLayout(&window);
        list = new SourcePellans(source, sent.run(), &environment, &window);
        layout->addWidget(list);
        list->setPellans(pellans);
        window.resize(width, 400);
        window.show();
        QApplication::processEvents();
    }

    PellanRow* row(int index) const { return list->rows().at(index); }
};

TEST(PellanDescriptions, FollowTheKindOfPellan) {
    const std::pair<Pellan, QString> cases[] = {
        {Pellan::linearInbox(), u"Your notifications in Linear"_s},
        {Pellan::notifications(), u"Your notifications on GitHub, read and unread"_s},
        {Pellan::issues(), u"Open issues assigned to you"_s},
        {Pellan::pullRequests(),
         u"Open pull requests you created, are assigned to, or are currently asked to review, "
         u"personally or through a team"_s},
    };
    for (const auto& [pellan, description] : cases)
        EXPECT_EQ(pellanDescription(pellan), description) << pellan.id.toStdString();
}

TEST(SourcePellans, ListsTheSourcesPellansInTheStoredOrder) {
    QList<Pellan> pellans = storedPellans();
    pellans.move(0, 2); // pull requests, issues, notifications, Linear inbox
    PellanListFixture github(SourceName::github, pellans);
    ASSERT_EQ(github.list->rows().size(), 3);
    const QString names[] = {u"Pull requests"_s, u"Issues"_s, u"Notifications"_s};
    for (int index = 0; index < 3; ++index) {
        PellanRow* row = github.row(index);
        EXPECT_EQ(row->row()->label()->title()->text(), names[index]);
        EXPECT_EQ(row->description()->text(), pellanDescription(row->pellan()));
        EXPECT_EQ(row->toggle()->accessibleName(), u"Show "_s + names[index]);
        EXPECT_EQ(row->moreActions()->accessibleName(), u"More actions for "_s + names[index]);
        EXPECT_EQ(row->moreActions()->toolTip(), u"More actions"_s);
        EXPECT_TRUE(row->moreActions()->isVisible());
    }
    // A switched-off Pellan keeps its place and shows its switch off.
    EXPECT_FALSE(github.row(1)->toggle()->isOn());
    EXPECT_TRUE(github.row(0)->toggle()->isOn());

    PellanListFixture linear(SourceName::linear, pellans);
    ASSERT_EQ(linear.list->rows().size(), 1);
    EXPECT_EQ(linear.row(0)->row()->label()->title()->text(), u"Linear inbox"_s);
    EXPECT_EQ(linear.row(0)->description()->text(), u"Your notifications in Linear"_s);
    // One Pellan has nowhere to move.
    EXPECT_FALSE(linear.row(0)->moreActions()->isVisible());
}

TEST(SourcePellans, MenusMoveOnePlaceAndStopAtTheEnds) {
    PellanListFixture fixture(SourceName::github);

    EXPECT_FALSE(fixture.row(0)->moveUp()->isEnabled());
    EXPECT_TRUE(fixture.row(0)->moveDown()->isEnabled());
    EXPECT_TRUE(fixture.row(1)->moveUp()->isEnabled());
    EXPECT_TRUE(fixture.row(1)->moveDown()->isEnabled());
    EXPECT_TRUE(fixture.row(2)->moveUp()->isEnabled());
    EXPECT_FALSE(fixture.row(2)->moveDown()->isEnabled());

    test::chooseFromMenu(fixture.row(0)->moreActions(), u"Move Down"_s);
    test::chooseFromMenu(fixture.row(2)->moreActions(), u"Move Up"_s);
    test::chooseFromMenu(fixture.row(1)->moreActions(), u"Move Up"_s);
    ASSERT_EQ(fixture.sent.commands.size(), 3);
    // The destination counts before the move: one place down names the gap after the next.
    test::expectMove(fixture.sent.commands[0], {0}, 2, SourceName::github);
    test::expectMove(fixture.sent.commands[1], {2}, 1, SourceName::github);
    test::expectMove(fixture.sent.commands[2], {1}, 0, SourceName::github);

    // The rows stay where the stored order has them until a new order arrives.
    EXPECT_EQ(fixture.row(0)->pellan().id, Pellan::notifications().id);
}

TEST(SourcePellans, ANewOrderMovesTheSameRows) {
    PellanListFixture fixture(SourceName::github);
    PellanRow* notifications = fixture.row(0);
    PellanRow* issues = fixture.row(2);

    QList<Pellan> moved = storedPellans();
    moved.move(0, 1); // pull requests, notifications, issues
    fixture.list->setPellans(moved);

    ASSERT_EQ(fixture.list->rows().size(), 3);
    EXPECT_EQ(fixture.row(1), notifications);
    EXPECT_EQ(fixture.row(2), issues);
    EXPECT_EQ(notifications->index(), 1);
    EXPECT_TRUE(notifications->moveUp()->isEnabled());
    EXPECT_FALSE(fixture.row(2)->moveDown()->isEnabled());
    EXPECT_FALSE(fixture.row(0)->moveUp()->isEnabled());
    QApplication::processEvents();
    EXPECT_LT(fixture.row(0)->y(), fixture.row(1)->y());
    EXPECT_LT(fixture.row(1)->y(), fixture.row(2)->y());
}

TEST(SourcePellans, TheSwitchSendsAndShowsOnlyTheStoredFlag) {
    PellanListFixture fixture(SourceName::github);
    Switch* shown = fixture.row(0)->toggle();
    Switch* hidden = fixture.row(2)->toggle();
    ASSERT_TRUE(shown->isOn());
    ASSERT_FALSE(hidden->isOn());
    // Assistive technology reads a checkable control with its position.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Show Notifications"_s);

    test::click(shown);
    test::click(hidden);

    ASSERT_EQ(fixture.sent.commands.size(), 2);
    const auto* off = std::get_if<AppCommand::SwitchPellan>(&fixture.sent.commands[0].value);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->pellanId, Pellan::notifications().id);
    EXPECT_FALSE(off->on);
    const auto* on = std::get_if<AppCommand::SwitchPellan>(&fixture.sent.commands[1].value);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->pellanId, Pellan::issues().id);
    EXPECT_TRUE(on->on);
    // Nothing is stored yet: each switch keeps the flag it was given.
    EXPECT_TRUE(shown->isOn());
    EXPECT_FALSE(hidden->isOn());

    // The state with the stored flag settles it.
    QList<Pellan> stored = storedPellans();
    stored[0].switchedOff = true;
    fixture.list->setPellans(stored);
    EXPECT_FALSE(shown->isOn());
    EXPECT_EQ(fixture.row(0)->toggle(), shown);

    // The space bar asks the same way.
    shown->setFocus();
    QTest::keyClick(shown, Qt::Key_Space);
    ASSERT_EQ(fixture.sent.commands.size(), 3);
    EXPECT_TRUE(std::get<AppCommand::SwitchPellan>(fixture.sent.commands[2].value).on);
    EXPECT_FALSE(shown->isOn());
}

TEST(SourcePellans, ALongDescriptionEndsInAnEllipsisOnItsThirdLine) {
    test::TemporaryDefaults defaults;
    TextSizeSettings textSizes(defaults.get());
    textSizes.setSize(TextSize::extraLarge);
    SettingsEnvironment environment(&textSizes);
    const QString longText = pellanDescription(Pellan::pullRequests());
    ClampedText text(longText, 3, TypeScale::Role::rowDetail, TextStyle::secondary, &environment);

    const QStringList narrow = text.shownLines(140);
    ASSERT_EQ(narrow.size(), 3);
    EXPECT_TRUE(narrow[2].endsWith(u"…"_s)) << narrow[2].toStdString();
    EXPECT_TRUE(narrow[0].startsWith(u"Open pull"_s));
    EXPECT_EQ(text.heightForWidth(140), 3 * QFontMetrics(text.font()).lineSpacing());

    // Room enough: the whole text, no ellipsis.
    const QStringList wide = text.shownLines(4000);
    ASSERT_EQ(wide.size(), 1);
    EXPECT_EQ(wide[0], longText);

    // Two lines are not cut.
    ClampedText shorter(u"Open issues assigned to you"_s, 3, TypeScale::Role::rowDetail,
                        TextStyle::secondary, &environment);
    const int width = QFontMetrics(shorter.font()).horizontalAdvance(u"Open issues"_s) + 4;
    const QStringList lines = shorter.shownLines(width);
    EXPECT_LE(lines.size(), 3);
    EXPECT_EQ(lines.join(u' '), u"Open issues assigned to you"_s);

    // In a narrow list the pull requests' row keeps to three lines.
    PellanListFixture list(SourceName::github, storedPellans(), 330, TextSize::extraLarge);
    ClampedText* shown = list.row(1)->description();
    EXPECT_EQ(shown->height(), 3 * QFontMetrics(shown->font()).lineSpacing());
    EXPECT_TRUE(shown->shownLines(shown->width()).last().endsWith(u"…"_s));
    list.window.setAutoFillBackground(true);
    test::saveSnapshot(list.window, u"pellan-rows-narrow-extraLarge"_s);
}

TEST(DroppedPellansNote, ShowsTheNoteUntilAStateWithoutItArrives) {
    test::TemporaryDefaults defaults;
    TextSizeSettings textSizes(defaults.get());
    SettingsEnvironment environment(&textSizes);
    SentCommands sent;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* note = new DroppedPellansNote(sent.run(), &environment, &window);
    layout->addWidget(note);
    window.show();

    // No note, no row.
    EXPECT_TRUE(note->isHidden());

    const QString text = u"Pellans are fixed now: Notifications, Pull requests, Issues and the "
                         u"Linear inbox. Gone: Reviews."_s;
    note->setNote(text);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->explanation()->text(), text);
    EXPECT_EQ(note->dismissButton()->text(), u"Dismiss"_s);

    test::click(note->dismissButton());
    ASSERT_EQ(sent.commands.size(), 1);
    EXPECT_TRUE(std::holds_alternative<AppCommand::DismissDroppedPellans>(sent.commands[0].value));
    // It goes only with the state that no longer has it.
    EXPECT_TRUE(note->isVisible());
    note->setNote(std::nullopt);
    EXPECT_TRUE(note->isHidden());
}

TEST(PellanSettings, TellsOnlyOfChangesAndDropsCommandsWithoutARoad) {
    PellanSettings settings;
    int changes = 0;
    QObject::connect(&settings, &PellanSettings::changed, [&] { ++changes; });
    settings.setState(storedPellans(), std::nullopt);
    settings.setState(storedPellans(), std::nullopt);
    EXPECT_EQ(changes, 1);
    settings.setState(storedPellans(), u"Gone: Reviews."_s);
    EXPECT_EQ(changes, 2);

    // No command actor yet: nothing happens, nothing breaks.
    settings.run(AppCommand::dismissDroppedPellans());
    SentCommands sent;
    settings.setRun(sent.run());
    settings.run(AppCommand::dismissDroppedPellans());
    EXPECT_EQ(sent.commands.size(), 1);
}

// A left-button gesture in a Pellan list, sent where Qt sends it: to the widget under the press,
// which lets it through to the list unless it takes it itself.
struct Pointer {
    SourcePellans* list;
    QWidget* pressed = nullptr;

    // Presses on `widget` at its middle.
    void press(QWidget* widget) {
        pressed = widget;
        send(QEvent::MouseButtonPress, start(), Qt::LeftButton);
    }
    // Moves to `y` in the list, in steps as a hand would.
    void moveTo(int y) {
        const QPoint from = start();
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, QPoint(from.x(), from.y() + (y - from.y()) * step / 4),
                 Qt::LeftButton);
    }
    void release(int y) { send(QEvent::MouseButtonRelease, QPoint(start().x(), y), Qt::NoButton); }

private:
    QPoint start() const { return pressed->mapTo(list, pressed->rect().center()); }
    void send(QEvent::Type type, QPoint inList, Qt::MouseButtons buttons) {
        const QPointF local = pressed->mapFrom(list, inList);
        QMouseEvent event(type, local, pressed->mapToGlobal(local), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(pressed, &event);
    }
};

// Points in a row's upper and lower halves, in the list, away from its middle.
int upperHalf(const PellanRow* row) {
    return row->y() + row->height() / 4;
}
int lowerHalf(const PellanRow* row) {
    return row->y() + row->height() * 3 / 4;
}

struct DragCase {
    const char* name;
    int from;
    // The drop point, from the rows as they are laid out.
    std::function<int(const PellanListFixture&)> dropY;
    // The gap the drop lands in, and whether that moves the row (a gap beside its own place
    // leaves it where it is).
    int gap;
    bool moves;
};

void PrintTo(const DragCase& dragCase, std::ostream* out) {
    *out << dragCase.name;
}

class PellanDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(PellanDrag, SendsOneMoveToTheGapItIsDroppedIn) {
    const DragCase& c = GetParam();
    PellanListFixture fixture(SourceName::github);
    PellanRow* dragged = fixture.row(c.from);
    Pointer pointer{fixture.list};
    const int y = c.dropY(fixture);

    pointer.press(dragged->row()->label()->title());
    pointer.moveTo(y);
    EXPECT_EQ(fixture.list->draggedIndex(), c.from);
    EXPECT_EQ(fixture.list->dropDestination(), c.gap);
    // The marker shows a gap that moves the row, and only such a gap, between rows or outside
    // the ends, never across one.
    QWidget* marker = fixture.list->dropMarker();
    EXPECT_EQ(marker->isVisible(), c.moves);
    if (c.moves) {
        const int line =
            fixture.list->mapFrom(marker->parentWidget(), marker->geometry().center()).y();
        for (const PellanRow* row : fixture.list->rows())
            EXPECT_FALSE(row->geometry().contains(row->x() + 1, line)) << line;
    }
    EXPECT_NE(dragged->graphicsEffect(), nullptr);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    pointer.release(y);

    if (c.moves) {
        ASSERT_EQ(fixture.sent.commands.size(), 1);
        test::expectMove(fixture.sent.commands[0], {c.from}, c.gap, SourceName::github);
    } else {
        EXPECT_TRUE(fixture.sent.commands.isEmpty());
    }
    // Nothing moves here before the stored order comes back, and the drag leaves no trace.
    EXPECT_EQ(fixture.row(c.from), dragged);
    EXPECT_EQ(fixture.list->dropDestination(), std::nullopt);
    EXPECT_FALSE(fixture.list->dropMarker()->isVisible());
    EXPECT_EQ(dragged->graphicsEffect(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    SourcePellans, PellanDrag,
    ::testing::Values(DragCase{"FirstBelowTheThird", 0,
                               [](const auto& f) { return lowerHalf(f.row(2)); }, 3, true},
                      DragCase{"FirstPastTheEnd", 0,
                               [](const auto& f) { return f.list->height() + 40; }, 3, true},
                      DragCase{"ThirdAboveTheFirst", 2,
                               [](const auto& f) { return upperHalf(f.row(0)); }, 0, true},
                      DragCase{"ThirdAboveTheList", 2, [](const auto&) { return -40; }, 0, true},
                      DragCase{"FirstOnePlaceDown", 0,
                               [](const auto& f) { return lowerHalf(f.row(1)); }, 2, true},
                      DragCase{"SecondOntoItself", 1,
                               [](const auto& f) { return lowerHalf(f.row(1)); }, 2, false},
                      DragCase{"SecondIntoTheGapAboveIt", 1,
                               [](const auto& f) { return lowerHalf(f.row(0)); }, 1, false},
                      DragCase{"ThirdIntoTheGapBelowIt", 2,
                               [](const auto& f) { return lowerHalf(f.row(2)); }, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourcePellans, OnlyADragFromTheRowsTextReorders) {
    PellanListFixture fixture(SourceName::github);
    Pointer pointer{fixture.list};

    // A click on the text is not a drag.
    pointer.press(fixture.row(0)->row()->label()->title());
    pointer.release(fixture.row(0)->row()->label()->title()->mapTo(fixture.list, QPoint()).y());
    EXPECT_EQ(fixture.list->draggedIndex(), std::nullopt);

    // The switch keeps its press.
    pointer.press(fixture.row(0)->toggle());
    pointer.moveTo(lowerHalf(fixture.row(2)));
    EXPECT_EQ(fixture.list->dropDestination(), std::nullopt);
    EXPECT_FALSE(fixture.list->dropMarker()->isVisible());
    pointer.release(lowerHalf(fixture.row(2)));
    for (const AppCommand& command : std::as_const(fixture.sent.commands))
        EXPECT_FALSE(std::holds_alternative<AppCommand::Move>(command.value));

    // A lone Pellan has nowhere to go.
    PellanListFixture linear(SourceName::linear);
    Pointer alone{linear.list};
    alone.press(linear.row(0)->row()->label()->title());
    alone.moveTo(linear.list->height() + 40);
    EXPECT_EQ(linear.list->dropDestination(), std::nullopt);
    alone.release(linear.list->height() + 40);
    EXPECT_TRUE(linear.sent.commands.isEmpty());
}

TEST(SourcePellans, ADragFollowsItsPellanThroughANewOrder) {
    PellanListFixture fixture(SourceName::github);
    Pointer pointer{fixture.list};
    pointer.press(fixture.row(0)->row()->label()->title()); // notifications
    pointer.moveTo(lowerHalf(fixture.row(1)));
    ASSERT_EQ(fixture.list->dropDestination(), 2);

    // Another change puts notifications last while the pointer is still down.
    QList<Pellan> moved = storedPellans();
    moved.move(0, 2);
    fixture.list->setPellans(moved);
    QApplication::processEvents();
    EXPECT_EQ(fixture.list->draggedIndex(), 2);
    pointer.moveTo(upperHalf(fixture.row(0)));
    pointer.release(upperHalf(fixture.row(0)));
    ASSERT_EQ(fixture.sent.commands.size(), 1);
    test::expectMove(fixture.sent.commands[0], {2}, 0, SourceName::github);

    // A Pellan that leaves mid-drag ends the drag, and its drop sends nothing.
    pointer.press(fixture.row(1)->row()->label()->title()); // issues
    pointer.moveTo(lowerHalf(fixture.row(2)));
    ASSERT_TRUE(fixture.list->dropDestination());
    QList<Pellan> fewer = moved;
    fewer.removeIf([](const Pellan& pellan) { return pellan.id == Pellan::issues().id; });
    fixture.list->setPellans(fewer);
    EXPECT_EQ(fixture.list->dropDestination(), std::nullopt);
    EXPECT_FALSE(fixture.list->dropMarker()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QApplication::processEvents(); // the row that left is deleted later
    pointer.pressed = fixture.row(0);
    pointer.release(lowerHalf(fixture.row(1)));
    EXPECT_EQ(fixture.sent.commands.size(), 1);

    // Taken off screen mid-drag, the list lets go.
    pointer.press(fixture.row(0)->row()->label()->title());
    pointer.moveTo(lowerHalf(fixture.row(1)));
    ASSERT_TRUE(fixture.list->dropDestination());
    fixture.window.hide();
    EXPECT_EQ(fixture.list->dropDestination(), std::nullopt);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SourcePellans, DragSnapshots) {
    for (TextSize size : {TextSize::standard, TextSize::extraLarge}) {
        PellanListFixture fixture(SourceName::github, storedPellans(), 560, size);
        fixture.window.setAutoFillBackground(true);
        Pointer pointer{fixture.list};
        pointer.press(fixture.row(0)->row()->label()->title());
        pointer.moveTo(lowerHalf(fixture.row(2)));
        ASSERT_TRUE(fixture.list->dropMarker()->isVisible());
        test::saveSnapshot(fixture.window, u"pellan-drag-first-below-third-"_s + rawValue(size));
        pointer.release(lowerHalf(fixture.row(2)));
    }
}

} // namespace pellaneditorstest
} // namespace pellans
