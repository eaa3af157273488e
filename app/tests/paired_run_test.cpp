// Slot 23 in a bounded run of the program with the default data: every variant-A character
// carries the paired interaction component, which ticks once a frame and stays idle, since
// no group of the default data offers a paired interaction.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/variants/character_variants.h"
#include "components/character_component23.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

constexpr uint32_t kFrames = 30;

TEST(PairedRun, EveryVariantACharacterCarriesSlot23AndTicksItIdleEachFrame) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    PairedCounts::Reset();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    int64_t variantA = 0;
    for (Character* character : BuiltCharacters()) {
        const bool isA = CharacterVariantA::CastAny(character) != nullptr;
        const CharacterComponent23* paired = CharacterComponent23::Of(character);
        EXPECT_EQ(paired != nullptr, isA) << "slot 23 belongs to variant A only";
        if (paired == nullptr) continue;
        ++variantA;
        EXPECT_EQ(paired->runner.GetCurrentNameHash(), HashName64("PairedIdle"));
        EXPECT_EQ(paired->selectedIndex, PairedInteraction::kNoRecord);
        for (const InteractionCandidate& record : paired->records) EXPECT_EQ(record.valid, 0);
    }
    EXPECT_GE(variantA, 8) << "the default data holds ten variant-A characters";
    const std::string each = std::to_string(kFrames * variantA);
    const std::string line = "paired: " + std::to_string(variantA) + " attached; " + each + " ticks, " +
                             each + " idle, " + std::to_string(PairedCounts::Refreshes()) +
                             " refreshes, 0 candidates, 0 begun";
    EXPECT_TRUE(capture.Contains(line)) << line;
    EndProgramRunForTests();
}

}  // namespace
