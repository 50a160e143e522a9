/*
 * Checks the vector-drawing layer: a VectorMark pairs a width-by-height box with path text,
 * vectorMarkPath fits that box into a rectangle, and paintMark fills the result with whatever
 * brush the painter already holds. Linear glyphs, source marks and named symbols are checked on
 * top of that layer for their sizes, command sets and fill rules, and for whether their texts
 * parse in full. Surface filling is checked against the environment's surface and accessibility
 * settings. The closing snapshot paints every mark into one image and saves it through
 * saveSnapshot.
 */
#include "app/notch/LinearGlyph.h"
#include "app/notch/MarkPainting.h"
#include "app/notch/SourceMark.h"
#include "app/notch/SurfaceFill.h"
#include "app/notch/Symbols.h"

#include "tests/notch/Snapshots.h"

#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

using namespace pellans;
using namespace Qt::StringLiterals;
using Role = TypeScale::Role;

namespace markstest {

// A 16 × 16 box whose path covers the whole box, so its fitted bounding rectangle is exactly the
// square the fit produces.
const VectorMark square{16, 16, u"M0 0H16V16H0Z"_s};

// How many outlines a path text starts, counting every move command.
qsizetype moves(const QString& text) {
    // Counts raw letters, so every move in the text is counted even where the parser would stop
    // early; parsedMoves is compared against this count.
    return text.count(u'M') + text.count(u'm');
}

// Counts only the Move commands SVGPath::parse returns, so an outline after a command it cannot
// read goes missing here.
qsizetype parsedMoves(const QString& text) {
    qsizetype count = 0;
    for (const PathCommand& command : SVGPath::parse(text))
        count += std::holds_alternative<PathCommand::Move>(command.value) ? 1 : 0;
    return count;
}

TEST(VectorMark, FitsAndCentresInItsRectangle) {
    // 16 × 16 into 40 × 20 scales by the smaller ratio, 20 / 16, giving 20 × 20, which is centred
    // by (40 − 20) / 2 = 10 on each side.
    const QRectF wide = vectorMarkPath(square, QRectF(0, 0, 40, 20)).boundingRect();
    EXPECT_EQ(wide, QRectF(10, 0, 20, 20)) << "equal margins left and right";
    // Into 10 × 30 the scale is 10 / 16, giving 10 × 10, centred at top 5 + (30 − 10) / 2 = 15.
    const QRectF tall = vectorMarkPath(square, QRectF(5, 5, 10, 30)).boundingRect();
    EXPECT_EQ(tall, QRectF(5, 15, 10, 10)) << "equal margins above and below";
    // A mark keeps its proportions: the Linear mark's 100 × 100 box in a 30 × 12 rectangle.
    const QRectF linear = vectorMarkPath(VectorMark::linear(), QRectF(0, 0, 30, 12)).boundingRect();
    EXPECT_NEAR(linear.width(), linear.height(), 0.05);
    // (15, 6) is the middle of the 30 × 12 rectangle, so the mark is centred on both axes.
    EXPECT_NEAR(linear.center().x(), 15, 0.05);
    EXPECT_NEAR(linear.center().y(), 6, 0.05);
}

TEST(VectorMark, EmptyOrUnreadableTextDrawsNothingButKeepsItsSquare) {
    // An empty text, a command letter the path syntax does not have, and a command with no
    // coordinates.
    for (const QString& text : {u""_s, u"X12 3"_s, u"Q"_s}) {
        const VectorMark mark{16, 16, text};
        EXPECT_TRUE(vectorMarkPath(mark, QRectF(0, 0, 20, 20)).isEmpty()) << text.toStdString();
        QImage image = test::canvas(20, 20);
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        // paintMark takes its colour from the painter's brush, which is why the brush is set
        // first.
        paintMark(painter, QRectF(0, 0, 20, 20), mark, Qt::WindingFill);
        painter.end();
        EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
    }
    // The view's square does not depend on what the mark draws.
    SourceMark mark(SourceName::github, Role::caption);
    // 12 is the caption side for the second text size in the table below.
    EXPECT_EQ(mark.sizeHint(), QSize(12, 12));
}

// Each row gives one side for each entry of allTextSizes. The static side() is asked with bold
// text and the view with plain text, and both must agree.
TEST(SourceMark, TakesTheRolesSize) {
    const struct {
        Role role;
        std::array<int, 4> sides;
    } table[] = {
        {Role::caption, {10, 12, 13, 15}},
        {Role::icon, {15, 17, 20, 23}},
        {Role::sidebarIcon, {12, 14, 16, 18}},
    };
    for (const auto& row : table) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(SourceMark::side({allTextSizes[i], true}, row.role), row.sides[i])
                << "bold text does not change the size";
            SourceMark view(SourceName::linear, row.role);
            view.setTypeScale({allTextSizes[i], false});
            EXPECT_EQ(view.sizeHint(), QSize(row.sides[i], row.sides[i]));
        }
    }
}

TEST(LinearGlyph, SquareGrowsWithScaleAndTextSize) {
    const std::array<qreal, 4> plain{10, 12, 13, 15};
    const std::array<qreal, 4> heading{12.5, 15, 16.25, 18.75};
    for (int i = 0; i < 4; ++i) {
        // Plain sides equal the caption sides; at scale 1.25 each grows by a quarter, so 10
        // becomes 12.5.
        EXPECT_DOUBLE_EQ(LinearGlyphView::side({allTextSizes[i], false}, 1), plain[i]);
        EXPECT_DOUBLE_EQ(LinearGlyphView::side({allTextSizes[i], false}, 1.25), heading[i]);
    }
    LinearGlyphView view(LinearGlyph::trayCheck, 1.25);
    view.setTypeScale({TextSize::large, false});
    // Large text at 1.25 gives 13 × 1.25 = 16.25, and the size hint rounds it up to 17.
    EXPECT_EQ(view.sizeHint(), QSize(17, 17)) << "a fractional side needs the whole pixel";
}

TEST(LinearGlyph, ThreeOutlinesFromSimpleCommands) {
    static const QRegularExpression letters(u"[A-Za-z]"_s);
    static const QRegularExpression longFraction(u"\\.\\d{7,}"_s);
    // Each glyph must keep a 16 × 16 box and use only absolute M, L, H, V, C and Z commands. No
    // number may carry seven or more fractional digits. The text must hold three parsed outlines,
    // end with a close, and stay 0.8 inside its box.
    for (LinearGlyph glyph :
         {LinearGlyph::trayCheck, LinearGlyph::trayX, LinearGlyph::trayDot, LinearGlyph::inbox}) {
        const VectorMark& mark = linearGlyphMark(glyph);
        EXPECT_EQ(mark.width, 16);
        EXPECT_EQ(mark.height, 16);
        for (const auto& match : letters.globalMatch(mark.path))
            EXPECT_TRUE(u"MLHVCZ"_s.contains(match.captured())) << match.captured().toStdString();
        EXPECT_FALSE(longFraction.match(mark.path).hasMatch());
        const auto commands = mark.commands();
        EXPECT_EQ(parsedMoves(mark.path), 3) << "every outline parses";
        EXPECT_TRUE(std::holds_alternative<PathCommand::Close>(commands.last().value));
        const QRectF bounds = vectorMarkPath(mark, QRectF(0, 0, 16, 16)).boundingRect();
        EXPECT_GE(bounds.left(), 0.8);
        EXPECT_GE(bounds.top(), 0.8);
        EXPECT_LE(bounds.right(), 15.2);
        EXPECT_LE(bounds.bottom(), 15.2);
    }
}

// Under odd-even filling, overlapping outlines cancel. Each row names a point on the sign, one in
// the basin that must be a hole, one on the tray's wall, and one in the open space above the lip.
TEST(LinearGlyph, SignsAreSolidAndBasinsAreHoles) {
    const struct {
        LinearGlyph glyph;
        QPointF solid; // on the sign
        QPointF hole;  // in the basin
        QPointF wall;  // the tray's outline
        QPointF open;  // above the lip, beside the sign
    } cases[] = {
        {LinearGlyph::trayCheck, {10.2, 5.1}, {8, 12.2}, {1.6, 12}, {6, 5}},
        {LinearGlyph::trayX, {12.5, 3.5}, {8, 12.2}, {1.6, 12}, {6, 5}},
        {LinearGlyph::trayDot, {12.5, 3.5}, {8, 12.2}, {1.6, 12}, {6, 5}},
        {LinearGlyph::inbox, {8, 1.6}, {8, 12.8}, {1.6, 12}, {8, 5}},
    };
    for (const auto& c : cases) {
        const QPainterPath path =
            vectorMarkPath(linearGlyphMark(c.glyph), QRectF(0, 0, 16, 16), Qt::OddEvenFill);
        EXPECT_TRUE(path.contains(c.solid)) << int(c.glyph);
        EXPECT_FALSE(path.contains(c.hole)) << int(c.glyph);
        EXPECT_TRUE(path.contains(c.wall)) << int(c.glyph);
        EXPECT_FALSE(path.contains(c.open)) << int(c.glyph);
    }
}

TEST(Symbols, OneDrawingForEveryNameTheViewsUse) {
    // The symbol names the views draw; each must have a table row with a theme name and a
    // non-empty outline within the 16 × 16 square, allowing 0.01 for rounding.
    const QStringList names{
        u"checkmark"_s,
        u"xmark"_s,
        u"ellipsis"_s,
        u"ellipsis.circle"_s,
        u"bell.slash"_s,
        u"envelope.open"_s,
        u"tray"_s,
        u"exclamationmark.triangle.fill"_s,
        u"info.circle.fill"_s,
        u"person.crop.circle"_s,
        u"person.crop.circle.badge.exclamationmark"_s,
        u"link.badge.plus"_s,
        u"smallcircle.filled.circle"_s,
        u"arrow.triangle.branch"_s,
        u"gearshape"_s,
        u"gearshape.fill"_s,
        u"chevron.down"_s,
        u"power"_s,
        u"rectangle.righthalf.inset.filled"_s,
    };
    for (const QString& name : names) {
        const SymbolDrawing* drawing = findSymbol(name);
        ASSERT_NE(drawing, nullptr) << name.toStdString();
        EXPECT_FALSE(drawing->themeName.empty()) << name.toStdString();
        const QPainterPath path = symbolPath(name, QRectF(0, 0, 16, 16));
        EXPECT_FALSE(path.isEmpty()) << name.toStdString();
        const QRectF bounds = path.boundingRect();
        EXPECT_GE(bounds.left(), -0.01) << name.toStdString();
        EXPECT_GE(bounds.top(), -0.01) << name.toStdString();
        EXPECT_LE(bounds.right(), 16.01) << name.toStdString();
        EXPECT_LE(bounds.bottom(), 16.01) << name.toStdString();
        // Every outline of the text parses: a typo would silently cut the drawing short.
        for (std::u16string_view part : {drawing->fill, drawing->stroke}) {
            // The view carries its length, so the copy is made from pointer and size rather than
            // relying on a terminator.
            const QString text = QString::fromUtf16(part.data(), qsizetype(part.size()));
            EXPECT_EQ(parsedMoves(text), moves(text)) << name.toStdString();
        }
    }
    // insert reports false in its second member when the name is already present, which flags a
    // repeated row.
    std::set<std::u16string_view> seen;
    for (const SymbolDrawing& row : symbolTable())
        EXPECT_TRUE(seen.insert(row.name).second) << "one row per name";
    // An unknown name yields no row and an empty path rather than failing.
    EXPECT_EQ(findSymbol(u"no.such.symbol"), nullptr);
    EXPECT_TRUE(symbolPath(u"no.such.symbol", QRectF(0, 0, 16, 16)).isEmpty());
    EXPECT_EQ(parsedMoves(inboxGlyph().path), 3);
}

TEST(Symbols, SizedByTheirRole) {
    // These match the icon row's standard and extra-large sides in the source-mark table.
    EXPECT_EQ(symbolSide({TextSize::standard, false}, Role::icon), 17);
    EXPECT_EQ(symbolSide({TextSize::extraLarge, false}, Role::icon), 23);
    // A symbol drawn in a role fills a centred square of the role's size.
    QImage image = test::canvas(40, 40, 1);
    QPainter painter(&image);
    paintSymbol(painter, QRectF(0, 0, 40, 40), u"info.circle.fill", Qt::white,
                {TextSize::standard, false}, Role::icon);
    painter.end();
    // A 17-point square centred in 40 starts at (40 − 17) / 2 = 11.5, so row 13 lies inside the
    // disc's top and row 10 lies above the square.
    EXPECT_EQ(image.pixelColor(20, 13).alpha(), 255) << "the disc's top, inside 17 points";
    EXPECT_EQ(image.pixelColor(20, 10).alpha(), 0) << "outside the 17-point square";
    EXPECT_LT(image.pixelColor(20, 16).alpha(), 40) << "the i's dot is a hole";
}

TEST(Surface, FillsDarkOrGlass) {
    const NotchEnvironment defaults;
    EXPECT_EQ(defaults.edge, NotchEdge::right);
    EXPECT_EQ(defaults.surface, NotchSurface::dark);
    EXPECT_EQ(defaults.typeScale, (TypeScale{TextSize::standard, false}));
    EXPECT_EQ(notchDark(), QColor(36, 36, 37));

    // Fills a 10 × 10 square with the given environment, optionally overriding its surface, and
    // reads back the middle pixel.
    const auto centre = [](const NotchEnvironment& environment,
                           std::optional<NotchSurface> surface = std::nullopt) {
        QImage image = test::canvas(10, 10, 1);
        QPainter painter(&image);
        QPainterPath shape;
        shape.addRect(0, 0, 10, 10);
        fillSurface(painter, shape, environment, surface);
        painter.end();
        return image.pixelColor(5, 5);
    };
    EXPECT_EQ(centre(defaults), QColor(36, 36, 37));
    NotchEnvironment glass;
    glass.surface = NotchSurface::glass;
    EXPECT_NEAR(centre(glass).alphaF(), 0.7, 0.01) << "the dark colour at 70 %, never bare";
    // Passing glass explicitly with the default environment gives the same alpha as an environment
    // set to glass, so the argument overrides the environment's surface.
    EXPECT_EQ(centre(defaults, NotchSurface::glass).alpha(), centre(glass).alpha());
    // Reduced transparency turns a glass request into the opaque dark fill.
    glass.accessibility.reduceTransparency = true;
    EXPECT_EQ(glass.drawnSurface(), NotchSurface::dark);
    EXPECT_EQ(centre(glass), QColor(36, 36, 37));

    // The faint colour is white at 42 % by default and at 55 % under increased contrast.
    EXPECT_NEAR(defaults.faint().alphaF(), 0.42, 1e-3);
    NotchEnvironment contrast;
    contrast.accessibility.increasedContrast = true;
    EXPECT_NEAR(contrast.faint().alphaF(), 0.55, 1e-3);
    EXPECT_EQ(contrast.faint().rgb(), QColor(Qt::white).rgb());
}

TEST(Marks, Snapshot) {
    // Every symbol at the standard and extra-large icon sizes, then the Linear glyphs, the
    // inbox glyph and the source marks, white and secondary on the dark surface.
    const auto symbols = symbolTable();
    // Seven extra columns: four Linear glyphs, the inbox glyph, and two source marks.
    const int columns = int(symbols.size()) + 7;
    // Columns are 28 pixels wide with 4-pixel margins; 88 fits three 28-pixel rows below a 4-pixel
    // top margin.
    QImage image = test::canvas(columns * 28 + 8, 88, 3, notchDark());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor secondary(Qt::white);
    secondary.setAlphaF(0.55f);
    int column = 0;
    // Captures column by reference, so each increment moves later cells one column to the right.
    const auto cell = [&](int row) { return QRectF(4 + column * 28, 4 + row * 28, 28, 28); };
    for (const SymbolDrawing& row : symbols) {
        const QString name = QString::fromUtf16(row.name.data(), qsizetype(row.name.size()));
        paintSymbol(painter, cell(0), name, Qt::white, {TextSize::standard, false}, Role::icon);
        paintSymbol(painter, cell(1), name, secondary, {TextSize::extraLarge, false}, Role::icon);
        // The third row uses the overload that takes a plain side, 12, instead of a type scale and
        // role.
        paintSymbol(painter, cell(2), name, QColor(255, 159, 10), 12);
        ++column;
    }
    for (LinearGlyph glyph :
         {LinearGlyph::trayCheck, LinearGlyph::trayX, LinearGlyph::trayDot, LinearGlyph::inbox}) {
        LinearGlyphView::paint(painter, centredSquare(cell(0), 15), glyph, Qt::white);
        LinearGlyphView::paint(painter, centredSquare(cell(1), 22), glyph, secondary);
        LinearGlyphView::paint(painter, centredSquare(cell(2), 12), glyph, Qt::white);
        ++column;
    }
    // paintMark draws in the painter's brush, so the brush is switched before each size.
    painter.setBrush(Qt::white);
    paintMark(painter, centredSquare(cell(0), 20), inboxGlyph(), Qt::OddEvenFill);
    painter.setBrush(secondary);
    paintMark(painter, centredSquare(cell(1), 27), inboxGlyph(), Qt::OddEvenFill);
    ++column;
    for (SourceName source : {SourceName::github, SourceName::linear}) {
        SourceMark::paint(painter, centredSquare(cell(0), 17), source, Qt::white);
        SourceMark::paint(painter, centredSquare(cell(1), 23), source, secondary);
        SourceMark::paint(painter, centredSquare(cell(2), 12), source, Qt::white);
        ++column;
    }
    painter.end();
    test::saveSnapshot(image, u"marks"_s);
}

} // namespace markstest
