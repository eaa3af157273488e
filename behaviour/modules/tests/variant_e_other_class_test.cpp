// A type record that lists the variant-E kinds for a character of another class: the table
// builds them and the selection asks each, but none may start, and frames of selection later
// nothing runs.

#include <gtest/gtest.h>

#include "behaviour/behaviour_module_table.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"

namespace {

GameTime Seconds(int64_t s) {
    // Whole seconds sit above 32 fractional bits: Seconds(1) is 4294967296, so a raw step of 1 is
    // far below a millisecond.
    return GameTime{s} << 32;
}

TEST(VariantEKindsOnAnotherClassTest, AVariantACharacterWhoseTypeListsThemStartsNone) {
    ScopedAssertThrow assertThrow;
    // Slot 9 leads and the rest ascend; slot 0 is absent, so a null active module speaks for these
    // eleven alone.
    constexpr int32_t kSlots[] = {9, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
    TypeModuleEntry entries[std::size(kSlots)] = {};
    for (size_t i = 0; i < std::size(kSlots); ++i) entries[i].slot = kSlots[i];
    const TypeModuleList list{entries, static_cast<uint32_t>(std::size(kSlots))};
    CharacterTypeRecord type;
    type.modules = &list;
    EntityClock clock{0, Seconds(1000), 0};
    BehaviourStateRecord state;
    // With every bit set, a cleared enable bit cannot be the reason a module stays idle.
    state.enableMask = ~0ull;

    CharacterVariantA character;
    character.clock = &clock;
    character.typeRef.typeRecord = &type;
    character.behaviourState = &state;
    character.behaviourModules = BehaviourModuleTable::Create(&character);
    ASSERT_NE(character.behaviourModules, nullptr);
    for (const int32_t slot : kSlots)
        EXPECT_NE(BehaviourModuleTable::GetModule(character.behaviourModules, slot), nullptr) << slot;

    const int32_t neverEnded = character.lastEndedModuleIndex;
    for (int32_t frame = 0; frame < 10; ++frame) {
        Character::SelectModule(&character, true);
        EXPECT_EQ(character.activeModule, nullptr) << "frame " << frame;
        EXPECT_EQ(character.lastEndedModuleIndex, neverEnded) << "none was started, frame " << frame;
        // Advanced after the checks: the ten selections run at 1000 s, 1100 s and so on up to 1900
        // s.
        clock.now += Seconds(100);
    }
    // The table goes while its owner is still alive; the state record is a local of the test, so
    // it is detached before the character is destroyed.
    delete character.behaviourModules;
    character.behaviourModules = nullptr;
    character.behaviourState = nullptr;
}

}  // namespace
