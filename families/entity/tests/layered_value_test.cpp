#include "families/entity/layered_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/world/transform.h"
#include "families/entity/desired_transform_evaluator.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/tests/family_a_fixture.h"

namespace {

// Each entry contributes its value; every Combine is recorded and sums contribution times
// weight + 10 x weightB + 100 x weightC onto the running value, so the weights show in the result.
class RecordingEvaluator : public LayerEvaluator<float> {
public:
    struct Call {
        float running;
        float contribution;
        float weight;
        float weightB;
        float weightC;
    };

    bool Accept(const AnimState* entry, float* scratch) override {
        if (entry->value < 0) return false;
        *scratch = static_cast<float>(entry->value);
        return true;
    }
    void Notify(const AnimState* entry, float*) override { notified.push_back(entry->value); }
    float Combine(const float& running, const float& contribution, float weight, float weightB,
                  float weightC) override {
        calls.push_back({running, contribution, weight, weightB, weightC});
        return running + contribution * weight;
    }

    std::vector<Call> calls;
    std::vector<int32_t> notified;
};

AnimState Entry(int32_t value, float fadeA = 1.0f, float fadeB = 1.0f) {
    AnimState state{};
    state.value = value;
    state.blendWeights[0] = fadeA;
    state.blendWeights[1] = fadeB;
    return state;
}

TEST(LayeredValue, WithoutAStackOrALayerTheStartValueComesBack) {
    RecordingEvaluator evaluator;
    AnimGraph empty{};
    EXPECT_EQ(EvaluateLayeredValue(&evaluator, nullptr, 4.0f), 4.0f);
    EXPECT_EQ(EvaluateLayeredValue(&evaluator, &empty, 4.0f), 4.0f);
    EXPECT_TRUE(evaluator.calls.empty());
}

TEST(LayeredValue, OneLayerWithOneEntryCombinesBothWithWholeWeights) {
    RecordingEvaluator evaluator;
    AnimState entry = Entry(3, 0.2f, 0.4f);
    AnimGraphLayer layer{{&entry}, 1, 0.5f};
    AnimGraph graph{};
    graph.layers[0] = &layer;
    graph.layerCount = 1;

    EXPECT_EQ(EvaluateLayeredValue(&evaluator, &graph, 1.0f), 5.0f);  // acc 1 + 3, then 1 + 4
    ASSERT_EQ(evaluator.calls.size(), 2u);
    for (const RecordingEvaluator::Call& call : evaluator.calls) {
        EXPECT_EQ(call.weight, 1.0f);
        EXPECT_EQ(call.weightB, 1.0f);
        EXPECT_EQ(call.weightC, 1.0f);
    }
}

TEST(LayeredValue, LaterEntriesAndLayersCombineWithTheirOwnWeightsLastFirst) {
    RecordingEvaluator evaluator;
    AnimState lowerFirst = Entry(1);
    AnimState lowerLast = Entry(2);
    AnimState upperFirst = Entry(4, 0.5f, 0.25f);  // visited second in its layer
    AnimState upperLast = Entry(8);                // visited first
    AnimGraphLayer lower{{&lowerFirst, &lowerLast}, 2, 0.5f};
    AnimGraphLayer upper{{&upperFirst, &upperLast}, 2, 0.75f};
    AnimGraph graph{};
    graph.layers[0] = &lower;
    graph.layers[1] = &upper;
    graph.layerCount = 2;

    const float result = EvaluateLayeredValue(&evaluator, &graph, 0.0f);

    ASSERT_EQ(evaluator.calls.size(), 6u);
    // Upper layer first: its last entry whole, its first with (min(fadeA, fadeB), fadeB, fadeA).
    EXPECT_EQ(evaluator.calls[0].contribution, 8.0f);
    EXPECT_EQ(evaluator.calls[1].contribution, 4.0f);
    EXPECT_EQ(evaluator.calls[1].weight, 0.25f);
    EXPECT_EQ(evaluator.calls[1].weightB, 0.25f);
    EXPECT_EQ(evaluator.calls[1].weightC, 0.5f);
    // The first layer folds in whole: 8 + 4 x 0.25 = 9.
    EXPECT_EQ(evaluator.calls[2].contribution, 9.0f);
    EXPECT_EQ(evaluator.calls[2].weight, 1.0f);
    // The lower layer starts from the running value 9, not from the start value.
    EXPECT_EQ(evaluator.calls[3].running, 9.0f);
    EXPECT_EQ(evaluator.calls[3].contribution, 2.0f);
    EXPECT_EQ(evaluator.calls[4].contribution, 1.0f);
    // A later layer folds in by its own weights: acc 9 + 2 + 1 = 12, times 0.5.
    EXPECT_EQ(evaluator.calls[5].contribution, 12.0f);
    EXPECT_EQ(evaluator.calls[5].weight, 0.5f);
    EXPECT_EQ(result, 9.0f + 12.0f * 0.5f);
}

TEST(LayeredValue, RefusedAndMissingEntriesAndLayersChangeNothingAndAreNotNotified) {
    RecordingEvaluator evaluator;
    AnimState refused = Entry(-1);
    AnimState kept = Entry(4, 0.5f, 0.5f);
    AnimGraphLayer layer{{&kept, nullptr, &refused}, 3, 0.5f};
    AnimGraph graph{};
    graph.layers[0] = &layer;
    graph.layers[1] = nullptr;
    graph.layerCount = 2;

    const float result = EvaluateLayeredValue(&evaluator, &graph, 0.0f);

    EXPECT_EQ(evaluator.notified, std::vector<int32_t>{4});
    ASSERT_EQ(evaluator.calls.size(), 2u);
    // The refused last entry was the first visited, so the kept one folds in by its fades.
    EXPECT_EQ(evaluator.calls[0].weight, 0.5f);
    // The missing upper layer was the first visited, so this one folds in by its weight.
    EXPECT_EQ(evaluator.calls[1].weight, 0.5f);
    EXPECT_EQ(result, 4.0f * 0.5f * 0.5f);
}

PosePair Pair(float x, bool first, bool second, float weight) {
    PosePair pair{};
    pair.position = {x, 0.0f, 0.0f, 1.0f};
    pair.rotation = Quat{};
    pair.secondPosition = {0.0f, x, 0.0f, 1.0f};
    pair.secondRotation = Quat{};
    pair.weight = weight;
    pair.hasFirst = first ? 1 : 0;
    pair.hasSecond = second ? 1 : 0;
    return pair;
}

TEST(BlendPosePair, PosesBlendWhereBothHaveThemAndComeWholeFromTheOnlySideThatHasOne) {
    const struct {
        PosePair a;
        PosePair b;
        float t;
        float firstX;
        float secondY;
        uint8_t hasFirst;
        uint8_t hasSecond;
        float weight;
    } cases[] = {
        {Pair(2, true, true, 1.0f), Pair(6, true, true, 3.0f), 0.0f, 2.0f, 2.0f, 1, 1, 1.0f},
        {Pair(2, true, true, 1.0f), Pair(6, true, true, 3.0f), 0.25f, 3.0f, 3.0f, 1, 1, 1.5f},
        {Pair(2, true, false, 0.0f), Pair(6, false, true, 2.0f), 0.5f, 2.0f, 6.0f, 1, 1, 1.0f},
        {Pair(2, false, false, 0.0f), Pair(6, false, false, 0.0f), 0.5f, 0.0f, 0.0f, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        PosePair out;
        BlendPosePair(&out, c.a, c.b, c.t);
        EXPECT_FLOAT_EQ(out.position.x, c.firstX);
        EXPECT_FLOAT_EQ(out.secondPosition.y, c.secondY);
        EXPECT_EQ(out.hasFirst, c.hasFirst);
        EXPECT_EQ(out.hasSecond, c.hasSecond);
        EXPECT_FLOAT_EQ(out.weight, c.weight);
        EXPECT_EQ(out.rotation.w, 1.0f);
    }
}

TEST(SamplePose, TheTrackSampleIsMarkedValid) {
    AnimClip clip{};
    clip.tracks[0].name = 0x77;
    clip.tracks[0].displacement = {0.0f, 0.0f, 4.0f, 0.0f};
    clip.trackCount = 1;
    LayeredTransformValue out{};
    SamplePose(&clip, &out, 0, 0x77, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(out.position.z, 2.0f);
    EXPECT_EQ(out.valid, 1u);
    SamplePose(nullptr, &out, 0, 0x77, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(out.position.z, 0.0f);
    EXPECT_EQ(out.valid, 1u);
}

// A family-A entity whose graph plays one state moving it by a clip's root track.
class FamilyALayeredTest : public FamilyAFixture {
protected:
    static constexpr uint64_t kClip = 0x5e11a7ed;

    void SetUp() override {
        FamilyAFixture::SetUp();
        SetFrameDeltaTime(0.5f);
        clip_.key = kClip;
        clip_.duration = 2.0f;
        clip_.tracks[0].name = 0x5fed8d7a1d8cf89;
        clip_.tracks[0].displacement = {0.0f, 0.0f, 8.0f, 0.0f};
        clip_.trackCount = 1;
        AnimClips::File(&clip_);
        state_.moving = 1;
        state_.clipKey = kClip;
        state_.clipDuration = 2.0f;
        state_.normalisedTime = 0.5f;
        layer_ = AnimGraphLayer{{&state_}, 1, 1.0f};
        animation_.graph.layers[0] = &layer_;
        animation_.graph.layerCount = 1;
        entity_ = Make(false);
        entity_->animation = &animation_;
    }
    void TearDown() override {
        entity_->animation = nullptr;
        AnimClips::Remove(kClip);
        SetFrameDeltaTime(0.0f);
        FamilyAFixture::TearDown();
    }

    AnimClip clip_{};
    AnimState state_{};
    AnimGraphLayer layer_{};
    AnimationComponent animation_{};
    FamilyAEntity* entity_ = nullptr;
};

TEST_F(FamilyALayeredTest, TheDesiredTransformTakesTheStepTheMovingStatesClipMakesThisFrame) {
    Transform base;
    Transform::InitIdentity(&base);
    base.position = {1.0f, 0.0f, 0.0f, 1.0f};
    FamilyALayerList layers;
    Transform desired;

    FamilyAEntity::EvaluateDesiredTransform(entity_, &desired, base, &layers, 0);

    // Half a second of a two-second clip is a quarter of its 8 units.
    EXPECT_FLOAT_EQ(desired.position.x, 1.0f);
    EXPECT_FLOAT_EQ(desired.position.z, 2.0f);
    ASSERT_EQ(layers.count, 1);
    EXPECT_EQ(layers.entries[0], &state_);

    // Behind a state that does not move the entity, the moving one counts by its fades.
    AnimState still{};
    state_.blendWeights[0] = 0.5f;
    state_.blendWeights[1] = 0.5f;
    layer_ = AnimGraphLayer{{&state_, &still}, 2, 1.0f};
    FamilyAEntity::EvaluateDesiredTransform(entity_, &desired, base, nullptr, 0);
    EXPECT_FLOAT_EQ(desired.position.z, 1.0f);

    // Two moving states: the last one's step of 2 whole, then the slower one's step of 1 at
    // half its weight.
    AnimState slower = state_;
    slower.clipDuration = 4.0f;
    state_.blendWeights[0] = state_.blendWeights[1] = 1.0f;
    layer_ = AnimGraphLayer{{&slower, &state_}, 2, 1.0f};
    FamilyAEntity::EvaluateDesiredTransform(entity_, &desired, base, nullptr, 0);
    EXPECT_FLOAT_EQ(desired.position.z, 1.5f);

    // A state with no clip length gives no step, and one that does not move the entity none.
    layer_ = AnimGraphLayer{{&state_}, 1, 1.0f};
    state_.clipDuration = 0.0f;
    FamilyAEntity::EvaluateDesiredTransform(entity_, &desired, base, nullptr, 0);
    EXPECT_FLOAT_EQ(desired.position.z, 0.0f);
    state_.clipDuration = 2.0f;
    state_.moving = 0;
    FamilyAEntity::EvaluateDesiredTransform(entity_, &desired, base, nullptr, 0);
    EXPECT_FLOAT_EQ(desired.position.z, 0.0f);

    // A clip that turns two radians about the vertical turns the entity by this frame's quarter.
    state_.moving = 1;
    clip_.tracks[0].rotation = {0.0f, std::sin(1.0f), 0.0f, std::cos(1.0f)};
    FamilyAEntity::EvaluateDesiredTransform(entity_, &desired, base, nullptr, 0);
    EXPECT_NEAR(desired.rotation.y, std::sin(0.25f), 1e-5f);
    EXPECT_NEAR(desired.rotation.w, std::cos(0.25f), 1e-5f);
}

TEST_F(FamilyALayeredTest, TheTransformEvaluatorKeepsTheEntitysWorldTransformHandleAndTheFlag) {
    entity_->transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    Transform base;
    Transform::InitIdentity(&base);
    base.position = {1.0f, 0.0f, 0.0f, 1.0f};
    FamilyALayerList layers;

    const DesiredTransformEvaluator evaluator(entity_, base, &layers, 7);

    EXPECT_EQ(evaluator.Base().position, base.position);
    EXPECT_EQ(evaluator.World().position, entity_->transform.position);
    EXPECT_EQ(evaluator.Flag(), 7);
    EXPECT_EQ(evaluator.Handle().Resolve(), entity_);
    EXPECT_EQ(evaluator.List(), &layers);
}

TEST_F(FamilyALayeredTest, TheMoveReportCarriesTheLayerEntriesThatPlacedTheEntity) {
    entity_->transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
    FamilyAEntity::UpdateMovement(entity_);
    ASSERT_EQ(entity_->movesReported, 1u);
    ASSERT_EQ(entity_->lastReportedLayerCount, 1);
    EXPECT_EQ(entity_->lastReportedLayers[0], &state_);

    state_.moving = 0;  // nothing places it: the report names no entry
    FamilyAEntity::UpdateMovement(entity_);
    EXPECT_EQ(entity_->movesReported, 2u);
    EXPECT_EQ(entity_->lastReportedLayerCount, 0);
}

TEST_F(FamilyALayeredTest, TheLightTickPlacesTheEntityWhereItsLayersWant) {
    entity_->transform.position = {3, 0, 0, 1};
    entity_->TickPlacement();
    EXPECT_EQ(entity_->previousPosition, (Vec4{3, 0, 0, 1}));
    EXPECT_FLOAT_EQ(entity_->transform.position.z, 2.0f);
}

TEST_F(FamilyALayeredTest, LayersThatPlaceTheEntityWholeLeaveNoRoomForAvoidance) {
    NavigationAgent agent;
    agent.obstacles[0] = {{0, 0, 1, 1}, 1.0f, 0, 0x7f};
    agent.obstacleCount = 1;
    entity_->navAgent = &agent;
    entity_->avoidanceMask = 0x7f;
    entity_->flagsB |= FamilyAEntity::kAvoidance;
    entity_->flagsE |= FamilyAEntity::kNoAnchorCorrection;

    // The clip's step of 2 units takes the entity into the obstacle, and the layers hold it there.
    entity_->transform.position = {0, 0, -0.5f, 1};
    FamilyAEntity::UpdateMovement(entity_);
    EXPECT_NEAR(entity_->transform.position.z, 1.5f, 1e-5f);

    state_.moving = 0;  // nothing places the entity: avoidance pushes it out
    entity_->transform.position = {0, 0, 1.5f, 1};
    FamilyAEntity::UpdateMovement(entity_);
    EXPECT_NEAR(entity_->transform.position.z, 2.4f, 1e-5f);
    entity_->navAgent = nullptr;
}

TEST_F(FamilyALayeredTest, AvoidanceActsBySoMuchOfThePoseAsTheMovingStatesLeave) {
    NavigationAgent agent;
    agent.obstacles[0] = {{0, 0, 1, 1}, 1.0f, 0, 0x7f};
    agent.obstacleCount = 1;
    entity_->navAgent = &agent;
    entity_->avoidanceMask = 0x7f;
    entity_->flagsB |= FamilyAEntity::kAvoidance;
    entity_->flagsE |= FamilyAEntity::kNoAnchorCorrection;
    // The upper layer plays nothing that moves the entity; the lower one, at weight 0.5, two
    // moving states (the earlier one at fades 0.5) whose clip is not filed, so the placement
    // stays where it is while the states still hold half of the pose.
    AnimState still{};
    AnimState earlier{};
    earlier.moving = 1;
    earlier.blendWeights[0] = 0.5f;
    earlier.blendWeights[1] = 0.5f;
    state_.clipKey = 0x0ff11e;
    AnimGraphLayer upper{{&still}, 1, 1.0f};
    AnimGraphLayer lower{{&earlier, &state_}, 2, 0.5f};
    animation_.graph.layers[0] = &lower;
    animation_.graph.layers[1] = &upper;
    animation_.graph.layerCount = 2;

    entity_->transform.position = {0, 0, 1.5f, 1};
    FamilyAEntity::UpdateMovement(entity_);
    // Half of the step out to 2.4 is taken, then the overlap left pushes further out.
    EXPECT_GT(entity_->transform.position.z, 1.95f - 1e-4f);
    entity_->navAgent = nullptr;
}

TEST_F(FamilyALayeredTest, LayersThatPlaceTheEntityWholeRestartTheAnchorSpringAtTheEntity) {
    entity_->springPoint = {5, 5, 5, 1};
    entity_->springVelocity = {1, 1, 1, 0};
    entity_->transform.position = {0, 0, 0, 1};
    FamilyAEntity::UpdateMovement(entity_);
    EXPECT_EQ(entity_->springPoint, (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(entity_->springVelocity, Vec4{});

    state_.moving = 0;  // nothing places it: the spring keeps its point
    entity_->springPoint = {5, 5, 5, 1};
    FamilyAEntity::UpdateMovement(entity_);
    EXPECT_EQ(entity_->springPoint, (Vec4{5, 5, 5, 1}));

    // Only the first moving state counts for the anchor: a half-weighted one leaves the
    // spring alone even with a whole one below it.
    AnimState still{};
    AnimState half{};
    half.moving = 1;
    AnimState whole{};
    whole.moving = 1;
    AnimGraphLayer top{{&still}, 1, 1.0f};
    AnimGraphLayer middle{{&half}, 1, 0.5f};
    AnimGraphLayer bottom{{&whole}, 1, 1.0f};
    animation_.graph.layers[0] = &bottom;
    animation_.graph.layers[1] = &middle;
    animation_.graph.layers[2] = &top;
    animation_.graph.layerCount = 3;
    FamilyAEntity::UpdateMovement(entity_);
    EXPECT_EQ(entity_->springPoint, (Vec4{5, 5, 5, 1}));
}

}  // namespace
