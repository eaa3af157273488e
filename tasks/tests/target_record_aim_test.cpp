/*
 * Checks that the aim test starts from the owner's eye position and fails when either the owner or
 * the record is null.
 */
#include "tasks/target_record_aim.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/current_target_record.h"

namespace {

TEST(TargetRecordAim, AnOwnerAimsAlongItsRecordFromItsEyesAndNeedsBoth) {
    Character owner;
    owner.transform.position = Vec4{4.0f, 0.0f, -1.0f, 1.0f};
    const CurrentTargetRecord record{};
    const Vec4 point{4.0f, 1.0f, 9.0f, 1.0f};
    Transform eye;
    owner.GetEyeTransform(&eye);

    Vec4 start{};
    // Asserted rather than expected, because the distance check below means nothing unless the
    // call succeeded and filled start.
    ASSERT_TRUE(TargetRecordAimTest(&owner, &record, false, point, &start));
    EXPECT_NEAR(Length3(start - eye.position), 0.0f, 1e-6f);
    EXPECT_FALSE(TargetRecordAimTest(nullptr, &record, true, point, &start));
    EXPECT_FALSE(TargetRecordAimTest(&owner, nullptr, true, point, &start));
}

}  // namespace
