/*
 * Tests the component's named parameters and keyed bindings, the requests that play on its graph,
 * and the graph's own record stack. The parameters, bindings and records have fixed capacities,
 * and the tests fill them to see that one more is refused while the earlier entries remain. A
 * request moves on by the global frame step, so its test sets that step and puts the old one back
 * at the end.
 */
#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"

namespace {

TEST(AnimationComponentTest, ParametersAreFoundByNameAndSetWithTheirBlend) {
    ScopedAssertThrow assertThrow;
    AnimationComponent component{};
    EXPECT_EQ(AnimationComponent::FindParameter(nullptr, 1), nullptr);
    EXPECT_EQ(AnimationComponent::FindParameter(&component, 0x51), nullptr);

    AnimParameter* added = AnimationComponent::AddParameter(&component, 0x51);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(AnimationComponent::AddParameter(&component, 0x51), added) << "a known name is not added twice";
    EXPECT_EQ(AnimationComponent::FindParameter(&component, 0x51), added);

    AnimParameter::SetFloat(added, 0.75f, 0.2f, 1);
    AnimParameter::SetFloat(nullptr, 1.0f, 0.0f, 1);  // a missing parameter is ignored
    EXPECT_EQ(added->value, 0.75f);
    EXPECT_EQ(added->blendTime, 0.2f);
    EXPECT_EQ(added->mode, 1);
    EXPECT_EQ(added->setCount, 1u);

    // Looping on the count fills whatever room is left after the first parameter. The refused name
    // 0x99 is 153, which is new only while the loop from 100 stops before it; a known name would
    // be found instead of refused.
    for (uint64_t name = 100; component.parameterCount < AnimationComponent::kMaxParameters; ++name) {
        ASSERT_NE(AnimationComponent::AddParameter(&component, name), nullptr);
    }
    EXPECT_EQ(AnimationComponent::AddParameter(&component, 0x99), nullptr);
    EXPECT_EQ(AnimationComponent::FindParameter(&component, 0x51), added);
}

TEST(AnimationComponentTest, BindingsAreKeptAndTakenOutByKey) {
    ScopedAssertThrow assertThrow;
    AnimationComponent component{};
    AnimationBinding a{}, b{};
    EXPECT_FALSE(AnimationComponent::AddBinding(nullptr, 1, &a));
    EXPECT_TRUE(AnimationComponent::AddBinding(&component, 1, &a));
    EXPECT_TRUE(AnimationComponent::AddBinding(&component, 2, &b));
    EXPECT_FALSE(AnimationComponent::AddBinding(&component, 2, &a)) << "a key is bound once";
    EXPECT_EQ(AnimationComponent::FindBinding(&component, 2), &b);
    // Removal hands back the bound pointer, and the binding under the other key must still be
    // found afterwards.
    EXPECT_EQ(AnimationComponent::RemoveBinding(&component, 1), &a);
    EXPECT_EQ(AnimationComponent::FindBinding(&component, 1), nullptr);
    EXPECT_EQ(AnimationComponent::FindBinding(&component, 2), &b);
    EXPECT_EQ(AnimationComponent::RemoveBinding(&component, 1), nullptr);

    // Bindings are unique by key and not by pointer, so the same binding can fill the remaining
    // room.
    for (uint64_t key = 10; component.count < AnimationComponent::kMaxBindings; ++key) {
        ASSERT_TRUE(AnimationComponent::AddBinding(&component, key, &a));
    }
    EXPECT_FALSE(AnimationComponent::AddBinding(&component, 99, &a));
}

}  // namespace

TEST(AnimRequestTest, AFullBodyRequestHoldsTheGraphUntilItEndsAndABlockedGraphRefusesIt) {
    AnimationComponent component{};
    AnimRequest channel;
    AnimRequest::Init(&channel);
    // A negative progress tells that nothing is playing, apart from a request that has just begun.
    EXPECT_LT(AnimRequest::GetProgress(&channel, &component), 0.0f);
    EXPECT_FALSE(AnimRequest::Play(&channel, nullptr, 7, 0, 0, 0, 0, 1.0f, true));

    const float savedStep = GetFrameDeltaTime();
    // With steps of half a second the request stands at 0.5 after one update and ends with the
    // second.
    SetFrameDeltaTime(0.5f);
    ASSERT_TRUE(AnimRequest::Play(&channel, &component, 7, 0, 0, 0, 0, 1.0f, true));
    // The last argument of Play was true, so the request's own state becomes the active state of
    // the graph.
    EXPECT_EQ(AnimGraph::GetActiveState(&component.graph), AnimRequest::GetActiveState(&channel, &component));
    AnimRequest::Update(&channel, &component);
    EXPECT_FLOAT_EQ(AnimRequest::GetProgress(&channel, &component), 0.5f);
    AnimRequest::Update(&channel, &component);
    // An ended request has a status above kPlaying and keeps it until Stop returns it to kIdle.
    // The graph is already free by then, without waiting for Stop.
    EXPECT_GT(channel.status, AnimRequest::kPlaying);
    EXPECT_EQ(AnimGraph::GetActiveState(&component.graph), nullptr);
    AnimRequest::Stop(&channel, &component);
    EXPECT_EQ(channel.status, AnimRequest::kIdle);

    component.graph.blocked = 1;
    EXPECT_FALSE(AnimRequest::Play(&channel, &component, 7, 0, 0, 0, 0, 1.0f, true));
    // With the last argument false the request plays even on a blocked graph, because it does not
    // take the graph's active state.
    EXPECT_TRUE(AnimRequest::Play(&channel, &component, 7, 0, 0, 0, 0, 1.0f, false));
    EXPECT_EQ(AnimGraph::GetActiveState(&component.graph), nullptr);
    SetFrameDeltaTime(savedStep);
}

TEST(AnimGraphTest, TheRecordStackAnswersItsTopAndRefusesPastItsCapacity) {
    AnimGraph graph{};
    EXPECT_EQ(AnimGraph::GetTopRecord(&graph), nullptr);
    EXPECT_EQ(AnimGraph::GetTopRecord(nullptr), nullptr);
    // Kinds count from 1, so the kind on top equals the number of records on the stack.
    for (int32_t kind = 1; kind <= AnimGraph::kMaxRecords; ++kind)
        ASSERT_TRUE(AnimGraph::PushRecord(&graph, {kind, nullptr}));
    EXPECT_FALSE(AnimGraph::PushRecord(&graph, {9, nullptr}));
    EXPECT_EQ(AnimGraph::GetTopRecord(&graph)->kind, AnimGraph::kMaxRecords);
    AnimGraph::PopRecord(&graph);
    EXPECT_EQ(AnimGraph::GetTopRecord(&graph)->kind, AnimGraph::kMaxRecords - 1);
    // One record is already gone, so the last of these pops meets an empty stack and must leave it
    // empty.
    for (int32_t i = 0; i < AnimGraph::kMaxRecords; ++i) AnimGraph::PopRecord(&graph);
    EXPECT_EQ(AnimGraph::GetTopRecord(&graph), nullptr);
}
