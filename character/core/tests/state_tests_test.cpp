/*
 * Checks the character's yes-or-no state queries, its random delay, its path requests and its
 * choice of interaction after a hit, mostly at the exact limits where an answer changes. Two
 * fixtures give a character its own clock at 10000 units, so an age is set by subtracting it from
 * now. The second adds a knowledge object with a primary record, a coordinator entry and a
 * registered definition, which together let the primary target gate pass. Many cases are rows of a
 * table that start from a passing state and change one thing. Player, camera, registries and
 * random seed are global, so the order of setting and clearing them matters.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/class/item_records.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/blocked_state.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/core/global_mode.h"
#include "engine/core/random.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/path_job.h"
#include "engine/platform/session.h"
#include "engine/render/camera.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_post.h"
#include "navigation/nav_agent.h"
#include "options/tier_record1.h"
#include "tasks/data_record_registry.h"
#include "tasks/task_controller.h"

namespace {

// Times are fixed point with 32 fractional bits, so this is one whole unit.
constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kDelayKey = 0xd75af9d2df7c4ed8;

class BlockedCharacter : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = true;
};

class StateTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Late enough that the ages subtracted in the cases, up to 451 units, never give a
        // negative stamp.
        clock_.now = 10000 * kUnit;
        c_.clock = &clock_;
    }
    void TearDown() override {
        // The registry is global and holds a pointer to this fixture's coordinator, and a case may
        // have left its own local animation component on the character. Both are dropped here,
        // before the members are destroyed.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        Entity::SetAnimationComponent(&c_, nullptr);
    }
    ActorCoordinator* JoinCoordinator() {
        // The character refers to its coordinator by registry index. Until a case calls this it
        // has none, and the queries take their no-coordinator path.
        c_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        return &coordinator_;
    }

    EntityClock clock_{};
    BlockedCharacter c_;
    ActorCoordinator coordinator_;
};

TEST_F(StateTests, TheDelayBandFollowsTheHolderCountAndNoHolderDrawsNothing) {
    GameTime out = 0;
    SeedRandom(3);
    // The first draw after seeding with 3. Seeding again with 3 repeats it, so the value predicts
    // what the delay will draw.
    const float first = RandomFloat01();
    SeedRandom(3);
    EXPECT_EQ(*Character::RandomDelayByLevel(&c_, &out), 2 * kUnit) << "no coordinator";
    JoinCoordinator();
    EXPECT_EQ(*Character::RandomDelayByLevel(&c_, &out), 2 * kUnit) << "no holder of the key";
    // Had either default call drawn a number, this would be the second or third draw of the
    // sequence and not equal to the first.
    EXPECT_EQ(RandomFloat01(), first) << "the default draws nothing";

    const struct {
        int32_t holders;
        float span;
        float base;
    } cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 2, 2}, {5, 2, 2}, {6, 2, 4}, {8, 2, 4}, {9, 4, 6}, {20, 4, 6}};
    for (const auto& k : cases) {
        // Refilling from zero makes the number of holders exact in each round. The counts sit on
        // both sides of the band edges: 2 and 3, 5 and 6, 8 and 9.
        coordinator_.roles.count = 0;
        for (int32_t i = 0; i < k.holders; ++i)
            coordinator_.roles.holdings[coordinator_.roles.count++].key = kDelayKey;
        // This holding must not be counted. With 2 holders it is the third entry, and counting it
        // would move the delay from the band of 1 to 2 units to that of 2 to 4.
        coordinator_.roles.holdings[coordinator_.roles.count++].key = kDelayKey + 1;  // another key
        SeedRandom(3);
        // The delay is draw * span + base in units, scaled by 2 to the 32nd. With 3 holders a draw
        // of 0.25 would give 0.25 * 2 + 2 = 2.5 units. The sum is formed in float and widened only
        // for the scaling; another order could round differently and break the exact comparison.
        const GameTime expected =
            static_cast<GameTime>(static_cast<double>(first * k.span + k.base) * 4294967296.0);
        EXPECT_EQ(*Character::RandomDelayByLevel(&c_, &out), expected) << k.holders << " holders";
    }
}

TEST_F(StateTests, TheBlockedWindowHoldsByLevelTypeAndAge) {
    BlockedState engineState;
    c_.blockedState = &engineState;
    c_.blockedLevel = 2;
    // Two stages are covered. First the level and type decide: types 0 and 2 need a level not
    // below the blocked level, type 3 fails even at level 5, type 4 fails at blocked level 3, and
    // type 5 passes at level 0. Then the age decides: below 150 units or never stamped holds, 150
    // to 450 asks the engine state, and above 450 fails. The rows refused in the first stage have
    // no stamp and an active engine, so the second stage cannot be what refuses them.
    const struct {
        const char* name;
        bool blocked;
        int32_t level;
        int32_t type;
        int32_t blockedLevel;
        GameTime age;  // -1: never stamped
        uint8_t engineActive;
        bool holds;
    } cases[] = {
        {"not blocked", false, 2, 0, 2, -1, 1, false},
        {"below the blocked level", true, 1, 2, 2, -1, 1, false},
        {"type 0 below the blocked level", true, 1, 0, 2, -1, 1, false},
        {"at the level, never stamped", true, 2, 2, 2, -1, 0, true},
        {"type 3", true, 5, 3, 2, -1, 1, false},
        {"type 4 at blocked level 3", true, 0, 4, 3, -1, 1, false},
        {"type 4 at another level", true, 0, 4, 2, -1, 0, true},
        {"type 5 ignores the level", true, 0, 5, 2, -1, 0, true},
        {"young", true, 2, 0, 2, 149 * kUnit, 0, true},
        {"150 units asks the engine", true, 2, 0, 2, 150 * kUnit, 0, false},
        {"150 units, engine on", true, 2, 0, 2, 150 * kUnit, 1, true},
        {"450 units asks the engine", true, 2, 0, 2, 450 * kUnit, 1, true},
        {"451 units", true, 2, 0, 2, 451 * kUnit, 1, false},
    };
    for (const auto& k : cases) {
        c_.blocked = k.blocked;
        c_.blockedLevel = k.blockedLevel;
        // An age of -1 stands for no stamp at all, which counts as holding; it is not an age of
        // zero.
        c_.blockedStamp = k.age < 0 ? kNeverTime : clock_.now - k.age;
        engineState.active = k.engineActive;
        EXPECT_EQ(Character::TestBlockedWindow(&c_, k.level, k.type, 0), k.holds) << k.name;
    }
    c_.blockedState = nullptr;
    // 200 units lies in the span where the engine state is asked. The last row left the character
    // blocked at level 2, so level and type pass and the missing object decides.
    c_.blockedStamp = clock_.now - 200 * kUnit;
    EXPECT_FALSE(Character::TestBlockedWindow(&c_, 2, 0, 0)) << "no engine object";
}

TEST_F(StateTests, OptionFlag7TypeKindsAndTheClosingGraphStates) {
    EXPECT_FALSE(Character::IsOptionFlag7Set(&c_));
    // BusyFlags2 gives a reference to the byte, so the assignment changes the character. 0x7f sets
    // every bit but bit 7, and 0x80 sets that bit alone.
    Character::BusyFlags2(&c_) = 0x7f;
    EXPECT_FALSE(Character::IsOptionFlag7Set(&c_));
    Character::BusyFlags2(&c_) = 0x80;
    EXPECT_TRUE(Character::IsOptionFlag7Set(&c_));

    CharacterTypeRecord record;
    EXPECT_FALSE(Character::IsTypeKind4578(&c_)) << "no record";
    c_.typeRef.typeRecord = &record;
    for (int32_t type = 0; type < 10; ++type) {
        record.typeCode = type;
        EXPECT_EQ(Character::IsTypeKind4578(&c_), type == 4 || type == 5 || type == 7 || type == 8) << type;
    }
    // The record is a local of this case and the character outlives it.
    c_.typeRef.typeRecord = nullptr;

    AnimationComponent animation{};
    Entity::SetAnimationComponent(&c_, &animation);
    animation.graphBPresent = 1;
    animation.graphBState = 0x4014f925a08db18c;
    // The state name matches and there is no current state object to ask for a time, which counts
    // as fully progressed.
    EXPECT_TRUE(Character::IsGraphStateProgressed(&c_)) << "without a state object: all the way";
    AnimationState state;
    animation.graphBCurrent = &state;
    // The comparison is strict: 0.9 itself is refused and 0.91 passes. The time stays at 0.91 for
    // the last check, so there the state name alone refuses.
    state.time = 0.9f;
    EXPECT_FALSE(Character::IsGraphStateProgressed(&c_)) << "at the limit";
    state.time = 0.91f;
    EXPECT_TRUE(Character::IsGraphStateProgressed(&c_));
    animation.graphBState = 0x1234;
    EXPECT_FALSE(Character::IsGraphStateProgressed(&c_)) << "another state";
}

TEST_F(StateTests, ACoordinatedMemberInTheReachModuleCanReachUnlessItIsVariantAWithoutAWay) {
    ActorCoordinator* coordinator = JoinCoordinator();
    // A coordinator without members gives false; there is nobody to ask.
    EXPECT_FALSE(Character::AnyCoordinatedMemberCanReach(&c_));
    Character member;
    MemberSet::Add(&coordinator->members, member.GetHandle());
    BehaviourModule module;
    member.activeModule = &module;
    EXPECT_FALSE(Character::AnyCoordinatedMemberCanReach(&c_)) << "another module";
    module.nameId = 0xf7ca8952742d0638;
    EXPECT_TRUE(Character::AnyCoordinatedMemberCanReach(&c_));

    CharacterVariantA variant;
    variant.activeModule = &module;
    // The plain member is taken out first, since it would still answer true for the whole group.
    coordinator->members.count = 0;
    MemberSet::Add(&coordinator->members, variant.GetHandle());
    EXPECT_FALSE(Character::AnyCoordinatedMemberCanReach(&c_)) << "no primary record to reach";
    // The module is declared after the member and so is destroyed before it. Both characters let
    // go of it while it still exists.
    variant.activeModule = nullptr;
    member.activeModule = nullptr;
}

// A record whose answers the tests set.
class Record : public KnowledgeEntryBase {
public:
    // The getters with an out parameter fill it and also return it, so a caller may read the
    // answer either way.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    bool IsValid() const override { return valid; }
    bool IsAlertable() const override { return alertable; }
    bool HasStateC() const override { return stateC; }
    float GetDistance() const override { return distance; }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = stamp); }
    // Only state 2 carries a stamp that a case can set. Any other state reads as never entered, so
    // a query that asked for the wrong state would not see the case's value.
    GameTime* GetStateStamp(GameTime* out, int32_t state) const override {
        return &(*out = state == 2 ? stateStamp : kNeverTime);
    }
    bool BlocksInteraction(const WorldEntity*) const override { return blocks; }
    EntityHandle subject;
    bool valid = true;
    bool alertable = true;
    bool stateC = false;
    bool blocks = false;
    // The distance is an answer given by the case, not measured from the entities' positions, so
    // moving an entity does not change it.
    float distance = 5.0f;
    GameTime stamp = 0;
    GameTime stateStamp = kNeverTime;
};

class RecordKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    void QueryRecords(PointerList64* out) const override {
        // The caller's list is emptied first, so a query returns exactly the listed records, in
        // their order, and nothing left from an earlier one.
        PointerList64::Clear(out);
        for (KnowledgeEntryBase* r : listed) out->items[out->count++] = r;
    }
    KnowledgeEntryBase* primary = nullptr;
    std::vector<KnowledgeEntryBase*> listed;
};

// Each override answers from a field, so a case can turn on one state without building the
// situation behind it. The defaults hold nothing back: no blocking state is set and pursuit is
// allowed.
class StateCharacter : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool IsStateFlagE() const override { return flagE; }
    bool IsStateLocked() const override { return locked; }
    bool IsVetoedByLink() const override { return vetoed; }
    bool IsBusyState() const override { return busyState; }
    bool CanPursueTargets() const override { return pursues; }
    EntityHandle* GetHitReportHandle(EntityHandle* out) const override {
        *out = hitReport;
        return out;
    }
    WorldEntity* GetLinkedEntity() const override { return linked; }
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override {
        *out = tracked;
        return out;
    }
    void UseAction(uint64_t key, int32_t argument) override {
        usedKey = key;
        usedArgument = argument;
    }
    bool blocked = false;
    bool flagE = false;
    bool locked = false;
    bool vetoed = false;
    bool busyState = false;
    bool pursues = true;
    WorldEntity* linked = nullptr;
    EntityHandle tracked;
    EntityHandle hitReport;
    // Neither 1 nor -1 is a value the cases expect, so a UseAction that was not called shows up in
    // the comparison.
    uint64_t usedKey = 1;
    int32_t usedArgument = -1;
};

constexpr uint64_t kDefinitionName = 0x5ca7000000000073;

class StateQueries : public ::testing::Test {
public:
    void SetUp() override {
        clock_.now = 10000 * kUnit;
        c_.clock = &clock_;
        // Allocated because the character takes ownership; the fixture keeps the pointer to reach
        // the fields of the derived class. The record, by contrast, is a member of the fixture and
        // merely pointed to.
        knowledge_ = new RecordKnowledge;
        c_.knowledge = knowledge_;
        c_.registryEntry = &entry_;
        knowledge_->primary = &record_;
        // The subject is a Character and not a bare WorldEntity, because the gate refuses a
        // subject that is no character.
        record_.subject = subject_.GetHandle();
        definition_.pursues = 1;
        // Compared as a square: a record at 5 gives 25, above 16, and passes; 4.0 gives exactly 16
        // and still passes; 3.9 gives 15.21 and is refused.
        definition_.pursuitDistanceSq = 16.0f;
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&c_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the reference is emptied while the name still
        // stands for the definition, and then the name is removed.
        NamedRef::InitEmpty(&c_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        // Cases point this global at a local record of their own. Clearing it here also covers a
        // case that ends early.
        SetLocalPlayerRecord(nullptr);
    }

    EntityClock clock_{};
    StateCharacter c_;
    RecordKnowledge* knowledge_ = nullptr;  // owned by the character
    EventPost entry_{};
    Record record_;
    Character subject_;
    CharacterDefinition definition_{};
};

// Each row breaks one condition of a gate that otherwise passes, so a false answer can be put down
// to that row's change. The rows that expect true sit exactly on a limit: 600 units since state 2,
// and a distance of 4.
TEST_F(StateQueries, ThePrimaryTargetGateStopsAtEachReasonAndTheStateAgeOf600Passes) {
    WorldEntity linked;
    WorldEntity thing;
    const struct {
        const char* name;
        void (*set)(StateQueries*, WorldEntity* linked, WorldEntity* thing);
        bool passes;
    } cases[] = {
        {"every test passes", [](StateQueries*, WorldEntity*, WorldEntity*) {}, true},
        {"entity flag 1", [](StateQueries* t, WorldEntity*, WorldEntity*) { t->c_.flags |= 0x02; }, false},
        {"a linked entity", [](StateQueries* t, WorldEntity* l, WorldEntity*) { t->c_.linked = l; }, false},
        {"a live hit report",
         [](StateQueries* t, WorldEntity* l, WorldEntity*) { t->c_.hitReport = l->GetHandle(); }, false},
        {"no coordinator entry",
         [](StateQueries* t, WorldEntity*, WorldEntity*) { t->c_.registryEntry = nullptr; }, false},
        {"no pursuit", [](StateQueries* t, WorldEntity*, WorldEntity*) { t->c_.pursues = false; }, false},
        {"no record", [](StateQueries* t, WorldEntity*, WorldEntity*) { t->knowledge_->primary = nullptr; },
         false},
        {"an invalid record", [](StateQueries* t, WorldEntity*, WorldEntity*) { t->record_.valid = false; },
         false},
        {"state 2 599 units ago",
         [](StateQueries* t, WorldEntity*, WorldEntity*) {
             t->record_.stateStamp = t->clock_.now - 599 * kUnit;
         },
         false},
        {"state 2 exactly 600 units ago",
         [](StateQueries* t, WorldEntity*, WorldEntity*) {
             t->record_.stateStamp = t->clock_.now - 600 * kUnit;
         },
         true},
        {"the record nearer than the pursuit distance",
         [](StateQueries* t, WorldEntity*, WorldEntity*) { t->record_.distance = 3.9f; }, false},
        {"the record at the pursuit distance",
         [](StateQueries* t, WorldEntity*, WorldEntity*) { t->record_.distance = 4.0f; }, true},
        {"a subject that is no character",
         [](StateQueries* t, WorldEntity*, WorldEntity* w) { t->record_.subject = w->GetHandle(); }, false},
        {"the definition does not pursue",
         [](StateQueries* t, WorldEntity*, WorldEntity*) { t->definition_.pursues = 0; }, false},
    };
    for (const auto& k : cases) {
        k.set(this, &linked, &thing);
        EXPECT_EQ(Character::PassesPrimaryTargetGate(&c_), k.passes) << k.name;
        // Restores each field a row may have changed, after the check and before the next row. A
        // new row that touches another field needs that field put back here too.
        c_.flags = 0;
        c_.linked = nullptr;
        c_.hitReport = EntityHandle{};
        c_.registryEntry = &entry_;
        c_.pursues = true;
        knowledge_->primary = &record_;
        record_.valid = true;
        record_.distance = 5.0f;
        record_.stateStamp = kNeverTime;
        record_.subject = subject_.GetHandle();
        definition_.pursues = 1;
    }
}

// The path request toward the primary target rides on the gate above: this fixture passes it.
TEST_F(StateQueries, APathRequestStartsAJobOnlyWhenAskedAndTakesAPendingOneFirst) {
    // Service, registry and job counter are global; starting from empty makes the job counts below
    // exact.
    NavigationService::Reset();
    NavAgentRegistry::Reset();
    ResetPathJobs();
    NavigationService::AddWalkableArea({-5, -1, -5, 0}, {5, 1, 5, 0});
    // The agent is registered on the area added just before. Character and subject both stand at
    // the origin, inside the square from -5 to 5, so start and goal lie on the surface.
    c_.navAgent.index = NavAgentRegistry::Register(1, c_.GetHandle(), {}, 1, 0, 0);
    c_.pathFlags = 0x01;
    // With false the gate is tested and no job starts. The bit was set beforehand to show that a
    // passing gate leaves it as it was.
    Character::RequestPathToPrimaryTarget(&c_, false);
    EXPECT_EQ(PathJobsStarted(), 0) << "only gated";
    EXPECT_EQ(c_.pathFlags & 0x01, 0x01) << "the gate passes: the ready bit stays";
    EXPECT_EQ(c_.pendingPath, nullptr);
    // Cleared so that the bit, when it is seen again below, must have come from taking a finished
    // path.
    c_.pathFlags = 0;
    Character::RequestPathToPrimaryTarget(&c_, true);
    EXPECT_EQ(PathJobsStarted(), 1);
    ASSERT_NE(c_.pendingPath, nullptr);
    EXPECT_NE(c_.pendingNavQuery, nullptr);
    // A first path is still pending here. It is taken before the new job begins, which sets the
    // ready bit and keeps the one pending slot from being overwritten.
    Character::RequestPathToPrimaryTarget(&c_, true);
    EXPECT_EQ(PathJobsStarted(), 2);
    EXPECT_EQ(c_.pathFlags & 0x01, 0x01) << "the first request's path was taken before the second began";
    // Taking the result empties both the path and the query and leaves the ready bit set.
    Character::TakePendingNavResult(&c_);
    EXPECT_EQ(c_.pendingPath, nullptr);
    EXPECT_EQ(c_.pendingNavQuery, nullptr);
    EXPECT_EQ(c_.pathFlags & 0x01, 0x01);

    // A goal off the surface is no usable query; a failed gate clears the ready bit too.
    NavigationService::Reset();
    // The reset removed the walkable area, so no query can be made toward the goal. The job count
    // stays at 2 and the ready bit left by the last path is cleared.
    Character::RequestPathToPrimaryTarget(&c_, true);
    EXPECT_EQ(PathJobsStarted(), 2);
    EXPECT_EQ(c_.pathFlags & 0x01, 0);
    c_.pathFlags = 0x01;
    c_.registryEntry = nullptr;
    // The bit is set again just above, so its loss here is the work of the gate, which now lacks
    // the coordinator entry.
    Character::RequestPathToPrimaryTarget(&c_, false);
    EXPECT_EQ(c_.pathFlags & 0x01, 0);
    c_.registryEntry = &entry_;
    NavAgentRegistry::Reset();
    ResetPathJobs();
}

TEST_F(StateQueries, EngagementWithTheLocalPlayerFollowsTheHitPartnerAndIdleAges) {
    LocalPlayerRecord local{};
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "no local player record";
    // These first reasons are tested while no local player record is set, which shows that they do
    // not need one. Each is undone before the next, because any one of them alone gives true.
    c_.blocked = true;
    EXPECT_TRUE(Character::IsEngagedWithLocalPlayer(&c_)) << "action-blocked, record or not";
    c_.blocked = false;
    c_.busyState = true;
    EXPECT_TRUE(Character::IsEngagedWithLocalPlayer(&c_)) << "in its busy state";
    c_.busyState = false;
    // The keyed store's engaged value counts only with its first byte set.
    const uint64_t engagedKey = 0xd99e026ed62e5812;
    SortedKeyInsertResult stored;
    // The key is present but holds false, so finding the key is not enough; the stored value has
    // to be true.
    LockedKeyVector::InsertOrAssign(c_.GetKeyedStore(), &stored, &engagedKey, TypedValue::MakeBool(false));
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "a cleared engaged value";
    LockedKeyVector::InsertOrAssign(c_.GetKeyedStore(), &stored, &engagedKey, TypedValue::MakeBool(true));
    EXPECT_TRUE(Character::IsEngagedWithLocalPlayer(&c_)) << "the engaged value, record or not";
    EXPECT_EQ(c_.GetNamedValues(), c_.GetKeyedStore()) << "one store under both names";
    // Removed because a stored true would keep every later check in this case true.
    LockedKeyVector::Remove(c_.GetKeyedStore(), &engagedKey);
    SetLocalPlayerRecord(&local);
    c_.viewerRelevance = 1.0f;

    // The hit counts for less than 900 units: 899 engages and 900 does not. The stamp is then left
    // at 900, so it plays no part in the checks that follow.
    c_.lastHitTime = clock_.now - 899 * kUnit;
    EXPECT_TRUE(Character::IsEngagedWithLocalPlayer(&c_)) << "hit 899 units ago";
    c_.holdFlag = 1;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "the hold flag";
    c_.holdFlag = 0;
    c_.lastHitTime = clock_.now - 900 * kUnit;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "hit 900 units ago";

    // The partner counts only with the player's script id.
    Character player;
    // Partner and player are separate objects matched by script id alone: 77 against the partner's
    // unset id fails, and giving the partner 77 passes.
    player.scriptId = 77;
    SetPlayerCharacter(&player);
    Character partner;
    c_.partnerHandle = partner.GetHandle();
    c_.partnerStamp = clock_.now - 899 * kUnit;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "another script id";
    partner.scriptId = 77;
    EXPECT_TRUE(Character::IsEngagedWithLocalPlayer(&c_));
    // Left at the limit, so that the partner no longer engages by itself in the checks below.
    c_.partnerStamp = clock_.now - 900 * kUnit;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "partner 900 units ago";

    // The player tracked and in front: engaged unless state flag E holds.
    player.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    // The player stands at z = 5, ahead of a character at the origin that faces +z, so tracking it
    // is enough until flag E is set or the relevance falls to 0.
    c_.tracked = player.GetHandle();
    EXPECT_TRUE(Character::IsEngagedWithLocalPlayer(&c_));
    c_.flagE = true;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_));
    c_.flagE = false;
    c_.viewerRelevance = 0.0f;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "below the relevance floor";
    c_.viewerRelevance = 1.0f;

    // A moving, close player on screen engages, unless both the player and the contact are
    // idle long enough (1200 and 1800 units), which skips to the tracked test.
    c_.tracked = EntityHandle{};
    // The record carries its own position and motion, apart from the player character. The point
    // lies 15 units in front of the camera that is set up below at z = -10.
    local.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    local.motion = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    Camera* view = Camera::Get(0);
    const Camera saved = *view;
    *view = Camera{1, Vec4{0.0f, 0.0f, -10.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.5f, 100.0f};
    const bool onScreen = true;
    // Both idle limits have to be reached before the on-screen test is skipped. With 1199 and
    // 1800, or 1200 and 1799, one of them is still short and the player on screen engages. With
    // 1200 and 1800 both are reached, and since nothing is tracked any more the answer is false.
    const struct {
        GameTime activityAge;
        GameTime contactAge;
        bool engaged;
    } ages[] = {{1199, 1800, onScreen}, {1200, 1799, onScreen}, {1200, 1800, false}};
    for (const auto& a : ages) {
        local.activityStamp = clock_.now - a.activityAge * kUnit;
        c_.contactStamp = clock_.now - a.contactAge * kUnit;
        EXPECT_EQ(Character::IsEngagedWithLocalPlayer(&c_), a.engaged)
            << a.activityAge << " " << a.contactAge;
    }
    // A fresh activity stamp rules out the idle skip, so the restored camera, which does not show
    // the point, is what changes the answer.
    local.activityStamp = clock_.now;
    *view = saved;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&c_)) << "the marked point off screen";
    // The player is a local, so the global pointer to it must not outlast this case.
    SetPlayerCharacter(nullptr);
}

TEST_F(StateQueries, RecordQueriesNeedTheCoordinatorEntryAndLookAtKindStateAndEntity) {
    Record unflagged;
    unflagged.subject = subject_.GetHandle();
    // Kind 7 with state C off satisfies the first query and the kind 7 query together. The script
    // id is that of the record's subject, not of the character asked.
    unflagged.Kind = 7;
    subject_.scriptId = 42;
    knowledge_->listed = {&unflagged};
    EXPECT_TRUE(Character::HasUnflaggedRecordEntity(&c_, 0, 0, 0));
    EXPECT_TRUE(Character::HasKind7RecordFor(&c_, 42));
    EXPECT_FALSE(Character::HasKind7RecordFor(&c_, 43)) << "another script id";
    EXPECT_TRUE(Character::HasRecordFor(&c_, 42));
    EXPECT_FALSE(Character::HasKnowledgeRecordOfKind8(&c_, 0, 0, 0));
    EXPECT_TRUE(Character::HasAnyKnowledgeRecord(&c_, 0, 0, 0));

    // State C hides the record from the first query and the kind 7 query, but not from
    // HasRecordFor, which asks for the entity alone.
    unflagged.stateC = true;
    EXPECT_FALSE(Character::HasUnflaggedRecordEntity(&c_, 0, 0, 0)) << "its state test holds";
    EXPECT_FALSE(Character::HasKind7RecordFor(&c_, 42));
    EXPECT_TRUE(Character::HasRecordFor(&c_, 42)) << "no state test";
    unflagged.stateC = false;
    // Now the subject is ruled out instead of the record: bit 1 of its flags makes HasRecordFor
    // fail too.
    subject_.flags = 0x02;
    EXPECT_FALSE(Character::HasUnflaggedRecordEntity(&c_, 0, 0, 0)) << "a character with entity flag 1";
    EXPECT_FALSE(Character::HasRecordFor(&c_, 42));
    subject_.flags = 0;
    unflagged.Kind = 8;
    EXPECT_FALSE(Character::HasKind7RecordFor(&c_, 42)) << "kind 8";
    EXPECT_TRUE(Character::HasKnowledgeRecordOfKind8(&c_, 0, 0, 0));

    // The record is still listed and still fits, so the missing entry is what turns these two
    // false.
    c_.registryEntry = nullptr;
    EXPECT_FALSE(Character::HasUnflaggedRecordEntity(&c_, 0, 0, 0));
    EXPECT_FALSE(Character::HasRecordFor(&c_, 42));
    knowledge_->listed.clear();
    EXPECT_FALSE(Character::HasAnyKnowledgeRecord(&c_, 0, 0, 0));
    Character bare;
    EXPECT_FALSE(Character::HasAnyKnowledgeRecord(&bare, 0, 0, 0)) << "no knowledge";

    EXPECT_FALSE(Character::IsGlobalMode3());
    SetGlobalMode(3);
    EXPECT_TRUE(Character::IsGlobalMode3());
    SetGlobalMode(4);
    EXPECT_FALSE(Character::IsGlobalMode3());
    // The mode is global, so it goes back to 0 for the cases after this one.
    SetGlobalMode(0);
}

TEST_F(StateQueries, TheResetStampTheDefinitionAndTheAlertableRecord) {
    EXPECT_FALSE(Character::IsRecordOlderThanReset(&c_, &record_)) << "never reset";
    // Small raw ticks are enough, as the two stamps are compared with each other and not with the
    // clock. 99 is older than 100, while an equal stamp is not. A null record is not older either.
    c_.knowledgeResetStamp = 100;
    record_.stamp = 99;
    EXPECT_TRUE(Character::IsRecordOlderThanReset(&c_, &record_));
    record_.stamp = 100;
    EXPECT_FALSE(Character::IsRecordOlderThanReset(&c_, &record_));
    EXPECT_FALSE(Character::IsRecordOlderThanReset(&c_, nullptr));

    EXPECT_FALSE(Character::HasDefinitionKey28ec(&c_));
    definition_.key = 0x28ec0f449952ed5e;
    EXPECT_TRUE(Character::HasDefinitionKey28ec(&c_));
    // The action's key comes from the definition and its argument is 0, which the recording
    // override makes visible.
    Character::UseDefinitionAction(&c_);
    EXPECT_EQ(c_.usedKey, 0x28ec0f449952ed5eu);
    EXPECT_EQ(c_.usedArgument, 0);
    EXPECT_EQ(Character::GetAttentionMode(&c_), 1) << "no loadout";

    TierRecord1 tier{};
    // Three things have to hold together: the tier's setting, the record's own answer and state
    // flag E. The other two are held true while each is switched off in turn.
    SetTierRecord1(0, &tier);
    c_.flagE = true;
    EXPECT_FALSE(Character::IsPrimaryRecordAlertable(&c_)) << "the tier does not ask";
    tier.alertablePrimary = 1;
    EXPECT_TRUE(Character::IsPrimaryRecordAlertable(&c_));
    record_.alertable = false;
    EXPECT_FALSE(Character::IsPrimaryRecordAlertable(&c_));
    record_.alertable = true;
    c_.flagE = false;
    EXPECT_FALSE(Character::IsPrimaryRecordAlertable(&c_)) << "state flag E";
    // The tier is a local, so the slot is emptied before it goes.
    SetTierRecord1(0, nullptr);

    Vec4 direction;
    // With nothing tracked there is no direction to measure, and the answer is the unit vector
    // along +z.
    EXPECT_EQ(*Character::GetDirectionToTracked(&c_, &direction), (Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
}

TEST_F(StateQueries, AfterAHitTheFreshHitAsksForKind3AndALockedStateForKind79) {
    InteractionKindTable* table = GetInteractionKindTable();
    // Just these two kinds are filed, the two that the search may ask for.
    for (const int32_t kind : {3, 79}) {
        InteractionKindDef definition;
        definition.kind = kind;
        InteractionKindTable::File(table, definition);
    }
    auto requested = [this](int32_t kind) {
        // The requests are bits in 64-bit words: kind 3 is bit 3 of word 0, and kind 79 is bit 15
        // of word 1.
        return (c_.interactionRefreshRequested[kind / 64] >> (kind % 64) & 1u) != 0;
    };
    // A hit is fresh at 4 units and old at 5. A fresh hit asks for kind 3 even when the state is
    // locked; otherwise a locked state asks for 79, also when there was no hit. A blocking record,
    // the hold flag, entity flag 1 and a veto each stop a fresh hit from asking for either.
    const struct {
        const char* name;
        GameTime hitAge;  // -1: never hit
        bool locked;
        bool blocks;
        uint8_t hold;
        int32_t kind;  // -1: none asked for
        bool flag1 = false;
        bool vetoed = false;
    } cases[] = {
        {"a fresh hit", 4, false, false, 0, 3},
        {"a fresh hit, locked", 4, true, false, 0, 3},
        {"an old hit, locked", 5, true, false, 0, 79},
        {"never hit, locked", -1, true, false, 0, 79},
        {"an old hit, not locked", 5, false, false, 0, -1},
        {"the record blocks", 4, false, true, 0, -1},
        {"the hold flag", 4, false, false, 1, -1},
        {"entity flag 1", 4, false, false, 0, -1, true, false},
        {"vetoed by its link", 4, false, false, 0, -1, false, true},
    };
    for (const auto& k : cases) {
        c_.interactionRefreshRequested[0] = c_.interactionRefreshRequested[1] = 0;
        c_.lastHitTime = k.hitAge < 0 ? kNeverTime : clock_.now - k.hitAge * kUnit;
        c_.locked = k.locked;
        record_.blocks = k.blocks;
        c_.holdFlag = k.hold;
        // Just bit 1 is changed, so the character's other flags stay as they were for every row.
        c_.flags = static_cast<uint8_t>(k.flag1 ? c_.flags | 0x02 : c_.flags & ~0x02);
        c_.vetoed = k.vetoed;
        Character::FindInteractionPointAfterHit(&c_);
        EXPECT_EQ(requested(3), k.kind == 3) << k.name;
        EXPECT_EQ(requested(79), k.kind == 79) << k.name;
    }
    c_.flags = static_cast<uint8_t>(c_.flags & ~0x02);
    c_.vetoed = false;
    // The table is global, so the two definitions are removed again.
    InteractionKindTable::Reset(table);
}

// The attention reaction needs the definition, none of the states that hold it back, an
// alertable primary record near the fallback entity and worth it, the caller's flag or a
// recent mark, and no member that reaches first; with bit 10 no marked entity near the aim.
class AttentionCharacter : public StateCharacter {
public:
    // Answers the key under which the case files its loadout record, so the lookup through the
    // registry ends at that record.
    uint64_t* GetLoadoutKey(uint64_t* out) const override { return &(*out = kLoadoutKey); }
    bool IsCarried() const override { return carried; }
    bool IsInOverrideStateB() const override { return overrideB; }
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    static constexpr uint64_t kLoadoutKey = 0x10ad;
    bool carried = false;
    bool overrideB = false;
    WorldEntity* fallback = nullptr;
};

TEST_F(StateQueries, TheAttentionReactionStopsAtItsFirstFailingTest) {
    AttentionCharacter a;
    a.clock = &clock_;
    a.knowledge = new RecordKnowledge;
    static_cast<RecordKnowledge*>(a.knowledge)->primary = &record_;
    // This character has a definition reference of its own, which the fixture's TearDown does not
    // empty; the case has to do it at its end.
    NamedRef::Init(&a.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    int itemDefinition = 0;
    LoadoutRecord loadout{{reinterpret_cast<const ItemDefinitionRecord*>(&itemDefinition), nullptr, nullptr}};
    const uint64_t keys[1] = {AttentionCharacter::kLoadoutKey};
    void* records[1] = {&loadout};
    // Keys and records pair up by index, so the single key leads to the single loadout.
    const DataRecordTable table{1, keys, records};
    DataRecordRegistry registry{nullptr};
    registry.secondTable = &table;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
    definition_.attention = 1;
    // The record's value is its distance here: the usual 5.0 is above this minimum, and the row
    // with 0.5 falls below it.
    definition_.minimumRecordValue = 1.0f;
    // With this flag set no mark is needed. The rows about marks clear it first, so there the age
    // of the mark decides: 299 units starts the reaction and 300 does not.
    a.localTargetFlags = 0x20;
    WorldEntity fallback;
    BehaviourStateRecord state;

    const struct {
        const char* name;
        void (*set)(AttentionCharacter*, Record*, WorldEntity* fallback);
        bool starts;
    } cases[] = {
        {"every test passes", [](AttentionCharacter*, Record*, WorldEntity*) {}, true},
        {"no attention", [](AttentionCharacter* c, Record*, WorldEntity*) { c->statusFlags[1] |= 0x10; },
         false},
        {"action-blocked", [](AttentionCharacter* c, Record*, WorldEntity*) { c->blocked = true; }, false},
        {"carried", [](AttentionCharacter* c, Record*, WorldEntity*) { c->carried = true; }, false},
        {"the second override state",
         [](AttentionCharacter* c, Record*, WorldEntity*) { c->overrideB = true; }, false},
        {"a record that is not alertable",
         [](AttentionCharacter*, Record* r, WorldEntity*) { r->alertable = false; }, false},
        {"an invalid record is no test",
         [](AttentionCharacter*, Record* r, WorldEntity*) {
             r->valid = false;
             r->alertable = false;
         },
         true},
        {"the record beyond the tracking limit of the fallback",
         [](AttentionCharacter* c, Record*, WorldEntity* f) {
             f->transform.position = Vec4{100, 0, 0, 1};
             c->fallback = f;
         },
         false},
        {"the fallback near the record",
         [](AttentionCharacter* c, Record*, WorldEntity* f) {
             f->transform.position = Vec4{1, 0, 0, 1};
             c->fallback = f;
         },
         true},
        {"the record below the definition's minimum",
         [](AttentionCharacter*, Record* r, WorldEntity*) { r->distance = 0.5f; }, false},
        {"neither the caller's flag nor a mark",
         [](AttentionCharacter* c, Record*, WorldEntity*) { c->localTargetFlags = 0; }, false},
        {"a recent mark A",
         [](AttentionCharacter* c, Record*, WorldEntity*) {
             c->localTargetFlags = 0;
             c->markStampA = c->clock->now - 299 * kUnit;
         },
         true},
        {"an old mark B",
         [](AttentionCharacter* c, Record*, WorldEntity*) {
             c->localTargetFlags = 0;
             c->markStampB = c->clock->now - 300 * kUnit;
         },
         false},
    };
    for (const auto& k : cases) {
        k.set(&a, &record_, &fallback);
        EXPECT_EQ(Character::CanStartAttentionReaction(&a), k.starts) << k.name;
        // Puts back what the rows change, the shared record included, so that each row starts from
        // the passing state.
        a.statusFlags[1] = 0;
        a.blocked = a.carried = a.overrideB = false;
        a.fallback = nullptr;
        a.localTargetFlags = 0x20;
        a.markStampA = a.markStampB = kNeverTime;
        record_.valid = record_.alertable = true;
        record_.distance = 5.0f;
    }

    // Bit 10 counts the marked entities of other teams near the aim point, once there is a player.
    state.flags = 1u << 10;
    // From here the state with bit 10 is attached, which adds the test for marked entities. The
    // reaction still starts in both checks, first for want of a player and then for want of a
    // marked entity.
    a.behaviourState = &state;
    EXPECT_TRUE(Character::CanStartAttentionReaction(&a)) << "no player";
    Character player;
    SetPlayerCharacter(&player);
    EXPECT_TRUE(Character::CanStartAttentionReaction(&a)) << "no marked entity in the world";
    // The state is declared after the character and is destroyed before it, so the pointer is
    // taken back first.
    a.behaviourState = nullptr;
    SetPlayerCharacter(nullptr);
    // Emptied before the fixture removes the name from the registry.
    NamedRef::InitEmpty(&a.taskController->definitionRef);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
}

TEST_F(StateQueries, TheDirectionToTheTrackedEntityAndTheCarrierGate) {
    WorldEntity tracked;
    c_.tracked = tracked.GetHandle();
    Vec4 direction;
    tracked.transform.position = Vec4{0, 0, -3, 1};
    // The direction is taken from the entity this override returns, so the case can place the
    // target freely.
    struct FallbackCharacter : StateCharacter {
        WorldEntity* GetFallbackTrackedEntity() const override { return entity; }
        WorldEntity* entity = nullptr;
    } f;
    f.entity = &tracked;
    Character::GetDirectionToTracked(&f, &direction);
    EXPECT_NEAR(direction.z, -1.0f, 1e-5f);
    EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
    // At equal positions the difference has length zero and cannot be normalised; the answer is
    // then +z, as with no target at all.
    tracked.transform.position = f.transform.position;
    EXPECT_EQ(*Character::GetDirectionToTracked(&f, &direction), (Vec4{0.0f, 0.0f, 1.0f, 0.0f}))
        << "on the spot";

    CharacterVariantB carrier;
    // The carrier gets the clock, primary record, coordinator entry and definition that let the
    // fixture's character pass, so the lack of one of these does not explain the refusal.
    carrier.clock = &clock_;
    carrier.knowledge = new RecordKnowledge;
    static_cast<RecordKnowledge*>(carrier.knowledge)->primary = &record_;
    carrier.registryEntry = &entry_;
    NamedRef::Init(&carrier.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    EXPECT_FALSE(Character::PassesPrimaryTargetGate(&carrier)) << "a carrier never pursues";
    NamedRef::InitEmpty(&carrier.taskController->definitionRef);
}

// A variant-E character skips neither idle age: with the player ahead of it, its type (3, 4,
// 5, 7 or 8) and an item without a second user engage it.
TEST_F(StateQueries, AVariantEWithThePlayerAheadIsEngagedByItsTypeAndItsItem) {
    // The base class is the variant itself, so the engagement test sees a variant E; the override
    // just lets the case hand it an item.
    struct HoldingVariantE : CharacterVariantE {
        void* GetHeldItem() const override { return held; }
        HeldItem* held = nullptr;
    } e;
    e.clock = &clock_;
    e.viewerRelevance = 1.0f;
    LocalPlayerRecord local{};
    // Both ages are 5000 units, far past the limits of 1200 and 1800 that make the fixture's
    // character skip the test.
    local.activityStamp = clock_.now - 5000 * kUnit;
    e.contactStamp = clock_.now - 5000 * kUnit;
    SetLocalPlayerRecord(&local);
    Character player;
    player.transform.position = Vec4{0, 0, 5, 1};
    SetPlayerCharacter(&player);
    CharacterTypeRecord type;
    type.typeCode = 3;
    e.typeRef.typeRecord = &type;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&e)) << "no item";
    // Zero-initialised, so the item has no second user. Type 3 alone was not enough in the check
    // above; with the item it is.
    HeldItem item{};
    e.held = &item;
    EXPECT_TRUE(Character::IsEngagedWithLocalPlayer(&e));
    type.typeCode = 6;
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&e)) << "type 6";
    // Type 8 engages again, so the two refusals that follow come from the player's place and not
    // from the type.
    type.typeCode = 8;
    player.transform.position = Vec4{0, 0, -5, 1};
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&e)) << "the player behind";
    // Ahead again but at 13, too far, where the distance of 5 used above was near enough.
    player.transform.position = Vec4{0, 0, 13, 1};
    EXPECT_FALSE(Character::IsEngagedWithLocalPlayer(&e)) << "beyond the engagement distance";
    // The type record is declared after the character and is destroyed first, so the reference is
    // cleared while it still exists.
    e.typeRef.typeRecord = nullptr;
    SetPlayerCharacter(nullptr);
}

}  // namespace
