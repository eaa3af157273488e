#include <gtest/gtest.h>

#include <cstring>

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
    EXPECT_EQ(params->offset.position, (Vec4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(params->offset.rotation.w, 1.0f);
    for (uint8_t byte : params->switches) EXPECT_EQ(byte, 0);

    Transform where;
    Transform::InitIdentity(&where);
    where.position = {1.0f, 2.0f, 3.0f, 1.0f};
    TargetParams::SetTarget(params, &where);
    params->bits = 0xb;
    const TargetParams copy = *params;
    EXPECT_EQ(copy.bits, 0xbu);
    EXPECT_EQ(copy.HasTarget(), 1);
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
    pair->second.position = {5.0f, 6.0f, 7.0f, 1.0f};
    TargetParamsPair kept;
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
