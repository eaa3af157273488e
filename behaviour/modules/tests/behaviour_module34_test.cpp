#include <gtest/gtest.h>

#include <stdexcept>

#include "behaviour/modules/behaviour_module34.h"
#include "character/class/activity_monitor.h"
#include "character/class/character_component_table.h"
#include "character/class/player_status.h"
#include "character/variants/character_variants.h"
#include "components/counter_component.h"
#include "engine/world/held_item.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/character_knowledge.h"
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

// A character holding the item the test gives it.
class ItemHolder : public Character {
public:
    void* GetHeldItem() const override { return item; }
    HeldItem* item = nullptr;
};

// A knowledge entry about one subject, alerted, whose record has gone `age` unrefreshed.
class AlertedEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool IsAlerted() const override { return true; }
    GameTime* TimeSince(GameTime* out) const override {
        *out = age;
        return out;
    }
    WorldEntity* subject = nullptr;
    GameTime age = 0;
};

CharacterComponentTable* TableOf(Character* character) {
    if (character->componentTable == nullptr) character->componentTable = CharacterComponentTable::Create();
    return character->GetComponentTable();
}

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

TEST_F(Module34Test, TheCounterLimitFollowsTheModeAndModeTwoRefillsTheCounter) {
    CounterComponent counter;
    counter.count = 10;
    counter.value = 3;
    TableOf(owner_)->counter = &counter;
    module_.Decide(owner_);
    EXPECT_FLOAT_EQ(counter.limit, 5.0f) << "calm mode takes half the count";
    EXPECT_EQ(counter.changeStamp, clock_.now);
    EXPECT_EQ(counter.notedValue, 3);
    EXPECT_EQ(counter.value, 3);

    clock_.now += Units(1);
    tracker_.playerStamp = clock_.now;
    module_.Decide(owner_);
    EXPECT_EQ(counter.changeStamp, clock_.now - Units(1)) << "an unchanged limit notes no change";

    module_.mode = 2;  // with nobody related about, the mode is kept
    module_.Decide(owner_);
    EXPECT_FLOAT_EQ(counter.limit, 10.0f);
    EXPECT_EQ(counter.value, 10) << "mode 2 fills the counter";
    EXPECT_EQ(counter.changeStamp, clock_.now);
}

TEST_F(Module34Test, TheCharacterLinkedWithThePlayerThroughAnItemIsTheLinkedCharacter) {
    auto* partner = AddRelated<ItemHolder>(20.0f);
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    partner->item = &item;
    player_->linkedEntity = partner->GetHandle();
    const struct {
        const char* what;
        uint32_t flags;
        bool playerIsUser;
        bool linked;
    } cases[] = {
        {"a linking item used by the player", 0x2, true, true},
        {"an item that links nobody", 0x10, true, false},
        {"a linking item the player does not use", 0x2, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        definition.flags = k.flags;
        item.entityRecords[2].entity = k.playerIsUser ? player_->GetHandle() : EntityHandle{};
        module_.Decide(owner_);
        EXPECT_EQ(module_.linkedCharacter, k.linked ? partner : nullptr);
    }
    player_->linkedEntity = EntityHandle{};
    definition.flags = 0x2;
    item.entityRecords[2].entity = player_->GetHandle();
    module_.Decide(owner_);
    EXPECT_EQ(module_.linkedCharacter, nullptr) << "without the player's link there is no linked character";
}

TEST_F(Module34Test, TheOwnerHoldsBackOnlyWhileNothingAboutThePlayerIsRecent) {
    CharacterComponentTable* table = TableOf(player_);
    PlayerStatus status;
    ActivityMonitor monitor;
    CounterComponent counter;
    table->playerStatus = &status;
    table->activityMonitor = &monitor;
    table->counter = &counter;
    const struct {
        const char* what;
        void (*make)(Character* player, PlayerStatus* status, ActivityMonitor* monitor, CounterComponent* counter,
                     GameTime now);
    } cases[] = {
        {"the player's status changed", [](Character*, PlayerStatus* s, ActivityMonitor*, CounterComponent*,
                                            GameTime now) { s->stampA = now; }},
        {"the player changed its item", [](Character* p, PlayerStatus*, ActivityMonitor*, CounterComponent*,
                                            GameTime now) { p->itemStamp = now; }},
        {"the player acted with its item", [](Character* p, PlayerStatus*, ActivityMonitor*, CounterComponent*,
                                               GameTime now) { p->lastActionStamp = now; }},
        {"the player's counter changed", [](Character*, PlayerStatus*, ActivityMonitor*, CounterComponent* c,
                                             GameTime now) { c->changeStamp = now; }},
        {"the player is busy with an activity",
         [](Character*, PlayerStatus*, ActivityMonitor* m, CounterComponent*, GameTime) { m->active = 1; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        status = PlayerStatus{};
        monitor.active = 0;
        counter.changeStamp = kNeverTime;
        player_->itemStamp = player_->lastActionStamp = kNeverTime;
        module_.Decide(owner_);
        EXPECT_NE(module_.stateFlags & BehaviourModule34::kHoldsBack, 0) << "nothing recent: the owner holds back";
        k.make(player_, &status, &monitor, &counter, clock_.now - Units(1));
        module_.Decide(owner_);
        EXPECT_EQ(module_.stateFlags & BehaviourModule34::kHoldsBack, 0);
    }
}

TEST_F(Module34Test, ARelatedCharacterKnowingThePlayerActivatesWhenThePlayerActedWithinItsRecord) {
    Character* related = AddRelated(30.0f);
    CharacterKnowledge knowledge;
    AlertedEntry entry;
    entry.subject = player_;
    entry.age = Units(200);
    related->knowledge = &knowledge;
    uint64_t value = 0;
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "nobody knows the player";
    knowledge.AppendEntry(&entry);
    const struct {
        const char* what;
        GameTime sinceAction;
        bool activates;
    } cases[] = {
        {"acted long ago", Units(100000), false},
        {"acted within the record's age and the margin", Units(349), true},
        {"acted beyond the margin", Units(351), false},
        {"acted too lately to count", Units(44), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        player_->lastActionStamp = clock_.now - k.sinceAction;
        EXPECT_EQ(module_.CanActivate(owner_, &value), k.activates);
    }
    knowledge.UnlinkEntry(&entry);
    related->knowledge = nullptr;
}

}  // namespace
