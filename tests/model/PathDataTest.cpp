#include "core/model/PathData.h"
#include "core/model/VectorMark.h"
#include "tests/testsupport/Printers.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace pellans;

namespace pellans {

void PrintTo(const PathCommand& command, std::ostream* out) {
    // Streamed piece by piece: GCC 12 at -O3 wrongly warns of overlapping copies in "(" +
    // std::string.
    const auto point = [out](PathPoint p) {
        *out << '(' << std::to_string(p.x) << ", " << std::to_string(p.y) << ')';
    };
    if (const auto* move = std::get_if<PathCommand::Move>(&command.value)) {
        *out << "move ";
        point(move->point);
    } else if (const auto* line = std::get_if<PathCommand::Line>(&command.value)) {
        *out << "line ";
        point(line->point);
    } else if (const auto* curve = std::get_if<PathCommand::Curve>(&command.value)) {
        *out << "curve ";
        point(curve->point);
        *out << " c1 ";
        point(curve->control1);
        *out << " c2 ";
        point(curve->control2);
    } else {
        *out << "close";
    }
}

} // namespace pellans

namespace pathdatatest {

using pellans::test::PrintTo;

using C = PathCommand;

PathCommand move(double x, double y) {
    return C::move({x, y});
}
PathCommand line(double x, double y) {
    return C::line({x, y});
}
PathCommand curve(PathPoint to, PathPoint c1, PathPoint c2) {
    return C::curve(to, c1, c2);
}

bool near(PathPoint a, PathPoint b) {
    return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4;
}

// Commands match when they have the same case and their points agree to 1e-4.
bool near(const PathCommand& a, const PathCommand& b) {
    if (a.value.index() != b.value.index())
        return false;
    if (const auto* m = std::get_if<C::Move>(&a.value))
        return near(m->point, std::get<C::Move>(b.value).point);
    if (const auto* l = std::get_if<C::Line>(&a.value))
        return near(l->point, std::get<C::Line>(b.value).point);
    if (const auto* c = std::get_if<C::Curve>(&a.value)) {
        const auto& d = std::get<C::Curve>(b.value);
        return near(c->point, d.point) && near(c->control1, d.control1) &&
               near(c->control2, d.control2);
    }
    return true;
}

struct PathCase {
    const char* name;
    const char* text;
    std::vector<PathCommand> expected;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class PathParsing : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParsing, GivesTheCommands) {
    const QList<PathCommand> commands = SVGPath::parse(QString::fromUtf8(GetParam().text));
    const auto& expected = GetParam().expected;
    ASSERT_EQ(commands.size(), qsizetype(expected.size()))
        << ::testing::PrintToString(std::vector<PathCommand>(commands.begin(), commands.end()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(near(commands[qsizetype(i)], expected[i]))
            << "command " << i << ": " << ::testing::PrintToString(commands[qsizetype(i)])
            << " expected " << ::testing::PrintToString(expected[i]);
}

const double third = 10.0 / 3.0;
// A half circle of radius 5 from (0, 0) to (10, 0), in two quarter turns.
const std::vector<PathCommand> halfCircle{
    move(0, 0),
    curve({5, -5}, {0, -2.761424}, {2.238576, -5}),
    curve({10, 0}, {7.761424, -5}, {10, -2.761424}),
};

INSTANTIATE_TEST_SUITE_P(
    Forms, PathParsing,
    ::testing::Values(
        PathCase{"empty", "", {}}, PathCase{"separatorsOnly", " \t\r\n,, ", {}},
        PathCase{"noCommandLetter", "10 10", {}},
        PathCase{"moveThenImplicitLines", "M10 20 30 40", {move(10, 20), line(30, 40)}},
        PathCase{"relativeMoveThenLines", "m10 20 30 40", {move(10, 20), line(40, 60)}},
        PathCase{"horizontalAndVertical",
                 "M0 0 H10 V5 h-2 v-1",
                 {move(0, 0), line(10, 0), line(10, 5), line(8, 5), line(8, 4)}},
        PathCase{"closeGoesBackToTheStart",
                 "M0 0 L10 10 Z l5 5",
                 {move(0, 0), line(10, 10), C::close(), line(5, 5)}},
        PathCase{"relativeCurveIsRelativeToItsStart",
                 "M10 10 c1 2 3 4 5 6",
                 {move(10, 10), curve({15, 16}, {11, 12}, {13, 14})}},
        PathCase{"smoothCurveReflects",
                 "M0 0 C1 2 3 4 5 6 S9 10 11 12",
                 {move(0, 0), curve({5, 6}, {1, 2}, {3, 4}), curve({11, 12}, {7, 8}, {9, 10})}},
        PathCase{"smoothCurveWithoutCubicBefore",
                 "M0 0 S1 1 2 2",
                 {move(0, 0), curve({2, 2}, {0, 0}, {1, 1})}},
        PathCase{
            "smoothCurveAfterLineDoesNotReflect",
            "M0 0 C1 1 2 2 3 3 L5 5 S6 6 7 7",
            {move(0, 0), curve({3, 3}, {1, 1}, {2, 2}), line(5, 5), curve({7, 7}, {5, 5}, {6, 6})}},
        PathCase{"quadraticRaisedToCubic",
                 "M0 0 Q10 0 10 10",
                 {move(0, 0), curve({10, 10}, {2 * third, 0}, {10, third})}},
        PathCase{"smoothQuadraticReflects",
                 "M0 0 Q10 0 10 10 T20 20",
                 {move(0, 0), curve({10, 10}, {2 * third, 0}, {10, third}),
                  curve({20, 20}, {10, 10 + 2 * third}, {10 + third, 20})}},
        PathCase{"smoothQuadraticWithoutQuadraticBefore",
                 "M0 0 T10 0",
                 {move(0, 0), curve({10, 0}, {0, 0}, {third, 0})}},
        PathCase{"smoothQuadraticAfterCubicDoesNotReflect",
                 "M0 0 C0 0 0 0 3 0 T6 0",
                 {move(0, 0), curve({3, 0}, {0, 0}, {0, 0}), curve({6, 0}, {3, 0}, {4, 0})}},
        PathCase{"relativeQuadratic",
                 "M10 10 q10 0 10 10",
                 {move(10, 10), curve({20, 20}, {10 + 2 * third, 10}, {20, 10 + third})}},
        PathCase{"secondPointStartsANumber", "M1.5.5", {move(1.5, 0.5)}},
        PathCase{"signStartsANumber", "M-1-2", {move(-1, -2)}},
        PathCase{"exponent", "M1e2 3", {move(100, 3)}},
        PathCase{"exponentWithSign", "M1E+1 2e-1", {move(10, 0.2)}},
        PathCase{"leadingPoints", "M.5-.5", {move(0.5, -0.5)}},
        PathCase{"trailingPoint", "M5. 6", {move(5, 6)}},
        PathCase{"plusSign", "M+3 +4", {move(3, 4)}},
        PathCase{"repeatedCommas", "M1,,2", {move(1, 2)}},
        PathCase{"exponentWithoutDigits", "M1e 2", {}},
        PathCase{"unknownLetterStops", "M 1 2 X 3 4", {move(1, 2)}},
        PathCase{"lonePointStops", "M1 2 L . 3", {move(1, 2)}},
        PathCase{"loneSignStops", "M1 2 L - 3", {move(1, 2)}},
        PathCase{"numbersRunOut", "M1 2 C1 2 3 4 5", {move(1, 2)}},
        PathCase{"formFeedIsNoSeparator", "M1\f2", {}},
        PathCase{"endInsideSeparators", "M1 2 L3 4 ,  ", {move(1, 2), line(3, 4)}},
        PathCase{"arcHalfCircle", "M0 0 A5 5 0 0 1 10 0", halfCircle},
        PathCase{"arcFlagsWithoutSeparators", "M0 0 A5 5 0 0110 0", halfCircle},
        PathCase{"arcRadiiGrow", "M0 0 A1 1 0 0 1 10 0", halfCircle},
        PathCase{"arcNegativeRadiiUseTheirSize", "M0 0 A-5 -5 0 0 1 10 0", halfCircle},
        PathCase{"relativeArc", "M0 0 a5 5 0 0 1 10 0", halfCircle},
        PathCase{"arcOtherSweep",
                 "M0 0 A5 5 0 0 0 10 0",
                 {move(0, 0), curve({5, 5}, {0, 2.761424}, {2.238576, 5}),
                  curve({10, 0}, {7.761424, 5}, {10, 2.761424})}},
        PathCase{"arcZeroRadiusIsALine", "M0 0 A0 5 0 0 1 10 0", {move(0, 0), line(10, 0)}},
        PathCase{"arcToItsStartAddsNothing", "M3 3 A5 5 0 0 1 3 3 L4 4", {move(3, 3), line(4, 4)}},
        PathCase{"arcBadFlag", "M0 0 A5 5 0 2 1 10 0", {move(0, 0)}},
        PathCase{"arcMissingFlag", "M0 0 A5 5 0 0", {move(0, 0)}},
        PathCase{"numbersAfterCloseStop", "M0 0 L1 1 Z 2 2", {move(0, 0), line(1, 1), C::close()}},
        PathCase{"closeTwice", "M0 0 Z Z", {move(0, 0), C::close(), C::close()}},
        PathCase{"closeWithoutMove", "Z", {C::close()}},
        PathCase{"lineWithoutMoveStartsAtTheOrigin", "l2 3", {line(2, 3)}},
        PathCase{"nonAsciiStops", "M1 2 L3 4 é 5 6", {move(1, 2), line(3, 4)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Arc sizes: under a quarter turn one curve, just over a half turn three.
TEST(PathArcs, UseOneCurvePerQuarterTurnOrLess) {
    const auto curves = [](const char* text) {
        qsizetype count = 0;
        for (const PathCommand& command : SVGPath::parse(QString::fromUtf8(text)))
            count += std::holds_alternative<PathCommand::Curve>(command.value) ? 1 : 0;
        return count;
    };
    // A sixth of a circle of radius 10.
    EXPECT_EQ(curves("M10 0 A10 10 0 0 1 5 8.660254"), 1);
    // The large arc between two points 60° apart on a circle: 300°, four curves.
    EXPECT_EQ(curves("M10 0 A10 10 0 1 1 5 8.660254"), 4);
    // Just over a half turn.
    EXPECT_EQ(curves("M10 0 A10 10 0 1 1 -9.998477 -0.174524"), 3);
}

TEST(PathArcs, RotatedEllipseEndsExactlyAtTheEndPoint) {
    const QList<PathCommand> commands = SVGPath::parse(u"M1 2 A8 3 30 1 0 7 9");
    ASSERT_GE(commands.size(), 2);
    const auto& last = std::get<PathCommand::Curve>(commands.last().value);
    EXPECT_EQ(last.point, (PathPoint{7, 9}));
}

TEST(VectorMarks, AreClosedOutlinesInsideTheirBoxes) {
    for (const VectorMark* mark : {&VectorMark::github(), &VectorMark::linear()}) {
        const QList<PathCommand> commands = mark->commands();
        ASSERT_FALSE(commands.isEmpty());
        EXPECT_TRUE(std::holds_alternative<PathCommand::Move>(commands.first().value));
        EXPECT_TRUE(std::holds_alternative<PathCommand::Close>(commands.last().value));
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        PathPoint current;
        PathPoint start;
        const auto take = [&](PathPoint p) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        };
        for (const PathCommand& command : commands) {
            if (const auto* m = std::get_if<PathCommand::Move>(&command.value))
                take(m->point);
            else if (const auto* l = std::get_if<PathCommand::Line>(&command.value))
                take(l->point);
            else if (const auto* c = std::get_if<PathCommand::Curve>(&command.value)) {
                // Points along the curve (control points of a round outline lie outside it).
                for (double t = 0.125; t <= 1.0; t += 0.125) {
                    const double u = 1 - t;
                    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
                    take({a * current.x + b * c->control1.x + d * c->control2.x + e * c->point.x,
                          a * current.y + b * c->control1.y + d * c->control2.y + e * c->point.y});
                }
            }
            if (const auto* m = std::get_if<PathCommand::Move>(&command.value))
                start = m->point;
            current = std::visit(
                [&](const auto& c) -> PathPoint {
                    if constexpr (std::is_same_v<std::decay_t<decltype(c)>, PathCommand::Close>)
                        return start;
                    else
                        return c.point;
                },
                command.value);
        }
        // Inside the box, and filling most of it.
        EXPECT_GE(minX, -0.01);
        EXPECT_GE(minY, -0.01);
        EXPECT_LE(maxX, mark->width + 0.01);
        EXPECT_LE(maxY, mark->height + 0.01);
        EXPECT_GT(maxX - minX, 0.8 * mark->width);
        EXPECT_GT(maxY - minY, 0.8 * mark->height);
    }
    EXPECT_EQ(VectorMark::github().width, 16);
    EXPECT_EQ(VectorMark::linear().height, 100);
}

// Random texts made of the characters path data uses (and a few it must not): the parser
// ends on every one of them, never reads past the text, and gives no more commands than
// an arc can make per command letter or number.
TEST(PathParsingFuzz, EndsOnRandomInput) {
    static const char alphabet[] = "MmLlHhVvCcSsQqTtAaZz0123456789.-+eE ,\t\n01010101X#\f";
    QRandomGenerator random(20240501);
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    while (rounds < 20000 && timer.elapsed() < 2000) {
        const int length = int(random.bounded(60));
        QString text;
        for (int i = 0; i < length; ++i)
            text.append(QLatin1Char(alphabet[random.bounded(int(sizeof(alphabet) - 1))]));
        if (random.bounded(10) == 0)
            text.append(QChar(char16_t(random.bounded(0x20, 0xffff))));
        const QList<PathCommand> commands = SVGPath::parse(text);
        ASSERT_LE(commands.size(), 4 * (text.size() + 1)) << text.toStdString();
        ++rounds;
    }
    EXPECT_GT(rounds, 100);

    // Numbers at the ends of the range of doubles give no usable arc, but still an answer.
    for (const char* text : {"M0 0 A1e308 1e308 0 0 1 1e308 -1e308", "M1e400 0 A5 5 0 0 1 0 0",
                             "M0 0 A1e-320 1e-320 0 1 1 1e-320 0", "M0 0 A5 5 1e400 0 1 10 0"}) {
        const QList<PathCommand> commands = SVGPath::parse(QString::fromUtf8(text));
        EXPECT_LE(commands.size(), 6) << text;
    }
}

} // namespace pathdatatest
