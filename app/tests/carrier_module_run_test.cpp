// The carrier module in a bounded run of the program with the default data: the one
// character of the carrier type, linked to the first watcher, takes module 44 at the start and
// waits in its idle state, since no player character rides a carrier and the run plays in
// mode 0, where nothing is engaged.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "behaviour/modules/behaviour_module44.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

constexpr uint32_t kFrames = 30;

TEST(CarrierModuleRun, TheCarrierCharacterTakesTheModuleAndWaitsIdle) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CarrierModuleCounts::Reset();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    int32_t carriers = 0;
    for (Character* character : BuiltCharacters()) {
        if (character->typeRef.key != WorldBuild::ParseKeyText("carrier")) continue;
        ++carriers;
        EXPECT_EQ(character->GetLinkedEntityHandle().Resolve(), World::FindEntityById(101))
            << "linked to watch_1";
        ASSERT_EQ(Character::GetActiveModuleIndex(character), 44);
        const auto* module = static_cast<const BehaviourModule44*>(Character::GetActiveModule(character));
        EXPECT_EQ(module->runner.GetCurrentDescriptor(), &BehaviourModule44::kIdle);
        EXPECT_EQ(module->nextEngageTime, kNeverTime);
    }
    EXPECT_EQ(carriers, 1);
    EXPECT_EQ(CarrierModuleCounts::Activations(), 1u);
    EXPECT_GE(CarrierModuleCounts::IdleTicks(), kFrames - 3) << "an idle tick each frame from the start";
    EXPECT_LE(CarrierModuleCounts::IdleTicks(), kFrames);
    const std::string line = "carrier module: 1 activated; " +
                             std::to_string(CarrierModuleCounts::IdleTicks()) +
                             " idle ticks, 0 approaches, 0 boardings, 0 engagements";
    EXPECT_TRUE(capture.Contains(line)) << line;
    EndProgramRunForTests();
}

}  // namespace
