#include <gtest/gtest.h>

#include "Util/Smart_Utils.h"

// PF_LRect lives in the global namespace, so its operators must too for gtest to find them.
static bool operator==(const PF_LRect& a, const PF_LRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& out, const PF_LRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(RectHelpers, IsEmptyRect) {
    struct Case {
        const char* name;
        PF_LRect rect;
        bool empty;
    };
    const Case cases[] = {
        {"zero width", {0, 0, 0, 5}, true},
        {"inverted horizontally", {5, 0, 3, 10}, true},
        {"zero height", {0, 4, 5, 4}, true},
        {"inverted vertically", {0, 10, 5, 3}, true},
        {"one pixel: right is one past the column", {0, 0, 1, 1}, false},
        {"negative coordinates compare signed", {-5, -5, -4, -4}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsEmptyRect(&c.rect), c.empty) << c.name;
    }
}

TEST(RectHelpers, UnionLRect) {
    struct Case {
        const char* name;
        PF_LRect source, destination, expected;
    };
    const Case cases[] = {
        {"empty destination takes the source", {10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}},
        {"empty destination takes an empty source too", {7, 7, 7, 7}, {0, 0, 0, 0}, {7, 7, 7, 7}},
        {"destination empty by height only", {1, 2, 3, 4}, {0, 5, 10, 5}, {1, 2, 3, 4}},
        {"empty source adds nothing", {50, 50, 40, 60}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"overlap widens each side", {5, -5, 20, 8}, {0, 0, 10, 10}, {0, -5, 20, 10}},
        {"contained source changes nothing", {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"disjoint negative source", {-30, -20, -10, -5}, {0, 0, 10, 10}, {-30, -20, 10, 10}},
    };
    for (const Case& c : cases) {
        PF_LRect destination = c.destination;
        UnionLRect(&c.source, &destination);
        EXPECT_EQ(destination, c.expected) << c.name;
    }
}

TEST(RectHelpers, IsEdgePixelCountsRightAndBottomAsBorder) {
    struct Case {
        const char* name;
        int x, y;
        bool edge;
    };
    const Case cases[] = {
        {"right column", 10, 5, true},
        {"bottom row", 5, 10, true},
        {"top-left corner", 0, 0, true},
        {"bottom-right corner", 10, 10, true},
        {"left column at the bottom", 0, 10, true},
        {"last column inside is not border", 9, 5, false},
        {"right line below the span", 10, 11, false},
        {"left of the left column", -1, 0, false},
        {"top line beyond the right", 11, 0, false},
        {"interior", 5, 5, false},
    };
    PF_LRect rect{0, 0, 10, 10};
    for (const Case& c : cases) {
        EXPECT_EQ(IsEdgePixel(&rect, c.x, c.y), c.edge) << c.name;
    }
    EXPECT_EQ(rect, (PF_LRect{0, 0, 10, 10}));
}

}  // namespace
