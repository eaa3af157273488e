// What the exposure messages and bone effects of the characters did in a bounded run of the
// program with the default data, whose effects file lays a warm volume under two watchers.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/core/hit_run_counts.h"
#include "character/variants/character_variants.h"
#include "engine/animation/character_pose.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/effects/effect_system.h"
#include "engine/spatial/volume_service.h"
#include "entities/effect_slot_list.h"
#include "entities/types/bone_effects.h"

namespace {

struct ExposureLine {
    uint64_t volume = 0, state = 0, sphere = 0, started = 0, refreshed = 0, released = 0;
};

bool ReadExposureLine(const ScopedLogCapture& capture, ExposureLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(line.text.c_str(),
                                     "exposure: %" SCNu64 " volume, %" SCNu64 " state and %" SCNu64
                                     " sphere messages; bone effects: %" SCNu64 " started, %" SCNu64
                                     " refreshed, %" SCNu64 " released",
                                     &out->volume, &out->state, &out->sphere, &out->started, &out->refreshed,
                                     &out->released);
        if (read == 6) return true;
    }
    return false;
}

bool ReadHandledEventMessages(const ScopedLogCapture& capture, uint64_t* out) {
    for (const LogLine& line : capture.Lines()) {
        const char* at = std::strstr(line.text.c_str(), " fact refreshes wrote; ");
        if (line.text.rfind("hits: ", 0) == 0 && at != nullptr &&
            std::sscanf(at, " fact refreshes wrote; %" SCNu64 " event messages", out) == 1)
            return true;
    }
    return false;
}

class ExposureRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetExposureCounts();
        HitRunCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

// The characters standing in the volume send themselves a volume message each frame, and
// their own message handling takes every one; no effect is left running once the world goes.
TEST_F(ExposureRunTest, CharactersInTheWarmVolumeSendThemselvesAMessageEachFrameThatTheyHandle) {
    constexpr uint64_t kFrames = 40;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);

    const auto characters = static_cast<uint64_t>(BuiltCharacterCount());
    ASSERT_GT(characters, 0u);
    ExposureLine line;
    ASSERT_TRUE(ReadExposureLine(capture, &line));
    EXPECT_GT(line.volume, 0u);
    EXPECT_LE(line.volume, characters * kFrames) << "one volume message a character a frame at most";
    EXPECT_LE(line.sphere, characters * kFrames);
    const ExposureCounts counts = GetExposureCounts();
    EXPECT_EQ(counts.volumeMessages, line.volume);
    EXPECT_EQ(counts.stateMessages, line.state);
    EXPECT_EQ(counts.sphereMessages, line.sphere);

    uint64_t handled = 0;
    ASSERT_TRUE(ReadHandledEventMessages(capture, &handled));
    EXPECT_GE(handled, line.volume + line.state + line.sphere);
    ReleaseGameBuild();
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
}

// A character of an effect-carrying kind whose type names a skeleton is posed at its place
// each frame; the bone the data's table names lies in the warm volume, so the character
// starts the table's effect on it in its first frame and refreshes it in every later one.
// The effect goes with the character when the game build is released, and so does its pose.
TEST_F(ExposureRunTest, ACarriersBoneInTheWarmVolumeKeepsTheTablesEffectUntilTheCarrierGoes) {
    constexpr uint64_t kFrames = 40;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);

    const uint64_t bone = HashName64("bone.hand_left");
    uint64_t carriers = 0;
    for (const Character* character : BuiltCharacters()) {
        // The data's carrier; a rider of the same kind sits far from the warm volume.
        if (character->effectSlots == nullptr || character->carrierHandle.IsLive()) continue;
        // The thrower and the keeper carry effect slots too, and stand far from the volume.
        auto* entity = const_cast<Character*>(character);
        if (CharacterVariantD::CastAny(entity) != nullptr || CharacterVariantE::CastAny(entity) != nullptr)
            continue;
        ++carriers;
        ASSERT_NE(character->pose, nullptr);
        EXPECT_EQ(Entity::GetPoseComponent(character), &character->pose->component);
        EXPECT_EQ(character->animationDriver.skeleton, &character->pose->skeleton);
        ASSERT_NE(character->effectComponent, nullptr);
        EXPECT_EQ(character->pose->placements, kFrames + 1) << "at its spawn and in every frame";
        Transform at;
        ASSERT_TRUE(Skeleton::GetBoneTransform(&character->pose->skeleton,
                                               Skeleton::FindBone(&character->pose->skeleton, bone), &at));
        EXPECT_TRUE(
            VolumeService::QueryPoint(VolumeService::Get(), at.position, nullptr, nullptr, nullptr, 0));
        const EffectSlotEntry& slot = character->effectSlots->entries[0];
        const LiveEffect* effect = EffectSystem::GetRecord(EffectSystem::Get(), {slot.effect, slot.effectId});
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->owner, character->GetHandle());
        EXPECT_EQ(effect->boneName, bone);
        EXPECT_EQ(effect->name, HashName64("effect.bone_glow"));
    }
    ASSERT_EQ(carriers, 1u) << "the data's carrier";

    ExposureLine line;
    ASSERT_TRUE(ReadExposureLine(capture, &line));
    EXPECT_EQ(line.started, carriers);
    EXPECT_EQ(line.refreshed, carriers * (kFrames - 1));
    EXPECT_EQ(line.released, 0u);
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), static_cast<int32_t>(carriers));

    // Every posed character holds one pose, the carrier among them, and so does every prop
    // spawned with a skeleton.
    int64_t posed = 0;
    for (const Character* character : BuiltCharacters()) posed += character->pose != nullptr ? 1 : 0;
    ForEachEntity(
        [](WorldEntity* entity, void* count) {
            *static_cast<int64_t*>(count) += SpawnPoses::Of(entity) != nullptr ? 1 : 0;
            return true;
        },
        &posed);
    EXPECT_EQ(CharacterPose::LiveCount(), posed);
    ReleaseGameBuild();
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
    EXPECT_EQ(CharacterPose::LiveCount(), 0);
}

}  // namespace
