/*
 * Exercises what happens when a character uses an item on a target: the chance to hit, whether the
 * target is blocked, the amount, and the request that PerformActionOnTarget builds from them. The
 * request reaches the item component's sink first and is performed afterwards, unless the team's
 * action history holds it back. HitChance sets up a shooter with a chance of exactly 1 and an
 * amount of 40; the later fixtures build on it and remove one source of variation after another.
 * Tier records, switches, session data, item data and the team history are global, so tests and
 * TearDown have to restore them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/keyed_aim_point.h"
#include "character/class/shared_settings.h"
#include "character/core/action_record.h"
#include "character/core/item_action_switches.h"
#include "character/core/item_data.h"
#include "character/core/team_action_history.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component2.h"
#include "components/table_parts.h"
#include "engine/actors/actor_guard.h"
#include "engine/actors/damage_multiplier.h"
#include "engine/actors/held_item.h"
#include "engine/actors/parameter_set.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/data/curve.h"
#include "engine/data/named_records.h"
#include "engine/interaction/item_component.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/render/debug_draw.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "navigation/sight/view_volume.h"
#include "navigation/target_slots.h"
#include "options/frame_state.h"
#include "options/level_settings.h"
#include "options/local_player_team.h"
#include "options/tier_record0.h"
#include "options/tier_record1.h"
#include "options/tier_record2.h"
#include "world/entity_pool.h"
#include "world/handle_and_transform.h"
#include "world/world_entity_manager.h"

namespace {

// One whole unit of game time is 2^32 ticks. Ages in the tests are whole multiples of it, so the
// limits can be probed one unit to either side.
constexpr GameTime kUnit = GameTime{1} << 32;
// The item and its ItemData are linked by this key alone. A test changes the item's properties by
// filing other data under the same key.
constexpr uint64_t kItemType = 0x17e3a11d00000002;

// The shooter's own record of its target. The two points lie 2 apart along z, and that distance is
// what the drift factor reads from its curve.
class ShooterRecord : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Only the position is written; whatever else the caller's structure holds stays as it
        // was.
        out->transform.position = position;
        return out;
    }
    Vec4* GetLookPointA(Vec4* out) const override { return &(*out = stored); }
    bool TestAt(const Vec4&) const override { return accepts; }
    bool StateTestF() const override { return stateF; }
    Vec4 position{0.0f, 0.0f, 10.0f, 1.0f};
    Vec4 stored{0.0f, 0.0f, 12.0f, 1.0f};
    // The answer of TestAt. Hit mode 1 of an aim override asks it, so it decides between a chance
    // of 1 and one of 0.
    bool accepts = true;
    bool stateF = false;
};

// Hands out the primary record a test chooses, null by default, and writes down each Mark call so
// that a test can compare them.
class ShooterKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    void Mark(KnowledgeEntryBase* entry, int32_t code) override { marks.emplace_back(entry, code); }
    KnowledgeEntryBase* primary = nullptr;
    std::vector<std::pair<KnowledgeEntryBase*, int32_t>> marks;
};

// A record about one subject, for the newest-record look-ups.
class AboutRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    EntityHandle subject;
};

class KnowingRecord : public AboutRecord {
public:
    bool StateTestG() const override { return stateG; }
    // The agreement a deliberate miss asks for when a healthy player runs at a target.
    bool stateG = true;
};

// A character whose action record, item, held item and aim origin are plain fields. An unset
// fallback handle means that it tracks no one.
class Shooter : public Character {
public:
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override { return &(*out = fallback); }
    void* GetActionRecord() const override { return record; }
    void* GetActionItem() const override { return item; }
    void* GetPrimaryItem() const override { return primaryItem; }
    void* GetHeldItem() const override { return held; }
    bool TestActionValue() const override { return secondaryValue; }
    Vec4* GetAimOrigin(Vec4* out) const override { return &(*out = aimOrigin); }
    Vec4 aimOrigin{};
    void* record = nullptr;
    bool secondaryValue = false;
    HeldItem* held = nullptr;
    void* item = nullptr;
    void* primaryItem = nullptr;
    EntityHandle fallback;
};

// A tracked actor that may be coming at the shooter.
class Runner : public Character {
public:
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = motion); }
    bool IsIdle() const override { return idle; }
    bool IsUseBlocked() const override { return useBlocked; }
    void* GetHeldItem() const override { return held; }
    bool IsStateFlagJ() const override { return stateJ; }
    // The body point half a unit and the secondary point a unit above the position.
    bool GetNamedPoint(uint64_t name, Vec4* out) const override {
        *out = transform.position + Vec4{0.0f, name == 0x64eba9cab4cfd43d ? 1.0f : 0.5f, 0.0f, 0.0f};
        return true;
    }
    // Toward the origin, where the shooter stands, when the runner is placed at positive z. Tests
    // that need a target at rest must clear it.
    Vec4 motion{0.0f, 0.0f, -2.0f, 0.0f};
    bool stateJ = false;
    bool idle = false;
    bool useBlocked = false;
    HeldItem* held = nullptr;
};

// Sets every factor of the chance to 1 and leaves the optional records out, so a test that brings
// in one factor can read its value straight from the result.
class HitChance : public testing::Test {
protected:
    void SetUp() override {
        // Nothing advances this clock and all characters share it, so an age written as now minus
        // so many units is exact.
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
        // The data registry outlives the fixture and may still hold what an earlier test filed,
        // hence the reset before filing.
        Item::ResetDataForTests();
        ItemData data{};
        data.typeName = kItemType;
        Item::FileData(data);
        c_.item = &item_;
        c_.record = &action_;
        c_.primaryItem = &itemEntity_;
        ItemComponent::Attach(&itemEntity_, &component_);
        // Record base, aim weight and aim value are all 1, which makes the plain chance 1.
        action_.chanceBase = 1.0f;
        // The 40 behind the expected amounts further down, such as 60 with a multiplier of 1.5 or
        // 20 with a scale of 0.5.
        action_.baseAmount = 40.0f;
        action_.amountB = 7;
        c_.aimWeight = 1.0f;
        Character::SetAimValue(&c_, 1.0f);
        // The aim override is obeyed only under a module with this id, so the id is set
        // explicitly.
        module_.nameId = Character::kDefaultModuleId;
        TeamActionHistory::Reset();
        SeedRandom(5);
    }
    void TearDown() override {
        SetTierRecord0(0, nullptr);
        SetTierRecord1(0, nullptr);
        SetTierRecord2(0, nullptr);
        SetPlayerCharacter(nullptr);
        SetLocalPlayerRecord(nullptr);
        // Modules and trackers belong to the tests or to members declared after the character.
        // Those are destroyed before it, so their pointers go first.
        c_.activeModule = nullptr;
        c_.eventTracker = nullptr;
        ItemComponent::Attach(&itemEntity_, nullptr);
        Item::ResetDataForTests();
        TeamActionHistory::Reset();
    }
    // Both halves are needed: the override has to be active and the active module has to be the
    // default one. The hit mode decides the outcome, the repeat mode whether one action uses the
    // override up.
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
    // Mode 2 never hits and counts as blocked, and mode 3 hits even when the record refuses. Mode
    // 1 asks the primary record: 1 if it accepts, 0 if it refuses, and 1 when there is none.
    for (const Case& k : {Case{2, false, true, 0.0f, true}, Case{3, true, false, 1.0f, false},
                          Case{1, true, true, 1.0f, false}, Case{1, true, false, 0.0f, false},
                          Case{1, false, false, 1.0f, false}}) {
        SCOPED_TRACE(k.hitMode);
        OverrideUnderDefaultModule(k.hitMode, 0);
        knowledge_->primary = k.withRecord ? &record_ : nullptr;
        record_.accepts = k.accepts;
        // A plain calculation would return this 0.3, which is neither 0 nor 1, so a result of 0 or
        // 1 shows that the override decided.
        action_.chanceBase = 0.3f;
        EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), k.chance);
        EXPECT_EQ(Character::IsTargetBlocked(&c_, &target_, nullptr), k.blocked);
    }
    OverrideUnderDefaultModule(1, 0);
    c_.behaviourState->optionWordB = 0x01;  // always blocked, but for the override
    EXPECT_FALSE(Character::IsTargetBlocked(&c_, &target_, nullptr)) << "hit mode 1 decides alone";
    c_.behaviourState->optionWordB = 0;
    BehaviourModule other{"other"};
    c_.activeModule = &other;
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.3f)
        << "another module's override decides nothing";
    c_.activeModule = &module_;
    c_.control.aimOverride.overrideActive = 0;
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.3f)
        << "nor one switched off";
}

TEST_F(HitChance, MapRangeClampedReadsBothIntervalDirections) {
    EXPECT_EQ(MapRangeClamped(-1.0f, 2.0f, 0.0f, 10.0f, 20.0f), 20.0f) << "below b gives d";
    EXPECT_EQ(MapRangeClamped(5.0f, 2.0f, 0.0f, 10.0f, 20.0f), 10.0f) << "above a gives c";
    // The first interval runs downward from a = 2 to b = 0. A value of 0.5 lies (0.5 - 2) / (0 -
    // 2) = 0.75 of the way, so the result is 10 + 0.75 * 10 = 17.5. With a = 0 and b = 2 it lies a
    // quarter of the way, giving 12.5.
    EXPECT_FLOAT_EQ(MapRangeClamped(0.5f, 2.0f, 0.0f, 10.0f, 20.0f), 17.5f);
    EXPECT_FLOAT_EQ(MapRangeClamped(0.5f, 0.0f, 2.0f, 10.0f, 20.0f), 12.5f);
}

TEST_F(HitChance, ATargetWithALiveLinkedEntityIsNeverHit) {
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 1.0f);
    Character linked;
    target_.linkedEntity = linked.GetHandle();
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.0f);
    // Bit 0x10 of option word A means always hit. It outranks the chance but not the live linked
    // entity, which is tested with the bit still set.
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
    // The factors multiply: 0.5 from the record, 0.8 from the aim value and 0.5 from the aim
    // weight make 0.2. With a bonus of 0.5 the result is half as much again, 0.3.
    EXPECT_FLOAT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.5f * 0.8f * 0.5f);
    action_.chanceBonus = 0.5f;
    EXPECT_FLOAT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.3f);
    action_.chanceBonus = 0.0f;
    // The curve falls from 1 at distance 0 to 0.5 at distance 4, so the 2 between the record's
    // points gives 0.75.
    const CurvePoint drift[] = {{0.0f, 1.0f}, {4.0f, 0.5f}};
    const Curve driftCurve{drift, 2};
    curves.driftCurve = &driftCurve;
    knowledge_->primary = &record_;  // its points lie 2 apart: drift 0.75
    // The factor function leaves out aim value and aim weight, so just the base of 0.5 and the
    // drift remain. Passing false as the last argument leaves the drift out too.
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, false), 0.5f);
    // State F of the primary record brings the chance to 0 whatever the other factors are.
    record_.stateF = true;
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 0.0f);
    c_.behaviourState->optionWordA = 0x10;
    record_.stateF = false;
    EXPECT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), 1.0f) << "always hits";
}

TEST_F(HitChance, ATrackedActorApproachesOnlyFastHeadOnNearAndLevel) {
    // The runner 10 ahead comes straight at the shooter at 2 a second; the cone is 30 degrees,
    // the range 15, the height limit 1.
    Runner runner;
    runner.clock = &clock_;
    runner.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    c_.fallback = runner.GetHandle();
    ActionFactorRecord cone{};
    cone.approachConeAngle = 30.0f;
    cone.approachRange = 15.0f;
    cone.approachHeightLimit = 1.0f;
    ActionCurveRecord curves{};
    curves.factors = &cone;
    action_.curves = &curves;
    struct Case {
        const char* what;
        Vec4 at, motion;
        GameTime stampAge;
        bool idle;
        bool approaches;
    };
    const Vec4 ahead{0.0f, 0.0f, 10.0f, 1.0f};
    const Vec4 toward{0.0f, 0.0f, -2.0f, 0.0f};
    // The limits differ at the edge: a stamp exactly 300 units old still counts, while a speed of
    // exactly 0.5 is already too slow. The angles are radians, 0.698 for 40 degrees and 0.349 for
    // 20, tested against the 30-degree cone.
    const Case cases[] = {
        {"head on", ahead, toward, 0, false, true},
        {"stamped 300 units ago", ahead, toward, 300 * kUnit, false, true},
        {"stamped 301 units ago", ahead, toward, 301 * kUnit, false, false},
        {"idle", ahead, toward, 0, true, false},
        {"too slow", ahead, Vec4{0.0f, 0.0f, -0.4f, 0.0f}, 0, false, false},
        {"at exactly the approach speed", ahead, Vec4{0.0f, 0.0f, -0.5f, 0.0f}, 0, false, false},
        {"moving away", ahead, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, 0, false, false},
        {"40 degrees off", ahead, Vec4{-2.0f * std::sin(0.698f), 0.0f, -2.0f * std::cos(0.698f), 0.0f}, 0,
         false, false},
        {"20 degrees off", ahead, Vec4{-2.0f * std::sin(0.349f), 0.0f, -2.0f * std::cos(0.349f), 0.0f}, 0,
         false, true},
        {"beyond the range", Vec4{0.0f, 0.0f, 16.0f, 1.0f}, toward, 0, false, false},
        {"above the height limit", Vec4{0.0f, 1.5f, 10.0f, 1.0f}, toward, 0, false, false},
    };
    for (const Case& k : cases) {
        runner.transform.position = k.at;
        runner.motion = k.motion;
        runner.idle = k.idle;
        // The stamp is the shooter's, not the runner's; one that is too old ends the approach
        // however the runner moves.
        c_.targetStamps[0] = clock_.now - k.stampAge;
        EXPECT_EQ(Character::IsTargetApproachable(&c_, false), k.approaches) << k.what;
    }
    c_.targetStamps[0] = clock_.now;
    runner.transform.position = ahead;
    runner.motion = toward;
    runner.idle = false;
    ASSERT_TRUE(Character::IsTargetApproachable(&c_, false));
    // With a tier record filed, IsTargetApproachableIfEnabled also needs its switch. Every
    // geometric condition holds here, as asserted above, so the switch alone explains the
    // difference.
    TierRecord1 tier{0, 0};
    SetTierRecord1(0, &tier);
    EXPECT_FALSE(Character::IsTargetApproachableIfEnabled(&c_)) << "the tier's switch is off";
    tier.chanceFactorSwitch = 1;
    EXPECT_TRUE(Character::IsTargetApproachableIfEnabled(&c_));
    SetTierRecord1(0, nullptr);
    // Holding an item does not stop the approach by itself. It does when bit 10 of the item's
    // state word is set, or when the item's holder is the shooter.
    HeldItem item{};
    runner.held = &item;
    EXPECT_TRUE(Character::IsTargetApproachable(&c_, false)) << "an item of its own";
    item.stateWord = uint64_t{1} << 10;
    EXPECT_FALSE(Character::IsTargetApproachable(&c_, false)) << "an item in use";
    item.stateWord = 0;
    item.holder = c_.GetHandle();
    EXPECT_FALSE(Character::IsTargetApproachable(&c_, false)) << "the shooter holds its item";
    runner.held = nullptr;
    // From here one prerequisite at a time is taken away and put back, so each failure has a
    // single cause.
    action_.curves = nullptr;
    EXPECT_FALSE(Character::IsTargetApproachable(&c_, false)) << "no cone record";
    action_.curves = &curves;
    c_.fallback = EntityHandle{};
    EXPECT_FALSE(Character::IsTargetApproachable(&c_, false)) << "no tracked actor";
}

TEST_F(HitChance, ATargetIsBlockedByTheOptionsByItsOwnUseOrByItsGuard) {
    Runner runner;
    runner.clock = &clock_;
    struct Case {
        const char* what;
        uint32_t optionA, optionB;
        uint8_t spawnFlags;
        bool useBlocked;
        int32_t stateWord;
        bool blocked;
    };
    // State word 0 means guarded and 1 unguarded. The always-hits bit in option A beats both the
    // always-blocked bit in option B and the guard. A blocked use counts only together with spawn
    // bit 0x02, so the last two cases differ in that bit alone.
    const Case cases[] = {
        {"a guarded target", 0, 0, 0, false, 0, true},
        {"an unguarded target", 0, 0, 0, false, 1, false},
        {"always blocked", 0, 0x01, 0, false, 1, true},
        {"always hits wins over always blocked", 0x10, 0x01, 0, false, 0, false},
        {"a spawned target whose use is blocked", 0, 0, 0x02, true, 1, true},
        {"use blocked without the spawn flag", 0, 0, 0, true, 1, false},
    };
    for (const Case& k : cases) {
        c_.behaviourState->optionWordA = k.optionA;
        c_.behaviourState->optionWordB = k.optionB;
        runner.spawnBytes[0] = k.spawnFlags;
        runner.useBlocked = k.useBlocked;
        runner.stateWord = k.stateWord;
        EXPECT_EQ(Character::IsTargetBlocked(&c_, &runner, nullptr), k.blocked) << k.what;
    }
    // The runner is guarded again and both options are clear, so the checks below would report a
    // block if the target, the item data or the module did not prevent it.
    runner.stateWord = 0;
    c_.behaviourState->optionWordA = c_.behaviourState->optionWordB = 0;
    EXPECT_FALSE(Character::IsTargetBlocked(&c_, nullptr, nullptr)) << "no target";
    c_.item = nullptr;
    EXPECT_FALSE(Character::IsTargetBlocked(&c_, &runner, nullptr)) << "no item data";
    c_.item = &item_;
    c_.activeModule = &module_;
    EXPECT_FALSE(Character::IsTargetBlocked(&c_, &runner, nullptr)) << "the default module never guards";
}

TEST_F(HitChance, AShieldThatFacesTheMuzzleBlocksWhateverTheTargetsState) {
    Runner runner;
    runner.clock = &clock_;
    runner.stateWord = 1;  // unguarded otherwise
    runner.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    // A half turn about y. The runner stands ten ahead of the shooter, so its unturned forward
    // direction points away from the muzzle and this rotation turns it back.
    const Quat facingShooter{0.0f, 1.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        uint8_t flags;
        Quat rotation;
        bool idle;
        bool blocked;
    };
    const Case cases[] = {
        {"a shield toward the muzzle", Actor::kShieldBit, facingShooter, false, true},
        {"an idle target's shield as well", Actor::kShieldBit, facingShooter, true, true},
        {"a shield turned away", Actor::kShieldBit, Quat{}, false, false},
        {"a guard without the shield bit", 0x02, facingShooter, false, false},
        {"no guard", 0, facingShooter, false, false},
    };
    for (const Case& k : cases) {
        // Each round replaces the guard of the round before, so the cases do not add up.
        ASSERT_TRUE(Actor::SetGuard(&runner, k.flags, 60.0f));
        runner.transform.rotation = k.rotation;
        runner.idle = k.idle;
        EXPECT_EQ(Character::IsTargetBlocked(&c_, &runner, nullptr), k.blocked) << k.what;
    }
    // Guards are filed outside the runner, which is about to go out of scope.
    Actor::ResetGuards();
}

// A spawned target busy at an object of kind 0 (its slot-2 state 4).
class ObjectUser : public Runner {
public:
    void* GetCurrentTarget() const override { return object; }
    void* object = nullptr;
};

TEST_F(HitChance, ASpawnedTargetAtAnObjectIsCoveredFromTheSideTheObjectFaces) {
    ObjectUser user;
    user.clock = &clock_;
    user.stateWord = 1;
    user.spawnBytes[0] = 0x02;
    user.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    // Cover takes four things at once: the spawn bit, this slot-2 animation state, an object of
    // kind 0, and an object that faces the shooter. The test removes them one after the other.
    AnimationComponent* animation = Entity::CreateAnimationComponent(&user);
    animation->graphBPresent = 1;
    AnimState atObject{0xc8b3ea22e304b4a2, 0.0f, 0, 0.0f};
    animation->graphB.activeState = &atObject;
    user.componentTable = CharacterComponentTable::Create();
    CharacterComponent2* slot2 = CharacterComponent2::Create();
    slot2->Start(&user, 0);
    ComponentTable::Set(user.componentTable, 2, slot2);
    EngineObject object{};
    object.rotation = Quat::FromForward(Vec4{0.0f, 0.0f, -1.0f, 0.0f});  // toward the shooter
    user.object = &object;
    // An uncovered target gives 0.5 and a covered one 0, so the two cannot be confused.
    action_.chanceBase = 0.5f;
    const auto chance = [&] { return Character::ComputeHitChance(&c_, &user, &action_, nullptr, true); };
    EXPECT_EQ(chance(), 0.0f);
    // The limit lies between 45 degrees, which still covers, and the 90 degrees of the next case,
    // which do not.
    object.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, -1.0f, 0.0f});  // 45 degrees off
    EXPECT_EQ(chance(), 0.0f);
    object.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(chance(), 0.5f) << "the object faces across the line";
    object.rotation = Quat::FromForward(Vec4{0.0f, 0.0f, -1.0f, 0.0f});
    object.kind = EngineObject::kWorldKind;
    EXPECT_EQ(chance(), 0.5f) << "an object of another kind";
    object.kind = 0;
    user.spawnBytes[0] = 0;
    EXPECT_EQ(chance(), 0.5f) << "not spawned";
    user.spawnBytes[0] = 0x02;
    AnimState elsewhere{0x99f3d487cdd5e6fa, 0.0f, 0, 0.0f};
    animation->graphB.activeState = &elsewhere;
    EXPECT_EQ(chance(), 0.5f) << "another slot-2 state";
    // Both animation states are locals declared after the user and are destroyed before it.
    animation->graphB.activeState = nullptr;
}

TEST_F(HitChance, NoFactorAppliesWhoseConditionFails) {
    ActionFactorRecord factors{};
    // The two factors differ, so the result tells which one was used: 0.5 for the holder's, 0.25
    // for the known target's and 0.125 for both.
    factors.holderFactor = 0.5f;
    factors.knownTargetFactor = 0.25f;
    ActionCurveRecord curves{};
    curves.factors = &factors;
    action_.curves = &curves;
    target_.targetStamps[0] = target_.contactStamp = clock_.now;  // hit recently
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), 1.0f)
        << "the item is not held by the target, and the target is not known";
    HeldItem held{};
    // What counts is who holds the shooter's item, not whether the shooter has one.
    held.holder = target_.GetHandle();
    c_.held = &held;
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), 0.5f)
        << "the target holds the shooter's item";
    c_.held = nullptr;
}

TEST_F(HitChance, TheGuaranteedAmountLiftsLowAmountsOnlyInItsMode) {
    EventTracker tracker;
    struct Case {
        int32_t mode;
        float base;
        bool tracker;
        int32_t amount;
    };
    // In mode 8 with a tracker, 99 is raised to 100 and 150 is left alone, so 100 is a lower
    // bound. Without the tracker, or in mode 0, the 99 stands.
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
    // 99 * 0.5 * 0.5 = 24.75, cut down to 24 and not rounded.
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, true), 24) << "both scales, truncated";
    c_.item = nullptr;
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), 0);
}

// ---- item actions ----

TEST_F(HitChance, AForcedFullHitComesOnceThenTheCountIsSpent) {
    // While the count is above zero, the decision is skipped. The first action lowers it from 2 to
    // 1 and is a miss of amount 0. The second takes it to 0 and is the full hit with both amounts
    // at 10000. Neither needs a target.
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
    // Forced results count as actions like any other and are performed as well.
    EXPECT_EQ(c_.actionCount, 2);
    EXPECT_EQ(c_.lastActionStamp, clock_.now);
    EXPECT_EQ(component_.performed, 2);
    EXPECT_LT(component_.sink.lastSequence, component_.lastSequence) << "the sink sees the request first";
    EXPECT_EQ(component_.lastPerformed.amount, 10000);
}

TEST_F(HitChance, EveryActionCountsInTheTrackerAndAPerformedOneMarksItsTargetsRecord) {
    EventTracker tracker;
    c_.eventTracker = &tracker;
    AboutRecord other;
    AboutRecord about;
    about.subject = target_.GetHandle();
    knowledge_->AppendEntry(&other);
    knowledge_->AppendEntry(&about);
    // Bit 1 is set along with bit 0 to show that the action clears the one bit and keeps the
    // other.
    c_.statusFlags[2] = 0x03;
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(tracker.actions, 1);
    EXPECT_EQ(c_.statusFlags[2], 0x02) << "every action clears bit 0";
    using Mark = std::pair<KnowledgeEntryBase*, int32_t>;
    EXPECT_EQ(knowledge_->marks, (std::vector<Mark>{{&about, 9}}));

    // Held back by the team history: counted, but the target's record is not marked.
    for (int32_t i = 0; i < 6; ++i) TeamActionHistory::Insert(clock_.now, 100 + i, 0, c_.team);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    ASSERT_EQ(c_.heldBackActions, 1);
    c_.PerformActionUntargeted(10, false, nullptr, false);
    // The performed, the held-back and the untargeted action each raise the count, so the tracker
    // follows attempts and not results.
    EXPECT_EQ(tracker.actions, 3);
    EXPECT_EQ(knowledge_->marks.size(), 1u);
    // Both records live on this test's stack, while the knowledge that links them belongs to the
    // fixture's character.
    knowledge_->UnlinkEntry(&about);
    knowledge_->UnlinkEntry(&other);
}

TEST_F(HitChance, AnOverrideOfRepeatModeZeroIsSpentByOneActionAndModeTwoStays) {
    // Modes 0 and 1 switch the override off after one action and mode 2 keeps it. The helper
    // switches it on again at the start of each round.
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
    // Being held back is no failure: the call still returns true and the sink gets the request,
    // but the component does not perform it.
    EXPECT_EQ(component_.performed, 0) << "held back";
    EXPECT_EQ(component_.sink.submitted, 1) << "the sink still saw the request";
    EXPECT_EQ(c_.heldBackActions, 1);
    // The held-back action files a row of its own, under the shooter's script id and with the flag
    // set, as the newest cell.
    const TeamActionCell newest = TeamActionHistory::GetCell(0, c_.team);
    EXPECT_EQ(newest.actorId, 77u);
    EXPECT_EQ(newest.flag, 1) << "a held-back row does not count";
    OverrideUnderDefaultModule(3, 2);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(component_.performed, 1) << "an override of repeat mode 2 is never held back";
    // Repeat mode 3 is the one that submits to the team history although an override is active, so
    // the performed count stays at 1 and the held-back count rises to 2.
    OverrideUnderDefaultModule(3, 3);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(component_.performed, 1);
    EXPECT_EQ(c_.heldBackActions, 2);
}

TEST_F(HitChance, APerformedActionOnACharacterJoinsItsTeamsHistory) {
    // Team 255 keeps no history: the action is performed but files no row, so the count at the end
    // is 1 after two actions.
    c_.team = 255;
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(component_.performed, 1);
    c_.team = 3;
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(TeamActionHistory::GetCell(0, 3).actorId, 77u);
    EXPECT_EQ(TeamActionHistory::GetCell(0, 3).flag, 0);
    EXPECT_EQ(TeamActionHistory::CountRecent(3, clock_.now, kUnit), 1);
}

TEST_F(HitChance, ATargetInState18NeedsTheRecordsStateFlag) {
    target_.stateWord = 18;
    EXPECT_FALSE(c_.PerformActionOnTarget(&target_, nullptr, false));
    // The refusal comes before the request is built, so not even the sink sees it.
    EXPECT_EQ(component_.sink.submitted, 0);
    // The record's own flag lifts the restriction for targets in state 18.
    action_.stateFlag = 1;
    EXPECT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    target_.stateWord = 0;
}

TEST_F(HitChance, NoItemComponentOrRecordMeansNoAction) {
    c_.record = nullptr;
    EXPECT_FALSE(c_.PerformActionOnTarget(&target_, nullptr, false));
    c_.record = &action_;
    c_.primaryItem = nullptr;
    EXPECT_FALSE(c_.PerformActionOnTarget(&target_, nullptr, false));
    // Neither refused call reached the point where an action is counted.
    EXPECT_EQ(c_.actionCount, 0);
}

// A primary item that writes down the ids of the messages sent to it.
class ItemListener : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override { heard.push_back(message->id); }
    std::vector<uint64_t> heard;
};

TEST_F(HitChance, InANetworkedSessionTheItemHearsOfEachPerformedAction) {
    ItemListener listener;
    ItemComponent other;
    // An action needs a component on the primary item, so the listener gets one of its own before
    // it takes the fixture item's place.
    ItemComponent::Attach(&listener, &other);
    c_.primaryItem = &listener;
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_TRUE(listener.heard.empty()) << "offline";
    NetworkSessionFlag = 1;
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    c_.PerformActionUntargeted(10, false, nullptr, false);
    // One message for the targeted and one for the untargeted action. The action performed before
    // the session flag was set left none.
    EXPECT_EQ(listener.heard, (std::vector<uint64_t>{0xe40d2417f1c35a9c, 0xe40d2417f1c35a9c}));
    for (int32_t i = 0; i < 6; ++i) TeamActionHistory::Insert(clock_.now, 100 + i, 0, c_.team);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    ASSERT_EQ(c_.heldBackActions, 1);
    EXPECT_EQ(listener.heard.size(), 2u) << "an action held back is not performed";
    // The flag is global, and the listener and its component are locals, so both are undone before
    // the test ends.
    NetworkSessionFlag = 0;
    ItemComponent::Attach(&listener, nullptr);
    c_.primaryItem = &itemEntity_;
}

TEST_F(HitChance, AnUntargetedUseAimsAlongTheMuzzle) {
    c_.PerformActionUntargeted(30, false, nullptr, false);
    const ItemActionRequest* request = component_.sink.GetRecent(0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->amount, 30);
    EXPECT_EQ(request->aimPoint.x, 0.0f);
    EXPECT_GT(request->aimPoint.z, 0.0f);
    // With false as the last argument the request carries kFlaggedAction; with true, as further
    // down, it does not.
    EXPECT_NE(request->flags1 & ItemActionRequest::kFlaggedAction, 0) << "not flagged by the caller";
    EXPECT_EQ(component_.performed, 1);
    EXPECT_EQ(c_.actionCount, 1);
    // The reach of an action without spread, kept for the comparison in the last loop.
    const float straight = Length3(request->aimPoint - c_.transform.position);
    ItemData offset{};
    offset.typeName = kItemType;
    // Moving the muzzle one unit to the side moves the aim point by the same unit, because the aim
    // line starts at the muzzle and not at the character.
    offset.muzzle.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    Item::ResetDataForTests();
    Item::FileData(offset);
    c_.PerformActionUntargeted(30, false, nullptr, false);
    EXPECT_EQ(component_.sink.GetRecent(0)->aimPoint.x, 1.0f) << "from the item's muzzle";
    Item::ResetDataForTests();
    // The muzzle goes back to its default first. The reach is measured from the character's
    // position, and an offset would alter the length compared below.
    ItemData plain{};
    plain.typeName = kItemType;
    Item::FileData(plain);
    c_.PerformActionUntargeted(30, false, nullptr, true);
    EXPECT_EQ(component_.sink.GetRecent(0)->flags1 & ItemActionRequest::kFlaggedAction, 0);
    // A spread turns the direction but keeps the reach.
    for (int32_t i = 0; i < 4; ++i) {
        c_.PerformActionUntargeted(30, true, nullptr, false);
        const Vec4 spread = component_.sink.GetRecent(0)->aimPoint;
        EXPECT_NEAR(Length3(spread - c_.transform.position), straight, 1e-3f);
        EXPECT_NE(spread.x, 0.0f);
    }
}

TEST_F(HitChance, TheRolledResultFollowsBlockChanceSpawnFlagAndOverride) {
    Runner runner;  // guarded (state word 0) unless a case says otherwise
    runner.clock = &clock_;
    runner.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    struct Case {
        const char* what;
        int32_t targetState;
        uint8_t spawnFlags;
        int32_t hitMode;  // -1: no override
        uint8_t flagA;
        bool hit, shownMiss;
    };
    // The chance is 1 in the first four cases, so their misses come from the guard or from
    // override mode 2. A miss is shown unless the shooter has the spawn bit, and a hit is never
    // marked as a shown miss.
    const Case cases[] = {
        {"a sure chance on a free target", 1, 0, -1, 0, true, false},
        {"a blocked target is missed whatever the chance", 0, 0, -1, 0, false, true},
        {"a spawned shooter's miss is not shown", 0, 0x02, -1, 0, false, false},
        {"override mode 2: never a hit", 1, 0, 2, 0, false, true},
        {"override mode 1 forces the hit", 0, 0, 1, 1, true, false},
    };
    // Checked before any override or state is changed, since the table rests on it.
    ASSERT_EQ(Character::ComputeHitChance(&c_, &runner, &action_, nullptr, true), 1.0f);
    for (const Case& k : cases) {
        runner.stateWord = k.targetState;
        c_.spawnBytes[0] = k.spawnFlags;
        c_.activeModule = nullptr;
        c_.control.aimOverride = AimOverride{};
        // Repeat mode 2 keeps the override alive after the action.
        if (k.hitMode >= 0) OverrideUnderDefaultModule(k.hitMode, 2);
        // Mode 1 with a record that refuses: the chance is 0, so only the force can hit.
        knowledge_->primary = k.hitMode == 1 ? &record_ : nullptr;
        record_.accepts = k.hitMode != 1;
        action_.flagA = k.flagA;
        // Otherwise the rows of the earlier rounds would pile up for this team and could hold a
        // later action back.
        TeamActionHistory::Reset();
        ASSERT_TRUE(c_.PerformActionOnTarget(&runner, nullptr, false)) << k.what;
        const ItemActionRequest* request = component_.sink.GetRecent(0);
        EXPECT_EQ((request->flags0 & ItemActionRequest::kHit) != 0, k.hit) << k.what;
        EXPECT_EQ((request->flags0 & ItemActionRequest::kShownMiss) != 0, k.shownMiss) << k.what;
        EXPECT_EQ((request->flags1 & ItemActionRequest::kSpawnFlagOne) != 0, k.spawnFlags != 0) << k.what;
        EXPECT_EQ((request->flags1 & ItemActionRequest::kFlaggedAction) != 0, k.flagA != 0) << k.what;
        // A forced hit reports a full value although its record refuses; of all the cases, only
        // mode 2 reports 0.
        EXPECT_EQ(request->hitValue.x, k.hitMode == 2 ? 0.0f : 1.0f) << k.what;
        EXPECT_EQ(request->target, runner.GetHandle()) << k.what;
    }
    c_.control.aimOverride.overrideActive = 1;
    // The override left by the last case now also has a transform, so the request aims at a place
    // and names no target.
    c_.control.aimOverride.hasTransform = 1;
    ASSERT_TRUE(c_.PerformActionOnTarget(&runner, nullptr, false));
    EXPECT_FALSE(component_.sink.GetRecent(0)->target.IsSet())
        << "an override with a transform drops the target";
}

// ---- tiers, difficulty and the module's modifier ----

TEST_F(HitChance, TheTierScalesTheAmountOfTheTwoTierKindsAndTheConditionKeepsAGuaranteedOne) {
    TierRecord1 tier{};
    tier.kindMultiplierA = 2.0f;
    tier.kindMultiplierB = 0.5f;
    SetTierRecord1(0, &tier);
    struct Case {
        uint64_t kindKey;
        uint8_t spawnFlags;
        int32_t amount;
    };
    // The base of 40 becomes 80 with multiplier A and 20 with multiplier B. Another kind keeps its
    // 40, and so does a shooter with the spawn bit, even for kind A.
    for (const Case& k : {Case{ActionRecord::kTierKindA, 0, 80}, Case{ActionRecord::kTierKindB, 0, 20},
                          Case{0x1234, 0, 40}, Case{ActionRecord::kTierKindA, 0x02, 40}}) {
        action_.kindKey = k.kindKey;
        c_.spawnBytes[0] = k.spawnFlags;
        EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), k.amount)
            << std::hex << k.kindKey;
    }
    EventTracker tracker;
    c_.eventTracker = &tracker;
    action_.mode = ActionRecord::kGuaranteedAmountMode;
    // A key of no tier kind, so the amounts below come from the guaranteed mode alone.
    action_.kindKey = 0;
    action_.baseAmount = 99.0f;
    // The target's level decides whether the 99 is lifted. At 99 the amount becomes 100; at 100 it
    // stays 99.
    ConditionComponent::SetLevel(&target_.condition, 99);
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), 100);
    ConditionComponent::SetLevel(&target_.condition, 100);
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), 99) << "the target has enough left";
}

TEST_F(HitChance, TheDifficultyFactorComesFromTheTierOfflineAndFromThePlayersInASession) {
    ActionCurveRecord curves{};
    action_.curves = &curves;
    TierRecord1 tier{};
    tier.chanceFactor = 0.5f;
    tier.chanceExtraFactor = 0.8f;
    SetTierRecord1(0, &tier);
    // From 1 at zero players to 0.5 at four, so two players give 0.75.
    const CurvePoint points[] = {{0.0f, 1.0f}, {4.0f, 0.5f}};
    const Curve players{points, 2};
    SessionPlayer first, second;
    struct Case {
        const char* what;
        uint8_t spawnFlags, switches, networked;
        const Curve* curve;
        float factor;
    };
    // Offline the tier gives 0.5, and 0.5 * 0.8 = 0.4 with both switches on, but it leaves spawned
    // shooters alone. In a session the tier plays no part: the player curve decides, for spawned
    // shooters too, and without a curve the factor is 1.
    const Case cases[] = {
        {"the tier's factor", 0, 0, 0, nullptr, 0.5f},
        {"both difficulty switches add the extra factor", 0, 1, 0, nullptr, 0.4f},
        {"a spawned shooter keeps its chance", 0x02, 1, 0, nullptr, 1.0f},
        {"a session without a player curve", 0, 1, 1, nullptr, 1.0f},
        {"two session players on the curve", 0x02, 1, 1, &players, 0.75f},
    };
    SessionPlayerTable::Add(GetSessionPlayerTable(), &first);
    SessionPlayerTable::Add(GetSessionPlayerTable(), &second);
    for (const Case& k : cases) {
        c_.spawnBytes[0] = k.spawnFlags;
        SightDifficultySwitchA = SightDifficultySwitchB = k.switches;
        NetworkSessionFlag = k.networked;
        GetSharedSettingsRecord()->playerCurve = k.curve;
        EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), k.factor)
            << k.what;
    }
    SightDifficultySwitchA = SightDifficultySwitchB = 0;
    NetworkSessionFlag = 0;
    GetSharedSettingsRecord()->playerCurve = nullptr;
    // The table is global and the two players are locals of this test.
    SessionPlayerTable::Clear(GetSessionPlayerTable());
}

TEST_F(HitChance, TheTiersFloorLiftsOnlyANonZeroChanceAgainstThePlayersSide) {
    TierRecord1 tier{};
    tier.chanceFloor = 0.6f;
    SetTierRecord1(0, &tier);
    uint8_t playerTeam = 0;
    GetLocalPlayerTeam(&playerTeam);
    // The cases switch the hostility between two teams on and off, which only means something if
    // the teams differ.
    ASSERT_NE(playerTeam, c_.team);
    TeamRelationTable* relations = TeamRelations::GetTable();
    struct Case {
        float base;
        bool hostile;
        float chance;
    };
    // The floor of 0.6 lifts 0.2 but leaves 0.9 alone. A chance of 0 stays 0, so the floor cannot
    // turn an impossible hit into a possible one, and against a side that is not hostile it does
    // nothing.
    for (const Case& k :
         {Case{0.2f, true, 0.6f}, Case{0.2f, false, 0.2f}, Case{0.0f, true, 0.0f}, Case{0.9f, true, 0.9f}}) {
        TeamRelations::SetHostile(relations, c_.team, playerTeam, k.hostile);
        action_.chanceBase = k.base;
        EXPECT_FLOAT_EQ(Character::ComputeHitChance(&c_, &target_, &action_, nullptr, true), k.chance)
            << k.base << " " << k.hostile;
    }
    TeamRelations::SetHostile(relations, c_.team, playerTeam, false);
}

// A module that returns a chosen value and remembers the last question, so that both the clamping
// and the arguments can be checked.
class CappingModule : public BehaviourModule {
public:
    CappingModule() : BehaviourModule("capping") {}
    float GetValueCap(Character* character, uint64_t first, uint64_t second) override {
        asked = {character, first, second};
        return cap;
    }
    float cap = 1.0f;
    struct Asked {
        Character* character;
        uint64_t first, second;
    } asked{};
};

TEST_F(HitChance, TheActiveModulesModifierScalesTheChanceClampedToZeroAndOne) {
    ActionCurveRecord curves{};
    action_.curves = &curves;
    CappingModule module;
    c_.activeModule = &module;
    // 0.25 is used as it is, 3 is cut to 1 and -1 is raised to 0, so a module can lower the chance
    // but neither raise it nor make it negative.
    for (const auto& [cap, factor] : {std::pair{0.25f, 0.25f}, {3.0f, 1.0f}, {-1.0f, 0.0f}}) {
        module.cap = cap;
        EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), factor)
            << cap;
    }
    EXPECT_EQ(module.asked.character, &c_);
    // The two keys are the addresses of the target and of the action record, passed as integers.
    EXPECT_EQ(module.asked.first, reinterpret_cast<uintptr_t>(&target_));
    EXPECT_EQ(module.asked.second, reinterpret_cast<uintptr_t>(&action_));
}

TEST_F(HitChance, AMovingShooterIsScaledByTheTargetsCondition) {
    ActionFactorRecord factors{};
    // The factor runs from movementLow at condition 0 to movementHigh at condition 1. A condition
    // of 0.5 gives 0.2 + 0.5 * 0.8 = 0.6.
    factors.movementLow = 0.2f;
    factors.movementHigh = 1.0f;
    ActionCurveRecord curves{};
    curves.factors = &factors;
    action_.curves = &curves;
    target_.targetStamps[0] = target_.contactStamp = clock_.now;
    c_.componentTable = CharacterComponentTable::Create();
    CharacterComponent0* movement = CharacterComponent0::Create(&c_);
    ComponentTable::Set(c_.componentTable, 0, movement);
    ConditionComponent::SetCondition(&target_.condition, 0.5f);
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), 1.0f)
        << "standing";
    // The shooter counts as moving while its movement component runs a request of the move kind.
    // Before that, the same target condition has no effect.
    movement->requestStatus = CharacterComponent0::kStatusRunning;
    movement->currentRequest.kind = MovementRequest::kMove;
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), 0.6f);
    ConditionComponent::SetCondition(&target_.condition, 0.0f);
    EXPECT_FLOAT_EQ(Character::ComputeHitChanceFactors(&c_, &target_, &action_, nullptr, true), 0.2f);
}

// ---- the action factor ----

TEST_F(HitChance, AgainstACharacterTheActionFactorIsWholeOnlyForThePlayersPartner) {
    Runner player;
    Runner other;
    other.clock = &clock_;
    HeldItem playerItem{};
    HeldItem otherItem{};
    player.held = &playerItem;
    struct Case {
        const char* what;
        bool withPlayer;
        GameTime partnerAge;
        bool partnerIsPlayer, holdsPlayersItem;
        uint64_t playerItemFlags, otherItemFlags;
        uint8_t spawnFlags;
        float factor;
    };
    // There are two ways to a full factor: being the player's partner, with a stamp at most 600
    // units old, or holding the player's item. Bit 55 on the player's item closes the second way.
    // Bit 0x2 on the character's own item, or a spawned shooter, closes both.
    const Case cases[] = {
        {"a recent partner of the player", true, 600 * kUnit, true, false, 0, 0, 0, 1.0f},
        {"a partner too long ago", true, 601 * kUnit, true, false, 0, 0, 0, 0.0f},
        {"a partner of someone else", true, 0, false, false, 0, 0, 0, 0.0f},
        {"no player", false, 0, true, false, 0, 0, 0, 0.0f},
        {"it holds the player's item", true, 601 * kUnit, false, true, 0, 0, 0, 1.0f},
        {"it holds the player's ready item", true, 601 * kUnit, false, true, uint64_t{1} << 55, 0, 0, 0.0f},
        {"its own item refuses", true, 0, true, true, 0, 0x2, 0, 0.0f},
        {"a spawned shooter", true, 0, true, true, 0, 0, 0x02, 0.0f},
    };
    for (const Case& k : cases) {
        SetPlayerCharacter(k.withPlayer ? &player : nullptr);
        other.partnerStamp = clock_.now - k.partnerAge;
        // A partner other than the player is stood in for by the fixture's target, so the handle
        // is live but names the wrong character.
        other.partnerHandle = k.partnerIsPlayer ? player.GetHandle() : target_.GetHandle();
        playerItem.holder = k.holdsPlayersItem ? other.GetHandle() : EntityHandle{};
        playerItem.stateWord = k.playerItemFlags;
        otherItem.stateWord = k.otherItemFlags;
        other.held = &otherItem;
        c_.spawnBytes[0] = k.spawnFlags;
        EXPECT_EQ(Character::ComputeActionFactor(&c_, &other, &action_, nullptr), k.factor) << k.what;
    }
}

TEST_F(HitChance, AVariantDOrAnObjectTakesTheAimBlendScaledByTheTiers) {
    TierRecord0 tier0{};
    tier0.actionFactor = 0.5f;
    TierRecord2 tier2{1.0f, 1.0f, 1.0f};
    tier2.variantDFactor = 0.5f;
    SetTierRecord0(0, &tier0);
    SetTierRecord2(0, &tier2);
    // With the tier factors this gives 0.8 * 0.5 * 0.5 = 0.2 for a variant D and 0.8 * 0.5 = 0.4
    // for an object.
    c_.aimBlend = 0.8f;
    CharacterVariantD d;
    d.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    LocalPlayerRecord player{};
    player.position = Vec4{0.0f, 0.0f, 12.0f, 1.0f};
    SetLocalPlayerRecord(&player);
    EXPECT_FLOAT_EQ(Character::ComputeActionFactor(&c_, &d, &action_, nullptr), 0.2f);
    WorldEntity object;
    EXPECT_FLOAT_EQ(Character::ComputeActionFactor(&c_, &object, &action_, nullptr), 0.4f)
        << "the variant factor is D's alone";
    // The entry in the lookup and the tier's flag are both needed to lift the factor to 1, so the
    // first check changes nothing.
    d.lookupEntry = 1;
    EXPECT_FLOAT_EQ(Character::ComputeActionFactor(&c_, &d, &action_, nullptr), 0.2f)
        << "in the lookup, but the tier does not say so";
    tier2.lookupEntryFactorFlag = 1;
    EXPECT_EQ(Character::ComputeActionFactor(&c_, &d, &action_, nullptr), 1.0f);
    d.lookupEntry = 0;
    // The player was 2 away from the target and is now 190 away. The lookup entry is cleared
    // first, so the distance alone brings the factor to 1.
    player.position = Vec4{0.0f, 0.0f, 200.0f, 1.0f};
    EXPECT_EQ(Character::ComputeActionFactor(&c_, &d, &action_, nullptr), 1.0f) << "far from the player";
    EXPECT_EQ(Character::ComputeActionFactor(&c_, nullptr, &action_, nullptr), 0.0f);
}

// ---- the hit decision ----

class ItemActionDecision : public HitChance {
protected:
    // Builds on HitChance with a target that is unguarded, stands still and is ten ahead. What
    // remains is the decision itself, so a plain Act() hits for 40.
    void SetUp() override {
        HitChance::SetUp();
        runner_.clock = &clock_;
        runner_.stateWord = 1;  // unguarded
        runner_.motion = Vec4{};
        runner_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        c_.team = 255;  // keeps no history, so nothing is held back
    }
    void TearDown() override {
        // These two switches are global, and several tests leave one of them on.
        ItemActionNoHitSwitch = ItemActionAlwaysHitSwitch = 0;
        HitChance::TearDown();
    }
    // Performs one action and returns the newest request in the sink. The reference still points
    // into the sink, so tests read it before they act again, or copy the part they want to keep.
    const ItemActionRequest& Act() {
        EXPECT_TRUE(c_.PerformActionOnTarget(&runner_, nullptr, false));
        return *component_.sink.GetRecent(0);
    }
    static bool Hit(const ItemActionRequest& r) { return (r.flags0 & ItemActionRequest::kHit) != 0; }
    Runner runner_;
};

// The callback a target slot calls for its entries. It writes no more than the capacity allows and
// returns how many it wrote; the argument is the entity given when the slot was added.
int32_t OneEntityEntry(TargetEntry* out, int32_t capacity, void* argument) {
    if (capacity < 1) return 0;
    out[0] = TargetEntry{};
    out[0].flags = TargetEntry::kEntity;
    TargetEntry::SetHandle(&out[0], static_cast<WorldEntity*>(argument)->GetHandle());
    return 1;
}

// A miss goes where the aim solver puts it, or, when the record's miss chance asks, to a keyed
// entry of the target near the line of fire; a hit keeps the point chosen for it.
TEST_F(ItemActionDecision, AMissIsAimedByTheSolverOrAtAKeyedEntryOfTheTarget) {
    ItemActionAlwaysHitSwitch = 1;
    // Copied, because the following actions are compared with the point that was chosen for a hit.
    const Vec4 chosen = Act().aimPoint;
    ItemActionAlwaysHitSwitch = 0;
    action_.chanceBase = 0.0f;
    EXPECT_FALSE(Act().aimPoint == chosen) << "the solver moved the missed shot";

    WorldEntity marker;
    Transform::InitIdentity(&marker.transform);
    // Half a unit beyond the chosen point, so the marker lies close to the line of fire and
    // qualifies as a substitute.
    marker.transform.position = chosen + Vec4{0.0f, 0.0f, 0.5f, 0.0f};
    TargetSlots slots{};
    TargetSlots::Reset(&slots);
    const int32_t slot = TargetSlots::Add(&slots, kKeyedAimKey, 1, 0, &OneEntityEntry, &marker);
    ASSERT_GE(slot, 0);
    // The entry's payload has its lowest bit set and has to live as long as the slot, since the
    // slot keeps its address.
    uint64_t flagged[2] = {1, 0};
    slots.entries[slot].payload = flagged;
    runner_.targetSlots = &slots;
    // At 1 a miss asks for a keyed entry each time, which takes the randomness out of the test.
    action_.missAim = 1.0f;
    // Recently used entries are remembered outside the fixture and are not chosen again at once.
    // The second shot below shows this: it goes back to the solver.
    ResetRecentAimEntries();
    EXPECT_EQ(Act().aimPoint, marker.transform.position) << "the keyed entry";
    EXPECT_FALSE(Act().aimPoint == marker.transform.position) << "chosen lately: the solver's point again";
    runner_.targetSlots = nullptr;
    TargetSlots::Reset(&slots);
    ResetRecentAimEntries();
}

// The decision does not roll each action independently. With a chance of 0.5, eight actions give
// exactly four hits that alternate with the misses, so neither two hits nor two misses follow each
// other.
TEST_F(ItemActionDecision, HitsFollowAnEvenPatternForTheChance) {
    action_.chanceBase = 0.5f;
    std::string hits;
    for (int32_t i = 0; i < 8; ++i) hits += Hit(Act()) ? '1' : '0';
    EXPECT_EQ(std::count(hits.begin(), hits.end(), '1'), 4) << hits;
    EXPECT_EQ(hits.find("11"), std::string::npos) << hits;
    EXPECT_EQ(hits.find("00"), std::string::npos) << hits;
}

TEST_F(ItemActionDecision, AFreeHitIsATokenAmountAndIsSpent) {
    action_.freeHit = 1;
    c_.freeHitCount = 1;
    // A free hit is a hit of amount 1, and it lowers the count. The next action is back at the
    // usual 40.
    const ItemActionRequest& free = Act();
    EXPECT_TRUE(Hit(free));
    EXPECT_EQ(free.amount, 1);
    EXPECT_EQ(c_.freeHitCount, 0);
    EXPECT_EQ(Act().amount, 40) << "spent";

    struct Case {
        const char* what;
        uint8_t freeHit, needsReady;
        GameTime stampAge;
        Vec4 motion;
        uint8_t noFreeHits;
        int32_t countAfter;
        int32_t amount;
        bool hit;
    };
    const Vec4 still{};
    // Two outcomes leave the count at 1 because no free use is taken: a ready record inside its
    // interval, and a target coming at the shooter fast or in state J. The count is also spent
    // when the free use brings no token hit: without freeHit it is a miss, and when the tier takes
    // free hits away it is an ordinary 40.
    const Case cases[] = {
        {"a free use that may not hit misses", 0, 0, 0, still, 0, 0, 40, false},
        {"a ready record within its interval takes no free hit", 1, 1, 0, still, 0, 1, 40, true},
        {"a ready record after its interval", 1, 1, 10 * kUnit, still, 0, 0, 1, true},
        {"a target rushing at the shooter", 1, 0, 0, Vec4{0.0f, 0.0f, -5.0f, 0.0f}, 0, 1, 40, true},
        {"a target crossing fast", 1, 0, 0, Vec4{5.0f, 0.0f, 0.0f, 0.0f}, 0, 0, 1, true},
        {"a slow target whose state says it runs at the shooter", 1, 0, 0, Vec4{0.0f, 0.0f, -1.0f, 0.0f}, 0,
         1, 40, true},
        {"the tier takes free hits away", 1, 0, 0, still, 1, 0, 40, true},
        {"a target walking at the shooter is no dodger", 1, 0, 0, Vec4{0.0f, 0.0f, -2.0f, 0.0f}, 0, 0, 1,
         true},
    };
    // Matters for the cases with needsReady: a stamp of age 0 is inside the interval, one of 10
    // units is past it.
    action_.interval = 5.0f;
    for (const Case& k : cases) {
        action_.freeHit = k.freeHit;
        action_.needsReady = k.needsReady;
        c_.targetStamps[0] = clock_.now - k.stampAge;
        runner_.motion = k.motion;
        // Sets state J for the slow target alone, the single case with a z speed of -1. The target
        // walking at -2 without the state still takes a free hit.
        runner_.stateJ = k.motion.z == -1.0f;
        TierRecord1 tier{};
        tier.noFreeHits = k.noFreeHits;
        SetTierRecord1(0, &tier);
        c_.freeHitCount = 1;
        const ItemActionRequest& r = Act();
        EXPECT_EQ(c_.freeHitCount, k.countAfter) << k.what;
        EXPECT_EQ(r.amount, k.amount) << k.what;
        EXPECT_EQ(Hit(r), k.hit) << k.what;
    }
}

TEST_F(ItemActionDecision, SwitchesAndRulesThatTakeTheHitAway) {
    // Shows that the plain setup hits, so each later miss has to come from the rule just switched
    // on.
    ASSERT_TRUE(Hit(Act()));
    // Index 0 selects the default module here. The shooter has no record of the runner, and under
    // that module this is enough to lose the hit.
    c_.activeModuleIndex = 0;
    EXPECT_FALSE(Hit(Act())) << "the default module without knowledge of the target";
    OverrideUnderDefaultModule(3, 2);
    EXPECT_TRUE(Hit(Act())) << "unless its override says hit";
    c_.control.aimOverride = AimOverride{};
    c_.activeModule = nullptr;
    c_.activeModuleIndex = -1;

    // This option bit takes the hit away only together with a lookup entry on the shooter; the
    // amount then drops to 0 as well.
    c_.behaviourState->optionWordA = 0x80000000;
    EXPECT_TRUE(Hit(Act())) << "the bit alone";
    c_.lookupEntry = 1;
    const ItemActionRequest& inLookup = Act();
    EXPECT_FALSE(Hit(inLookup));
    EXPECT_EQ(inLookup.amount, 0);
    c_.behaviourState->optionWordA = 0;
    c_.lookupEntry = 0;

    ItemActionNoHitSwitch = 1;
    EXPECT_FALSE(Hit(Act()));
    ItemActionNoHitSwitch = 0;
    ItemActionAlwaysHitSwitch = 1;
    // With a chance of 0 the hit can only come from the switch, which also marks it as critical.
    action_.chanceBase = 0.0f;
    const ItemActionRequest& always = Act();
    EXPECT_TRUE(Hit(always));
    EXPECT_NE(always.flags0 & ItemActionRequest::kCritical, 0);
}

TEST_F(ItemActionDecision, TheTierFlagsEveryActionUnlessTheRecordDropsItNearBy) {
    EXPECT_EQ(Act().flags1 & ItemActionRequest::kFlaggedAction, 0);
    TierRecord0 tier0{};
    tier0.actionFlag = 1;
    SetTierRecord0(0, &tier0);
    EXPECT_NE(Act().flags1 & ItemActionRequest::kFlaggedAction, 0);
    // The record's flagB drops the tier's flag only inside the tier's near distance. Without a
    // tier record 1 there is none, so the flag stays; with a distance of 1000 the target at 10
    // counts as near.
    action_.flagB = 1;
    EXPECT_NE(Act().flags1 & ItemActionRequest::kFlaggedAction, 0) << "no near distance";
    TierRecord1 tier1{};
    tier1.nearDistance = 1000.0f;
    SetTierRecord1(0, &tier1);
    EXPECT_EQ(Act().flags1 & ItemActionRequest::kFlaggedAction, 0);
    action_.flagB = 0;
    EXPECT_NE(Act().flags1 & ItemActionRequest::kFlaggedAction, 0);
}

TEST_F(HitChance, AHitWithASingleUnitTakesTheActorsDamageMultiplier) {
    ASSERT_TRUE(Actor::SetDamageMultiplier(&target_, 1.5f));
    // 40 * 1.5 = 60. The multiplier needs a hit, a target and an item with a count of one, and the
    // checks that follow break these conditions in turn.
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), 60);
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, false, false), 40) << "a miss on a character";
    EXPECT_EQ(Character::ComputeActionAmount(&c_, nullptr, true, false), 40) << "no target";
    // The data for this type is replaced, so the old entry goes first.
    Item::ResetDataForTests();
    ItemData pair{};
    pair.typeName = kItemType;
    pair.count = 2;
    Item::FileData(pair);
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), 40) << "two units";
    // A multiplier of 1 takes the actor back to its plain amount, so 40 now comes from the
    // multiplier and no longer from the item's count.
    ASSERT_TRUE(Actor::SetDamageMultiplier(&target_, 1.0f));
    Item::ResetDataForTests();
    ItemData one{};
    one.typeName = kItemType;
    Item::FileData(one);
    EXPECT_EQ(Character::ComputeActionAmount(&c_, &target_, true, false), 40) << "forgotten";
    Actor::ResetDamageMultipliers();
}

// A listener that appends the message id to the vector passed as its context, which keeps the
// order of arrival as well.
void CountEvent(void* context, NamedMessage* message) {
    static_cast<std::vector<uint64_t>*>(context)->push_back(message->id);
}

TEST_F(HitChance, TheTeamHistorysLimitsComeFromTheRecordTheSharedSettingsName) {
    constexpr uint64_t kLimitsKey = 0x51a7e5;
    // The curve is 1 throughout, so it lets every action go ahead and outranks the limit of two.
    const CurvePoint goesAhead[] = {{0.0f, 1.0f}, {2000.0f, 1.0f}};
    TeamHistoryLimits limits{10.0f, 2, Curve{goesAhead, 2}};
    // The limits are looked up by key: the shared settings name the key, and the registry leads
    // from it to this record.
    NameRegistry::RegisterInGroup(kNamedRecordNamespace, kLimitsKey, &limits);
    GetSharedSettingsRecord()->historyKey = kLimitsKey;
    Stats::Reset();
    for (int32_t i = 0; i < 2; ++i) TeamActionHistory::Insert(clock_.now - 5 * kUnit, 100 + i, 0, c_.team);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(c_.heldBackActions, 0) << "the curve lets every action go ahead";
    EXPECT_EQ(TeamActionHistory::GetCell(0, c_.team).value, 1000) << "the coordinator count, without one";
    // Without its curve the record falls back on counting. The two seeded rows and the action just
    // performed make three within ten seconds, above the limit of two, so the next action is held
    // back and one statistic is written.
    limits.curve = Curve{};
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(c_.heldBackActions, 1) << "three actions within ten seconds";
    ASSERT_EQ(Stats::Count(), 1);
    EXPECT_EQ(Stats::Recent(0)->count, 1);
    // The seeded rows are five units old, outside a window of one second, so the held-back count
    // does not rise again.
    limits.windowSeconds = 1.0f;
    TeamActionHistory::Reset();
    for (int32_t i = 0; i < 2; ++i) TeamActionHistory::Insert(clock_.now - 5 * kUnit, 100 + i, 0, c_.team);
    ASSERT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
    EXPECT_EQ(c_.heldBackActions, 1) << "the older actions lie outside the window";
    GetSharedSettingsRecord()->historyKey = 0;
    // The registry still points at limits, a local of this test, so the entry is taken out before
    // it goes.
    NameRegistry::RegisterInGroup(kNamedRecordNamespace, kLimitsKey, nullptr);
    Stats::Reset();
}

TEST_F(ItemActionDecision, APlainHitPostsItsEvents) {
    std::vector<uint64_t> heard;
    RegisterNamedMessageListener(0x7806e6b289c4b941, CountEvent, &heard);
    RegisterNamedMessageListener(0x793f23f39c2e90e0, CountEvent, &heard);
    EventQueue* queue = GetGlobalMessageQueue();
    // The queue is global, so messages from earlier actions are dropped. Listeners hear nothing
    // until Pump runs, which is why each check comes after one.
    queue->Clear();
    ASSERT_TRUE(Hit(Act()));
    queue->Pump();
    EXPECT_TRUE(heard.empty()) << "the target does not approach and the switch is off";

    // Meets the approach conditions: 30 degrees, range 15 and height 1, with the target ten ahead
    // and coming straight on at 2. The stamp and the tracked handle set below are part of it.
    ActionFactorRecord cone{};
    cone.approachConeAngle = 30.0f;
    cone.approachRange = 15.0f;
    cone.approachHeightLimit = 1.0f;
    ActionCurveRecord curves{};
    curves.factors = &cone;
    action_.curves = &curves;
    runner_.motion = Vec4{0.0f, 0.0f, -2.0f, 0.0f};
    c_.fallback = runner_.GetHandle();
    c_.targetStamps[0] = clock_.now;
    ItemActionEventSwitch = 1;
    ASSERT_TRUE(Hit(Act()));
    EXPECT_NE(component_.lastPerformed.flags0 & ItemActionRequest::kCritical, 0) << "the shown hit is marked";
    queue->Pump();
    EXPECT_EQ(heard, (std::vector<uint64_t>{0x7806e6b289c4b941, 0x793f23f39c2e90e0}));

    heard.clear();
    c_.spawnBytes[0] = 0x02;  // misses are not shown, so a miss posts nothing either way
    action_.chanceBase = 0.0f;
    ASSERT_FALSE(Hit(Act()));
    queue->Pump();
    EXPECT_TRUE(heard.empty());
    ItemActionEventSwitch = 0;
    // The listeners hold the address of heard, which ends with this test.
    UnregisterNamedMessageListener(0x7806e6b289c4b941, CountEvent, &heard);
    UnregisterNamedMessageListener(0x793f23f39c2e90e0, CountEvent, &heard);
}

// A record about one subject, as old as the test says.
class AgedRecord : public AboutRecord {
public:
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    GameTime age = 0;
};

// The shooter's group has not known the runner for a while: an action on it announces the
// target (its id, its item and how many engage it), then waits before the next announcement.
TEST_F(ItemActionDecision, AnActionOnATargetTheGroupHasNotKnownFreshlyIsAnnouncedOnceInAWhile) {
    // The group consists of the shooter and one mate. The shooter has no primary record, so what
    // the group knows about the runner comes from the mate's record alone.
    ActorCoordinator coordinator;
    coordinator.post.clock = &clock_;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    c_.coordinatorIndex = index;
    Character mate;
    mate.clock = &clock_;
    auto* mateKnowledge = new ShooterKnowledge;  // owned by the mate
    mate.knowledge = mateKnowledge;
    AgedRecord about;
    about.subject = runner_.GetHandle();
    mateKnowledge->primary = &about;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, c_.GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, mate.GetHandle()));
    runner_.scriptId = 0x5151;
    // All three waits are strict. The group's record has to be older than 3000 units, and the
    // shooter's own last event and the group's last post about this target each older than 1500. A
    // record about someone else does not count as knowing the runner, however fresh it is.
    struct Case {
        const char* what;
        GameTime recordAge;
        GameTime sinceOwnEvent;
        GameTime sincePost;  // 0: the group has posted nothing about the runner
        bool subjectIsRunner;
        bool raised;
    } cases[] = {
        {"known 3001 units ago by the group", 3001 * kUnit, 1501 * kUnit, 0, true, true},
        {"known exactly 3000 units ago", 3000 * kUnit, 1501 * kUnit, 0, true, false},
        {"the mate knows someone else", 0, 1501 * kUnit, 0, false, true},
        {"the own last event 1500 units ago", 3001 * kUnit, 1500 * kUnit, 0, true, false},
        {"the group posted about it 1500 units ago", 3001 * kUnit, 1501 * kUnit, 1500 * kUnit, true, false},
        {"the group posted about it 1501 units ago", 3001 * kUnit, 1501 * kUnit, 1501 * kUnit, true, true},
    };
    for (const Case& k : cases) {
        // Raised events stay in a global store, so it is emptied every round; otherwise the count
        // would include earlier announcements.
        ResetDeferredQueueStoreForTests();
        about.age = k.recordAge;
        about.subject = k.subjectIsRunner ? runner_.GetHandle() : target_.GetHandle();
        c_.eventStamp = clock_.now - k.sinceOwnEvent;
        coordinator.post.count = 0;
        if (k.sincePost != 0) {
            coordinator.post.records[0].subject = runner_.GetHandle();
            coordinator.post.records[0].reportTime = clock_.now - k.sincePost;
            coordinator.post.count = 1;
        }
        Act();
        const DeferredQueueStore* store = GetDeferredQueueStore();
        int32_t announced = 0;
        for (int32_t i = 0; i < store->count; ++i) {
            const auto* raise = static_cast<const PendingRaise*>(store->items[i]);
            // An action may raise other events too, so only the announcement's key is counted.
            if (raise->eventKey != 0xe354108ef03a0d46) continue;
            ++announced;
            EXPECT_EQ(ResponseRules::FindValue(raise->values, 0x16f3e46051eee3e8).GetKey(), 0x5151u)
                << k.what;
        }
        EXPECT_EQ(announced, k.raised ? 1 : 0) << k.what;
        // The stamp moves to now just when the announcement is made, and that starts the next
        // wait.
        EXPECT_EQ(c_.eventStamp == clock_.now, k.raised) << k.what;
    }

    // How many engage the target goes with the announcement; none engaging reads as one.
    for (const int32_t engaging : {0, 1, 3}) {
        ResetDeferredQueueStoreForTests();
        runner_.engagement.attackerCount = engaging;
        // Every round has to announce, so the wait begun by the round before is removed.
        c_.eventStamp = kNeverTime;
        Act();
        ASSERT_EQ(GetDeferredQueueStore()->count, 1);
        const auto* raise = static_cast<const PendingRaise*>(GetDeferredQueueStore()->items[0]);
        // The count travels under one of two keys. One or more attackers go under the first with
        // their true number; none goes under the second with the value 1.
        const uint64_t key = engaging > 0 ? 0x84c4b0daa1b548c2 : 0xaf998a5619a768de;
        EXPECT_EQ(ResponseRules::FindValue(raise->values, key).GetInt(), engaging > 0 ? engaging : 1);
        EXPECT_EQ(ResponseRules::FindValue(raise->values, 0xa0b610205f2c6e01).GetKey(), 0u) << "no item";
    }
    ResetDeferredQueueStoreForTests();
    // The registry still points at the coordinator, and the shooter at its index; both are undone
    // before the coordinator is destroyed.
    c_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// On level 5 a spawned character's miss is shown while the level's marker is in the world.
TEST_F(ItemActionDecision, OnLevelFiveASpawnedCharactersMissIsShownWhileTheLevelsMarkerIsInTheWorld) {
    // The manager is built by hand in memory aligned to 128 bytes. It is therefore released,
    // destroyed and freed in three steps at the end, with the same alignment given to delete.
    void* memory = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
    WorldEntityManager* manager = WorldEntityManager::Construct(memory);
    WorldEntityManager::Init(manager);
    c_.spawnBytes[0] = 0x02;
    action_.chanceBase = 0.0f;
    // The level alone is not enough. The manager exists by now but is not registered, so no world
    // can be searched and the miss stays hidden.
    LevelSettings::SetLevelSetting(5);
    EXPECT_FALSE((Act().flags0 & ItemActionRequest::kShownMiss) != 0) << "no world at all";
    ServiceLocator::Register(kWorldEntityManagerServiceId, manager, sizeof(WorldEntityManager));
    // Static, because the type registry is given its address and this test does not take it back.
    static ClassDescriptor markerClass{};
    TypeRegistry::Register(&markerClass, nullptr, 0x4754550f8c8f3b59, nullptr, 0, 0);
    TypeRegistry::Build();
    WorldEntity marker;
    marker.typeRecord = TypeRegistry::RecordOf(&markerClass);
    auto shown = [&] { return (Act().flags0 & ItemActionRequest::kShownMiss) != 0; };
    EXPECT_FALSE(shown()) << "no marker in the world";
    {
        // The record is allocated and filled under the world's exclusive lock. The scope ends
        // before the next action, which has to look into the same world.
        ScopedExclusiveLock hold(&manager->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager->entityPool));
        ASSERT_NE(record, nullptr);
        // Takes the record out of its pending state, so that it counts as an entity in the world.
        record->pending = 0;
        EntityHandle::FromEntity(&record->handle, &marker);
        InteractionRecord::Init(&record->interaction);
    }
    EXPECT_TRUE(shown());
    LevelSettings::SetLevelSetting(4);
    EXPECT_FALSE(shown()) << "another level";
    // The spawn bit is what hides misses in the first place. Without it the level no longer
    // matters, and the current level 4 does not hide the miss.
    c_.spawnBytes[0] = 0;
    EXPECT_TRUE(shown()) << "a character not spawned shows its misses on any level";

    LevelSettings::Reset();
    // Taken out of the service locator before it is released, so that nothing can find a manager
    // that is being torn down.
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    WorldEntityManager::Release(manager);
    manager->~WorldEntityManager();
    ::operator delete (memory, std::align_val_t{128});
}

// A selected character, or every character under the switch, draws where its decided action
// aims; a forced result draws nothing.
TEST_F(ItemActionDecision, ASelectedCharacterDrawsItsAimOriginPointAndTarget) {
    DebugDraw::Reset();
    DebugContext::ClearSelection(GetDebugContext());
    c_.aimOrigin = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    Act();
    EXPECT_EQ(DebugDraw::LineCount(), 0u) << "neither selected nor switched on";
    // The selection goes by script id, here the 77 from the fixture.
    ASSERT_TRUE(DebugContext::AddToSelection(GetDebugContext(), c_.scriptId));
    const ItemActionRequest& request = Act();
    ASSERT_EQ(DebugDraw::LineCount(), 2u);
    EXPECT_EQ(DebugDraw::TextCount(), 3u);
    // The first line runs from the aim origin to the request's aim point, the second ends at the
    // target's position.
    EXPECT_EQ(DebugDraw::LineAt(0).from, c_.aimOrigin);
    EXPECT_EQ(DebugDraw::LineAt(0).to, request.aimPoint);
    EXPECT_EQ(DebugDraw::LineAt(1).to, runner_.transform.position);
    DebugContext::ClearSelection(GetDebugContext());

    DebugDraw::Reset();
    ItemActionDebugDrawSwitch = 1;
    Act();
    EXPECT_EQ(DebugDraw::LineCount(), 2u) << "the switch draws for every character";
    DebugDraw::Reset();
    // A forced result bypasses the decision, and the drawing is part of the decision; the switch
    // is still on here.
    c_.forcedResultCount = 1;
    Act();
    EXPECT_EQ(DebugDraw::LineCount(), 0u) << "a forced result is not decided";
    ItemActionDebugDrawSwitch = 0;
    DebugDraw::Reset();
}

TEST_F(ItemActionDecision, ASecondaryHitAimsAtItsPointAndACriticalTakesTheCriticalAmount) {
    const Vec4 body = runner_.transform.position + Vec4{0.0f, 0.5f, 0.0f, 0.0f};
    const Vec4 secondaryPoint = runner_.transform.position + Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    // An ordinary hit does not go to the body point. That takes true as the last argument of
    // PerformActionOnTarget.
    EXPECT_NE(Act().aimPoint, body);
    ASSERT_TRUE(c_.PerformActionOnTarget(&runner_, nullptr, true));
    EXPECT_EQ(component_.sink.GetRecent(0)->aimPoint, body) << "aimed at the body";
    c_.secondaryValue = true;
    // 40 * 0.5 = 20, but only for a secondary hit. The critical hits below show 77 and 40 with the
    // scale still set, since they skip the second stage.
    action_.amountScale = 0.5f;
    const ItemActionRequest& secondary = Act();
    EXPECT_NE(secondary.flags2 & ItemActionRequest::kSecondary, 0);
    EXPECT_EQ(secondary.aimPoint, secondaryPoint);
    EXPECT_EQ(secondary.amount, 20) << "the second stage's scale";
    ItemActionAlwaysHitSwitch = 1;
    action_.criticalAmount = 77;
    const ItemActionRequest& critical = Act();
    EXPECT_EQ(critical.flags2 & ItemActionRequest::kSecondary, 0) << "a critical hit has no second stage";
    EXPECT_EQ(critical.amount, 77);
    action_.criticalAmount = 0;
    EXPECT_EQ(Act().amount, 40) << "no critical amount: the amount stays";
}

// A module with a named point of its own. The id is set after the base constructor has run, and
// the test overwrites it for the case with another id.
class PointingModule : public BehaviourModule {
public:
    PointingModule() : BehaviourModule("pointing") { nameId = 0xa501febad14d223c; }
    bool GetNamedPoint(Vec4* out) const override {
        *out = point;
        return true;
    }
    Vec4 point{3.0f, 4.0f, 5.0f, 1.0f};
};

TEST_F(ItemActionDecision, ThePointingModulesPointReplacesTheAimWhenBothAskIt) {
    PointingModule module;
    c_.activeModule = &module;
    struct Case {
        uint8_t statusBit, moduleFlag;
        uint64_t id;
        bool takesPoint;
    };
    // All three have to agree: bit 0x04 in the shooter's status flags, bit 0x08 in the module's
    // flags, and the module's id. Each of the last three cases breaks one of them.
    for (const Case& k :
         {Case{0x04, 0x08, 0xa501febad14d223c, true}, Case{0, 0x08, 0xa501febad14d223c, false},
          Case{0x04, 0, 0xa501febad14d223c, false}, Case{0x04, 0x08, 0x1234, false}}) {
        c_.statusFlags[14] = k.statusBit;
        module.flags = k.moduleFlag;
        module.nameId = k.id;
        EXPECT_EQ(Act().aimPoint == module.point, k.takesPoint)
            << std::hex << k.id << " " << int{k.statusBit};
    }
    c_.statusFlags[14] = 0;
    c_.activeModule = nullptr;
}

TEST_F(ItemActionDecision, TheRolledChanceCountsThePrimaryRecordsDrift) {
    // The curve is 0 at every distance, so any record that is consulted ends the chance. That the
    // first action hits shows that no drift is applied without a primary record.
    const CurvePoint lost[] = {{0.0f, 0.0f}, {10.0f, 0.0f}};
    const Curve drift{lost, 2};
    ActionCurveRecord curves{};
    curves.driftCurve = &drift;
    action_.curves = &curves;
    EXPECT_TRUE(Hit(Act())) << "no primary record: no drift";
    knowledge_->primary = &record_;
    EXPECT_FALSE(Hit(Act())) << "the record drifted out of reach";
    knowledge_->primary = nullptr;
}

// ---- where a hit lands ----

class HitPlacement : public ItemActionDecision {
protected:
    // Adds to the decision setup a primary record to aim at and a set of named sockets on the
    // runner. The set starts empty, and the timing record is not attached until a test does so.
    void SetUp() override {
        ItemActionDecision::SetUp();
        knowledge_->primary = &record_;  // aims at (0, 0, 10), ten units from the aim origin
        Entity::SetPointParameterSet(&runner_, &sockets_);
    }
    void TearDown() override {
        Entity::SetPointParameterSet(&runner_, nullptr);
        knowledge_->primary = nullptr;
        ItemActionDecision::TearDown();
    }
    // Files a socket on the line of fire, so its z value is also its distance from the default aim
    // origin.
    void Socket(uint64_t key, float z) { ParameterSet::Set(&sockets_, key, Vec4{0.0f, 0.0f, z, 1.0f}, {}); }
    ParameterSet sockets_{};
    ItemCooldownRecord timing_{};
};

TEST_F(HitPlacement, ASocketedItemsCriticalHitGoesToTheNearerCriticalSocketWithinTwiceTheAimDistance) {
    constexpr uint64_t kA = 0xe0a58303a5847ea3, kB = 0xaeb046fcf6f8d769, kDefault = 0x48372f989dc9d75a;
    const ItemActionRequest& plain = Act();
    EXPECT_FALSE(plain.hitEntity.IsValid()) << "an item without timing places nothing";
    component_.cooldownRecord = &timing_;
    EXPECT_FALSE(Act().hitEntity.IsValid()) << "nor one without the socket flag";
    // The record and its flag are both needed, as the two checks above show; from here on, hits
    // are placed.
    timing_.socketFlag = 1;
    struct Case {
        const char* what;
        bool critical;
        float a, b;  // the sockets' distances along the line; 0: not filed
        uint64_t key;
    };
    // Squares are compared: the aim distance of 10 gives 2 * 100 = 200. A socket at 13 has 169 and
    // qualifies, one at 14.5 has 210.25 and does not. The limit is thus about 14.1 units and not
    // 20.
    const Case cases[] = {
        {"a plain hit takes the default point", false, 13.0f, 11.0f, kDefault},
        {"the nearer socket", true, 13.0f, 11.0f, kB},
        {"the nearer socket, the other way round", true, 11.0f, 13.0f, kA},
        {"one socket filed", true, 0.0f, 12.0f, kB},
        {"both beyond twice the aim distance squared", true, 14.5f, 15.0f, kDefault},
        {"no sockets", true, 0.0f, 0.0f, kDefault},
    };
    for (const Case& k : cases) {
        // Empties the set, so a distance of 0 really means that the socket is not there.
        sockets_ = ParameterSet{};
        if (k.a > 0.0f) Socket(kA, k.a);
        if (k.b > 0.0f) Socket(kB, k.b);
        ItemActionAlwaysHitSwitch = k.critical ? 1 : 0;
        const ItemActionRequest& r = Act();
        EXPECT_EQ(r.hitPointKey, k.key) << k.what;
        EXPECT_EQ(r.hitEntity.Resolve(), &runner_) << k.what;
    }
    // From an origin five along, the socket at 11 is nearer than the one at 12.
    c_.aimOrigin = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    // Seen from the new origin, the squares are 36 and 49 against a limit of 2 * 25 = 50, so both
    // qualify and the nearer wins. Measured from the world origin, 121 and 144 would both fall
    // outside it.
    sockets_ = ParameterSet{};
    Socket(kA, 11.0f);
    Socket(kB, 12.0f);
    ItemActionAlwaysHitSwitch = 1;
    EXPECT_EQ(Act().hitPointKey, kA) << "distances are taken from the aim origin";
    c_.aimOrigin = Vec4{};
    ItemActionAlwaysHitSwitch = 0;
    ItemActionNoHitSwitch = 1;
    EXPECT_FALSE(Act().hitEntity.IsValid()) << "a miss is placed nowhere";
    // The timing record belongs to the derived fixture and is destroyed before the component.
    component_.cooldownRecord = nullptr;
}

TEST_F(HitPlacement, TheDefaultModulesOverrideAimsAtItsSocketItsEntityOrItsTransformAndPassesItsFlags) {
    constexpr uint64_t kKey = 0x1234;
    Character other;
    Entity::SetPointParameterSet(&other, &sockets_);
    Socket(kKey, 4.0f);
    OverrideUnderDefaultModule(3, 2);
    AimOverride& aim = c_.control.aimOverride;
    // These bits arrive unchanged in the request's flag word as 0x05.
    aim.aimFlags = 0x01 | 0x04;
    aim.overrideHandle = other.GetHandle();
    aim.pointKey = kKey;
    const ItemActionRequest& socket = Act();
    // The socket belongs to another character than the target. The override's entity thus replaces
    // the target both for the aim point and for the entity that is hit.
    EXPECT_EQ(socket.aimPoint, (Vec4{0.0f, 0.0f, 4.0f, 1.0f}));
    EXPECT_EQ(socket.overrideKey, kKey);
    EXPECT_EQ(socket.hitEntity.Resolve(), &other);
    EXPECT_EQ(socket.hitPointKey, kKey);
    EXPECT_EQ(socket.flagWord, 0x05);
    EXPECT_EQ(socket.flags1 & 0x60, 0x60) << "shown and always-hits bits";
    EXPECT_NE(socket.flags0 & ItemActionRequest::kMissRoll, 0);

    // An unknown key falls back in steps: first the entity's own named point, and if it has none,
    // its position. The request then carries no override key.
    aim.pointKey = 0x9999;  // not filed: the entity's own point
    other.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    const ItemActionRequest& named = Act();
    EXPECT_EQ(named.aimPoint, other.transform.position) << "a character without that point: its position";
    EXPECT_EQ(named.overrideKey, 0u);

    // With the entity unset, the override's transform is next in line and gives the aim point.
    aim.overrideHandle = EntityHandle{};
    aim.hasTransform = 1;
    aim.overrideTransform.position = Vec4{7.0f, 0.0f, 7.0f, 1.0f};
    // Hit mode and aim flags change together, and the bits the first request carried go out with
    // them. Mode 1 still hits, because the primary record accepts.
    aim.hitMode = 1;
    aim.aimFlags = 0;
    const ItemActionRequest& placed = Act();
    EXPECT_EQ(placed.aimPoint, aim.overrideTransform.position);
    EXPECT_EQ(placed.hasTransform, 1);
    EXPECT_EQ(placed.flags1 & 0x60, 0) << "the flags follow the override";
    EXPECT_EQ(placed.flags0 & ItemActionRequest::kMissRoll, 0);
    Entity::SetPointParameterSet(&other, nullptr);
}

TEST_F(HitPlacement, AnItemOfThePositionIdAimsWhereItsTargetStandsEvenUnderAnOverride) {
    // It has the fixture's item type and so finds the same data. Only the id differs, and that id
    // sends the aim to the target's position.
    InventoryItem positional{0x91fc90c9d58f48fd, kItemType};
    c_.item = &positional;
    Socket(0x1234, 4.0f);
    OverrideUnderDefaultModule(3, 2);
    // The override names the runner and a socket that is filed, so without the special id the aim
    // would be the socket at z = 4.
    c_.control.aimOverride.overrideHandle = runner_.GetHandle();
    c_.control.aimOverride.pointKey = 0x1234;
    runner_.transform.position = Vec4{2.0f, 0.0f, 9.0f, 1.0f};
    EXPECT_EQ(Act().aimPoint, runner_.transform.position);
    EXPECT_TRUE(c_.PerformActionOnTarget(&runner_, nullptr, true));
    EXPECT_EQ(component_.sink.GetRecent(0)->aimPoint, runner_.transform.position) << "not at its body";
    // The positional item is a local, so the fixture's own item goes back in.
    c_.item = &item_;
}

// A table that lends its equipment component rather than owning it.
class LentEquipmentTable : public CharacterComponentTable {
public:
    EquipmentComponent* GetEquipmentComponent() const override { return lent; }
    EquipmentComponent* lent = nullptr;
};

TEST_F(ItemActionDecision, ThePerformedActionTellsTheEquipmentUnlessTheOverrideSaysNot) {
    EquipmentComponent equipment;
    LentEquipmentTable table;
    table.lent = &equipment;
    c_.componentTable = &table;
    Act();
    EXPECT_EQ(equipment.itemUses, 1u);
    // Bit 0x02 keeps the action from the equipment even though the override is not switched on;
    // the second action is performed but not counted there.
    c_.control.aimOverride.aimFlags = 0x02;
    Act();
    EXPECT_EQ(equipment.itemUses, 1u);
    c_.control.aimOverride.aimFlags = 0;
    // The table and the equipment are locals, and the character outlives them.
    c_.componentTable = nullptr;
}

// ---- a variant D against the player's side ----

class DShooter : public CharacterVariantD {
public:
    // A variant D with the two lookups an action needs. It stands at the origin like the fixture's
    // own shooter, so both can be compared on the same target.
    void* GetActionRecord() const override { return record; }
    void* GetActionItem() const override { return item; }
    void* record = nullptr;
    void* item = nullptr;
};

class BusyPlayer : public Character {
public:
    bool IsStateFlagL() const override { return busy; }
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = motion); }
    bool busy = false;
    Vec4 motion{};
};

class VariantDChance : public HitChance {
protected:
    // Places the player one unit behind the target and the shooter ten in front of it. The player
    // is well, acted long enough ago and is not in contact, so none of the variant's rules applies
    // and the chance is the plain 0.5.
    void SetUp() override {
        HitChance::SetUp();
        d_.clock = &clock_;
        d_.record = &action_;
        d_.item = &item_;
        d_.aimWeight = 1.0f;
        Character::SetAimValue(&d_, 1.0f);
        action_.chanceBase = 0.5f;
        player_.clock = &clock_;
        player_.transform.position = Vec4{0.0f, 0.0f, 11.0f, 1.0f};
        player_.lastActionStamp = clock_.now - 10 * kUnit;
        ConditionComponent::SetCondition(&player_.condition, 1.0f);
        player_.componentTable = CharacterComponentTable::Create();
        playerMotion_ = CharacterComponent0::Create(&player_);
        ComponentTable::Set(player_.componentTable, 0, playerMotion_);
        runner_.clock = &clock_;
        runner_.stateWord = 1;
        runner_.motion = Vec4{};
        runner_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        ConditionComponent::SetLevel(&runner_.condition, 100);  // 40 does not finish it
        runner_.componentTable = CharacterComponentTable::Create();
        runnerMotion_ = CharacterComponent0::Create(&runner_);
        ComponentTable::Set(runner_.componentTable, 0, runnerMotion_);
        // Quick enough to count as getting away; the cases with 0.1 are the slow ones.
        runnerMotion_->movementValue = 1.0f;
        SetPlayerCharacter(&player_);
    }
    float Chance() { return Character::ComputeHitChance(&d_, &runner_, &action_, nullptr, true); }

    DShooter d_;
    BusyPlayer player_;
    Runner runner_;
    CharacterComponent0* playerMotion_ = nullptr;  // owned by the tables
    CharacterComponent0* runnerMotion_ = nullptr;
};

TEST_F(VariantDChance, AWeakPlayerIsEasierToHitAndOneInItsFirstBodyStateALittleHarder) {
    EXPECT_FLOAT_EQ(Chance(), 0.5f);
    playerMotion_->bodyStateA = 1;
    // 0.5 * 0.75 + 0.05 = 0.425.
    EXPECT_FLOAT_EQ(Chance(), 0.5f * 0.75f + 0.05f);
    // The body state is still set, and yet the result is 0.75. The weak player's rule therefore
    // replaces the other one and is not combined with it.
    ConditionComponent::SetCondition(&player_.condition, 0.1f);
    EXPECT_FLOAT_EQ(Chance(), 0.75f) << "the weak player's rule comes first";
    EXPECT_FLOAT_EQ(Character::ComputeHitChance(&c_, &runner_, &action_, nullptr, true), 0.5f)
        << "only a variant D";
    SetPlayerCharacter(nullptr);
    EXPECT_FLOAT_EQ(Chance(), 0.5f) << "nor without a player";
}

TEST_F(VariantDChance, APlayerThatJustActedIsSparedForARandomHalfSecondToSecondAndAHalf) {
    struct Case {
        float secondsAgo;
        float chance;
    };
    // The spared time is drawn anew for every call, between 0.5 and 1.5 seconds. 0.4 lies below
    // every draw and 1.6 above, so eight calls have to agree.
    for (const Case& k : {Case{0.4f, 0.0f}, Case{1.6f, 0.5f}}) {
        player_.lastActionStamp = clock_.now - SecondsToClockTicks(k.secondsAgo);
        for (int32_t draw = 0; draw < 8; ++draw) EXPECT_FLOAT_EQ(Chance(), k.chance) << k.secondsAgo;
    }
    // A fixed seed makes the mixed case repeatable. One second lies inside the drawn range, so
    // some of the forty calls spare the target and others do not.
    SeedRandom(5);
    player_.lastActionStamp = clock_.now - SecondsToClockTicks(1.0f);
    int32_t spared = 0;
    for (int32_t draw = 0; draw < 40; ++draw) spared += Chance() == 0.0f ? 1 : 0;
    EXPECT_GT(spared, 0) << "a second ago is inside some draws";
    EXPECT_LT(spared, 40) << "and outside others";
}

TEST_F(VariantDChance, ATargetTouchingThePlayerIsSparedUnlessTheActionFinishesItAndThePlayerCannotGetAway) {
    struct Case {
        const char* what;
        bool contact;
        GameTime contactAge;
        int32_t level;  // the target's; 40 reaches a level of 40 or less
        bool playerBusy;
        float movement;
        float chance;
    };
    // A touch counts for a while after it ends: 239 units ago still spares the target, 241 does
    // not. The amount of 40 finishes a level of 40, and then the chance comes back if the target
    // is quick or the player is busy.
    const Case cases[] = {
        {"no contact", false, 241 * kUnit, 100, false, 0.0f, 0.5f},
        {"touching, not finished", true, 241 * kUnit, 100, false, 1.0f, 0.0f},
        {"touched 239 units ago", false, 239 * kUnit, 100, false, 1.0f, 0.0f},
        {"finished, the target slow", true, 241 * kUnit, 40, false, 0.1f, 0.0f},
        {"finished, the target quick and the player still", true, 241 * kUnit, 40, false, 1.0f, 0.5f},
        {"finished, the player busy", true, 241 * kUnit, 40, true, 0.1f, 0.5f},
    };
    for (const Case& k : cases) {
        runnerMotion_->inContact = k.contact ? 1 : 0;
        runnerMotion_->bodyContactStamp = clock_.now - k.contactAge;
        ConditionComponent::SetLevel(&runner_.condition, k.level);
        player_.busy = k.playerBusy;
        runnerMotion_->movementValue = k.movement;
        EXPECT_FLOAT_EQ(Chance(), k.chance) << k.what;
    }
    // Contact and a level of 40 are left over from the last case, so only the player's motion
    // decides from here on.
    player_.busy = false;
    runnerMotion_->movementValue = 1.0f;
    player_.motion = Vec4{0.0f, 0.0f, -3.0f, 0.0f};  // toward the target a unit away
    EXPECT_FLOAT_EQ(Chance(), 0.0f) << "the player closes in";
    player_.motion = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
    EXPECT_FLOAT_EQ(Chance(), 0.5f) << "the player moves away";
    // Three units from the target instead of one, with the same motion that spared it before.
    player_.transform.position = Vec4{0.0f, 0.0f, 13.0f, 1.0f};
    player_.motion = Vec4{0.0f, 0.0f, -3.0f, 0.0f};
    EXPECT_FLOAT_EQ(Chance(), 0.5f) << "closing in from farther than two units";
}

TEST_F(VariantDChance, AFinishingActionNeedsATriggerWhenTheShooterKeepsATracker) {
    EventTracker tracker;
    d_.eventTracker = &tracker;
    EXPECT_FLOAT_EQ(Chance(), 0.5f) << "not finishing";
    // Now the 40 is enough to finish the target. With a tracker on the shooter this needs a
    // trigger, here the script naming the target, while the test above finished it without a
    // tracker at full chance.
    ConditionComponent::SetLevel(&runner_.condition, 40);
    EXPECT_FLOAT_EQ(Chance(), 0.0f);
    tracker.scriptEntityB = runner_.GetHandle();
    EXPECT_FLOAT_EQ(Chance(), 0.5f) << "the script named the target";
    d_.eventTracker = nullptr;
}

// ---- the deliberate miss of a spawned character ----

class MissTarget : public Runner {
public:
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override { return &(*out = tracked); }
    bool IsStateFlagE() const override { return stateE; }
    Vec4* GetProbeVelocity(Vec4* out) const override { return &(*out = probe); }
    EntityHandle tracked;
    bool stateE = false;
    Vec4 probe{};
};

class DeliberateMiss : public ItemActionDecision {
protected:
    // Gives the target a record of the player and a movement component of its own, then calls Arm
    // to open every gate. The target_ of this fixture hides the plain character of the same name
    // in HitChance.
    void SetUp() override {
        ItemActionDecision::SetUp();
        player_.clock = &clock_;
        SetPlayerCharacter(&player_);
        target_.clock = &clock_;
        targetKnowledge_ = new ShooterKnowledge;
        target_.knowledge = targetKnowledge_;
        targetKnowledge_->AppendEntry(&aboutPlayer_);
        target_.componentTable = CharacterComponentTable::Create();
        motion_ = CharacterComponent0::Create(&target_);
        ComponentTable::Set(target_.componentTable, 0, motion_);
        Arm();
    }
    // Every gate of the miss holds, and the player carries a mark.
    void Arm() {
        c_.spawnBytes[0] = 0x02;
        // Well past the 2400 units at which the tracker's stamp still prevents the miss.
        tracker_.stampB = clock_.now - 6000 * kUnit;
        c_.eventTracker = &tracker_;
        player_.transform.position = Vec4{0.0f, 0.0f, 20.0f, 1.0f};  // ten from the target
        ConditionComponent::SetCondition(&player_.condition, 0.2f);
        // Clears tags left by the case before and then adds the one that marks the player. That
        // tag is the only reason to miss in the armed state.
        Entity::ForgetState(&player_);
        Entity::AddTag(&player_, 0x2755ac451e25edb8);
        target_.stateWord = 1;
        target_.motion = target_.probe = Vec4{};
        target_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        target_.tracked = player_.GetHandle();
        target_.stateE = target_.idle = false;
        target_.lastActionStamp = target_.contactStamp = kNeverTime;
        motion_->firstStamp = motion_->bodyContactStamp = kNeverTime;
        motion_->locked = 0;
        player_.stateJ = false;
        player_.motion = Vec4{};
        aboutPlayer_.subject = player_.GetHandle();
        aboutPlayer_.stateG = true;
    }
    void TearDown() override {
        // The record is a member of this fixture and is linked into knowledge the target owns, so
        // it is unlinked before either is destroyed.
        targetKnowledge_->UnlinkEntry(&aboutPlayer_);
        Entity::ForgetState(&player_);
        c_.eventTracker = nullptr;
        ItemActionDecision::TearDown();
    }
    // The player is well, runs straight at the target from `distance` away and is known to it
    // (state G of the target's record when `agrees`).
    void RunAtTarget(float distance, bool agrees) {
        ConditionComponent::SetCondition(&player_.condition, 0.9f);
        // The target stands at z = 10, so the distance is added to that.
        player_.transform.position.z = 10.0f + distance;
        player_.stateJ = true;
        player_.motion = Vec4{0.0f, 0.0f, -3.0f, 0.0f};
        aboutPlayer_.stateG = agrees;
    }
    int32_t Misses() {
        // The same seed for every case, so the cases differ in their conditions and not in their
        // luck.
        SeedRandom(11);
        int32_t misses = 0;
        for (int32_t i = 0; i < 50; ++i) {
            EXPECT_TRUE(c_.PerformActionOnTarget(&target_, nullptr, false));
            // Counts the requests marked as a miss roll, not the ordinary misses.
            misses += (component_.sink.GetRecent(0)->flags0 & ItemActionRequest::kMissRoll) != 0 ? 1 : 0;
        }
        return misses;
    }
    EventTracker tracker_;
    Runner player_;
    MissTarget target_;
    KnowingRecord aboutPlayer_;
    ShooterKnowledge* targetKnowledge_ = nullptr;  // owned by the target
    CharacterComponent0* motion_ = nullptr;        // owned by the table
};

TEST_F(DeliberateMiss, ASpawnedCharacterMissesOnPurposeOnlyWhenEveryGateOfTheLastGroupHolds) {
    struct Case {
        const char* what;
        // Applied on top of the armed state; the first case has none and is called with an empty
        // function.
        std::function<void()> change;
        bool misses;
    };
    // The first group closes one gate at a time. The others cover the exception for a healthy
    // player who runs at the target from close by, and the reasons that can replace the mark: a
    // target that is running, one touched lately with the player near, and one that is idle after
    // a recent action. Pairs on either side of a limit, such as 7 and 8 away or 599 and 600 units,
    // fix where it lies.
    const std::vector<Case> cases = {
        {"every gate holds and the player is marked", nullptr, true},
        {"not spawned", [this] { c_.spawnBytes[0] = 0; }, false},
        {"no tracker", [this] { c_.eventTracker = nullptr; }, false},
        {"the tracker stamped 2400 units ago", [this] { tracker_.stampB = clock_.now - 2400 * kUnit; },
         false},
        {"the player fifteen away", [this] { player_.transform.position.z = 25.0f; }, false},
        {"the target tracks another", [this] { target_.tracked = EntityHandle{}; }, false},
        {"the player is well", [this] { ConditionComponent::SetCondition(&player_.condition, 0.9f); }, false},
        {"the target's move began 450 units ago", [this] { motion_->firstStamp = clock_.now - 450 * kUnit; },
         false},
        {"the target touched a body 2400 units ago",
         [this] { motion_->bodyContactStamp = clock_.now - 2400 * kUnit; }, false},
        {"the target's movement is locked", [this] { motion_->locked = 1; }, false},
        {"no reason left", [this] { Entity::ForgetState(&player_); }, false},
        {"a well player running at a target that knows it", [this] { RunAtTarget(7.0f, true); }, true},
        {"the same without the running state",
         [this] {
             // Everything but the running state stays as in the case before, which shows that the
             // motion alone does not open the exception.
             RunAtTarget(7.0f, true);
             player_.stateJ = false;
         },
         false},
        {"the same from eight away", [this] { RunAtTarget(8.0f, true); }, false},
        {"the same while the target's record does not agree", [this] { RunAtTarget(7.0f, false); }, false},
        {"only the target running",
         [this] {
             Entity::ForgetState(&player_);
             // The mark is gone, so the target's own speed has to be the reason.
             target_.probe = Vec4{0.0f, 0.0f, 4.0f, 0.0f};
         },
         true},
        {"the target acted 600 units ago",
         [this] {
             Entity::ForgetState(&player_);
             target_.stateE = target_.idle = true;
             target_.lastActionStamp = clock_.now - 600 * kUnit;
         },
         false},
        {"the target in contact, idle, close",
         [this] {
             Entity::ForgetState(&player_);
             // Four units from the target; the next case has five with everything else equal, and
             // there the contact no longer counts.
             player_.transform.position.z = 14.0f;
             target_.stateE = target_.idle = true;
             target_.contactStamp = clock_.now - 719 * kUnit;
         },
         true},
        {"the same five away",
         [this] {
             Entity::ForgetState(&player_);
             player_.transform.position.z = 15.0f;
             target_.stateE = target_.idle = true;
             target_.contactStamp = clock_.now - 719 * kUnit;
         },
         false},
        {"only the target acting idly",
         [this] {
             Entity::ForgetState(&player_);
             target_.stateE = target_.idle = true;
             target_.lastActionStamp = clock_.now - 599 * kUnit;
         },
         true},
    };
    for (const Case& k : cases) {
        // Every case starts with all gates open again, so a change cannot leak into the next one.
        Arm();
        if (k.change) k.change();
        const int32_t misses = Misses();
        if (k.misses) {
            // Even with every gate open the miss is a matter of chance, so some of the fifty
            // actions have to miss and some must not. With a gate closed, not one may.
            EXPECT_GT(misses, 0) << k.what;
            EXPECT_LT(misses, 50) << k.what;
        } else {
            EXPECT_EQ(misses, 0) << k.what;
        }
    }
}

}  // namespace
