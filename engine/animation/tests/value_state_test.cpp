/*
 * Checks how the unset key is normalised and that a graph node accepts values only with a prepared
 * record.
 */
#include "engine/animation/value_state.h"

#include <gtest/gtest.h>

#include "engine/core/assert.h"

namespace {

TEST(ValueStateTest, TheUnsetKeyReadsAsNoKeyAndAnyOtherStays) {
    EXPECT_EQ(ValueState::Normalise({{}, ValueState::kUnsetKey}).key, 0u);
    EXPECT_EQ(ValueState::Normalise({{1, 0, 0, 0}, 5}).key, 5u);
    EXPECT_EQ(ValueState::Normalise({{1, 0, 0, 0}, 5}).payload.x, 1.0f);
}

TEST(ValueStateTest, ANodeTakesAValueOnlyThroughAPreparedRecord) {
    ScopedAssertThrow assertThrow;
    AnimGraphNode node{};
    ValueHandOver record{};
    // The zeroed record has flag 0, so the check throws under ScopedAssertThrow before the node is
    // written.
    EXPECT_THROW(AnimGraphNode::HandValue(&node, &record, {{}, 3}), AssertionFailure);
    EXPECT_EQ(node.handOvers, 0u);
    AnimGraphNode::HandValue(&node, ValueHandOver::Prepare(&record), {{}, 3});
    EXPECT_EQ(node.state.value.key, 3u);
    EXPECT_EQ(node.handOvers, 1u);
}

}  // namespace
