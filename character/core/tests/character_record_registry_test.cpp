/*
 * Checks that registering a character files it under the keys its tuning's flags ask for, and that
 * lookup, count and removal agree. A test sets flags and id on the fixture's tuning, points a
 * local character at it, registers it and looks it up by kind and key.
 */
#include "character/core/character_record_registry.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "navigation/tuning_record.h"

namespace {

class RecordRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { TuningRecord::Construct(&tuning_); }
    void TearDown() override { CharacterRecordRegistry::Reset(&registry_); }

    CharacterRecordRegistry registry_;
    TuningRecord tuning_;
};

// Each flag files one key, a key of 0 is not filed, and the answer counts what was filed.
TEST_F(RecordRegistryTest, TheTuningsFlagsSayWhichKeysAreFiled) {
    const uint8_t byKey = CharacterRecordRegistry::kByRecordKeyFlag;
    const uint8_t byId = CharacterRecordRegistry::kByScriptIdFlag;
    // With both flags, tuning id 5 and script id 6 file two records; turning either id to 0 loses
    // that one record and leaves 1. The value 0x03 contains neither flag, so nothing is filed
    // although both ids are set.
    const struct {
        uint8_t flags;
        uint64_t tuningId, scriptId;
        int32_t filed;
    } cases[] = {{0, 5, 6, 0},
                 {byKey, 5, 6, 1},
                 {byId, 5, 6, 1},
                 {uint8_t(byKey | byId), 5, 6, 2},
                 {uint8_t(byKey | byId), 0, 6, 1},
                 {uint8_t(byKey | byId), 5, 0, 1},
                 {0x03, 5, 6, 0}};
    for (const auto& k : cases) {
        Character c;
        c.id = 9;
        c.scriptId = k.scriptId;
        tuning_.tuningId = k.tuningId;
        tuning_.enterFlags = k.flags;
        c.tuningRecord = &tuning_;
        EXPECT_EQ(CharacterRecordRegistry::RegisterFromTuning(&registry_, &c), k.filed) << int{k.flags};
        EXPECT_EQ(CharacterRecordRegistry::Count(&registry_), k.filed);
        const bool byKeyFiled = (k.flags & byKey) != 0 && k.tuningId != 0;
        // The lookup asks for key 5 in each case, so it must fail when the flag is off and also
        // when the tuning id is 0.
        EXPECT_EQ(CharacterRecordRegistry::Find(&registry_, CharacterRecordRegistry::kRecordKeyKind, 5) == &c,
                  byKeyFiled);
        // One call removes all of the character's records, two of them in the fourth case, so each
        // case starts from an empty registry.
        CharacterRecordRegistry::Unregister(&registry_, &c);
        EXPECT_EQ(CharacterRecordRegistry::Count(&registry_), 0);
        c.tuningRecord = nullptr;
    }
    // Without a tuning the answer is 0 and nothing is read through the null pointer.
    Character untuned;
    EXPECT_EQ(CharacterRecordRegistry::RegisterFromTuning(&registry_, &untuned), 0);
}

TEST_F(RecordRegistryTest, AFullRegistryFilesNothingMore) {
    Character c;
    c.id = 9;
    tuning_.enterFlags = CharacterRecordRegistry::kByScriptIdFlag;
    c.tuningRecord = &tuning_;
    // The same character is filed again and again under new script ids, starting at 100. What
    // fills the registry is the number of keys, not the number of characters.
    for (int32_t i = 0; i < CharacterRecordRegistry::kCapacity; ++i) {
        c.scriptId = 100 + i;
        ASSERT_EQ(CharacterRecordRegistry::RegisterFromTuning(&registry_, &c), 1) << i;
    }
    c.scriptId = 1;
    EXPECT_EQ(CharacterRecordRegistry::RegisterFromTuning(&registry_, &c), 0);
    EXPECT_EQ(CharacterRecordRegistry::Count(&registry_), CharacterRecordRegistry::kCapacity);
    EXPECT_EQ(CharacterRecordRegistry::Find(&registry_, CharacterRecordRegistry::kScriptIdKind, 1), nullptr);
    // 163 is 100 + 63, the 64th key filed. It is still found, so the refused key pushed nothing
    // out.
    EXPECT_EQ(CharacterRecordRegistry::Find(&registry_, CharacterRecordRegistry::kScriptIdKind, 163), &c);
    c.tuningRecord = nullptr;
}

}  // namespace
