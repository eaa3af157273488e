#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/action_record.h"
#include "character/core/item_data.h"
#include "character/core/team_action_history.h"
#include "engine/core/random.h"
#include "engine/data/curve.h"
#include "engine/world/item_component.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "options/frame_state.h"
#include "world/handle_and_transform.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kItemType = 0x17e3a11d00000002;

class ShooterRecord : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = position;
        return out;
    }
    Vec4* GetLookPointA(Vec4* out) const override { return &(*out = stored); }
    bool TestAt(const Vec4&) const override { return accepts; }
    bool StateTestF() const override { return stateF; }
    Vec4 position{0.0f, 0.0f, 10.0f, 1.0f};
    Vec4 stored{0.0f, 0.0f, 12.0f, 1.0f};
    bool accepts = true;
    bool stateF = false;
};

class ShooterKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class Shooter : public Character {
public:
    void* GetActionRecord() const override { return record; }
    void* GetActionItem() const override { return item; }
    void* GetPrimaryItem() const override { return primaryItem; }
    void* record = nullptr;
    void* item = nullptr;
    void* primaryItem = nullptr;
};

class HitChance : public testing::Test {
protected:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        c_.clock = &clock_;
        target_.clock = &clock_;
        target_.team = 3;
        target_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        c_.team = 3;
        c_.scriptId = 77;
        knowledge_ = new ShooterKnowledge;
        c_.knowledge = knowledge_;
        c_.behaviourState = BehaviourStateRecord::Create();
        Item::ResetDataForTests();
        ItemData data{};
        data.typeName = kItemType;
        Item::FileData(data);
        c_.item = &item_;
        c_.record = &action_;
        c_.primaryItem = &itemEntity_;
        ItemComponent::Attach(&itemEntity_, &component_);
        action_.chanceBase = 1.0f;
        action_.baseAmount = 40.0f;
        action_.amountB = 7;
        c_.aimWeight = 1.0f;
        Character::SetAimValue(&c_, 1.0f);
        module_.nameId = Character::kDefaultModuleId;
        TeamActionHistory::Reset();
        SeedRandom(5);
    }
    void TearDown() override {
        c_.activeModule = nullptr;
        c_.eventTracker = nullptr;
        ItemComponent::Attach(&itemEntity_, nullptr);
        Item::ResetDataForTests();
        TeamActionHistory::Reset();
    }
    void OverrideUnderDefaultModule(int32_t hitMode, int32_t repeatMode) {
        c_.activeModule = &module_;
        c_.control.aimOverride.overrideActive = 1;
        c_.control.aimOverride.hitMode = hitMode;
        c_.control.aimOverride.repeatMode = repeatMode;
    }

    EntityClock clock_{};
    Shooter c_;
    Character target_;
    ShooterKnowledge* knowledge_ = nullptr;  // owned by the character
    ShooterRecord record_;
    InventoryItem item_{1, kItemType};
    ActionRecord action_{};
    WorldEntity itemEntity_;
    ItemComponent component_;
    BehaviourModule module_{"default"};
};

TEST_F(HitChance, TheDefaultModulesOverrideDecidesChanceAndBlockAlone) {
    struct Case {
        int32_t hitMode;
        bool withRecord, accepts;
        float chance;
        bool blocked;
    };
    for (const Case& k : {Case{2, false, true, 0.0f, true}, Case{3, true, false, 1.0f, false},
                          Case{1, true, true, 1.0f, false}, Case{1, true, false, 0.0f, false},
                          Case{1, false, false, 1.0f, false}}) {
        SCOPED_TRACE(k.hitMode);
        OverrideUnderDefaultModule(k.hitMode, 0);
        knowledge_->primary = k.withRecord ? &record_ : nullptr;
        record_.accepts = k.accepts;
        action_.chanceBase = 0.3f;
        EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), k.chance);
        EXPECT_EQ(Character::IsTargetBlocked(&c_, &target_, nullptr), k.blocked);
    }
}

TEST_F(HitChance, MapRangeClampedReadsBothIntervalDirections) {
    EXPECT_EQ(MapRangeClamped(-1.0f, 2.0f, 0.0f, 10.0f, 20.0f), 20.0f) << "below b gives d";
    EXPECT_EQ(MapRangeClamped(5.0f, 2.0f, 0.0f, 10.0f, 20.0f), 10.0f) << "above a gives c";
    EXPECT_FLOAT_EQ(MapRangeClamped(0.5f, 2.0f, 0.0f, 10.0f, 20.0f), 17.5f);
    EXPECT_FLOAT_EQ(MapRangeClamped(0.5f, 0.0f, 2.0f, 10.0f, 20.0f), 12.5f);
}

TEST_F(HitChance, ATargetWithALiveLinkedEntityIsNeverHit) {
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 1.0f);
    Character linked;
    target_.linkedEntity = linked.GetHandle();
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.0f);
    c_.behaviourState->optionWordA = 0x10;
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.0f)
        << "not even always-hit";
    EXPECT_EQ(Character::ComputeHitChance(&c_, nullptr, &action_, nullptr, true), 0.0f) << "no target";
}

TEST_F(HitChance, TheChanceIsTheProductOfItsClampedFactors) {
    action_.chanceBase = 0.5f;
    Character::SetAimValue(&c_, 0.8f);
    c_.aimWeight = 0.5f;
    ActionCurveRecord curves{};
    action_.curves = &curves;
    EXPECT_FLOAT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.5f * 0.8f * 0.5f);
    action_.chanceBonus = 0.5f;
    EXPECT_FLOAT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.3f);
    action_.chanceBonus = 0.0f;
    const CurvePoint drift[] = {{0.0f, 1.0f}, {4.0f, 0.5f}};
    const Curve driftCurve{drift, 2};
    curves.driftCurve = &driftCurve;
    knowledge_->primary = &record_;  // its points lie 2 apart: drift 0.75
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, false), 0.5f);
    record_.stateF = true;
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.0f);
    c_.behaviourState->optionWordA = 0x10;
    record_.stateF = false;
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 1.0f) << "always hits";
}

TEST_F(HitChance, TheGuaranteedAmountLiftsLowAmountsOnlyInItsMode) {
    EventTracker tracker;
    struct Case {
        int32_t mode;
        float base;
        bool tracker;
        int32_t amount;
    };
    for (const Case& k : {Case{8, 99.0f, true, 100}, Case{8, 99.0f, false, 99}, Case{0, 99.0f, true, 99},
                          Case{8, 150.0f, true, 150}}) {
        action_.mode = k.mode;
        action_.baseAmount = k.base;
        c_.eventTracker = k.tracker ? &tracker : nullptr;
        EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), k.amount)
            << k.mode << " " << k.base;
    }
    c_.eventTracker = nullptr;
    action_.mode = 0;
    action_.amountScale = 0.5f;
    c_.behaviourState->amountScale = 0.5f;
    action_.baseAmount = 99.0f;
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, true), 24) << "both scales, truncated";
    c_.item = nullptr;
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), 0);
}

// ---- item actions ----

TEST_F(HitChance, AForcedFullHitComesOnceThenTheCountIsSpent) {
    c_.forcedResultCount = 2;
    ASSERT_TRUE(c_.PerformActionOnTarget(nullptr, nullptr, false));
    const ItemActionRequest* miss = component_.sink.GetRecent(0);
    ASSERT_NE(miss, nullptr);
    EXPECT_EQ(miss->amount, 0);
    EXPECT_EQ(miss->flags0 & ItemActionRequest::kHit, 0);
    EXPECT_EQ(c_.forcedResultCount, 1);
    ASSERT_TRUE(c_.PerformActionOnTarget(nullptr, nullptr, false));
    const ItemActionRequest* full = component_.sink.GetRecent(0);
    EXPECT_EQ(full->amount, 10000);
    EXPECT_EQ(full->amountB, 10000);
    EXPECT_NE(full->flags0 & ItemActionRequest::kHit, 0);
    EXPECT_EQ(full->hasAimPoint, 1);
    EXPECT_EQ(c_.forcedResultCount, 0);
    EXPECT_EQ(c_.actionCount, 2);
    EXPECT_EQ(c_.lastActionStamp, clock_.now);
    EXPECT_EQ(component_.performed, 2);
    EXPECT_LT(component_.sink.lastSequence, component_.lastSequence) << "the sink sees the request first";
    EXPECT_EQ(component_.lastPerformed.amount, 10000);
}

TEST_F(HitChance, AnOverrideOfRepeatModeZeroIsSpentByOneActionAndModeTwoStays) {
    for (const int32_t repeatMode : {0, 1, 2}) {
        OverrideUnderDefaultModule(3, repeatMode);
        ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
        EXPECT_EQ(c_.control.aimOverride.overrideActive, repeatMode == 2 ? 1 : 0) << repeatMode;
        EXPECT_NE(component_.sink.GetRecent(0)->flags0 & ItemActionRequest::kHit, 0) << "hit mode 3 hits";
    }
}

TEST_F(HitChance, TheTeamHistoryHoldsAnActionBackOnlyWithoutOverrideOrInRepeatModeThree) {
    for (int32_t i = 0; i < 6; ++i) TeamActionHistory::Insert(clock_.now, 100 + i, 0, c_.team);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(component_.performed, 0) << "held back";
    EXPECT_EQ(component_.sink.submitted, 1) << "the sink still saw the request";
    EXPECT_EQ(c_.heldBackActions, 1);
    const TeamActionCell newest = TeamActionHistory::GetCell(0, c_.team);
    EXPECT_EQ(newest.actorId, 77u);
    EXPECT_EQ(newest.flag, 1) << "a held-back row does not count";
    OverrideUnderDefaultModule(3, 2);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(component_.performed, 1) << "an override of repeat mode 2 is never held back";
    OverrideUnderDefaultModule(3, 3);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(component_.performed, 1);
    EXPECT_EQ(c_.heldBackActions, 2);
}

TEST_F(HitChance, APerformedActionOnACharacterJoinsItsTeamsHistory) {
    c_.team = 255;
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(component_.performed, 1);
    c_.team = 3;
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(TeamActionHistory::GetCell(0, 3).actorId, 77u);
    EXPECT_EQ(TeamActionHistory::GetCell(0, 3).flag, 0);
    EXPECT_EQ(TeamActionHistory::CountRecent(3, clock_.now, kUnit), 1);
}

TEST_F(HitChance, NoItemComponentOrRecordMeansNoAction) {
    c_.record = nullptr;
    EXPECT_FALSE(c_.PerformActionOnTarget(&target_, nullptr, false));
    c_.record = &action_;
    c_.primaryItem = nullptr;
    EXPECT_FALSE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(c_.actionCount, 0);
}

TEST_F(HitChance, AnUntargetedUseAimsAlongTheMuzzle) {
    c_.PerformActionUntargeted(30, false, nullptr, false);
    const ItemActionRequest* request = component_.sink.GetRecent(0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->amount, 30);
    EXPECT_EQ(request->aimPoint.x, 0.0f);
    EXPECT_GT(request->aimPoint.z, 0.0f);
    EXPECT_EQ(component_.performed, 1);
    EXPECT_EQ(c_.actionCount, 1);
}

}  // namespace
