// The rectangle helpers on the cases that tell inclusive bounds from exclusive ones.
#include <gtest/gtest.h>

#include <array>

#include "Util/Smart_Utils.h"

namespace {

// Turning the rectangle into an array lets EXPECT_EQ compare two rectangles and print them on
// failure.
std::array<A_long, 4> Corners(const PF_LRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A rectangle counts as empty when right ≤ left or bottom ≤ top; right and bottom are exclusive,
// so {0, 0, 1, 1} covers one pixel.
TEST(RectHelpers, IsEmptyRect) {
    struct Case { const char* name; PF_LRect rect; bool empty; };
    const Case cases[] = {
        {"zero width", {0, 0, 0, 5}, true},
        {"inverted horizontally", {5, 0, 3, 10}, true},
        {"zero height", {0, 4, 5, 4}, true},
        {"one pixel: right is one past the column", {0, 0, 1, 1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsEmptyRect(&c.rect), c.empty) << c.name;
}

// An empty destination is replaced by the source, even when the source is empty too; an empty
// source leaves the destination unchanged. Otherwise each side widens on its own: {5, −5, 20, 8} ∪
// {0, 0, 10, 10} gives {0, −5, 20, 10}.
TEST(RectHelpers, UnionLRect) {
    struct Case { const char* name; PF_LRect source, destination, expected; };
    const Case cases[] = {
        {"empty destination takes the source", {10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}},
        {"and takes an empty source too", {7, 7, 7, 7}, {0, 0, 0, 0}, {7, 7, 7, 7}},
        {"destination empty by height only", {1, 2, 3, 4}, {0, 5, 10, 5}, {1, 2, 3, 4}},
        {"empty source adds nothing", {50, 50, 40, 60}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"overlap widens each side, signed", {5, -5, 20, 8}, {0, 0, 10, 10}, {0, -5, 20, 10}},
    };
    for (const Case& c : cases) {
        PF_LRect destination = c.destination;
        UnionLRect(&c.source, &destination);
        EXPECT_EQ(Corners(destination), Corners(c.expected)) << c.name;
    }
}

// Both bounds inclusive on both axes; a point on an edge's line beyond the other axis' span is not
// on the border.
TEST(RectHelpers, IsEdgePixel) {
    struct Case { const char* name; int x, y; bool edge; };
    // On the rectangle (-4, 2, 10, 12).
    const Case cases[] = {
        {"right column", 10, 5, true},          {"bottom row", 5, 12, true},
        {"left column", -4, 7, true},           {"top row", 3, 2, true},
        {"top-left corner", -4, 2, true},       {"top-right corner", 10, 2, true},
        {"bottom-left corner", -4, 12, true},   {"bottom-right corner", 10, 12, true},
        {"last column inside", 9, 5, false},    {"last row inside", 5, 11, false},
        {"right line below the span", 10, 13, false}, {"right line above the span", 10, 1, false},
        {"bottom line beyond the right", 11, 12, false}, {"bottom line before the left", -5, 12, false},
        {"left of the left column", -5, 2, false}, {"top line beyond the right", 11, 2, false},
    };
    // The rectangle is left non-const so that the check on the next line can confirm IsEdgePixel
    // reads it without changing it.
    PF_LRect rect{-4, 2, 10, 12};
    for (const Case& c : cases) {
        EXPECT_EQ(IsEdgePixel(&rect, c.x, c.y), c.edge) << c.name;
        // The corners are checked again after every call, so a write on any one case would show up
        // on that case's name.
        EXPECT_EQ(Corners(rect), (std::array<A_long, 4>{-4, 2, 10, 12})) << c.name;
    }
}

}  // namespace
