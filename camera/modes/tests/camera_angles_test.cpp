#include "camera/modes/camera_angles.h"

#include <gtest/gtest.h>

namespace {

TEST(WrapDegrees, WrapsIntoTheClosedHalfTurnRange) {
    struct Case {
        float in, out;
    };
    for (const Case& k :
         {Case{540.0f, 180.0f}, Case{-190.0f, 170.0f}, Case{190.0f, -170.0f}, Case{-180.0f, -180.0f},
          Case{720.0f, 0.0f}, Case{-540.0f, -180.0f}, Case{45.0f, 45.0f}}) {
        float out = 0.0f;
        EXPECT_EQ(*WrapDegrees(&out, k.in), k.out) << k.in;
    }
}

}  // namespace
