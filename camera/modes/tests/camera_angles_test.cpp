/*
 * Checks two angle helpers against small tables; each helper writes through its out pointer and
 * returns that pointer, so the tests dereference the call itself.
 */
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

TEST(LerpDegrees, BlendsTheShortWayRoundAndWraps) {
    struct Case {
        float from, to, t, out;
    };
    // An exact half turn runs against its sign: 0 to 180 passes through -90, and 0 to -180 through
    // 90. At t = 1, 170 to -170 advances 20 to 190, which wraps to -170.
    for (const Case& k : {Case{170.0f, -170.0f, 0.5f, 180.0f}, Case{-170.0f, 170.0f, 0.5f, -180.0f},
                          Case{10.0f, 50.0f, 0.25f, 20.0f}, Case{0.0f, 180.0f, 0.5f, -90.0f},
                          Case{0.0f, -180.0f, 0.5f, 90.0f}, Case{170.0f, -170.0f, 1.0f, -170.0f},
                          Case{-90.0f, 90.0f, 0.0f, -90.0f}}) {
        float out = 0.0f;
        EXPECT_NEAR(*LerpDegrees(&out, k.from, k.to, k.t), k.out, 1e-4f)
            << k.from << " " << k.to << " " << k.t;
    }
}

}  // namespace
