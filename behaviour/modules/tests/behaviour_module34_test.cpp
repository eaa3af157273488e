#include <gtest/gtest.h>

#include <stdexcept>

#include "behaviour/modules/behaviour_module34.h"
#include "character/variants/character_variants.h"
#include "components/cooldown_stamps.h"
#include "events/sorted_key_vector.h"
#include "knowledge/event_tracker.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr GameTime Units(int64_t n) {
    return GameTime{n} << 32;
}
constexpr uint8_t kOwnerTeam = 1;
constexpr uint8_t kRelatedTeam = 2;

class BlockedPlayer : public Character {
public:
    bool IsActBlocked() const override { return true; }
};

// A related character whose named values hold a byte under the stand-aside key.
class StandingAside : public Character {
public:
    StandingAside() {
        values_.vector = SortedKeyVector{storage_, 4, 0};
        SortedKeyInsertResult result;
        const uint64_t key = BehaviourModule34::kStandAsideKey;
        LockedKeyVector::InsertOrAssign(&values_, &result, &key, TypedValue::MakeBool(true));
    }
    LockedKeyVector* GetNamedValues() override { return &values_; }

private:
    KeyedValue storage_[4] = {};
    LockedKeyVector values_;
};

// Module 34 whose opportunity search the test sets; the other Parts' searches answer 0.
class Module34WithOpportunity : public BehaviourModule34 {
public:
    int32_t FindOpportunity() override { return opportunity; }
    int32_t opportunity = 0;
};

class BrokenDecision : public BehaviourModule34 {
public:
    int32_t Decide(Character*) override { return 3; }
};

// The player at the origin, a variant-D owner of team 1 at x = 10 with module 34 attached,
// its event tracker having just registered the player, and team 2 related to team 1.
class Module34Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        TeamRelations::SetHostile(TeamRelations::GetTable(), kOwnerTeam, kRelatedTeam, true);
        CooldownStamps::Reset(GetCooldownStamps());
        player_ = EnterAt(0.0f);
        SetPlayerCharacter(player_);
        owner_ = AddOwner(10.0f, &tracker_, &module_);
    }
    void TearDown() override {
        for (BehaviourModule34* module : attached_) StateRunner::Destroy(&module->runner);
        for (Character* owner : owners_) owner->eventTracker = nullptr;
        CooldownStamps::Reset(GetCooldownStamps());
        TeamRelations::Reset(TeamRelations::GetTable());
        PopulationFixture::TearDown();
    }

    Character* AddOwner(float x, EventTracker* tracker, BehaviourModule34* module) {
        Character* owner = EnterAt<CharacterVariantD>(x);
        owner->team = kOwnerTeam;
        owner->clock = &clock_;
        tracker->playerStamp = clock_.now;
        owner->eventTracker = tracker;
        BehaviourModule::Init(module, owner, 34);
        owners_.push_back(owner);
        attached_.push_back(module);
        Settle();
        return owner;
    }
    template <typename T = Character>
    T* AddRelated(float x) {
        T* other = EnterAt<T>(x);
        other->team = kRelatedTeam;
        Settle();
        return other;
    }

    EntityClock clock_{0, Units(100000), 0};
    Character* player_ = nullptr;
    Character* owner_ = nullptr;
    EventTracker tracker_;
    Module34WithOpportunity module_;
    EventTracker secondTracker_;
    Module34WithOpportunity second_;
    std::vector<Character*> owners_;
    std::vector<BehaviourModule34*> attached_;
};

TEST_F(Module34Test, OnlyAVariantDOwnerFacingAnActingPlayerIsEligible) {
    EXPECT_TRUE(BehaviourModule34::IsEligible(owner_));
    EXPECT_FALSE(BehaviourModule34::IsEligible(player_)) << "not a variant-D character";
    BlockedPlayer blocked;
    SetPlayerCharacter(&blocked);
    EXPECT_FALSE(BehaviourModule34::IsEligible(owner_));
    SetPlayerCharacter(nullptr);
    EXPECT_FALSE(BehaviourModule34::IsEligible(owner_));
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kNoEngagement);
}

TEST_F(Module34Test, PointKindsFollowModeAndWhatTheRelatedCharactersDo) {
    struct Case {
        int32_t mode;
        uint8_t stateFlags, relatedFlags, extraFlags;
        int32_t kind;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 33},
        {1, 0, 0, 0, 33},
        {1, BehaviourModule34::kRelatedIdle, BehaviourModule34::kNearestIsVariantE, 0, 33},
        {1, BehaviourModule34::kRelatedIdle, 0, 0, 27},
        {0, BehaviourModule34::kRelatedIdle, 0, 0, 25},
        {2, 0, 0, 0, 31},
        {2, 0, BehaviourModule34::kNearestIsVariantE, BehaviourModule34::kPathFree, 29},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " kind " << k.kind);
        module_.mode = k.mode;
        module_.stateFlags = k.stateFlags;
        module_.relatedFlags = k.relatedFlags;
        module_.extraFlags = k.extraFlags;
        EXPECT_EQ(module_.GetPointKind(owner_, 1), k.kind);
    }
}

TEST_F(Module34Test, TheFirstTargetSpecComesBeforeEverythingElse) {
    tracker_.playerStamp = kNeverTime;  // the engagement wait alone would end it
    tracker_.targetSpecs[EventTracker::kFirstSpec].pointMode = 1;
    tracker_.targetSpecs[EventTracker::kFirstSpec].point = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kSwitched);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kOpportunityState);
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kNoChange);

    // Activation does not enter the hold state over the decision's own switch.
    BehaviourModule::StopRunner(&module_);
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kOpportunityState);

    tracker_.targetSpecs[EventTracker::kFirstSpec] = EventTracker::TargetSpec{};
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kNoEngagement);
    EXPECT_FALSE(module_.Update(owner_));
}

TEST_F(Module34Test, ActivationHoldsAPointOnlyWhenTheDecisionChangesNothing) {
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kHoldPointState);
    EXPECT_NE(owner_->pointHoldingFlags & Character::kPointHoldingModule, 0);
    EXPECT_TRUE(module_.Update(owner_));

    module_.RequestStop();
    EXPECT_FALSE(module_.Update(owner_));
    module_.End(owner_);
    EXPECT_EQ(owner_->pointHoldingFlags & Character::kPointHoldingModule, 0);
    EXPECT_EQ(module_.stateFlags & BehaviourModule34::kStopRequested, 0);

    // The engagement wait has passed: no engagement, and no state is entered.
    BehaviourModule::StopRunner(&module_);
    tracker_.playerStamp = clock_.now - Units(100);
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.CurrentState(), nullptr);
    EXPECT_FALSE(module_.Update(owner_));
}

TEST_F(Module34Test, ADecisionOtherThanZeroOneOrTwoIsFatal) {
    BrokenDecision broken;
    BehaviourModule::Init(&broken, owner_, 34);
    EXPECT_THROW(broken.Update(owner_), std::exception);
    StateRunner::Destroy(&broken.runner);
}

TEST_F(Module34Test, OneCharacterPerCooldownOpensTheOpportunityState) {
    EventTracker& secondTracker = secondTracker_;
    Module34WithOpportunity& second = second_;
    Character* other = AddOwner(-10.0f, &secondTracker, &second);
    secondTracker.watchByte = 1;  // with no related character about, mode 2 goes on holding
    module_.Activate(owner_, 0, 0);
    second.Activate(other, 0, 0);
    module_.opportunity = 1;
    second.opportunity = 2;

    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kSwitched);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kOpportunityState);
    EXPECT_EQ(second.Decide(other), BehaviourModule34::kNoChange);
    EXPECT_EQ(second.CurrentState(), &BehaviourModule34::kHoldPointState);

    clock_.now += Units(6000);
    secondTracker.playerStamp = clock_.now;
    EXPECT_EQ(second.Decide(other), BehaviourModule34::kNoChange) << "6000 units exactly is not past the cooldown";
    clock_.now += 1;
    secondTracker.playerStamp = clock_.now;
    EXPECT_EQ(second.Decide(other), BehaviourModule34::kSwitched);
    EXPECT_NE(second.extraFlags & BehaviourModule34::kSecondKindOpportunity, 0);
}

TEST_F(Module34Test, AStandingAsideCharacterCountsButTakesNoPartInTheDistances) {
    AddRelated<StandingAside>(1.0f);
    AddRelated(5.0f);
    AddRelated(-3.0f)->team = kOwnerTeam;  // not related
    module_.Decide(owner_);
    EXPECT_EQ(module_.relatedCount, 2);
    EXPECT_EQ(module_.freeRelatedCount, 2);
    EXPECT_FLOAT_EQ(module_.nearestToPlayerDistance, 5.0f);
    EXPECT_FLOAT_EQ(module_.nearestRelatedDistance, 5.0f);
    EXPECT_FLOAT_EQ(module_.nearestRelatedPosition.x, 5.0f);
}

}  // namespace
