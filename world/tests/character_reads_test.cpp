/*
 * Checks two reads of a character: whether a component blocks it, and the parameters that describe
 * its respawn. The second copies tuning keys, the behaviour root and the presence of an animation
 * component into a parameter set, which is read back by key with defaults that differ from the
 * expected values, so a missing key fails.
 */
#include "world/character_reads.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "navigation/tuning_record.h"

namespace {

TEST(CharacterReads, EitherBlockReportingComponentAloneBlocksTheCharacter) {
    // The full truth table of the two flags: either one suffices, and both together do not cancel
    // out.
    const struct {
        uint8_t first, second;
        bool blocked;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
    for (const auto& c : cases) {
        Character character;
        character.componentBlocks[0] = c.first;
        character.componentBlocks[1] = c.second;
        EXPECT_EQ(HasBlockingComponent(&character), c.blocked) << int(c.first) << " " << int(c.second);
    }
}

TEST(CharacterReads, ASuccessorIsDescribedByItsPredecessorsTuningRootAndAnimation) {
    TuningRecord tuning{};
    tuning.typeDefinitionKey = 0x11;
    tuning.tickProfileKey = 0x22;
    tuning.movementModeName = 0x33;
    tuning.reducedModeRequested = 1;
    Character character;
    character.tuningRecord = &tuning;
    character.behaviourRoot = 0x44;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&character, &animation);

    SpawnParameterSet parameters;
    DescribeRespawn(&character, &parameters);
    EXPECT_EQ(SpawnParameterSet::GetU64(&parameters, TuningKeys::kTypeDefinition, 0), 0x11u);
    EXPECT_EQ(SpawnParameterSet::GetU64(&parameters, TuningKeys::kTickProfile, 0), 0x22u);
    EXPECT_EQ(SpawnParameterSet::GetU64(&parameters, TuningKeys::kMovementModeName, 0), 0x33u);
    EXPECT_TRUE(SpawnParameterSet::GetBool(&parameters, TuningKeys::kReducedMode, false));
    EXPECT_EQ(parameters.behaviourRoot, 0x44u);
    EXPECT_EQ(parameters.animationComponent, 1);
    // The component is declared after the character and dies before it, so it must be detached;
    // the second description also needs it gone.
    Entity::SetAnimationComponent(&character, nullptr);

    // Without tuning or animation the successor gets neither, only the root.
    character.tuningRecord = nullptr;
    SpawnParameterSet bare;
    DescribeRespawn(&character, &bare);
    // Find tells an absent key from one stored as zero, which a read with default 0 could not.
    EXPECT_EQ(SpawnParameterSet::Find(&bare, TuningKeys::kTypeDefinition), nullptr);
    EXPECT_EQ(bare.behaviourRoot, 0x44u);
    EXPECT_EQ(bare.animationComponent, 0);
}

}  // namespace
