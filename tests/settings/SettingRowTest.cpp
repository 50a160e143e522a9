/*
 * Tests SettingRow and ControlSizer. They check that the title and explanation fonts follow the
 * text size in place, that a long explanation wraps and the row grows when the page narrows, and
 * that buttons and pickers are raised to the least height that ControlSize asks for. RowInPage
 * puts the row in a vertical layout with a trailing stretch, then resizes the page and activates
 * the layout, so geometry can be read without an event loop. ControlSizing runs once for each
 * size, with its expected least height.
 */
#include "tests/settings/SettingsFixtures.h"
#include "tests/testsupport/Printers.h"

#include "app/platform/TextSizeSettings.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace settingrowtest {

// Long enough that on a 360-wide page it takes three lines or more, which the wrap test asserts.
const QString longExplanation =
    u"Pellans checks for new notifications, pull requests and issues every few minutes, and "
    u"once more whenever this computer wakes from sleep or comes back online, so that what "
    u"the Notch shows is never far behind."_s;

// A row in a page of `width`, laid out the way a page lays out its rows.
struct RowInPage {
    QWidget page;
    // Kept as a member so the test can compare its laid-out width with its size hint.
    QPushButton* button = new QPushButton(u"Check Now"_s);
    SettingRow* row;

    // `row` can take `button` in the initializer list only because `button` is declared first, and
    // members are initialized in declaration order.
    RowInPage(const QString& explanation, SettingsEnvironment* environment)
        : row(new SettingRow(u"Updates"_s, explanation, button, environment)) {
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(row);
        // The stretch takes the spare height of the 600-high page, so the row keeps the height its
        // content needs instead of being spread out.
        layout->addStretch(1);
        page.show();
    }
    // activate() applies the layout at once, so the new width and the row's height can be read
    // straight away.
    void layOut(int width) {
        page.resize(width, 600);
        page.layout()->activate();
    }
};

TEST(SettingRow, TitleAndExplanationUseTheirRolesAtLarge) {
    test::TemporaryDefaults defaults;
    TextSizeSettings textSizes(defaults.get());
    textSizes.setSize(TextSize::large);
    SettingsEnvironment environment(&textSizes);
    SettingRow row(u"Launch at login"_s, u"Start Pellans when you log in."_s,
                   new QPushButton(u"Button"_s), &environment);

    // At large, the title role is 17 px and the explanation role 14 px; at small they drop to 13
    // and 11.
    EXPECT_EQ(row.label()->title()->font().pixelSize(), 17);
    EXPECT_EQ(row.label()->explanation()->font().pixelSize(), 14);
    EXPECT_EQ(row.label()->title()->textStyle(), TextStyle::primary);
    EXPECT_EQ(row.label()->explanation()->textStyle(), TextStyle::secondary);
    // Secondary text is the window text colour at 55% of its alpha; the 0.01 tolerance absorbs the
    // rounding of alpha to 8 bits.
    EXPECT_NEAR(row.label()->explanation()->textColor().alphaF(),
                row.palette().color(QPalette::WindowText).alphaF() * 0.55, 0.01);

    // They follow the text size in place.
    textSizes.setSize(TextSize::small);
    EXPECT_EQ(row.label()->title()->font().pixelSize(), 13);
    EXPECT_EQ(row.label()->explanation()->font().pixelSize(), 11);
}

TEST(SettingRow, ALongExplanationWrapsAndIsNeverCut) {
    // No text size settings are given; this test measures only layout, not the size of the text.
    SettingsEnvironment environment(nullptr);
    RowInPage fixture(longExplanation, &environment);
    SettingRow& row = *fixture.row;
    Explanation* explanation = row.label()->explanation();
    const int lineHeight = explanation->fontMetrics().height();

    // Laid out wide first, so the narrow height has something to be compared against.
    fixture.layOut(640);
    const int wideHeight = row.height();
    fixture.layOut(360);

    // Every line the text needs at its width is there, and the row grew to hold them.
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
    EXPECT_GE(explanation->height(), 3 * lineHeight);
    EXPECT_GT(row.height(), wideHeight);
    EXPECT_EQ(explanation->text(), longExplanation);
    // The controls keep their width; the label takes the rest, from the leading edge.
    EXPECT_EQ(fixture.button->width(), fixture.button->sizeHint().width());
    EXPECT_EQ(row.label()->x(), 0);
    // 12 is the gap between the label and its control: label, gap and button together fill the
    // row.
    EXPECT_EQ(row.label()->width() + 12 + fixture.button->width(), row.width());
    // 3 between the title and its explanation.
    EXPECT_EQ(explanation->y() - row.label()->title()->geometry().bottom() - 1, 3);
}

struct ControlHeight {
    const char* name;
    ControlSize size;
    int least;
};

using pellans::test::PrintTo;

class ControlSizing : public ::testing::TestWithParam<ControlHeight> {};

TEST_P(ControlSizing, ButtonsAndPickersAreAtLeastAsHighAsTheSizeAsks) {
    // Small text, so that the controls would be lower than either size on their own.
    QFont tiny;
    // A 5-pixel font keeps the button's natural height under 22, so any height that passes must
    // come from the sizer.
    tiny.setPixelSize(5);
    QWidget container;
    container.setFont(tiny);
    auto* layout = new QVBoxLayout(&container);
    auto* button = new QPushButton(u"Check Now"_s);
    layout->addWidget(button);
    const int naturalHeight = button->sizeHint().height();
    ASSERT_LT(naturalHeight, 22);

    // The sizer is made after the button exists but before the picker is added, which covers
    // controls both present and added later.
    ControlSizer sizer(&container, GetParam().size);
    // Controls added later are sized too.
    auto* picker = new QComboBox;
    picker->addItems({u"Small"_s, u"Large"_s});
    layout->addWidget(picker);
    container.show();
    layout->activate();

    EXPECT_EQ(minimumControlHeight(GetParam().size), GetParam().least);
    // The size hint itself is raised to exactly the least height, not just the laid-out geometry.
    EXPECT_EQ(button->sizeHint().height(), GetParam().least);
    EXPECT_GE(button->height(), GetParam().least);
    EXPECT_GE(picker->height(), GetParam().least);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ControlSizing,
                         ::testing::Values(ControlHeight{"regular", ControlSize::regular, 22},
                                           ControlHeight{"large", ControlSize::large, 28}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace settingrowtest
} // namespace pellans
