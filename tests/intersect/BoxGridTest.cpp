// The box grid that narrows the Intersect command's pair and inside tests.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "intersect/BoxGrid.h"

namespace {

TEST(BoxGridTest, FindsOverlappingBoxesAndSurvivesABoxThatIsNotANumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<SBox> boxes = {
        {{0, 0, 0}, {1, 1, 1}},
        {{5, 5, 5}, {6, 6, 6}},
        {{nan, 0, 0}, {1, nan, 1}},
        {{0.5f, 0.5f, 0.5f}, {2, 2, 2}},
    };
    CBoxGrid grid(boxes);
    // The box that is not a number can be in no cell of its own: it may come
    // back as a candidate anywhere (the exact tests decide), never crash.
    auto found = [&](const SBox& query) {
        std::vector<int> result;
        for (int i : grid.Query(query))
            if (i != 2) result.push_back(i);
        return result;
    };
    EXPECT_EQ(found({{0.9f, 0.9f, 0.9f}, {1.1f, 1.1f, 1.1f}}), (std::vector<int>{0, 3}));
    EXPECT_EQ(found({{5.5f, 5.5f, 5.5f}, {7, 7, 7}}), (std::vector<int>{1}));
    found({{nan, nan, nan}, {nan, nan, nan}});
}

}  // namespace
