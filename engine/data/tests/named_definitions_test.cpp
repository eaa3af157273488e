#include "engine/data/named_definitions.h"

#include <gtest/gtest.h>

#include "engine/data/condition_sets.h"

namespace {

constexpr uint64_t kName = 0x6e616d65;

bool AnswerTwiceTheCount(const NamedDefinition*, const TypedValue*, int32_t count, uint64_t* out) {
    *out = static_cast<uint64_t>(count) * 2;
    return true;
}

// A filed definition is found under its name and evaluated; one without an evaluation answers
// nothing; a record of another kind filed under the name is no definition; an unfiled name
// finds none.
TEST(NamedDefinitionTest, OnlyAFiledDefinitionIsFoundAndEvaluated) {
    EXPECT_EQ(NamedDefinition::Find(kName), nullptr);
    NamedDefinition definition;
    NamedDefinition::File(kName, &definition);
    ASSERT_EQ(NamedDefinition::Find(kName), &definition);
    uint64_t out = 7;
    EXPECT_FALSE(NamedDefinition::Evaluate(&definition, nullptr, 0, &out)) << "no evaluation";
    EXPECT_EQ(out, 7u);
    definition.evaluate = &AnswerTwiceTheCount;
    const TypedValue values[3] = {TypedValue::MakeInt(1), TypedValue::MakeInt(2), TypedValue::MakeInt(3)};
    EXPECT_TRUE(NamedDefinition::Evaluate(NamedDefinition::Find(kName), values, 3, &out));
    EXPECT_EQ(out, 6u);

    ConditionSet set;
    ConditionSet::File(kName, &set);
    EXPECT_EQ(NamedDefinition::Find(kName), nullptr) << "a condition set under the name";
    ConditionSet::File(kName, nullptr);
    NamedDefinition::File(kName, &definition);
    NamedDefinition::File(kName, nullptr);
    EXPECT_EQ(NamedDefinition::Find(kName), nullptr);
}

}  // namespace
