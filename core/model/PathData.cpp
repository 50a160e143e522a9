/*
 * Parses SVG path data into absolute move, line, cubic-curve and close commands. The text becomes
 * UTF-8, and a single-pass Parser walks it with a byte cursor. The parser remembers the current
 * command letter so that extra numbers repeat it, the current point, the outline's start for
 * closes, and the last cubic or quadratic control point for the smooth S and T forms. Quadratic
 * curves are raised to cubics and elliptical arcs are split into cubic segments, so only four
 * command kinds come out. Parsing stops at the first malformed token and keeps what was read
 * before it.
 */
#include "core/model/PathData.h"

#include <QByteArray>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <numbers>
#include <optional>
#include <string>

namespace pellans::SVGPath {

namespace {

constexpr double twoThirds = 2.0 / 3.0;

// Decimal text to the nearest double, as the C library reads it in the C locale whatever
// the process's locale is (Qt sets the user's locale at start, and some use ",").
double toDouble(const char* begin, const char* end) {
    // Made once for the process; only the numeric category is set to C, so '.' is the decimal
    // point.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // Copied because strtod_l needs a terminated string, which the slice is not; the copy also
    // keeps it from reading past `end`.
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

bool isSeparator(char c) {
    // Commas and whitespace both separate numbers, so "10,20" and "10 20" read the same.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isCommandLetter(char c) {
    switch (c) {
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'H':
    case 'h':
    case 'V':
    case 'v':
    case 'C':
    case 'c':
    case 'S':
    case 's':
    case 'Q':
    case 'q':
    case 'T':
    case 't':
    case 'A':
    case 'a':
    case 'Z':
    case 'z':
        return true;
    default:
        return false;
    }
}

PathPoint operator+(PathPoint a, PathPoint b) {
    return {a.x + b.x, a.y + b.y};
}
PathPoint operator-(PathPoint a, PathPoint b) {
    return {a.x - b.x, a.y - b.y};
}
PathPoint operator*(double f, PathPoint p) {
    return {f * p.x, f * p.y};
}

class Parser {
public:
    // The cursor points into `bytes`, which must outlive the parser.
    explicit Parser(const QByteArray& bytes)
        : at_(bytes.constData())
        , end_(bytes.constData() + bytes.size()) {}

    QList<PathCommand> run() {
        while (true) {
            skipSeparators();
            if (at_ == end_)
                break;
            const char c = *at_;
            if (isCommandLetter(c)) {
                ++at_;
                command_ = c;
                if (c == 'Z' || c == 'z') {
                    // A close takes no numbers, so it never repeats on its own.
                    commands_.append(PathCommand::close());
                    current_ = start_;
                    lastCubic_.reset();
                    lastQuadratic_.reset();
                    continue;
                }
            } else if (command_ == 0 || command_ == 'Z' || command_ == 'z') {
                break;
            }
            // Without a new letter the same command is read again: "L 1 2 3 4" draws two lines.
            if (!readCommand())
                break;
        }
        return commands_;
    }

private:
    void skipSeparators() {
        while (at_ != end_ && isSeparator(*at_))
            ++at_;
    }

    // The longest number at the cursor: a sign, digits with at most one point (at least one
    // digit), then an exponent only when digits follow it.
    std::optional<double> number() {
        skipSeparators();
        const char* begin = at_;
        const char* p = at_;
        if (p != end_ && (*p == '+' || *p == '-'))
            ++p;
        int digits = 0;
        while (p != end_ && isDigit(*p)) {
            ++p;
            ++digits;
        }
        // Only one point is taken, so "1.5.5" reads as 1.5, and the next number starts at the
        // second point as 0.5.
        if (p != end_ && *p == '.') {
            ++p;
            while (p != end_ && isDigit(*p)) {
                ++p;
                ++digits;
            }
        }
        // A bare sign or point such as "-." is not a number; the cursor has not moved yet.
        if (digits == 0)
            return std::nullopt;
        // "1e" or "1e+" keeps only "1" and leaves the 'e' in the text, where the next read fails
        // and parsing stops.
        if (p != end_ && (*p == 'e' || *p == 'E')) {
            const char* q = p + 1;
            if (q != end_ && (*q == '+' || *q == '-'))
                ++q;
            int exponentDigits = 0;
            while (q != end_ && isDigit(*q)) {
                ++q;
                ++exponentDigits;
            }
            if (exponentDigits > 0)
                p = q;
        }
        at_ = p;
        return toDouble(begin, p);
    }

    std::optional<bool> flag() {
        skipSeparators();
        // A flag is one character that needs no separator after it, so "11" reads as two flags.
        if (at_ == end_ || (*at_ != '0' && *at_ != '1'))
            return std::nullopt;
        return *at_++ == '1';
    }

    // Reads `count` numbers into `out`; false when one is missing.
    bool numbers(double* out, int count) {
        for (int i = 0; i < count; ++i) {
            const auto value = number();
            if (!value)
                return false;
            out[i] = *value;
        }
        return true;
    }

    // A point of the command, relative to the point where the command began for a
    // lower-case letter.
    PathPoint point(double x, double y, bool relative) const {
        return relative ? PathPoint{current_.x + x, current_.y + y} : PathPoint{x, y};
    }

    bool readCommand() {
        // Lower-case letters are relative; subtracting 'a' - 'A' maps both cases to one upper-case
        // kind.
        const bool relative = command_ >= 'a' && command_ <= 'z';
        const char kind = char(relative ? command_ - ('a' - 'A') : command_);
        // Room for the six numbers of C, the most any command reads.
        double n[7];
        switch (kind) {
        case 'M': {
            if (!numbers(n, 2))
                return false;
            const PathPoint p = point(n[0], n[1], relative);
            commands_.append(PathCommand::move(p));
            current_ = start_ = p;
            // A new outline starts, so a following S or T has no control point to reflect.
            forgetControls();
            // Further coordinate pairs draw lines.
            command_ = relative ? 'l' : 'L';
            return true;
        }
        case 'L': {
            if (!numbers(n, 2))
                return false;
            lineTo(point(n[0], n[1], relative));
            return true;
        }
        case 'H': {
            if (!numbers(n, 1))
                return false;
            lineTo({relative ? current_.x + n[0] : n[0], current_.y});
            return true;
        }
        case 'V': {
            if (!numbers(n, 1))
                return false;
            lineTo({current_.x, relative ? current_.y + n[0] : n[0]});
            return true;
        }
        case 'C': {
            if (!numbers(n, 6))
                return false;
            cubicTo(point(n[0], n[1], relative), point(n[2], n[3], relative),
                    point(n[4], n[5], relative));
            return true;
        }
        case 'S': {
            if (!numbers(n, 4))
                return false;
            // The previous cubic's second control is reflected about the current point; after any
            // other command the current point itself is used. For example, current (10,10) and
            // last control (8,6) give (12,14).
            const PathPoint control1 = lastCubic_ ? 2.0 * current_ - *lastCubic_ : current_;
            cubicTo(control1, point(n[0], n[1], relative), point(n[2], n[3], relative));
            return true;
        }
        case 'Q': {
            if (!numbers(n, 4))
                return false;
            quadraticTo(point(n[0], n[1], relative), point(n[2], n[3], relative));
            return true;
        }
        case 'T': {
            if (!numbers(n, 2))
                return false;
            // The same reflection for quadratics, using the last quadratic control kept by
            // quadraticTo.
            const PathPoint control = lastQuadratic_ ? 2.0 * current_ - *lastQuadratic_ : current_;
            quadraticTo(control, point(n[0], n[1], relative));
            return true;
        }
        case 'A': {
            // Radii and rotation go into n[0..2], then the two one-character flags, then the end
            // point into n[3] and n[4].
            if (!numbers(n, 3))
                return false;
            const auto largeArc = flag();
            if (!largeArc)
                return false;
            const auto sweep = flag();
            if (!sweep)
                return false;
            if (!numbers(n + 3, 2))
                return false;
            arcTo(n[0], n[1], n[2], *largeArc, *sweep, point(n[3], n[4], relative));
            return true;
        }
        default:
            return false;
        }
    }

    void forgetControls() {
        lastCubic_.reset();
        lastQuadratic_.reset();
    }

    void lineTo(PathPoint p) {
        commands_.append(PathCommand::line(p));
        current_ = p;
        forgetControls();
    }

    void cubicTo(PathPoint control1, PathPoint control2, PathPoint p) {
        commands_.append(PathCommand::curve(p, control1, control2));
        current_ = p;
        lastCubic_ = control2;
        lastQuadratic_.reset();
    }

    // A quadratic curve raised to the cubic curve that draws the same outline.
    void quadraticTo(PathPoint control, PathPoint p) {
        // The control points sit two thirds of the way from each end toward the quadratic control:
        // (0,0) via (3,3) to (6,0) gives (2,2) and (4,2).
        const PathPoint control1 = current_ + twoThirds * (control - current_);
        const PathPoint control2 = p + twoThirds * (control - p);
        commands_.append(PathCommand::curve(p, control1, control2));
        current_ = p;
        // Kept for a following T; the cubic control is cleared, so an S after a Q starts from the
        // current point.
        lastQuadratic_ = control;
        lastCubic_.reset();
    }

    // An elliptical arc as cubic curves of at most a quarter turn each, by the
    // endpoint-to-centre conversion of SVG.
    void arcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, PathPoint end) {
        // The pen moves first, so every early return below still leaves it at the end point.
        const PathPoint begin = current_;
        current_ = end;
        forgetControls();
        // Equal end points draw nothing.
        if (begin == end)
            return;
        // A zero radius reduces the arc to a straight line.
        if (rx == 0 || ry == 0) {
            commands_.append(PathCommand::line(end));
            return;
        }
        constexpr double pi = std::numbers::pi;
        const double phi = rotation * pi / 180.0;
        const double sinPhi = std::sin(phi);
        const double cosPhi = std::cos(phi);

        // Half the chord, rotated into the ellipse's own axes as (xp, yp).
        const double dx = (begin.x - end.x) / 2;
        const double dy = (begin.y - end.y) / 2;
        const double xp = cosPhi * dx + sinPhi * dy;
        const double yp = cosPhi * dy - sinPhi * dx;

        rx = std::fabs(rx);
        ry = std::fabs(ry);
        const double lambda = (xp * xp) / (rx * rx) + (yp * yp) / (ry * ry);
        // Radii too small to reach the end are scaled up just enough: lambda = 4 doubles both.
        if (lambda > 1) {
            const double grow = std::sqrt(lambda);
            rx *= grow;
            ry *= grow;
        }

        const double rx2 = rx * rx;
        const double ry2 = ry * ry;
        const double numerator = rx2 * ry2 - rx2 * yp * yp - ry2 * xp * xp;
        const double denominator = rx2 * yp * yp + ry2 * xp * xp;
        // k scales the centre's offset from the chord's midpoint; max(0, …) absorbs rounding that
        // would make the root negative.
        double k = denominator > 0 ? std::sqrt(std::max(0.0, numerator) / denominator) : 0.0;
        // Of the two possible centres, this sign picks the one that matches the flags.
        if (largeArc == sweep)
            k = -k;
        const double cxp = k * rx * yp / ry;
        const double cyp = -k * ry * xp / rx;
        const double cx = cosPhi * cxp - sinPhi * cyp + (begin.x + end.x) / 2;
        const double cy = sinPhi * cxp + cosPhi * cyp + (begin.y + end.y) / 2;

        const double ux = (xp - cxp) / rx;
        const double uy = (yp - cyp) / ry;
        const double vx = (-xp - cxp) / rx;
        const double vy = (-yp - cyp) / ry;
        const double theta = std::atan2(uy, ux);
        double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        // delta is wrapped so that its sign follows the sweep flag, positive meaning increasing
        // angle.
        if (sweep && delta < 0)
            delta += 2 * pi;
        else if (!sweep && delta > 0)
            delta -= 2 * pi;

        // Coordinates beyond the range of doubles give no usable angle; one segment then
        // keeps the output bounded.
        int segments = 1;
        if (std::isfinite(delta))
            segments = std::max(1, int(std::ceil(std::fabs(delta) / (pi / 2))));
        const double step = delta / segments;
        // The usual handle length for a circular arc of angle `step`: for a quarter turn,
        // 4/3·tan(pi/8) ≈ 0.552.
        const double alpha = 4.0 / 3.0 * std::tan(step / 4);

        const auto pointAt = [&](double t) {
            return PathPoint{cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
                             cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi};
        };
        const auto derivativeAt = [&](double t) {
            return PathPoint{-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
                             -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi};
        };

        double a = theta;
        for (int i = 0; i < segments; ++i) {
            const double b = a + step;
            // The last segment ends exactly at `end`, so rounding leaves no gap before the next
            // command.
            const PathPoint e = i == segments - 1 ? end : pointAt(b);
            // The handles lie along the tangent at each end of the segment, scaled by alpha.
            const PathPoint control1 = pointAt(a) + alpha * derivativeAt(a);
            const PathPoint control2 = e - alpha * derivativeAt(b);
            commands_.append(PathCommand::curve(e, control1, control2));
            a = b;
        }
    }

    const char* at_;
    const char* end_;
    QList<PathCommand> commands_;
    PathPoint current_;
    PathPoint start_;
    std::optional<PathPoint> lastCubic_;
    std::optional<PathPoint> lastQuadratic_;
    char command_ = 0;
};

} // namespace

QList<PathCommand> parse(QStringView pathData) {
    // UTF-8 keeps the ASCII syntax byte for byte; a non-ASCII byte is neither separator, digit nor
    // letter, so it ends parsing.
    const QByteArray bytes = pathData.toUtf8();
    return Parser(bytes).run();
}

} // namespace pellans::SVGPath
