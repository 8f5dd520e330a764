// The ray colour and the anti-aliased ray drawer.
#include <gtest/gtest.h>

#include <vector>

#include "effect/render/RayColor.h"
#include "effect/render/WuLineSingle.h"
#include "tests/render/RenderTestSupport.h"

namespace {

std::vector<WuStep> StepsOf(float x0, float y0, float x1, float y1, float lengthFactor = 1.0f) {
    std::vector<WuStep> steps;
    ForEachWuStep(x0, y0, x1, y1, lengthFactor, [&](const WuStep& s) { steps.push_back(s); });
    return steps;
}

// A 16 × 16 plane; rays are drawn in green unless told otherwise.
struct Plane {
    std::vector<float> cells = std::vector<float>(256, 0.0f);
    float at(int x, int y) const { return cells[y * 16 + x]; }
    void Ray(float x0, float y0, float x1, float y1, int channel = 1, float colorMul = 1.0f, float lf = 1.0f) {
        WuLineSingle(cells.data(), 16, 16, x0, y0, x1, y1, channel, colorMul, lf);
    }
    int NonZero() const { return static_cast<int>(cells.size() - std::count(cells.begin(), cells.end(), 0.0f)); }
};

// `exact` holds the floats that the mixed single and double arithmetic gives; `published` six figures.
TEST(Rays, ColorMatchesWorkedValues) {
    DefaultRaySettings();
    const float centre = 0.01600000075995922f, capped = 5.06030373e-09f;
    const struct { const char* name; int a, b; float published[3], exact[3]; } rows[] = {
        {"right 100", 100, 0, {0.0119464f, 0.0115090f, 0.0110329f}, {0.0119463978f, 0.0115089826f, 0.0110329036f}},
        {"down 100", 0, 100, {0.0119464f, 0.0115090f, 0.0110329f}, {0.0119463978f, 0.0115089826f, 0.0110329036f}},
        {"right 250", 250, 0, {0.00173762f, 0.00119297f, 0.000742894f}, {0.0017376215f, 0.00119296508f, 0.000742894306f}},
        {"right 600, all capped", 600, 0, {5.0603e-09f, 5.0603e-09f, 5.0603e-09f}, {capped, capped, capped}},
        {"centre", 0, 0, {0.016f, 0.016f, 0.016f}, {centre, centre, centre}},
        // Here the amplitude 0.01f widened to double, not 0.01, decides the last bit.
        {"right 1", 1, 0, {0.0159995f, 0.0159995f, 0.0159994f}, {0.0159995463f, 0.0159994885f, 0.0159994252f}},
    };
    for (const auto& row : rows) {
        float rgb[3];
        GetColor(rgb, row.a, row.b);
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(rgb[c] == row.exact[c] && RayColorComponent(row.a, row.b, c) == row.exact[c]) << row.name << " " << c;
            EXPECT_NEAR(rgb[c], row.published[c], 5e-6 * row.published[c]) << row.name << " " << c;
        }
    }
    // Only horizontal offsets are stretched by the aspect; rows beyond 46340 still square exactly.
    const struct { float aspect; int a0, b0, a1, b1; } same[] = {{2, 50, 0, 0, 100}, {1, -37, -11, 37, 11}, {1, 0, 50000, 50000, 0}};
    for (const auto& s : same) {
        g_Aspect = s.aspect;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(RayColorComponent(s.a0, s.b0, c), RayColorComponent(s.a1, s.b1, c)) << s.a0 << "," << s.b0;
    }
}

// A ray toward negative offsets wraps and starts at its far end; degenerate rays still step.
TEST(Rays, FarEndFirstWrappingAndDegenerateRays) {
    DefaultRaySettings();
    const std::vector<WuStep> steps = StepsOf(0, 0, -5, -2);
    ASSERT_EQ(steps.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(steps[i].column, -5 + i);
    EXPECT_TRUE(steps[0].row == -2 && steps[0].a == -5 && steps[0].b == -2) << "offsets are from (x0, y0) as passed";
    // The running sum of 0.4f ends a hair below 0 (-2 + 5 × 0.4f would be exactly 0).
    EXPECT_TRUE(steps[5].position < 0.0f && steps[5].row == -1);
    Plane plane;
    plane.Ray(0, 0, -5, -2);
    EXPECT_EQ(plane.at(11, 14), RayColorComponent(-5, -2, 1));
    EXPECT_TRUE(plane.at(11, 15) == 0.0f && plane.at(0, 15) > 0.0f && plane.at(0, 0) > 0.0f);
    EXPECT_EQ(plane.NonZero(), 11) << "two cells a step but the first's, whose second has weight 0";

    const struct { const char* name; float x0, y0, x1, y1; bool xMajor; int steps, column, row; float weight; } rows[] = {
        {"points coincide", 2.5f, 3.25f, 2.5f, 3.25f, true, 1, 2, 3, 0.25f}, {"vertical", 1.25f, 0.0f, 1.25f, 5.0f, false, 6, 1, 0, 0.25f},
        {"45 degrees is x-major", 0, 0, 3, 3, true, 4, 0, 0, 0.0f},          {"steep", 0, 0, 1, 4, false, 5, 0, 0, 0.0f},
    };
    for (const auto& row : rows) {
        const std::vector<WuStep> steps = StepsOf(row.x0, row.y0, row.x1, row.y1);
        ASSERT_EQ(static_cast<int>(steps.size()), row.steps) << row.name;
        const WuStep& s = steps[0];
        EXPECT_TRUE(s.xMajor == row.xMajor && s.column == row.column && s.row == row.row && s.weight == row.weight) << row.name;
    }
    // A vertical ray keeps its weights on every row: 0.75 to column 1, 0.25 to column 2.
    Plane vertical;
    vertical.Ray(1.25f, 0.0f, 1.25f, 5.0f);
    for (int y = 0; y <= 5; ++y)
        EXPECT_TRUE(vertical.at(1, y) == 0.75f * RayColorComponent(0, y, 1) && vertical.at(2, y) == 0.25f * RayColorComponent(0, y, 1)) << y;
    EXPECT_EQ(vertical.NonZero(), 12);
}

// Each step draws two cells along the minor axis: the first at (x, y) with 1 − weight of the
// colour at offset (a, b) times the multiplier, the next with weight; a weight-0 cell stays 0. A
// fractional start moves no step: the position starts at the start's own minor coordinate,
// whatever the gradient and the fraction of its major one. Offsets are from (x0, y0) as passed.
TEST(Rays, StepsDrawTwoCellsAndAFractionalStartIsNotCorrected) {
    DefaultRaySettings();
    struct Step { int x, y; float weight; int a, b; };
    const struct { const char* name; bool xMajor; float x0, y0, x1, y1; std::vector<Step> steps; } rows[] = {
        // x-major, g = 0.33333334f.
        {"shallow from the origin", true, 0, 0, 3, 1, {{0, 0, 0, 0, 0}, {1, 0, 0.33333334f, 1, 0}, {2, 0, 0.6666667f, 2, 0}, {3, 1, 0, 3, 1}}},
        // x-major, g = 0.5: rows k and k + 1 of columns 0 to 4.
        {"shallow", true, 0.75f, 0.25f, 4.75f, 2.25f,
         {{0, 0, 0.25f, -1, 0}, {1, 0, 0.75f, 0, 0}, {2, 1, 0.25f, 1, 1}, {3, 1, 0.75f, 2, 1}, {4, 2, 0.25f, 3, 2}}},
        // y-major from the far end (0.25, 0.5), g = 0.25: columns k and k + 1 of rows 0 to 4.
        {"steep, far end first", false, 1.25f, 4.5f, 0.25f, 0.5f,
         {{0, 0, 0.25f, -1, -5}, {0, 1, 0.5f, -1, -4}, {0, 2, 0.75f, -1, -3}, {1, 3, 0, 0, -2}, {1, 4, 0.25f, 0, -1}}},
    };
    for (const auto& row : rows) {
        Plane plane;
        plane.Ray(row.x0, row.y0, row.x1, row.y1, 2, 0.5f);
        int drawn = 0;
        for (const Step& s : row.steps) {
            const float value = RayColorComponent(s.a, s.b, 2) * 0.5f;
            const float second = row.xMajor ? plane.at(s.x, s.y + 1) : plane.at(s.x + 1, s.y);
            EXPECT_TRUE(plane.at(s.x, s.y) == (1.0f - s.weight) * value && second == s.weight * value)
                << row.name << " (" << s.x << ", " << s.y << ")";
            drawn += 1 + (s.weight > 0.0f);
        }
        EXPECT_EQ(plane.NonZero(), drawn) << row.name;
    }
}

// Rays merge by maximum: drawing twice or in any order gives the same plane; brighter cells stay.
TEST(Rays, MergeByMaximumAndHalfLengthFactor) {
    DefaultRaySettings();
    const float rays[][3] = {{13, 2, 1.0f}, {-7, 9, 0.6f}, {3, -20, 1.0f}, {-11, -11, 0.83f}, {0, 0, 1.0f}};
    Plane forward, backward;
    forward.cells[3] = backward.cells[3] = 1.0f;
    for (const auto& r : rays) forward.Ray(0, 0, r[0], r[1], 2, 0.7f, r[2]);
    for (int i = 9; i >= 0; --i) backward.Ray(0, 0, rays[i / 2][0], rays[i / 2][1], 2, 0.7f, rays[i / 2][2]);
    EXPECT_EQ(forward.cells, backward.cells);
    EXPECT_EQ(forward.at(3, 0), 1.0f);
    // A length factor of 0.5 doubles the colour offsets on the same pixels.
    const std::vector<WuStep> full = StepsOf(0, 0, 7, 3, 1.0f), half = StepsOf(0, 0, 7, 3, 0.5f);
    ASSERT_EQ(full.size(), half.size());
    for (std::size_t i = 0; i < full.size(); ++i)
        EXPECT_TRUE(half[i].column == full[i].column && half[i].row == full[i].row && half[i].weight == full[i].weight &&
                    half[i].a == 2 * full[i].a && half[i].b == 2 * full[i].b) << i;
}

}  // namespace
