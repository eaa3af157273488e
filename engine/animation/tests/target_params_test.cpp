/*
 * Checks the two parameter records of an animation request and what a graph keeps from one. Init
 * runs over storage filled with a pattern, so a default counts only if Init wrote it. The later
 * tests change fields, copy the records or pass them to a graph, then read the result from the
 * copy or the graph.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/animation/anim_request.h"
#include "engine/animation/target_params.h"

namespace {

// Storage full of a pattern, so a field Init forgets shows.
template <typename T>
T* Dirty(T* record) {
    std::memset(static_cast<void*>(record), 0x5a, sizeof(T));
    return record;
}

}  // namespace

TEST(TargetParams, InitGivesEveryDefaultAndCopiesKeepTheBits) {
    TargetParams storage;
    // Dirty runs first as the argument. A float that Init skipped would hold the bytes 5a5a5a5a,
    // about 1.5e16, and fail its comparison.
    TargetParams* params = TargetParams::Init(Dirty(&storage));
    EXPECT_EQ(params->HasTarget(), 0);
    for (float value :
         {params->startTime, params->secondTime, params->blendIn, params->blendOut, params->paramE})
        EXPECT_EQ(value, -1.0f);
    EXPECT_EQ(params->index, -1);
    EXPECT_EQ(params->factor, 1.0f);
    EXPECT_EQ(params->count, 0u);
    EXPECT_EQ(params->bits, 0u);
    EXPECT_EQ(params->context(), 0u);
    for (int row = 0; row < 4; ++row) {
        const float* lanes = &params->matrix[row].x;
        for (int column = 0; column < 4; ++column) EXPECT_EQ(lanes[column], row == column ? 1.0f : 0.0f);
    }
    // The offset's position starts with w 0, unlike the placed transform below, whose w is 1.
    EXPECT_EQ(params->offset.position, (Vec4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(params->offset.rotation.w, 1.0f);
    for (uint8_t byte : params->switches) EXPECT_EQ(byte, 0);

    Transform where;
    Transform::InitIdentity(&where);
    where.position = {1.0f, 2.0f, 3.0f, 1.0f};
    // This stores the transform and also raises the switch that HasTarget reads.
    TargetParams::SetTarget(params, &where);
    params->bits = 0xb;
    const TargetParams copy = *params;
    EXPECT_EQ(copy.bits, 0xbu);
    EXPECT_EQ(copy.HasTarget(), 1);
    // kHasTarget counts from one, so its byte lies one place lower in the array.
    EXPECT_EQ(copy.switches[TargetParams::kHasTarget - 1], 1);
    EXPECT_EQ(copy.target.position, where.position);
}

TEST(TargetParamsPair, InitGivesNoRequestAndAssignCopiesEveryField) {
    TargetParamsPair storage;
    TargetParamsPair* pair = TargetParamsPair::Init(Dirty(&storage));
    EXPECT_EQ(pair->objectId, UINT32_MAX);
    EXPECT_EQ(pair->word, 1);
    EXPECT_EQ(pair->mode, 2);
    EXPECT_EQ(pair->resourceKey, 0u);
    EXPECT_EQ(pair->definition, nullptr);
    EXPECT_EQ(pair->requestValue, -1.0f);
    EXPECT_EQ(pair->startTime, 0.0f);
    EXPECT_EQ(pair->duration, -1.0f);
    EXPECT_EQ(pair->floatValue, -1.0f);
    for (uint8_t option : pair->options) EXPECT_EQ(option, 0);
    EXPECT_FALSE(TargetParamsPair::HasSecondTransform(pair));

    pair->objectId = 4;
    pair->options[4] = 1;
    pair->fit.position = {1.0f, 0.0f, 2.0f, 0.0f};
    pair->frameKey = 77;
    // These are plain field writes with no setter call, so HasSecondTransform has to judge by the
    // stored fields, in the copy as well.
    pair->second.position = {5.0f, 6.0f, 7.0f, 1.0f};
    TargetParamsPair kept;
    // The copy starts as no request, so the values matched below can only have come through
    // Assign.
    TargetParamsPair::Init(&kept);
    TargetParamsPair::Assign(&kept, pair);
    EXPECT_EQ(kept.objectId, 4u);
    EXPECT_EQ(kept.fit.position, pair->fit.position);
    EXPECT_EQ(kept.frameKey, 77u);
    EXPECT_TRUE(TargetParamsPair::HasSecondTransform(&kept));
    EXPECT_EQ(kept.second.position, pair->second.position);

    // Forgetting a stored request: a fresh pair copied over it.
    TargetParamsPair fresh;
    TargetParamsPair::Assign(&kept, TargetParamsPair::Init(&fresh));
    EXPECT_EQ(kept.objectId, UINT32_MAX);
}

// The calling protocol ending in a request made directly on a graph: the graph keeps what the
// record asked for, so the record may go at once.
TEST(TargetParams, AGraphRequestKeepsWhatTheRecordAskedAndAnswersItsId) {
    AnimGraph graph{};
    uint32_t first = 0;
    uint32_t second = 0;
    Transform where;
    Transform::InitIdentity(&where);
    where.position = {4.0f, 0.0f, 9.0f, 1.0f};
    {
        TargetParams params;
        TargetParams::Init(&params);
        TargetParams::SetTarget(&params, &where);
        params.blendIn = 0.25f;
        params.blendOut = 0.5f;
        params.mode() = 3;
        // Request writes the new id through its second argument and returns that same pointer.
        EXPECT_EQ(AnimationGraph::Request(&graph, &first, 0x5a7e, &params), &first);
        // The record is reused with only blendIn changed. The graph keeps one request, the latest,
        // so it ends with the second id, state 0x5a7f and blends 0.75 and 0.5.
        params.blendIn = 0.75f;
        AnimationGraph::Request(&graph, &second, 0x5a7f, &params);
    }
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first) << "each request has its own id";
    EXPECT_EQ(graph.requestId, second);
    EXPECT_EQ(graph.requestedState, 0x5a7fu);
    EXPECT_EQ(graph.requestBlend[0], 0.75f);
    EXPECT_EQ(graph.requestBlend[1], 0.5f);
    EXPECT_EQ(graph.requestMode, 3);
    EXPECT_EQ(graph.requestHasTarget, 1);
    EXPECT_EQ(graph.requestTarget.position, where.position);

    // Starts at 7 so that the 0 below must have been written by the call.
    uint32_t none = 7;
    TargetParams params;
    AnimationGraph::Request(nullptr, &none, 0x5a7e, TargetParams::Init(&params));
    EXPECT_EQ(none, 0u) << "no graph, no request";
}
