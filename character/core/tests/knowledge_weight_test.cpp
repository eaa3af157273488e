/*
 * Drives Character::StepKnowledgeWeight, which moves a caller-owned weight toward 0 or 1 at a
 * speed given by the frame time and a duration from the action's curves. Small subclasses turn the
 * virtual answers that steer the choice into plain fields: the record's validity, reach and state,
 * and the tracked actor with its held item. Step passes the same weight_ on every call, so results
 * build up within a test unless it writes weight_ again.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/action_record.h"
#include "engine/actors/held_item.h"
#include "engine/core/time.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

class Known : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return valid; }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        *out = HandleAndTransform{};
        out->transform.position = position;
        return out;
    }
    bool TestReach() const override { return reach; }
    bool HasStateB() const override { return stateB; }
    bool valid = true;
    bool reach = true;
    bool stateB = true;
    WorldEntity* subject = nullptr;
    Vec4 position{0.0f, 0.0f, 5.0f, 1.0f};
};

class Weigher : public Character {
public:
    void* GetActionRecord() const override { return action; }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    void* action = nullptr;
    WorldEntity* tracked = nullptr;
};

class Holder : public Character {
public:
    void* GetHeldItem() const override { return held; }
    void* held = nullptr;
};

class KnowledgeWeight : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetFrameDeltaTime();
        // The frame time is global, so the old value is saved first and TearDown restores it.
        SetFrameDeltaTime(0.5f);
        curves_.weightCurveA = {&durationA_, 1};
        curves_.weightCurveB = {&durationB_, 1};
        curves_.weightFixedTime = 0.05f;
        action_.curveSet = &curves_;
        c_.action = &action_;
        subject_.transform.position = {0.0f, 0.0f, 5.0f, 1.0f};
        record_.subject = &subject_;
    }
    void TearDown() override { SetFrameDeltaTime(saved_); }
    float Step() { return Character::StepKnowledgeWeight(&weight_, &c_, &record_); }

    float saved_ = 0.0f;
    CurvePoint durationA_{0.0f, 2.0f};  // two seconds from 0 to 1 at any distance
    CurvePoint durationB_{0.0f, 4.0f};
    ActionCurveEntry curves_{0.0f, 0.0f};
    ActionRecord action_{};
    Weigher c_;
    Holder subject_;
    Known record_;
    float weight_ = 0.5f;
};

TEST_F(KnowledgeWeight, TheEarlyTestsAnswerWithoutTouchingTheWeight) {
    // The early exits differ in their answer, 0 without a character and 1 without a record, but
    // share one rule: the weight keeps its 0.5, as the last check shows.
    EXPECT_EQ(Character::StepKnowledgeWeight(&weight_, nullptr, &record_), 0.0f);
    EXPECT_EQ(Character::StepKnowledgeWeight(&weight_, &c_, nullptr), 1.0f);
    WorldEntity plain;
    record_.subject = &plain;
    EXPECT_EQ(Step(), 1.0f) << "a subject that is no actor";
    record_.subject = &subject_;
    record_.valid = false;
    EXPECT_EQ(Step(), 0.0f);
    record_.valid = true;
    c_.action = nullptr;
    EXPECT_EQ(Step(), 0.0f);
    EXPECT_EQ(weight_, 0.5f);
}

TEST_F(KnowledgeWeight, ACurrentRecordStepsTowardOneAtTheCurvesRate) {
    EXPECT_FLOAT_EQ(Step(), 0.75f) << "half a second of two";
    EXPECT_FLOAT_EQ(Step(), 1.0f);
    EXPECT_FLOAT_EQ(Step(), 1.0f) << "held at the target";
    SetFrameDeltaTime(-0.5f);
    weight_ = 0.5f;
    EXPECT_FLOAT_EQ(Step(), 0.5f) << "a negative frame time changes nothing";
}

TEST_F(KnowledgeWeight, AMovedSubjectOrNoReachStepsTowardZeroByCurveB) {
    subject_.transform.position.z = 8.0f;  // 3 from the known position
    // The gap of 3 exceeds 2.0, so the target is 0 and curve B applies: 0.5 - 0.5 / 4 = 0.375.
    EXPECT_FLOAT_EQ(Step(), 0.375f) << "half a second of four";
    subject_.transform.position.z = 5.0f;
    // The subject is back at its known place, so the missing reach alone causes the second step
    // down, 0.375 - 0.125.
    record_.reach = false;
    EXPECT_FLOAT_EQ(Step(), 0.25f);
}

TEST_F(KnowledgeWeight, OnlyTheGapBetweenKnownAndTruePlaceMovesTheSubjectAway) {
    // Both high up and 1.5 apart across and down: within the 2.0 of the known place.
    record_.position = Vec4{0.0f, 10.0f, 5.0f, 1.0f};
    // The gap is sqrt(1 + 1 + 0.25) = 1.5, although both heights are far above 2.0.
    subject_.transform.position = Vec4{1.0f, 9.0f, 5.5f, 1.0f};
    EXPECT_FLOAT_EQ(Step(), 0.75f) << "not moved away: toward one";
    subject_.transform.position = Vec4{1.0f, 8.0f, 5.5f, 1.0f};  // 2.29 away
    weight_ = 0.5f;
    EXPECT_LT(Step(), 0.5f) << "moved away: toward zero";
}

TEST_F(KnowledgeWeight, ShortDurationsJumpAndNoStateBResets) {
    durationA_.y = 0.01f;
    EXPECT_EQ(Step(), 1.0f);
    EXPECT_EQ(weight_, 1.0f);
    // Here 0 is also written to the weight, unlike in the early exits; a step by curve B from 1
    // would have left 0.875.
    record_.stateB = false;
    EXPECT_EQ(Step(), 0.0f);
    EXPECT_EQ(weight_, 0.0f);
}

TEST_F(KnowledgeWeight, TheTrackedActorsItemDecidesTheTargetOrKeepsTheWeight) {
    Holder tracked;
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    item.holder = tracked.GetHandle();
    tracked.held = &item;
    c_.tracked = &tracked;
    tracked.scriptId = 7;
    c_.scriptId = 8;
    // Another's unshared item: the fixed time, below the minimum, so the target at once.
    EXPECT_EQ(Step(), 1.0f);
    // Shared: the weight is answered as it is and not written.
    item.shared = 1;
    weight_ = 0.3f;
    EXPECT_EQ(Step(), 0.3f);
    // The item's holder is the character itself (by script id): the target is 0.
    item.shared = 0;
    tracked.scriptId = 42;
    // Equal script ids make two distinct objects count as the same character, which turns the
    // target from 1 to 0.
    c_.scriptId = 42;
    EXPECT_EQ(Step(), 0.0f);
    // The tracked actor is local to this test and c_ outlives it, so the pointer is dropped here.
    c_.tracked = nullptr;
}

}  // namespace
