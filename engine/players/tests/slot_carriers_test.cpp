/*
 * Replaces the game's answer with a function that records each question, then checks what the
 * carrier table asks, counts and keeps. The fixture resets the table and installs the function
 * before each test, and removes both afterwards because they are shared by the whole program.
 */
#include "engine/players/slot_carriers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the engine asked, in order; a carrier's definition key that is odd answers yes.
struct Question {
    uint64_t key;
    uint16_t slotMask;
    uint32_t mask;
    bool all;
};
// The query is a plain function pointer and can't reach the fixture, so the questions are kept at
// namespace scope.
std::vector<Question> g_questions;

bool RecordQuestion(const SlotCarrier* object, uint32_t mask, bool all) {
    const SlotDefinition* definition = ResolveSlotDefinition(object);
    // The definition is read without a null check because File gives each carrier one.
    g_questions.push_back({definition->key, definition->slotMask, mask, all});
    return (definition->key & 1) != 0;
}

class SlotCarriersTest : public ::testing::Test {
protected:
    void SetUp() override {
        SlotCarriers::Reset();
        g_questions.clear();
        SetPlayerSlotEntriesQuery(&RecordQuestion);
    }
    void TearDown() override {
        SetPlayerSlotEntriesQuery(nullptr);
        SlotCarriers::Reset();
    }
};

TEST_F(SlotCarriersTest, ThePlayerStepAsksAboutEveryCarrierAndKeepsEachAnswer) {
    ASSERT_TRUE(SlotCarriers::File(0x20, 0x7, 0xffffffff, false));
    ASSERT_TRUE(SlotCarriers::File(0x21, 0x3, 0x2, true));
    SlotCarriers::CheckForPlayer();
    SlotCarriers::CheckForPlayer();
    // Two carriers over two steps make four questions, in the order 0x20, 0x21, 0x20, 0x21. Only
    // 0x21 is odd, so two of the four are answered yes.
    ASSERT_EQ(g_questions.size(), 4u);
    EXPECT_EQ(g_questions[0].key, 0x20u);
    EXPECT_EQ(g_questions[0].slotMask, 0x7);
    EXPECT_EQ(g_questions[0].mask, 0xffffffffu);
    EXPECT_FALSE(g_questions[0].all);
    EXPECT_EQ(g_questions[1].key, 0x21u);
    EXPECT_EQ(g_questions[1].mask, 0x2u);
    EXPECT_TRUE(g_questions[1].all);
    EXPECT_EQ(SlotCarriers::QuestionCount(), 4u);
    EXPECT_EQ(SlotCarriers::YesCount(), 2u);
    SlotCarrierCheck check = {};
    ASSERT_TRUE(SlotCarriers::Get(0, &check));
    EXPECT_EQ(check.answer, 0);
    ASSERT_TRUE(SlotCarriers::Get(1, &check));
    EXPECT_EQ(check.answer, 1);
    EXPECT_EQ(ResolveSlotDefinition(&check.carrier), &check.definition) << "the copy points at its own";
    EXPECT_FALSE(SlotCarriers::Get(2, &check));
    EXPECT_FALSE(SlotCarriers::Get(-1, &check));
}

TEST_F(SlotCarriersTest, AFullTableFilesNothingMoreAndWithoutAnAnswerEveryQuestionIsNo) {
    // Key 1 is odd and would be answered yes by the recorder, so the zero yes count below comes
    // from removing the query.
    for (int32_t i = 0; i < SlotCarriers::kCapacity; ++i) ASSERT_TRUE(SlotCarriers::File(1, 1, 1, false));
    EXPECT_FALSE(SlotCarriers::File(3, 1, 1, false));
    EXPECT_EQ(SlotCarriers::Count(), SlotCarriers::kCapacity);
    SetPlayerSlotEntriesQuery(nullptr);
    SlotCarriers::CheckForPlayer();
    // A question counts as asked even when no query is registered to answer it.
    EXPECT_EQ(SlotCarriers::QuestionCount(), static_cast<uint64_t>(SlotCarriers::kCapacity));
    EXPECT_EQ(SlotCarriers::YesCount(), 0u);
    SlotCarriers::Reset();
    EXPECT_EQ(SlotCarriers::Count(), 0);
    EXPECT_EQ(SlotCarriers::QuestionCount(), 0u);
}

}  // namespace
