/*
 * Tests three lookup tables that are filled and searched by key: definition records, named values
 * and condition sets. They are reached without an object and hold pointers to what is filed, here
 * locals of each test. Each test therefore empties what it filed before it returns, by Reset or by
 * filing null.
 */
#include "engine/data/definition_table.h"

#include <gtest/gtest.h>

#include "engine/data/condition_sets.h"
#include "engine/data/named_values.h"

namespace {

TEST(DefinitionTableTest, FindsFiledRecordsAndTheirNames) {
    const DefinitionNameRecord name{"lantern"};
    const DefinitionRecord named{0x11, &name};
    const DefinitionRecord unnamed{0x12, nullptr};
    const DefinitionRecord zero{0, &name};
    // The record with key 0 and the null filed next must both be accepted quietly and leave
    // nothing to find.
    for (const DefinitionRecord* record : {&named, &unnamed, &zero}) DefinitionTable::File(record);
    DefinitionTable::File(nullptr);
    EXPECT_STREQ(DefinitionTable::NameText(DefinitionTable::Find(0x11)), "lantern");
    EXPECT_EQ(DefinitionTable::Find(0x12), &unnamed);
    EXPECT_EQ(DefinitionTable::NameText(&unnamed), nullptr);
    EXPECT_EQ(DefinitionTable::NameText(nullptr), nullptr);
    EXPECT_EQ(DefinitionTable::Find(0), nullptr) << "key 0 names nothing";
    EXPECT_EQ(DefinitionTable::Find(0x13), nullptr);
    DefinitionTable::Reset();
    EXPECT_EQ(DefinitionTable::Find(0x11), nullptr);
}

TEST(NamedValueTest, RegisteringRefilesANameAndRefusesWhenFull) {
    uint8_t a = 3;
    uint8_t b = 4;
    EXPECT_EQ(NamedValue::Read(&a), 3);
    EXPECT_EQ(NamedValue::Read(nullptr), 0);
    ASSERT_TRUE(NamedValue::Register(0x1, &a, 10, 0.5f));
    ASSERT_TRUE(NamedValue::Register(0x2, &b, 20, 0.25f));
    // Registering a known name replaces its pointer and both numbers; the checks below see b and
    // 30 under 0x1, with 0x2 untouched.
    ASSERT_TRUE(NamedValue::Register(0x1, &b, 30, 1.0f));  // refiled, not added
    const NamedValueEntry* first = NamedValue::Find(0x1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, &b);
    EXPECT_EQ(first->whole, 30);
    EXPECT_EQ(NamedValue::Find(0x2)->whole, 20);
    EXPECT_EQ(NamedValue::Find(0x3), nullptr);
    // Starts at 2 for the two names already filed. The loop adds new keys from 0x102 until one is
    // refused, so 62 more succeed and the count ends at 64.
    int filled = 2;
    while (NamedValue::Register(0x100 + filled, &a, 0, 0.0f)) ++filled;
    EXPECT_EQ(filled, 64) << "the table holds 64 names";
    EXPECT_TRUE(NamedValue::Register(0x2, &a, 21, 0.0f)) << "a filed name is refiled when full";
    NamedValue::Reset();
    EXPECT_EQ(NamedValue::Find(0x1), nullptr);
}

// Ignores its arguments, so a true result shows only that the set's test was called.
bool Always(const ConditionSet*, uint64_t, uint64_t, const char*, const char*) {
    return true;
}

TEST(ConditionSetTest, OnlyASetFiledWithItsTypeIsFoundAndASetWithoutATestFails) {
    ConditionSet passing{&Always};
    // Its test pointer is null, which Evaluate must answer with false rather than call.
    ConditionSet empty{};
    ConditionSet::File(0x21, &passing);
    ConditionSet::File(0x22, &empty);
    ASSERT_EQ(ConditionSet::Find(0x21), &passing);
    EXPECT_TRUE(ConditionSet::Evaluate(&passing, 0, 0, "", ""));
    EXPECT_FALSE(ConditionSet::Evaluate(&empty, 0, 0, "", ""));
    EXPECT_EQ(ConditionSet::Find(0x23), nullptr);
    // Filing null under a type removes its set, which the last check confirms for 0x21.
    ConditionSet::File(0x21, nullptr);
    ConditionSet::File(0x22, nullptr);
    EXPECT_EQ(ConditionSet::Find(0x21), nullptr);
}

}  // namespace
