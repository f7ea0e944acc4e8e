// Point-shape generator: draws the 99 figures of the sampled point-shape store and writes
// them as BTURTLES.bin:
//   int32 N; N blocks of (int32 M, M x (x, y, r, g, b) float32); N bounds of eight float32
//   (corners (x0, y1), (x0, y0), (x1, y1), (x1, y0)). Little-endian.
//
// Each figure is a list of pen strokes (curves, L-system walks, glyphs, outlines), resampled
// to its point count at equal spacing along the strokes, so the points follow the drawing in
// order. The figure is scaled to a longest side of 512, centred on the origin, and coloured
// along its path from one palette colour to another in whole steps of 1/255.
//
// Everything is deterministic: plain double arithmetic and a seeded generator of this file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Point counts are checked against the figure table in main, so they must match the table.
constexpr double k_pi = 3.14159265358979323846;
constexpr int k_figure_count = 99;
// The sum of every figure's points; the glyph figures are sized from what is left of it.
constexpr int k_total_points = 80400;
// The five-point star has the fewest points, and the Archimedean spiral has the most.
constexpr int k_fewest_points = 89;
constexpr int k_most_points = 7165;
constexpr double k_longest_side = 512.0;

struct P {
    double x, y;
};

using Stroke = std::vector<P>;

// A figure is a list of polylines; the pen lifts between strokes, so no length or points fall in
// the gaps.
struct Figure {
    std::vector<Stroke> strokes;

    // The returned reference is invalidated by the next begin, because emplace_back may
    // reallocate. Every caller fills its stroke before starting another.
    Stroke& begin() {
        strokes.emplace_back();
        return strokes.back();
    }
    // Continues the last stroke, or starts one if the figure is still empty.
    void add_point(P p) {
        if (strokes.empty()) begin();
        strokes.back().push_back(p);
    }
};

double rad(double degrees) { return degrees * k_pi / 180.0; }

// A seeded generator of this file (the numbers of the figures' own randomness).
struct Lcg {
    uint32_t state;
    double next() {
        // Unsigned arithmetic wraps mod 2^32, and the top 24 bits divided by 2^24 give a value in
        // [0, 1).
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

// ---- Drawing primitives --------------------------------------------------------------------

// A curve f(t) for t in t0..t1 as one stroke of n + 1 points.
void curve(Figure& fig, const std::function<P(double)>& f, double t0, double t1, int n) {
    Stroke& s = fig.begin();
    // Both ends are included, so n must be positive; t steps by (t1 - t0) / n.
    for (int i = 0; i <= n; ++i) s.push_back(f(t0 + (t1 - t0) * i / n));
}

// A polar curve r(theta) about (cx, cy).
void polar(Figure& fig, const std::function<double(double)>& r, double t0, double t1, int n, double cx = 0,
           double cy = 0) {
    // r is evaluated twice per point, and the capture by reference holds because curve calls the
    // lambda before returning.
    curve(fig, [&](double t) { return P{cx + r(t) * std::cos(t), cy + r(t) * std::sin(t)}; }, t0, t1, n);
}

// An elliptic arc from a0 to a1 degrees (clockwise when a1 < a0), appended to the current
// stroke when `join`, else a stroke of its own.
void arc(Figure& fig, double cx, double cy, double rx, double ry, double a0, double a1, bool join = false) {
    if (!join) fig.begin();
    // About one segment per 3 degrees, with at least 8: a full circle gets 120 segments and a
    // 66-degree arc gets 22.
    const int n = std::max(8, int(std::fabs(a1 - a0) / 3.0));
    for (int i = 0; i <= n; ++i) {
        const double a = rad(a0 + (a1 - a0) * i / n);
        fig.add_point(P{cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
}

// A 0..360 arc ends on its first point, so the circle is closed.
void circle(Figure& fig, double cx, double cy, double r) { arc(fig, cx, cy, r, r, 0, 360); }

void poly(Figure& fig, std::initializer_list<P> points, bool closed = false) {
    Stroke& s = fig.begin();
    for (P p : points) s.push_back(p);
    // Repeating the first point closes the outline.
    if (closed) s.push_back(*points.begin());
}

void line(Figure& fig, P a, P b) { poly(fig, {a, b}); }

// A quadratic Bezier curve as a stroke.
void bezier(Figure& fig, P a, P c, P b, int n = 24) {
    curve(fig,
          [&](double t) {
              const double u = 1 - t;
              return P{u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
          },
          0, 1, n);
}

// A regular star: `points` tips at radius r1, inner corners at r0, first tip straight up.
void star(Figure& fig, int points, double r1, double r0, double cx = 0, double cy = 0) {
    Stroke& s = fig.begin();
    // 2 * points + 1 corners 180 / points degrees apart, alternating tip and inner radius; the
    // last corner equals the first. Five points step 36 degrees.
    for (int i = 0; i <= 2 * points; ++i) {
        const double a = rad(90.0 + 180.0 * i / points);
        const double r = (i % 2 == 0) ? r1 : r0;
        s.push_back(P{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

// The star polygon {n/k}: one closed stroke through every k-th corner of an n-gon.
void star_polygon(Figure& fig, int n, int k, double r) {
    Stroke& s = fig.begin();
    for (int i = 0; i <= n; ++i) {
        // Corner i sits at n-gon position i * k mod n, and i = n returns to 0. For {7/3} the order
        // is 0, 3, 6, 2, 5, 1, 4, 0.
        const double a = rad(90.0 + 360.0 * ((i * k) % n) / n);
        s.push_back(P{r * std::cos(a), r * std::sin(a)});
    }
}

// ---- L-systems -------------------------------------------------------------------------------

std::string expand(std::string s, const std::map<char, std::string>& rules, int iterations) {
    // All characters are rewritten at once in each pass, and characters without a rule are copied.
    // The Koch start "F--F--F" quadruples its Fs each pass: 3 * 4^4 = 768 after four.
    for (int i = 0; i < iterations; ++i) {
        std::string next;
        for (char c : s) {
            auto it = rules.find(c);
            next += it == rules.end() ? std::string(1, c) : it->second;
        }
        s = std::move(next);
    }
    return s;
}

// Letters in `draw` move forward drawing; + and - turn; [ and ] push and pop (the pen lifts
// on a pop). `shrink` scales the step inside each bracket level.
void walk_lsystem(Figure& fig, const std::string& s, const std::string& draw, double turn, double heading,
                  double shrink = 1.0) {
    struct State {
        P p;
        double heading, step;
    };
    // The walk starts at the origin with unit step.
    State st{P{0, 0}, heading, 1.0};
    std::vector<State> stack;
    bool pen_down = false;
    for (char c : s) {
        if (draw.find(c) != std::string::npos) {
            // A stroke starts at the current pen position on the first draw and on the first draw
            // after each pop. A push or a turn keeps drawing into the same stroke.
            if (!pen_down) {
                fig.begin().push_back(st.p);
                pen_down = true;
            }
            st.p.x += st.step * std::cos(rad(st.heading));
            st.p.y += st.step * std::sin(rad(st.heading));
            fig.add_point(st.p);
        } else if (c == '+') {
            st.heading += turn;
        } else if (c == '-') {
            st.heading -= turn;
        } else if (c == '[') {
            stack.push_back(st);
            // The step shrinks after the push, so the popped state restores the outer step.
            st.step *= shrink;
        } else if (c == ']') {
            // Letters outside `draw` and the five symbols, such as X and Y, are skipped without
            // moving.
            st = stack.back();
            stack.pop_back();
            pen_down = false;
        }
    }
}

// ---- Glyphs ----------------------------------------------------------------------------------

// Pen commands on a 4 x 6 cell: "M x y" starts a stroke, "L x y" draws to a point,
// "A cx cy rx ry a0 a1" draws an arc (degrees) continuing the stroke.
void glyph(Figure& fig, const char* commands, double ox = 0, double oy = 0, double scale = 1) {
    std::istringstream in(commands);
    std::string op;
    // An L without a preceding M continues the last stroke. Arcs are joined, so they run on from
    // the previous point.
    while (in >> op) {
        if (op == "M" || op == "L") {
            double x, y;
            in >> x >> y;
            if (op == "M") fig.begin();
            fig.add_point(P{ox + x * scale, oy + y * scale});
        } else if (op == "A") {
            double cx, cy, rx, ry, a0, a1;
            in >> cx >> cy >> rx >> ry >> a0 >> a1;
            arc(fig, ox + cx * scale, oy + cy * scale, rx * scale, ry * scale, a0, a1, true);
        }
    }
}

// One pen-command string per letter, in table order; figure_table makes each a figure.
const char* const k_letters[26] = {
    "M 0 0 L 2 6 L 4 0 M 0.7 2 L 3.3 2",
    "M 0 3 L 2.6 3 A 2.6 1.5 1.5 1.5 90 -90 L 0 0 L 0 6 L 2.4 6 A 2.4 4.5 1.5 1.5 90 -90 L 0 3",
    "M 3.9 4.8 A 2.2 3 2 3 40 320",
    "M 0 0 L 0 6 L 1.5 6 A 1.5 3 2.5 3 90 -90 L 0 0",
    "M 4 6 L 0 6 L 0 0 L 4 0 M 0 3 L 3 3",
    "M 4 6 L 0 6 L 0 0 M 0 3 L 3 3",
    "M 3.6 5 A 2 3 2 3 40 360 L 2.3 3",
    "M 0 0 L 0 6 M 4 0 L 4 6 M 0 3 L 4 3",
    "M 1 6 L 3 6 M 2 6 L 2 0 M 1 0 L 3 0",
    "M 1 6 L 4 6 M 3 6 L 3 1.5 A 1.5 1.5 1.5 1.5 0 -180",
    "M 0 0 L 0 6 M 4 6 L 0 2.5 M 1.2 3.5 L 4 0",
    "M 0 6 L 0 0 L 4 0",
    "M 0 0 L 0 6 L 2 2.5 L 4 6 L 4 0",
    "M 0 0 L 0 6 L 4 0 L 4 6",
    "M 2 6 A 2 3 2 3 90 450",
    "M 0 0 L 0 6 L 2.5 6 A 2.5 4.5 1.5 1.5 90 -90 L 0 3",
    "M 2 6 A 2 3 2 3 90 450 M 2.5 1.5 L 4.2 -0.3",
    "M 0 0 L 0 6 L 2.5 6 A 2.5 4.5 1.5 1.5 90 -90 L 0 3 M 1.8 3 L 4 0",
    "M 3.7 5 A 2 4.5 1.8 1.5 20 270 A 2 1.5 1.8 1.5 90 -160",
    "M 0 6 L 4 6 M 2 6 L 2 0",
    "M 0 6 L 0 2 A 2 2 2 2 180 360 L 4 6",
    "M 0 6 L 2 0 L 4 6",
    "M 0 6 L 1 0 L 2 4 L 3 0 L 4 6",
    "M 0 6 L 4 0 M 0 0 L 4 6",
    "M 0 6 L 2 3 L 4 6 M 2 3 L 2 0",
    "M 0 6 L 4 6 L 0 0 L 4 0",
};

const char* const k_digits[10] = {
    "M 2 6 A 2 3 2 3 90 450 M 0.8 1 L 3.2 5",
    "M 1 4.5 L 2.5 6 L 2.5 0 M 1 0 L 4 0",
    "M 0.3 4.8 A 2 4.2 1.8 1.8 160 -30 L 0 0 L 4 0",
    "M 0.4 5.3 A 2 4.5 1.8 1.5 150 -90 A 2 1.5 1.8 1.5 90 -150",
    "M 3 0 L 3 6 L 0 2 L 4 2",
    "M 4 6 L 0.66 6 L 0.66 3.24 A 2 1.9 1.9 1.9 135 -150",
    "M 3.9 1.8 A 2 1.8 1.9 1.8 0 360 M 0.1 1.8 A 3.6 1.8 3.5 4 180 110",
    "M 0 6 L 4 6 L 1.5 0",
    "M 2 3.2 A 2 4.6 1.6 1.4 270 630 A 2 1.6 1.9 1.6 90 450",
    "M 3.9 4.2 A 2 4.2 1.9 1.8 0 360 A 0.4 4.2 3.5 4 0 -70",
};

// ---- Figures ---------------------------------------------------------------------------------

void archimedean_spiral(Figure& f) { polar(f, [](double t) { return t; }, 0, 12 * 2 * k_pi, 6000); }

void log_spiral(Figure& f) {
    // r = e^(0.12 t) over six turns on each side of t = 0.
    polar(f, [](double t) { return std::exp(0.12 * t); }, -6 * k_pi, 6 * k_pi, 4000);
    // The shell's chambers: rays from the centre out to the spiral.
    for (int k = 0; k < 16; ++k) {
        // The 16 rays start at t = 4 pi in steps of pi / 8, so they span most of one turn. Each
        // ends exactly on the spiral.
        const double t = 4 * k_pi + k * k_pi / 8;
        const double r = std::exp(0.12 * t);
        line(f, P{0, 0}, P{r * std::cos(t), r * std::sin(t)});
    }
}

void fermat_spiral(Figure& f) {
    // For t <= 0 the negative radius puts the arm on the opposite side, so the two arms meet at
    // the origin. The max keeps sqrt from a negative rounding.
    polar(f, [](double t) { return -std::sqrt(std::max(0.0, -t)); }, -10 * 2 * k_pi, 0, 3000);
    polar(f, [](double t) { return std::sqrt(t); }, 0, 10 * 2 * k_pi, 3000);
}

void square_spiral(Figure& f) {
    Stroke& s = f.begin();
    P p{0, 0};
    s.push_back(p);
    for (int i = 1; i <= 40; ++i) {
        // The directions cycle east, north, west, south, and leg i is i long, from 1 to 40.
        const int d = (i - 1) % 4;
        const double len = i * 1.0;
        p.x += d == 0 ? len : d == 2 ? -len : 0;
        p.y += d == 1 ? len : d == 3 ? -len : 0;
        s.push_back(p);
    }
}

void circle_figure(Figure& f) {
    circle(f, 0, 0, 1);
    circle(f, 0, 0, 0.6);
    circle(f, 0, 0, 0.25);
}

void rose(Figure& f, double k, double turns) {
    // The curve traces r = cos(k t) over `turns` full turns.
    polar(f, [k](double t) { return std::cos(k * t); }, 0, turns * 2 * k_pi, 3000);
}

void lissajous(Figure& f, double a, double b, double phase) {
    curve(f, [=](double t) { return P{std::sin(a * t + phase), std::sin(b * t)}; }, 0, 2 * k_pi, 3000);
}

void spirograph(Figure& f, double big, double small, double pen, bool outside) {
    // A trochoid returns to its start after small / gcd(big, small) turns: 3 for (10, 3) and 2 for
    // (7, 2). The radii are whole numbers, so the int casts lose nothing.
    const double turns = small / std::gcd(int(big), int(small));
    curve(f,
          [=](double t) {
              if (outside) {
                  const double k = (big + small) / small;
                  return P{(big + small) * std::cos(t) - pen * std::cos(k * t),
                           (big + small) * std::sin(t) - pen * std::sin(k * t)};
              }
              const double k = (big - small) / small;
              return P{(big - small) * std::cos(t) + pen * std::cos(k * t),
                       (big - small) * std::sin(t) - pen * std::sin(k * t)};
          },
          0, turns * 2 * k_pi, 6000);
}

void cardioid(Figure& f) { polar(f, [](double t) { return 1 + std::sin(t); }, 0, 2 * k_pi, 600); }

void astroid(Figure& f) {
    curve(f, [](double t) { return P{std::pow(std::cos(t), 3), std::pow(std::sin(t), 3)}; }, 0, 2 * k_pi, 800);
}

void deltoid(Figure& f) {
    curve(f, [](double t) { return P{2 * std::cos(t) + std::cos(2 * t), 2 * std::sin(t) - std::sin(2 * t)}; }, 0,
          2 * k_pi, 800);
}

void butterfly_curve(Figure& f) {
    curve(f,
          [](double t) {
              const double r = std::exp(std::cos(t)) - 2 * std::cos(4 * t) - std::pow(std::sin(t / 12), 5);
              return P{std::sin(t) * r, std::cos(t) * r};
          },
          0, 12 * k_pi, 6000);
}

void heart(Figure& f) {
    curve(f,
          [](double t) {
              return P{16 * std::pow(std::sin(t), 3),
                       13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)};
          },
          0, 2 * k_pi, 800);
}

void lemniscate(Figure& f) {
    curve(f,
          [](double t) {
              const double d = 1 + std::sin(t) * std::sin(t);
              return P{std::cos(t) / d, std::sin(t) * std::cos(t) / d};
          },
          0, 2 * k_pi, 800);
}

void trefoil(Figure& f) {
    curve(f, [](double t) { return P{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t)}; }, 0,
          2 * k_pi, 1200);
}

void coil(Figure& f) {
    // The pen at 2.2 is beyond the unit rolling radius, so each of the seven turns makes a loop.
    curve(f, [](double t) { return P{t - 2.2 * std::sin(t), 1 - 2.2 * std::cos(t)}; }, 0, 7 * 2 * k_pi, 3000);
}

void koch_snowflake(Figure& f) {
    // "--" turns 120 degrees, so the start string is a triangle.
    walk_lsystem(f, expand("F--F--F", {{'F', "F+F--F+F"}}, 4), "F", 60, 0);
}

void hilbert(Figure& f) {
    // Five passes give 4^5 - 1 = 1023 segments.
    walk_lsystem(f, expand("A", {{'A', "+BF-AFA-FB+"}, {'B', "-AF+BFB+FA-"}}, 5), "F", 90, 0);
}

// Eleven passes give 2^11 = 2048 segments.
void dragon(Figure& f) { walk_lsystem(f, expand("FX", {{'X', "X+YF+"}, {'Y', "-FX-Y"}}, 11), "F", 90, 0); }

void sierpinski(Figure& f) {
    // Both letters draw, giving 3^6 = 729 segments after six passes.
    walk_lsystem(f, expand("A", {{'A', "B-A-B"}, {'B', "A+B+A"}}, 6), "AB", 60, 0);
}

void gosper(Figure& f) {
    // Three passes give 7^3 = 343 segments.
    walk_lsystem(f, expand("A", {{'A', "A-B--B+A++AA+B-"}, {'B', "+A-BB--B-A++A+B"}}, 3), "AB", 60, 0);
}

// Ten passes give 2^10 = 1024 segments at 45-degree turns.
void levy(Figure& f) { walk_lsystem(f, expand("F", {{'F', "+F--F+"}}, 10), "F", 45, 0); }

void fern(Figure& f) {
    // The walk starts heading 70 degrees; X only steers.
    walk_lsystem(f, expand("X", {{'X', "F+[[X]-X]-F[-FX]+X"}, {'F', "FF"}}, 5), "F", 25, 70);
}

void bush(Figure& f) {
    walk_lsystem(f, expand("F", {{'F', "FF+[+F-F-F]-[-F+F+F]"}}, 4), "F", 22.5, 90);
}

void weed(Figure& f) { walk_lsystem(f, expand("F", {{'F', "F[+F]F[-F][F]"}}, 5), "F", 20, 90); }

// Draws a segment and recurses twice. Depth 8 gives 2^9 - 1 = 511 segments and 256 end circles,
// each a quarter of its last segment's length.
void branch(Figure& f, P p, double heading, double length, int depth, Lcg& rng) {
    const P q{p.x + length * std::cos(rad(heading)), p.y + length * std::sin(rad(heading))};
    line(f, p, q);
    if (depth == 0) {
        circle(f, q.x, q.y, length * 0.25);
        return;
    }
    // The shared generator is advanced by the whole left subtree before the right branch takes its
    // draws, so the tree depends on this call order.
    branch(f, q, heading + rng.range(18, 32), length * rng.range(0.68, 0.78), depth - 1, rng);
    branch(f, q, heading - rng.range(18, 32), length * rng.range(0.68, 0.78), depth - 1, rng);
}

void tree(Figure& f) {
    // A fixed seed draws the same tree on every run.
    Lcg rng{12345};
    branch(f, P{0, 0}, 90, 1, 8, rng);
}

void star5(Figure& f) { star(f, 5, 1, 0.38); }

void star6(Figure& f) {
    // Two closed triangles, one pointing up and one pointing down.
    poly(f, {{0, 1}, {-0.866, -0.5}, {0.866, -0.5}}, true);
    poly(f, {{0, -1}, {0.866, 0.5}, {-0.866, 0.5}}, true);
}

void star8(Figure& f) {
    star(f, 8, 1, 0.45);
    circle(f, 0, 0, 0.2);
}

void sunburst(Figure& f) {
    circle(f, 0, 0, 0.45);
    for (int k = 0; k < 16; ++k) {
        const double a = rad(22.5 * k);
        // 16 rays every 22.5 degrees, alternately 1.0 and 0.8 long. They start at 0.55, leaving a
        // gap beyond the 0.45 circle.
        const double r1 = k % 2 == 0 ? 1.0 : 0.8;
        line(f, P{0.55 * std::cos(a), 0.55 * std::sin(a)}, P{r1 * std::cos(a), r1 * std::sin(a)});
    }
}

void flower(Figure& f) {
    for (int k = 0; k < 8; ++k) {
        const double a = 45.0 * k;
        // A petal: a loop from the centre ring out and back.
        Stroke& s = f.begin();
        for (int i = 0; i <= 60; ++i) {
            // t runs from -90 to 90 degrees. The distance out is x = 0.6 + 0.4 cos t, so 0.6 at
            // both ends and 1.0 at the middle, and the width is 0.22 sin 2t, zero at both ends and
            // the middle.
            const double t = rad(-90 + 180.0 * i / 60);
            const double along = 0.3 + 0.7 * std::cos(t);
            const double across = 0.22 * std::sin(t) * std::cos(t) * 2;
            const double c = std::cos(rad(a)), sn = std::sin(rad(a));
            const double x = 0.3 + along - 0.3 * std::cos(t);
            s.push_back(P{x * c - across * sn, 1.6 + x * sn + across * c});
        }
    }
    circle(f, 0, 1.6, 0.3);
    bezier(f, P{0, 1.3}, P{-0.2, 0.2}, P{0.05, -1.2});
    bezier(f, P{-0.05, 0.1}, P{-0.7, 0.4}, P{-0.9, -0.1});
    bezier(f, P{-0.05, 0.1}, P{-0.5, -0.3}, P{-0.9, -0.1});
    bezier(f, P{0.0, -0.4}, P{0.6, -0.2}, P{0.85, -0.6});
    bezier(f, P{0.0, -0.4}, P{0.4, -0.8}, P{0.85, -0.6});
}

void tulip(Figure& f) {
    glyph(f, "M -1 1.2 L -1 2.6 L -0.5 2 L 0 2.8 L 0.5 2 L 1 2.6 L 1 1.2");
    // The arc continues the zigzag's stroke and runs under it through the lower half, which closes
    // the cup.
    arc(f, 0, 1.2, 1, 0.9, 180, 360, true);
    bezier(f, P{0, 0.3}, P{0.1, -1}, P{0, -2.5});
    bezier(f, P{0.02, -2.0}, P{-1.2, -1.5}, P{-1.1, -0.2});
    bezier(f, P{-1.1, -0.2}, P{-0.4, -1.2}, P{0.02, -2.0});
}

void leaf(Figure& f) {
    arc(f, 0, -1.2, 2.2, 2.4, 57, 123);
    arc(f, 0, 1.2, 2.2, 2.4, 237, 303, true);
    line(f, P{0, -1.35}, P{0, 1.35});
    for (int k = 1; k <= 4; ++k) {
        // Veins at y = -0.65, -0.1, 0.45 and 1.0. Their half widths are 0.7 - 0.1 * |k - 2.5|:
        // 0.55 for k = 1 and 0.65 for k = 2.
        const double y = -1.2 + 0.55 * k;
        line(f, P{0, y - 0.3}, P{0.7 - 0.1 * std::fabs(k - 2.5), y});
        line(f, P{0, y - 0.3}, P{-0.7 + 0.1 * std::fabs(k - 2.5), y});
    }
    line(f, P{0, -1.35}, P{0, -1.8});
}

void palm(Figure& f) {
    bezier(f, P{-0.2, -3}, P{0.1, -1}, P{-0.3, 0.5});
    bezier(f, P{0.2, -3}, P{0.45, -1}, P{0.05, 0.5});
    for (int k = 0; k < 6; ++k) {
        // Six fronds from 20 to 160 degrees, 28 degrees apart.
        const double a = rad(20 + 28 * k);
        const P top{-0.12, 0.5};
        const P tip{top.x + 2.2 * std::cos(a), top.y + 1.1 * std::sin(a) - 0.6};
        const P mid{top.x + 1.2 * std::cos(a), top.y + 1.6 * std::sin(a) + 0.3};
        bezier(f, top, mid, tip);
    }
    circle(f, 0.1, 0.35, 0.15);
    circle(f, -0.3, 0.3, 0.15);
}

void cactus(Figure& f) {
    glyph(f,
          "M -0.5 -3 L -0.5 0 L -1.2 0 A -1.2 0.8 0.8 0.8 270 180 L -2 2 A -1.7 2 0.3 0.3 180 0 L -1.4 1 "
          "L -0.5 1 L -0.5 2.5 A 0 2.5 0.5 0.5 180 0 L 0.5 0.5 L 1.2 0.5 A 1.2 1.2 0.7 0.7 270 360 L 1.9 2.8 "
          "A 1.6 2.8 0.3 0.3 0 180 L 1.3 1.5 L 0.5 1.5 M 0.5 0.5 L 0.5 -3");
    line(f, P{-2.2, -3}, P{2.2, -3});
}

void mushroom(Figure& f) {
    arc(f, 0, 0, 2, 1.6, 0, 180);
    line(f, P{-2, 0}, P{2, 0});
    glyph(f, "M -0.5 0 L -0.6 -1.8 L 0.6 -1.8 L 0.5 0");
    circle(f, -0.9, 0.6, 0.25);
    circle(f, 0.4, 1.0, 0.3);
    circle(f, 1.2, 0.4, 0.2);
}

void sunflower(Figure& f) {
    for (int i = 1; i <= 120; ++i) {
        // The seeds lie 137.508 degrees apart at radius 0.09 sqrt(i). The outermost seed, i = 120,
        // lies at about 0.986, inside the petals' base at 1.05.
        const double r = 0.09 * std::sqrt(double(i));
        const double a = i * rad(137.508);
        circle(f, r * std::cos(a), r * std::sin(a), 0.035);
    }
    for (int k = 0; k < 20; ++k) {
        const double a0 = 18.0 * k;
        // 20 petals 18 degrees apart, each a point at 1.65 between base corners 7 degrees to
        // either side.
        const P p0{1.05 * std::cos(rad(a0 - 7)), 1.05 * std::sin(rad(a0 - 7))};
        const P tip{1.65 * std::cos(rad(a0)), 1.65 * std::sin(rad(a0))};
        const P p1{1.05 * std::cos(rad(a0 + 7)), 1.05 * std::sin(rad(a0 + 7))};
        poly(f, {p0, tip, p1});
    }
}

void clover(Figure& f) {
    for (int k = 0; k < 4; ++k) {
        const double a = rad(45 + 90 * k);
        // A heart-shaped leaf pointing out from the centre.
        curve(f,
              [a](double t) {
                  // The heart is divided by 17 and lifted by 17, so at t = pi (-13 - 5 + 2 - 1 +
                  // 17) / 17 = 0 and its point sits at the centre. Rotating by a - pi/2 turns its
                  // up axis toward angle a.
                  const double hx = 16 * std::pow(std::sin(t), 3) / 17.0;
                  const double hy = (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) -
                                     std::cos(4 * t) + 17) / 17.0;
                  const double c = std::cos(a - k_pi / 2), s = std::sin(a - k_pi / 2);
                  return P{hx * c - hy * s, hx * s + hy * c};
              },
              0, 2 * k_pi, 400);
    }
    bezier(f, P{0, 0}, P{0.3, -1}, P{0.9, -1.8});
}

void pine(Figure& f) {
    glyph(f, "M 0 4 L -1.2 2.5 L -0.5 2.5 L -1.8 1 L -0.8 1 L -2.4 -0.6 L 2.4 -0.6 L 0.8 1 L 1.8 1 L 0.5 2.5 "
             "L 1.2 2.5 L 0 4 M -0.4 -0.6 L -0.4 -1.6 L 0.4 -1.6 L 0.4 -0.6");
}

void house(Figure& f) {
    glyph(f, "M -2 0 L -2 -3 L 2 -3 L 2 0 M -2.5 0 L 0 2.2 L 2.5 0 L -2.5 0 M 1.1 1.2 L 1.1 2.2 L 1.7 2.2 L 1.7 0.6 "
             "M -0.5 -3 L -0.5 -1.4 L 0.5 -1.4 L 0.5 -3 M 0.9 -1 L 1.6 -1 L 1.6 -0.4 L 0.9 -0.4 L 0.9 -1 "
             "M -1.6 -1 L -0.9 -1 L -0.9 -0.4 L -1.6 -0.4 L -1.6 -1");
}

void fish(Figure& f) {
    arc(f, 0, -1.2, 2.2, 2.4, 30, 150);
    arc(f, 0, 1.2, 2.2, 2.4, 210, 330);
    poly(f, {{1.9, 0}, {2.9, 0.8}, {2.9, -0.8}, {1.9, 0}});
    circle(f, -1.1, 0.25, 0.15);
    // Going from 60 to -60 degrees traces the gill clockwise.
    arc(f, -0.7, 0, 0.6, 0.8, 60, -60);
    poly(f, {{-0.2, 1.15}, {0.5, 1.7}, {0.9, 1.0}});
}

void sailboat(Figure& f) {
    glyph(f, "M -2.5 0 L 2.5 0 L 1.8 -0.9 L -1.8 -0.9 L -2.5 0 M 0 0 L 0 4 M 0 3.8 L 1.9 0.4 L 0 0.4 "
             "M -0.15 3.4 L -1.7 0.4 L -0.15 0.4");
    // The water line is a sine ripple under the hull.
    curve(f, [](double t) { return P{t, -1.3 + 0.15 * std::sin(t * 5)}; }, -3, 3, 200);
}

void rocket(Figure& f) {
    glyph(f, "M -0.6 -1.5 L -0.6 1.5 A 0 1.5 0.6 1.8 180 0 L 0.6 -1.5 L -0.6 -1.5 "
             "M -0.6 -0.6 L -1.3 -1.8 L -0.6 -1.5 M 0.6 -0.6 L 1.3 -1.8 L 0.6 -1.5 "
             "M -0.35 -1.5 L 0 -2.6 L 0.35 -1.5");
    circle(f, 0, 1.0, 0.3);
}

void crown(Figure& f) {
    glyph(f, "M -2 0 L -2 2 L -1 1 L 0 2.6 L 1 1 L 2 2 L 2 0 L -2 0 M -2 0.4 L 2 0.4");
    circle(f, -2, 2.2, 0.18);
    circle(f, 0, 2.8, 0.18);
    circle(f, 2, 2.2, 0.18);
}

void key(Figure& f) {
    circle(f, -1.8, 0, 0.8);
    circle(f, -1.8, 0, 0.3);
    glyph(f, "M -1 0.15 L 2.2 0.15 L 2.2 -0.6 L 1.9 -0.6 L 1.9 -0.15 L 1.5 -0.15 L 1.5 -0.5 L 1.2 -0.5 L 1.2 -0.15 "
             "L -1 -0.15");
}

void anchor(Figure& f) {
    circle(f, 0, 2.6, 0.35);
    glyph(f, "M 0 2.25 L 0 -2 M -1 1.5 L 1 1.5");
    arc(f, 0, -0.3, 1.8, 1.7, 180, 360);
    poly(f, {{-2.1, -0.1}, {-1.8, -0.3}, {-1.5, -0.1}});
    poly(f, {{1.5, -0.1}, {1.8, -0.3}, {2.1, -0.1}});
}

void umbrella(Figure& f) {
    arc(f, 0, 0, 2.5, 1.8, 0, 180);
    // The scallops are centred at -1.875, -0.625, 0.625 and 1.875, each 0.625 wide, so they
    // continue the canopy's stroke from -2.5 to 2.5 without a gap.
    for (int k = 0; k < 4; ++k) arc(f, -1.875 + 1.25 * k, 0, 0.625, 0.3, 180, 360, true);
    glyph(f, "M 0 1.8 L 0 -1.8 A 0.35 -1.8 0.35 0.35 180 360");
}

void cat_face(Figure& f) {
    circle(f, 0, 0, 2);
    poly(f, {{-1.7, 1.05}, {-1.5, 2.6}, {-0.6, 1.9}});
    poly(f, {{1.7, 1.05}, {1.5, 2.6}, {0.6, 1.9}});
    arc(f, -0.7, 0.5, 0.35, 0.25, 0, 360);
    arc(f, 0.7, 0.5, 0.35, 0.25, 0, 360);
    poly(f, {{-0.2, -0.1}, {0.2, -0.1}, {0, -0.35}}, true);
    // Both arcs run clockwise from 0 to -180 degrees, so they draw the lower halves.
    arc(f, -0.3, -0.35, 0.3, 0.3, 0, -180);
    arc(f, 0.3, -0.35, 0.3, 0.3, 0, -180);
    // s = -1 and then 1 mirror the whiskers.
    for (int s = -1; s <= 1; s += 2) {
        line(f, P{0.5 * s, -0.3}, P{2.4 * s, 0.0});
        line(f, P{0.5 * s, -0.4}, P{2.4 * s, -0.5});
    }
}

void smiley(Figure& f) {
    circle(f, 0, 0, 2);
    circle(f, -0.7, 0.6, 0.25);
    circle(f, 0.7, 0.6, 0.25);
    // The 200..340-degree arc is the lower part, a smile.
    arc(f, 0, 0, 1.3, 1.2, 200, 340);
}

void moon(Figure& f) {
    arc(f, 0, 0, 2, 2, 60, 300);
    // The inner arc runs clockwise and continues the outer one, which closes the crescent.
    arc(f, 0.9, 0, 1.75, 1.75, 261, 99, true);
}

void cloud(Figure& f) {
    f.begin();
    // Four joined arcs make one stroke. The final point is the first arc's start (270 degrees on
    // the 0.8 circle), which closes the outline.
    arc(f, -1.6, 0, 0.8, 0.8, 270, 90, true);
    arc(f, -0.6, 0.8, 1.0, 1.0, 200, 20, true);
    arc(f, 0.9, 0.7, 0.9, 0.9, 160, -30, true);
    arc(f, 1.8, 0, 0.7, 0.7, 100, -90, true);
    f.add_point(P{-1.6, -0.8});
}

void lightning(Figure& f) {
    poly(f, {{0.4, 3}, {-1, 0.2}, {0, 0.2}, {-0.8, -3}, {1.1, 0.8}, {0.1, 0.8}, {1.1, 3}}, true);
}

void music_note(Figure& f) {
    arc(f, -1.2, -2, 0.6, 0.42, 0, 360);
    arc(f, 1.2, -1.6, 0.6, 0.42, 0, 360);
    glyph(f, "M -0.6 -2 L -0.6 1.6 L 1.8 2 L 1.8 -1.6 M -0.6 1.0 L 1.8 1.4");
}

void snowflake(Figure& f) {
    for (int k = 0; k < 6; ++k) {
        const double a = rad(90 + 60 * k);
        const double c = std::cos(a), s = std::sin(a);
        auto at = [&](double along, double across) { return P{along * c - across * s, along * s + across * c}; };
        line(f, at(0, 0), at(2, 0));
        for (int b = 1; b <= 3; ++b) {
            const double d = 0.5 * b;
            // Side branches at 0.5, 1.0 and 1.5 along each arm, with lengths 0.43, 0.31 and 0.19.
            const double l = 0.55 - 0.12 * b;
            line(f, at(d, 0), at(d + l, l));
            line(f, at(d, 0), at(d + l, -l));
        }
    }
    star(f, 6, 0.4, 0.25);
}

void spider_web(Figure& f) {
    for (int k = 0; k < 12; ++k) {
        const double a = rad(30 * k);
        line(f, P{0, 0}, P{2 * std::cos(a), 2 * std::sin(a)});
    }
    Stroke& s = f.begin();
    for (int i = 0; i <= 12 * 9; ++i) {
        const double a = rad(30 * i);
        // 109 points 30 degrees apart make nine turns, with the radius growing from 0.2 to 1.95.
        const double r = 0.2 + 1.75 * i / (12.0 * 9);
        s.push_back(P{r * std::cos(a), r * std::sin(a)});
    }
}

void snail(Figure& f) {
    // The shell spiral is centred at (0, 0.4).
    polar(f, [](double t) { return 0.08 * std::exp(0.22 * t); }, 0, 4 * 2 * k_pi, 1500, 0, 0.4);
    glyph(f, "M -2.6 -1.2 L 1.6 -1.2 A 1.6 -0.6 0.6 0.6 270 450 L 1.4 0 M 1.7 0 L 1.9 1 M 2.0 -0.2 L 2.6 0.8");
    circle(f, 1.9, 1.05, 0.1);
    circle(f, 2.6, 0.85, 0.1);
}

void butterfly(Figure& f) {
    for (int side = -1; side <= 1; side += 2) {
        // Upper and lower wings leaning out from the body, each with a spot.
        curve(f,
              [side](double t) {
                  const double x = 1.15 * std::cos(t), y = 0.85 * std::sin(t);
                  const double a = rad(25.0 * side);
                  return P{side * 1.2 + x * std::cos(a) - y * std::sin(a), 0.75 + x * std::sin(a) + y * std::cos(a)};
              },
              0, 2 * k_pi, 300);
        curve(f,
              [side](double t) {
                  const double x = 0.8 * std::cos(t), y = 0.6 * std::sin(t);
                  const double a = rad(-30.0 * side);
                  return P{side * 0.85 + x * std::cos(a) - y * std::sin(a), -0.65 + x * std::sin(a) + y * std::cos(a)};
              },
              0, 2 * k_pi, 240);
        circle(f, side * 1.35, 0.8, 0.3);
    }
    arc(f, 0, 0, 0.15, 1.1, 0, 360);
    bezier(f, P{-0.05, 1.0}, P{-0.3, 1.8}, P{-0.8, 2.1});
    bezier(f, P{0.05, 1.0}, P{0.3, 1.8}, P{0.8, 2.1});
}

// ---- The table -------------------------------------------------------------------------------

struct FigureSpec {
    const char* name;
    // The glyph entries start at 0 and are sized at the end of figure_table.
    int points;
    std::function<void(Figure&)> draw;
    // An index into the ten palette pairs.
    int palette;
};

// Colour pairs: the path runs from the first to the second.
constexpr uint8_t k_palettes[10][2][3] = {
    {{255, 64, 32}, {255, 220, 0}},   {{0, 160, 255}, {160, 255, 255}}, {{40, 200, 60}, {200, 255, 100}},
    {{200, 60, 255}, {255, 150, 220}}, {{255, 255, 255}, {120, 120, 255}}, {{255, 128, 0}, {255, 40, 120}},
    {{90, 255, 180}, {0, 120, 90}},   {{255, 230, 140}, {200, 120, 40}}, {{255, 0, 0}, {255, 255, 255}},
    {{64, 255, 64}, {0, 64, 255}},
};

std::vector<FigureSpec> figure_table() {
    // 63 named figures; with 26 letters and 10 digits the table holds 99.
    std::vector<FigureSpec> t = {
        {"archimedean spiral", 7165, archimedean_spiral, 0},
        {"nautilus", 2800, log_spiral, 7},
        {"double spiral", 2400, fermat_spiral, 1},
        {"square spiral", 1800, square_spiral, 4},
        {"rings", 600, circle_figure, 9},
        {"three-petal rose", 900, [](Figure& f) { rose(f, 3, 1); }, 3},
        {"eight-petal rose", 1100, [](Figure& f) { rose(f, 4, 1); }, 5},
        {"knotted rose", 1500, [](Figure& f) { rose(f, 7.0 / 4.0, 4); }, 8},
        {"lissajous 3:2", 1200, [](Figure& f) { lissajous(f, 3, 2, k_pi / 2); }, 1},
        {"lissajous 5:4", 1600, [](Figure& f) { lissajous(f, 5, 4, k_pi / 2); }, 6},
        {"spirograph", 1800, [](Figure& f) { spirograph(f, 10, 3, 5, false); }, 0},
        {"outer spirograph", 1900, [](Figure& f) { spirograph(f, 7, 2, 3.2, true); }, 9},
        {"cardioid", 500, cardioid, 5},
        {"astroid", 450, astroid, 4},
        {"deltoid", 420, deltoid, 2},
        {"butterfly curve", 1800, butterfly_curve, 3},
        {"heart", 600, heart, 8},
        {"infinity", 700, lemniscate, 1},
        {"trefoil", 900, trefoil, 6},
        {"coil", 1300, coil, 7},
        {"koch snowflake", 1600, koch_snowflake, 1},
        {"hilbert curve", 2200, hilbert, 9},
        {"dragon curve", 2000, dragon, 0},
        {"sierpinski arrowhead", 1500, sierpinski, 5},
        {"gosper island", 1800, gosper, 6},
        {"levy curve", 1400, levy, 3},
        {"fern", 2000, fern, 2},
        {"bush", 1300, bush, 2},
        {"weed", 1500, weed, 6},
        {"tree", 1800, tree, 7},
        {"five-point star", 89, star5, 0},
        {"six-point star", 240, star6, 1},
        {"eight-point star", 300, star8, 5},
        {"sunburst", 900, sunburst, 0},
        {"seven-point star", 350, [](Figure& f) { star_polygon(f, 7, 3, 1); }, 3},
        {"twelve-point star", 600, [](Figure& f) { star_polygon(f, 12, 5, 1); }, 4},
        {"flower", 1000, flower, 3},
        {"tulip", 500, tulip, 8},
        {"leaf", 700, leaf, 2},
        {"palm", 900, palm, 2},
        {"cactus", 600, cactus, 6},
        {"mushroom", 500, mushroom, 8},
        {"sunflower", 1500, sunflower, 0},
        {"clover", 700, clover, 2},
        {"pine", 400, pine, 6},
        {"house", 400, house, 7},
        {"fish", 500, fish, 1},
        {"sailboat", 500, sailboat, 4},
        {"rocket", 550, rocket, 5},
        {"crown", 450, crown, 0},
        {"key", 450, key, 7},
        {"anchor", 600, anchor, 4},
        {"umbrella", 550, umbrella, 3},
        {"cat", 700, cat_face, 5},
        {"smiley", 600, smiley, 0},
        {"moon", 300, moon, 7},
        {"cloud", 500, cloud, 4},
        {"lightning", 250, lightning, 0},
        {"music notes", 350, music_note, 3},
        {"snowflake", 1600, snowflake, 1},
        {"spider web", 1500, spider_web, 4},
        {"snail", 900, snail, 7},
        {"butterfly", 1100, butterfly, 3},
    };
    for (int i = 0; i < 26; ++i) {
        const char* g = k_letters[i];
        // Letters take the palettes in turn; the digits below start three palettes later.
        t.push_back({"letter", 0, [g](Figure& f) { glyph(f, g); }, i % 10});
    }
    for (int i = 0; i < 10; ++i) {
        const char* g = k_digits[i];
        t.push_back({"digit", 0, [g](Figure& f) { glyph(f, g); }, (i + 3) % 10});
    }
    // Letters and digits share what the figures above leave (about 300 points each; the first
    // ones take one point more where the division leaves a remainder).
    int used = 0;
    // The glyph entries still count 0 here, so `used` is the named figures' 69614.
    for (const FigureSpec& s : t) used += s.points;
    const int glyphs = 36;
    const int left = k_total_points - used;
    // 80400 - 69614 = 10786 = 36 * 299 + 22, so the first 22 glyph entries take 300 points and the
    // other 14 take 299.
    for (int i = 0; i < glyphs; ++i) t[t.size() - glyphs + i].points = left / glyphs + (i < left % glyphs ? 1 : 0);
    return t;
}

// ---- Sampling and output ---------------------------------------------------------------------

double segment_length(P a, P b) { return std::hypot(b.x - a.x, b.y - a.y); }

// n points at equal spacing along the strokes (pen-up moves take no length), in order.
std::vector<P> resample(const Figure& fig, int n) {
    double total = 0;
    // Only segments inside a stroke add length, so the jumps between strokes get no points.
    for (const Stroke& s : fig.strokes)
        for (size_t i = 1; i < s.size(); ++i) total += segment_length(s[i - 1], s[i]);
    std::vector<P> out;
    out.reserve(n);
    double walked = 0;
    int next = 0;
    for (const Stroke& s : fig.strokes) {
        for (size_t i = 1; i < s.size() && next < n; ++i) {
            const double l = segment_length(s[i - 1], s[i]);
            // Point k goes at the middle of its share, (k + 0.5) * total / n. For a length of 10
            // and n = 5 that is 1, 3, 5, 7 and 9.
            while (next < n && (next + 0.5) * total / n <= walked + l) {
                // A zero-length segment puts its points on its start instead of dividing by zero.
                const double f = l > 0 ? ((next + 0.5) * total / n - walked) / l : 0;
                out.push_back(P{s[i - 1].x + (s[i].x - s[i - 1].x) * f, s[i - 1].y + (s[i].y - s[i - 1].y) * f});
                ++next;
            }
            walked += l;
        }
    }
    // Rounding at the very end of the path.
    while (int(out.size()) < n) out.push_back(fig.strokes.back().back());
    return out;
}

struct Sample {
    std::vector<float> values;  // x, y, r, g, b per point
    float half_width, half_height;
};

Sample make_sample(const FigureSpec& spec) {
    Figure fig;
    spec.draw(fig);
    std::vector<P> pts = resample(fig, spec.points);
    // The bounds come from the resampled points, not from the strokes.
    double lo_x = 1e300, hi_x = -1e300, lo_y = 1e300, hi_y = -1e300;
    for (P p : pts) {
        lo_x = std::min(lo_x, p.x);
        hi_x = std::max(hi_x, p.x);
        lo_y = std::min(lo_y, p.y);
        hi_y = std::max(hi_y, p.y);
    }
    // Scales the longer side of the bounds to 512, so its half extent comes out at about 256.
    const double scale = k_longest_side / std::max(hi_x - lo_x, hi_y - lo_y);
    const double cx = (lo_x + hi_x) / 2, cy = (lo_y + hi_y) / 2;
    Sample out{{}, 0.0f, 0.0f};
    const uint8_t(*pal)[3] = k_palettes[spec.palette];
    const int n = int(pts.size());
    for (int i = 0; i < n; ++i) {
        const float x = float((pts[i].x - cx) * scale);
        const float y = float((pts[i].y - cy) * scale);
        out.half_width = std::max(out.half_width, std::fabs(x));
        out.half_height = std::max(out.half_height, std::fabs(y));
        // t runs from 0 at the first point to 1 at the last, so the colour goes from the pair's
        // first colour to its second along the path.
        const double t = n > 1 ? double(i) / (n - 1) : 0;
        out.values.push_back(x);
        out.values.push_back(y);
        for (int c = 0; c < 3; ++c) {
            // Each channel is rounded to a whole byte before dividing by 255. With palette 0
            // halfway, green is 64 + 156 * 0.5 = 142.
            const long byte = std::lround(pal[0][c] + (pal[1][c] - pal[0][c]) * t);
            out.values.push_back(float(byte) / 255.0f);
        }
    }
    return out;
}

void put_int32(std::vector<unsigned char>& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    // Shifting writes the bytes low first whatever the host's byte order.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(u >> (8 * k)));
}

void put_float(std::vector<unsigned char>& out, float f) {
    uint32_t u;
    static_assert(sizeof u == sizeof f);
    // The float's bits are copied into an integer and written like one.
    __builtin_memcpy(&u, &f, sizeof u);
    put_int32(out, int32_t(u));
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, which is kept apart from the failures below.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_bturtles OUT_DIR\n");
        return 2;
    }
    const std::vector<FigureSpec> table = figure_table();
    int total = 0, fewest = 1 << 30, most = 0;
    for (const FigureSpec& s : table) {
        total += s.points;
        fewest = std::min(fewest, s.points);
        most = std::max(most, s.points);
    }
    // The table must match the constants; any mismatch is reported and the program exits before
    // writing anything.
    if (int(table.size()) != k_figure_count || total != k_total_points || fewest != k_fewest_points ||
        most != k_most_points) {
        std::fprintf(stderr, "gen_bturtles: %zu figures, %d points (%d..%d)\n", table.size(), total, fewest, most);
        return 1;
    }
    // The vector is sized before the loop so each iteration writes only its own element. Figures
    // share no state, because the tree's generator is local, so the result does not depend on
    // thread order or on whether OpenMP is on.
    std::vector<Sample> samples(table.size());
#pragma omp parallel for schedule(dynamic)
    for (int i = 0; i < int(table.size()); ++i) samples[i] = make_sample(table[i]);

    std::vector<unsigned char> image;
    put_int32(image, int32_t(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i) {
        // resample always returns exactly `points` points, so M matches the 5 * M floats that
        // follow.
        put_int32(image, table[i].points);
        for (float v : samples[i].values) put_float(image, v);
    }
    for (const Sample& s : samples) {
        // The corners run (x0, y1), (x0, y0), (x1, y1), (x1, y0), with x0 = -x1 and y0 = -y1
        // around the centred figure.
        const float corners[8] = {-s.half_width, s.half_height,  -s.half_width, -s.half_height,
                                  s.half_width,  s.half_height, s.half_width,  -s.half_height};
        for (float v : corners) put_float(image, v);
    }
    const std::string path = std::string(argv[1]) + "/BTURTLES.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "gen_bturtles: cannot write %s\n", path.c_str());
        return 1;
    }
    // A short write or a failed close both exit with 1.
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return (std::fclose(file) == 0 && written) ? 0 : 1;
}
