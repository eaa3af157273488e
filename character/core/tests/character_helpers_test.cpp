#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "components/character_component2.h"
#include "engine/actors/component_table.h"
#include "engine/core/random.h"
#include "engine/data/named_ref.h"
#include "engine/world/world.h"
#include "tasks/task_controller.h"

namespace {

class RuledCharacter : public Character {
public:
    bool PassesTeamRule() const override { return teamRule; }
    bool HasOptionA() const override { return optionA; }
    bool HasOptionB() const override { return optionB; }
    bool teamRule = false;
    bool optionA = false;
    bool optionB = false;
};

TEST(CharacterHelpers, TheSlotTwoToggleFollowsBitZeroUnlessBothBitsAskForChance) {
    RuledCharacter c;
    c.componentTable = CharacterComponentTable::Create();
    CharacterComponent2* slotTwo = CharacterComponent2::Create();
    ComponentTable::Set(c.componentTable, 2, slotTwo);
    struct Case {
        const char* what;
        uint8_t statusBits;
        uint8_t spawnByte;
        uint8_t expected;
    };
    const Case cases[] = {
        {"bit 0 alone", 0x01, 0x00, 1},
        {"bit 1 alone", 0x02, 0x00, 0},
        {"neither", 0x00, 0x00, 0},
        {"both with spawn flag 1", 0x03, 0x02, 0},
    };
    for (const Case& test : cases) {
        slotTwo->toggle = test.expected == 0 ? 1 : 0;
        c.statusFlags[4] = static_cast<uint8_t>(0xf0 | test.statusBits);
        c.spawnBytes[0] = test.spawnByte;
        Character::UpdateComponent2Toggle(&c);
        EXPECT_EQ(slotTwo->toggle, test.expected) << test.what;
    }
    // Without spawn flag 1 the toggle is the low bit of one draw.
    c.statusFlags[4] = 0x03;
    c.spawnBytes[0] = 0;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        SeedRandom(seed);
        const uint8_t expected = static_cast<uint8_t>(RandomUInt() & 1u);
        SeedRandom(seed);
        Character::UpdateComponent2Toggle(&c);
        EXPECT_EQ(slotTwo->toggle, expected) << "seed " << seed;
        const uint32_t next = RandomUInt();
        SeedRandom(seed);
        RandomUInt();
        EXPECT_EQ(next, RandomUInt()) << "exactly one draw";
    }
    RuledCharacter without;
    without.statusFlags[4] = 0x03;
    SeedRandom(9);
    const uint32_t first = RandomUInt();
    SeedRandom(9);
    Character::UpdateComponent2Toggle(&without);
    EXPECT_EQ(RandomUInt(), first) << "without the component nothing happens, not even a draw";
}

TEST(CharacterHelpers, TheCategoryKeyComesFromTheDefinitionThenTheTypeThenTheTeamRule) {
    constexpr uint64_t kDefinitionName = 0x5ca7000000000165;
    RuledCharacter c;
    CharacterDefinition definition{};
    NameRegistry::Register(kDefinitionName, &definition);
    NamedRef::Init(&c.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    CharacterTypeRecord type;
    c.typeRef.typeRecord = &type;
    uint64_t key = 1;

    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x9b404d6f1903d94cu) << "neither names one";
    c.teamRule = true;
    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x964499f29caf6756u) << "the team rule holds";
    type.categoryKey = 0x77;
    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x77u);
    definition.categoryKey = 0x55;
    EXPECT_EQ(Character::GetCategoryKey(&c, &key), &key);
    EXPECT_EQ(key, 0x55u) << "the definition's before the type's";
    c.typeRef.typeRecord = nullptr;
    definition.categoryKey = 0;
    c.teamRule = false;
    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x9b404d6f1903d94cu) << "no type record";

    NamedRef::InitEmpty(&c.taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

TEST(CharacterHelpers, TheOptionFlagsRefreshBitsOneToThreeOfTheSecondBusyByte) {
    RuledCharacter c;
    uint8_t& busy = Character::BusyFlags2(&c);
    busy = 0x0f;
    Character::RefreshOptionFlags(&c);
    EXPECT_EQ(busy, 0x01) << "bit 0 is not theirs; no attachments force the carried option";
    c.optionA = true;
    Character::RefreshOptionFlags(&c);
    EXPECT_EQ(busy, 0x03);
    c.optionA = false;
    c.optionB = true;
    Character::RefreshOptionFlags(&c);
    EXPECT_EQ(busy, 0x05);
}

TEST(CharacterHelpers, TheSharedSpeedValueIsTheSharedSettingsRecords) {
    RuledCharacter c;
    SharedSettingsRecord* record = GetSharedSettingsRecord();
    EXPECT_FLOAT_EQ(c.GetSharedSpeedValue(), 1.0f);
    record->speedValue = 2.5f;
    EXPECT_FLOAT_EQ(c.GetSharedSpeedValue(), 2.5f);
    SharedSettingsRecord::Reset(record);
}

}  // namespace
