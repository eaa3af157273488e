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

TEST(LerpDegrees, BlendsAlongTheShorterWayAndWrapsTheResult) {
    struct Case {
        float from, to, t, out;
    };
    for (const Case& k : {
             Case{170.0f, -170.0f, 0.5f, 180.0f},   // across the half turn, not through 0
             Case{-170.0f, 170.0f, 0.5f, -180.0f},  // the same crossing from the other side
             Case{10.0f, 50.0f, 0.25f, 20.0f},
             Case{350.0f, 10.0f, 0.5f, 0.0f},   // from outside the range: the blend is wrapped
             Case{0.0f, 180.0f, 0.5f, -90.0f},  // exactly half a turn goes the negative way
             Case{0.0f, -180.0f, 0.5f, -90.0f},
             Case{20.0f, 20.0f + 720.0f, 1.0f, 20.0f},  // whole turns of difference are dropped
             Case{-90.0f, 90.0f, 0.0f, -90.0f},
             Case{30.0f, 60.0f, 1.0f, 60.0f},
         }) {
        float out = 0.0f;
        EXPECT_EQ(LerpDegrees(&out, k.from, k.to, k.t), &out);
        EXPECT_NEAR(out, k.out, 1e-4f) << k.from << " -> " << k.to << " at " << k.t;
    }
}

}  // namespace
