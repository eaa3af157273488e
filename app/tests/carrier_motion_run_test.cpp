// Carrier motion in a bounded run of the program with the default data: each data carrier takes
// its motion step, reads its ground probe (one frame behind, so from the second frame) and
// projects its move target in every frame.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/world_passage.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

constexpr uint32_t kFrames = 60;

struct MotionLine {
    uint64_t steps = 0, groundHits = 0, moveTargets = 0, fastChanges = 0, followFrames = 0;
};

bool ReadMotionLine(const ScopedLogCapture& capture, MotionLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(
            line.text.c_str(),
            "carrier motion: %" SCNu64 " motion steps, %" SCNu64 " ground hits, %" SCNu64
            " move targets, %" SCNu64 " fast changes, %" SCNu64 " follow frames",
            &out->steps, &out->groundHits, &out->moveTargets, &out->fastChanges, &out->followFrames);
        if (read == 5) return true;
    }
    return false;
}

TEST(CarrierMotionRun, TheDataCarriersStepTheirMotionProbeTheGroundAndProjectTheirTargets) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantB::MotionCounts& counts = CharacterVariantB::GetMotionCounts();
    for (std::atomic<uint64_t>* c : {&counts.motionSteps, &counts.groundHits, &counts.moveTargets,
                                     &counts.fastChanges, &counts.followFrames})
        c->store(0);
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    uint64_t carriers = 0;
    for (Character* character : BuiltCharacters()) {
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
        if (carrier == nullptr) continue;
        ++carriers;
        SCOPED_TRACE(character->GetDisplayName());
        EXPECT_EQ(carrier->moveTargetSet, 1) << "its target ahead is projected";
        EXPECT_NE(carrier->lastSteerValue, -1.0f) << "its ground probe answered";
        EXPECT_EQ(carrier->steerBlockSet, 1) << "its transform was snapshot";
        const Vec4 d = carrier->smoothedPosition.position - carrier->transform.position;
        EXPECT_LT(d.x * d.x + d.z * d.z, 1.0f) << "its smoothed position keeps up with it";
    }
    ASSERT_EQ(carriers, 2u) << "the two reach characters";

    MotionLine line;
    ASSERT_TRUE(ReadMotionLine(capture, &line));
    EXPECT_EQ(line.steps, carriers * kFrames) << "one motion step a frame each";
    EXPECT_EQ(line.moveTargets, carriers * kFrames);
    EXPECT_EQ(line.groundHits, carriers * (kFrames - 1)) << "the ground answers from the second frame";
    WorldPassage::RemoveCharactersAtShutdown();
    EndProgramRunForTests();
}

}  // namespace
