#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/shared_settings.h"
#include "character/core/action_record.h"
#include "character/core/cone_target_set.h"
#include "character/core/item_data.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variants.h"
#include "components/character_component13.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/sight_world.h"
#include "engine/bodies/entity_parts.h"
#include "engine/data/curve.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_users.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/spatial/segment.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/inventory.h"
#include "navigation/target_slots.h"
#include "world/handle_and_transform.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
// The type that links the item to its ItemData; the status test also uses an item of type 0, which
// finds no data.
constexpr uint64_t kItemType = 0x17e3a11d00000001;

// A knowledge entry whose answers are plain fields. By default it places its target 10 ahead on z
// with a second look point at 8, and is of age 0.
class AimRecord : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Only the position is written; the rest of the caller's structure stays as it came.
        out->transform.position = position;
        return out;
    }
    Vec4* GetLookPointA(Vec4* out) const override { return &(*out = second); }
    bool StateTestA() const override { return stateA; }
    bool StateTestE() const override { return stateE; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    bool TestAt(const Vec4& /*position*/) const override { return reaches; }
    EntityHandle subject;
    bool reaches = true;
    Vec4 position{0.0f, 0.0f, 10.0f, 1.0f};
    Vec4 second{0.0f, 0.0f, 8.0f, 1.0f};
    bool stateA = false;
    bool stateE = false;
    GameTime age = 0;
};

class AimKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class ItemTable : public CharacterComponentTable {
public:
    ItemActionComponent* GetItemActionComponent() const override { return itemAction; }
    ItemActionComponent* itemAction = nullptr;
};

// A character whose queries answer from fields. The defaults describe one ready to act: engaged,
// idle, standing still and with a facing point.
class AimCharacter : public Character {
public:
    void* GetActionRecord() const override { return record; }
    void* GetActionItem() const override { return item; }
    void* GetPrimaryItem() const override { return primaryItem; }
    bool IsEngaged() const override { return engaged; }
    bool IsIdle() const override { return idle; }
    bool IsMovementStateActive() const override { return moving; }
    bool HasFacingPoint() const override { return facing; }
    Vec4* GetAimOrigin(Vec4* out) const override { return &(*out = aimOrigin); }
    void* GetCurrentTarget() const override { return currentTarget; }
    void* GetHeldItem() const override { return held; }
    void* currentTarget = nullptr;
    void* held = nullptr;
    void* record = nullptr;
    void* item = nullptr;
    void* primaryItem = nullptr;
    bool engaged = true;
    bool idle = true;
    bool moving = false;
    bool facing = true;
    Vec4 aimOrigin{0.0f, 0.0f, 0.0f, 1.0f};
};

// A character that would use its item now: every rule of the status passes.
class ItemUse : public testing::Test {
public:
    void SetUp() override {
        // Allocated because the character takes ownership of it; the fixture keeps a plain pointer
        // for changing the primary entry and never deletes it.
        knowledge_ = new AimKnowledge;
        c_.knowledge = knowledge_;
        c_.behaviourState = BehaviourStateRecord::Create();
        Restore();
    }
    // Every rule passes again.
    void Restore() {
        // Sets back what the table rows change. It does not touch the curves in action_, the
        // status flags, the linked entity or the transform, so a test that changes one of those
        // between rows has to undo it itself.
        c_.held = nullptr;
        clock_.now = 1000 * kUnit;
        clock_.elapsed = kUnit / 30;
        c_.clock = &clock_;
        subject_.stateWord = 1;  // not guarded
        subject_.clock = &clock_;
        record_.subject = subject_.GetHandle();
        record_.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        record_.stateA = record_.stateE = false;
        record_.age = 0;
        knowledge_->primary = &record_;
        // The item data lives in a shared registry and this runs before each row, so it is emptied
        // before the entry is filed again.
        Item::ResetDataForTests();
        ItemData data{};
        data.typeName = kItemType;
        // The record's position is 10 away, half of this range, which leaves room for a row to
        // move it out.
        data.maxRange = 20.0f;
        Item::FileData(data);
        item_.usableModes = 0x01;
        c_.item = &item_;
        c_.record = &action_;
        table_.itemAction = &itemAction_;
        c_.componentTable = &table_;
        table_.actionBlocking = nullptr;
        itemAction_.active = 0;
        *c_.behaviourState = BehaviourStateRecord{};
        c_.behaviourState->optionWordA = 0x20;  // knows its target
        c_.lookAheadValidator = &validator_;
        // The validator has to name the same entity as the knowledge record; an empty handle here
        // gives status 7.
        validator_.record.handle = subject_.GetHandle();
        validator_.record.targetActive = 1;
        // Ten seconds is more than the settle times used in these tests, so the aim counts as
        // settled unless a row sets a newer stamp.
        c_.actionStamp = clock_.now - 10 * kUnit;
        c_.partnerStamp = kNeverTime;
        c_.moving = false;
        c_.facing = true;
        c_.engaged = true;
        c_.aimOrigin = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        // The character is declared before the validator and the table and so is destroyed after
        // them; its pointers are cleared while both still exist.
        c_.lookAheadValidator = nullptr;
        c_.componentTable = nullptr;
        Item::ResetDataForTests();
    }

    EntityClock clock_{};
    AimCharacter c_;
    Character subject_;
    AimRecord record_;
    AimKnowledge* knowledge_ = nullptr;  // owned by the character
    InventoryItem item_{1, kItemType};
    ActionRecord action_{};
    ItemTable table_;
    ItemActionComponent itemAction_;
    LookAheadValidator validator_;
};

// Each row breaks one condition and names the code expected for it. The codes are not ranked by
// their numbers: a missing validator gives 14 and a guarded target 7, and which one wins when
// several conditions fail is decided by the order of the tests inside GetItemUseStatus.
TEST_F(ItemUse, TheStatusIsTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        std::function<void(ItemUse*)> prepare;
        int32_t status;
    };
    InventoryItem untyped{2, 0};
    HeldItemDefinition readyDefinition{};
    readyDefinition.flagWord = uint64_t{1} << 55;
    HeldItemDefinition unreadyDefinition{};
    // The complement sets each bit but 55, so a held item that fails here fails for that one bit
    // and not for having too few flags.
    unreadyDefinition.flagWord = ~readyDefinition.flagWord;
    HeldItem ready{};
    ready.definition = &readyDefinition;
    HeldItem unready{};
    unready.definition = &unreadyDefinition;
    ActionBlockingObject blocking;
    blocking.blocked = 1;
    const std::vector<Case> cases = {
        {"every rule passes and the aim settled", nullptr, 4},
        {"no item data", [&](ItemUse* t) { t->c_.item = &untyped; }, 14},
        {"no action record", [](ItemUse* t) { t->c_.record = nullptr; }, 14},
        {"no item-action component", [](ItemUse* t) { t->table_.itemAction = nullptr; }, 1},
        {"no validator", [](ItemUse* t) { t->c_.lookAheadValidator = nullptr; }, 14},
        {"held back by option B", [](ItemUse* t) { t->c_.behaviourState->optionWordB = 0x02; }, 12},
        {"hit 299 units ago", [](ItemUse* t) { t->c_.partnerStamp = t->clock_.now - 299 * kUnit; }, 13},
        {"a held item without its ready bit", [&](ItemUse* t) { t->c_.held = &unready; }, 13},
        {"a held item with its ready bit", [&](ItemUse* t) { t->c_.held = &ready; }, 4},
        {"a brief record in states A and E",
         [](ItemUse* t) {
             // Both states are needed together with a low age, here a tenth of a second, to give
             // status 9 although the target is known.
             t->record_.stateA = t->record_.stateE = true;
             t->record_.age = kUnit / 10;
         },
         9},
        {"no subject", [](ItemUse* t) { t->record_.subject = EntityHandle{}; }, 5},
        {"the aim point beyond the range", [](ItemUse* t) { t->record_.position.z = 20.5f; }, 5},
        {"blocked", [&](ItemUse* t) { t->table_.actionBlocking = &blocking; }, 2},
        {"the action under way", [](ItemUse* t) { t->itemAction_.active = 1; }, 1},
        {"not usable", [](ItemUse* t) { t->item_.usableModes = 0; }, 1},
        {"moving without a facing point",
         [](ItemUse* t) {
             // Moving alone is allowed when there is a facing point, so the row has to change
             // both.
             t->c_.moving = true;
             t->c_.facing = false;
         },
         11},
        {"not known", [](ItemUse* t) { t->c_.behaviourState->optionWordA = 0; }, 9},
        {"out of the validator's reach", [](ItemUse* t) { t->validator_.record.handle = EntityHandle{}; }, 7},
        {"in reach with the validated target's record idle",
         [](ItemUse* t) { t->validator_.record.targetActive = 0; }, 4},
        {"a guarded target", [](ItemUse* t) { t->subject_.stateWord = 0; }, 7},
        {"the view point behind the aim origin", [](ItemUse* t) { t->c_.aimOrigin.z = 5.0f; }, 6},
        {"not engaged", [](ItemUse* t) { t->c_.engaged = false; }, 8},
        {"not settled yet", [](ItemUse* t) { t->c_.actionStamp = t->clock_.now; }, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Undoes the row before, so that changes do not add up and the code belongs to this row
        // alone.
        Restore();
        // The first row has no function, and calling an empty std::function would throw.
        if (k.prepare) k.prepare(this);
        EXPECT_EQ(Character::GetItemUseStatus(&c_, false), k.status);
    }
}

// The player stands at z = 5, between the character at 0 and the target at 10. Status 7 needs four
// things at once: the link names an ally, the link is not yet in force, the teams are allied and
// the player faces the character. Each later row takes one of them away and gets 4.
TEST_F(ItemUse, APlayerLinkedToAnAllyButNotYetHoldingItGuardsItFromACharacterItFaces) {
    Character player, ally;
    LinkComponent link;
    link.entity = ally.GetHandle();
    Entity::SetLinkComponent(&player, &link);
    SetPlayerCharacter(&player);
    TeamRelationTable* teams = TeamRelations::GetTable();
    c_.team = 4;
    ally.team = 5;
    player.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    // A half turn, so a player at z = 5 looks back along -z at the character at 0. The default
    // rotation looks along +z, away from it.
    const Quat facingShooter{0.0f, 1.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        uint8_t active;
        bool allied, linked;
        Quat rotation;
        int32_t status;
    };
    const Case cases[] = {
        {"facing the character", 0, true, true, facingShooter, 7},
        {"the link in force", 1, true, true, facingShooter, 4},
        {"not an ally", 0, false, true, facingShooter, 4},
        {"linked to nothing", 0, true, false, facingShooter, 4},
        {"facing away", 0, true, true, Quat{}, 4},
    };
    for (const Case& k : cases) {
        // Restore does not know of the link, the team relation or the player's rotation, so the
        // row sets these anew right after it.
        Restore();
        link.active = k.active;
        link.entity = k.linked ? ally.GetHandle() : EntityHandle{};
        TeamRelations::SetAllied(teams, 4, 5, k.allied);
        player.transform.rotation = k.rotation;
        EXPECT_EQ(Character::GetItemUseStatus(&c_, false), k.status) << k.what;
    }
    Restore();
    link.active = 0;
    link.entity = ally.GetHandle();
    TeamRelations::SetAllied(teams, 4, 5, true);
    player.transform.rotation = Quat{};
    // The character moves to z = 8, in front of a player who now looks along +z, and the target at
    // 10 is still ahead. The unturned player therefore guards, although the same rotation gave 4
    // before.
    c_.transform.position = c_.aimOrigin = Vec4{0.0f, 0.0f, 8.0f, 1.0f};  // in front of the player
    EXPECT_EQ(Character::GetItemUseStatus(&c_, false), 7) << "measured from the aim origin";
    c_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // The relation table and the player are global and the link component is a local, so they are
    // undone before the function ends.
    TeamRelations::SetAllied(teams, 4, 5, false);
    SetPlayerCharacter(nullptr);
    Entity::SetLinkComponent(&player, nullptr);
}

TEST_F(ItemUse, ACharacterReadyOnItsRecordSkipsTheTargetRulesOnlyWhenAsked) {
    // This bit marks the character as ready on its record. The jump past the target rules needs
    // both the bit and the argument: bit with false gives 6, bit with true gives 4, and true
    // without the bit gives 6 again.
    c_.statusFlags[3] |= 0x20;
    c_.aimOrigin.z = 5.0f;  // outside the cone
    EXPECT_EQ(Character::GetItemUseStatus(&c_, false), 6);
    EXPECT_EQ(Character::GetItemUseStatus(&c_, true), 4);
    // The complement is an int with its upper bits set, so it is cast back to a byte before the
    // compound assignment.
    c_.statusFlags[3] &= static_cast<uint8_t>(~0x20);
    EXPECT_EQ(Character::GetItemUseStatus(&c_, true), 6) << "not ready on its record: no jump";
}

TEST_F(ItemUse, WithoutAValidatorTheStatusIs14WhateverTheTargetRulesSay) {
    c_.lookAheadValidator = nullptr;
    EXPECT_EQ(Character::GetItemUseStatus(&c_, false), 14);
    // Breaks the cone rule and the engagement rule as well, whose codes are 6 and 8; the result
    // stays 14.
    c_.aimOrigin.z = 5.0f;
    c_.engaged = false;
    EXPECT_EQ(Character::GetItemUseStatus(&c_, false), 14);
}

// Commit returns the same status as the query and tells the validator only when that status is 4.
// The second call returns 8, and the count stays at 1.
TEST_F(ItemUse, CommittingAReadyUseTellsTheValidatorOnce) {
    EXPECT_EQ(Character::CommitItemUse(&c_, false), 4);
    EXPECT_EQ(validator_.commitCount, 1);
    c_.engaged = false;
    EXPECT_EQ(Character::CommitItemUse(&c_, false), 8);
    EXPECT_EQ(validator_.commitCount, 1) << "only a ready use commits";
}

TEST_F(ItemUse, ALinkedEntityMakesTheActionTimedOutAndReady) {
    // The stamp is now, so no time has passed and the action cannot have settled by itself; the
    // next change is due to the linked entity alone.
    c_.actionStamp = clock_.now;
    EXPECT_FALSE(Character::IsActionTimedOut(&c_));
    c_.linkedEntity = subject_.GetHandle();
    EXPECT_TRUE(Character::IsActionTimedOut(&c_));
    // Without the link this gives status 8, as the table above shows for a character that is not
    // engaged.
    c_.engaged = false;
    EXPECT_EQ(Character::GetItemUseStatus(&c_, false), 4) << "the linked entity decides before engagement";
}

TEST_F(ItemUse, TheSettleTimeIsTheRecordsOrTheSharedOne) {
    ActionCurveRecord curves{};
    curves.settleTime = 2.0f;
    action_.curves = &curves;
    // One tick short of two seconds, a tick being 1/2^32 s. The next stamp is exactly two seconds
    // old and passes, so the comparison includes the limit.
    c_.actionStamp = clock_.now - 2 * kUnit + 1;
    EXPECT_FALSE(Character::IsActionTimedOut(&c_));
    c_.actionStamp = clock_.now - 2 * kUnit;
    EXPECT_TRUE(Character::IsActionTimedOut(&c_));
    c_.idle = false;
    EXPECT_FALSE(Character::IsActionTimedOut(&c_)) << "only an engaged, idle character settles";
}

// The action began one second ago, which is too short for the record's two seconds but enough for
// the shared half second. The answer thus shows which settle time was used. A use 149 s ago counts
// as recent, one of exactly 150 s does not.
TEST_F(ItemUse, ARecentUseOfAnObjectSettlesInTheSharedTime) {
    ActionCurveRecord curves{};
    curves.settleTime = 2.0f;
    action_.curves = &curves;
    c_.actionStamp = clock_.now - kUnit;
    // The table must have its slots before the component can be put in slot 13, where the settle
    // test looks for the last use.
    ASSERT_TRUE(ComponentTable::Init(&table_, CharacterComponentTable::kSlotCount));
    CharacterComponent13* user = CharacterComponent13::Create(&c_);
    ASSERT_NE(user, nullptr);
    ComponentTable::Set(&table_, 13, user);
    EXPECT_FALSE(Character::IsActionTimedOut(&c_)) << "never used: the record's two seconds";
    user->lastMode3UseTime = clock_.now - 149 * kUnit;
    EXPECT_TRUE(Character::IsActionTimedOut(&c_)) << "half a second after a recent use";
    user->lastMode3UseTime = clock_.now - 150 * kUnit;
    EXPECT_FALSE(Character::IsActionTimedOut(&c_));
    ComponentTable::Set(&table_, 13, nullptr);
}

// ---- the aim cone and the aim value ----

TEST_F(ItemUse, APointStraightAboveTheAimOriginIsInTheConeOnlyFromNinetyDegrees) {
    const Vec4 above{0.0f, 12.0f, 0.0f, 1.0f};
    for (const float limit : {89.0f, 90.0f, 120.0f}) {
        c_.behaviourState->aimCone[0].angle = limit;
        EXPECT_EQ(Character::IsPointWithinAimCone(&c_, above), limit >= 90.0f) << limit;
    }
    c_.behaviourState->aimCone[0].angle = 30.0f;
    // Sideways 1 and ahead 10 is about 5.7 degrees, well within 30; the 5 upwards would take it
    // out of a cone measured in space if the angle were smaller.
    EXPECT_TRUE(Character::IsPointWithinAimCone(&c_, Vec4{1.0f, 5.0f, 10.0f, 1.0f})) << "height is ignored";
    EXPECT_FALSE(Character::IsPointWithinAimCone(&c_, Vec4{10.0f, 0.0f, 10.0f, 1.0f})) << "45 degrees off";
    EngineObject object{};
    object.kind = EngineObject::kWorldKind;
    // The object faces +x, so the reference direction turns by 90 degrees. The point (10, 0, 1) is
    // now about 5.7 degrees off, and the point straight ahead on z falls outside.
    object.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    c_.currentTarget = &object;
    EXPECT_TRUE(Character::IsPointWithinAimCone(&c_, Vec4{10.0f, 0.0f, 1.0f, 1.0f})) << "the object's facing";
    EXPECT_FALSE(Character::IsPointWithinAimCone(&c_, Vec4{0.0f, 0.0f, 10.0f, 1.0f}));
    c_.currentTarget = nullptr;
}

// The value lives on the validator when there is one and on the character as well. Setting writes
// both, a step moves only the validator's, and a reset leaves the validator's alone. StepAimValue
// returns the distance from the target, value minus target, and not the new value.
TEST_F(ItemUse, TheAimValueSpringStepsTowardItsTargetAndNotAtAllWithoutTime) {
    Character::SetAimValue(&c_, 0.25f);
    EXPECT_EQ(validator_.value, 0.25f);
    c_.aimVelocity = 0.5f;
    clock_.elapsed = 0;
    // 0.25 - 1.0 is -0.75. With no elapsed time neither the value nor the velocity may change, so
    // a paused frame leaves the spring intact.
    EXPECT_FLOAT_EQ(Character::StepAimValue(&c_, 1.0f), -0.75f);
    EXPECT_EQ(Character::GetAimValue(&c_), 0.25f);
    EXPECT_EQ(c_.aimVelocity, 0.5f);
    clock_.elapsed = kUnit / 10;
    c_.aimVelocity = 0.0f;
    const float offset = Character::StepAimValue(&c_, 1.0f);
    EXPECT_GT(offset, -0.75f);
    EXPECT_LT(offset, 0.0f);
    // Adding the target to the returned offset must give back the stored value, which ties the two
    // results together.
    EXPECT_FLOAT_EQ(Character::GetAimValue(&c_), 1.0f + offset);
    EXPECT_GT(c_.aimVelocity, 0.0f);
    EXPECT_EQ(c_.aimValue, 0.25f) << "with a validator the spring moves only the validator's value";
    Character::ResetAimValue(&c_, 0.5f);
    EXPECT_EQ(c_.aimVelocity, 0.0f);
    EXPECT_EQ(validator_.value, 1.0f + offset) << "a reset leaves the validator";
}

TEST_F(ItemUse, TwoHalfStepsOfTheAimSpringEqualOneWholeStep) {
    // A critically damped spring stepped exactly: splitting the frame changes nothing, and only
    // a step that carries its velocity through gets this right.
    auto stepFrom = [&](int32_t steps) {
        Character::SetAimValue(&c_, 0.25f);
        // Divides the same tenth of a second into equal frames: one of 0.1 s or two of 0.05 s.
        clock_.elapsed = kUnit / 10 / steps;
        float offset = 0.0f;
        for (int32_t i = 0; i < steps; ++i) offset = Character::StepAimValue(&c_, 1.0f);
        // The velocity is returned too, because two ways of stepping could agree in position and
        // still drift apart in the next frame.
        return std::pair<float, float>{offset, c_.aimVelocity};
    };
    const auto whole = stepFrom(1);
    const auto halves = stepFrom(2);
    EXPECT_NEAR(whole.first, halves.first, 1e-5f);
    EXPECT_NEAR(whole.second, halves.second, 1e-4f);
}

// The point (1, 0, 10) lies about 5.7 degrees from the muzzle's direction, so it passes at 6 and
// fails at 5. A point at the origin itself has no direction; the muzzle's is used and the angle is
// zero. Without an item the answer is false even straight ahead.
TEST_F(ItemUse, TheItemAngleComparesTheMuzzleWithTheDirectionToThePoint) {
    EXPECT_TRUE(Character::IsPointWithinItemAimAngle(&c_, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 1.0f));
    EXPECT_TRUE(Character::IsPointWithinItemAimAngle(&c_, Vec4{1.0f, 0.0f, 10.0f, 1.0f}, 6.0f));
    EXPECT_FALSE(Character::IsPointWithinItemAimAngle(&c_, Vec4{1.0f, 0.0f, 10.0f, 1.0f}, 5.0f));
    EXPECT_TRUE(Character::IsPointWithinItemAimAngle(&c_, c_.aimOrigin, 0.5f))
        << "no direction: the muzzle's";
    c_.item = nullptr;
    EXPECT_FALSE(Character::IsPointWithinItemAimAngle(&c_, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 90.0f));
}

// ---- look-ahead ----

TEST_F(ItemUse, TheLookAheadTestReportsTheSecondPointAlsoWhenItFails) {
    PointList points;
    PointList::Construct(&points, false);
    c_.lookAheadPoints = &points;
    // Accepted means armed, with a result and without a hit. The last row adds the hit bit to both
    // points and is refused.
    const uint8_t clear = ProbePoint::kArmed | ProbePoint::kHasResult;
    struct Case {
        uint8_t first, second;
        bool passes, usedSecond;
    };
    for (const Case& k : {Case{clear, 0, true, false}, Case{0, clear, true, true}, Case{0, 0, false, true},
                          Case{clear | ProbePoint::kHit, clear | ProbePoint::kHit, false, true}}) {
        points.points[4].flags = k.first;
        points.points[5].flags = k.second;
        bool usedSecond = false;
        EXPECT_EQ(Character::TestLookAheadPoints(&c_, &usedSecond), k.passes);
        EXPECT_EQ(usedSecond, k.usedSecond);
    }
    c_.lookAheadValidator = nullptr;
    bool usedSecond = false;
    points.points[4].flags = clear;
    EXPECT_FALSE(Character::TestLookAheadPoints(&c_, &usedSecond)) << "nothing accepts without a validator";
    EXPECT_TRUE(usedSecond);
    // A reduced list ends the test before a point is read, and the output is written as false,
    // although the call before had left it true.
    points.reduced = 1;
    EXPECT_FALSE(Character::TestLookAheadPoints(&c_, &usedSecond));
    EXPECT_FALSE(usedSecond) << "a list without look-ahead asks nothing";
    c_.lookAheadPoints = nullptr;
}

// Point 4 aims at the record's position (0, 0, 10) and point 5 at its second look point (0, 0, 8),
// both from the aim origin. The points are armed only when the primary item has an item component,
// so the first call leaves them disarmed.
TEST_F(ItemUse, TheLookAheadPointsAimFromTheOriginAtBothAimPoints) {
    PointList points;
    PointList::Construct(&points, false);
    c_.lookAheadPoints = &points;
    WorldEntity itemEntity;
    ItemComponent component;
    ASSERT_TRUE(ItemComponent::Attach(&itemEntity, &component));
    Character::InitLookAheadPoints(&c_);
    EXPECT_EQ(points.points[4].flags & ProbePoint::kArmed, 0) << "no item component: left disarmed";
    c_.primaryItem = &itemEntity;
    Character::InitLookAheadPoints(&c_);
    EXPECT_NE(points.points[4].flags & ProbePoint::kArmed, 0);
    EXPECT_EQ(points.points[4].end, record_.position);
    EXPECT_EQ(points.points[5].end, record_.second);
    EXPECT_EQ(points.points[5].start, c_.aimOrigin);
    Vec4 validatorPoint{3.0f, 0.0f, 3.0f, 1.0f};
    // An aim point held by the validator replaces the record's position as the end of point 4.
    LookAheadValidator::SetAimPoint(&validator_, &validatorPoint);
    Character::InitLookAheadPoints(&c_);
    EXPECT_EQ(points.points[4].end, validatorPoint) << "the validator's own point comes first";
    // Detaches the component while both locals still exist.
    ItemComponent::Attach(&itemEntity, nullptr);
    c_.lookAheadPoints = nullptr;
}

TEST_F(ItemUse, TheAimBlendMovesTowardItsGoalAtTheRateOfItsSpan) {
    // Subject 10 ahead: the first curve gives T = 0.6 of a maximum 1.0, so r = 0.4 and a
    // frame of 1/30 s allows 0.4 / 30 divided by the span.
    const CurvePoint falling[] = {{0.0f, 1.0f}, {20.0f, 0.2f}};
    // A curve with a single point has the same value at any distance, so the subject's place
    // matters for the first curve alone.
    const CurvePoint two[] = {{0.0f, 2.0f}};
    const CurvePoint zero[] = {{0.0f, 0.0f}};
    const CurvePoint flat[] = {{0.0f, 0.5f}};
    const Curve first{falling, 2}, spanTwo{two, 1}, spanZero{zero, 1}, flatFirst{flat, 1};
    // Three values: the curve for the goal, the curve for the span while settling, and a fixed
    // span of 4 used otherwise.
    ActionAimCurves curves{&first, &spanTwo, 4.0f};
    action_.aimCurves = &curves;
    CharacterSnapshot state;
    subject_.attachedState = &state;
    subject_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    // About 0.0133. The seconds are taken from the clock and not written as 1/30, so that both
    // sides round alike. A span of 2 then gives about 0.0067 per frame and the span of 4 about
    // 0.0033.
    const float step = 0.4f * static_cast<float>(TimeToSeconds(clock_.elapsed));
    struct Case {
        const char* what;
        const Curve* first;
        const Curve* second;
        bool reaches, idle;
        float expected;
    };
    // The second and third rows expect the same step, as being out of reach and not being idle
    // both lead to the slower rise toward the maximum. A span of zero must not divide; it gives
    // the goal at once, and so does a flat curve, whose range is zero.
    const Case cases[] = {
        {"settling: toward T over the second curve's span", &first, &spanTwo, true, true, step / 2.0f},
        {"not idle: toward the maximum over the third value", &first, &spanTwo, true, false, step / 4.0f},
        {"out of reach: the same", &first, &spanTwo, false, true, step / 4.0f},
        {"settling with no span: T at once", &first, &spanZero, true, true, 0.6f},
        {"a flat first curve: its value", &flatFirst, &spanTwo, true, true, 0.5f},
    };
    for (const Case& k : cases) {
        curves.first = k.first;
        curves.second = k.second;
        record_.reaches = k.reaches;
        c_.idle = k.idle;
        // The blend carries over from frame to frame, so each row starts it at 0 and measures a
        // single step.
        c_.aimBlend = 0.0f;
        c_.UpdateAimSettle();
        EXPECT_NEAR(c_.aimBlend, k.expected, 1e-6f) << k.what;
    }
    // The goal is 0.6, so from 0.9 one step leads down to about 0.8933 at the same rate as the
    // rise.
    c_.aimBlend = 0.9f;
    c_.idle = true;
    curves.first = &first;
    c_.UpdateAimSettle();
    EXPECT_NEAR(c_.aimBlend, 0.9f - step / 2.0f, 1e-6f) << "from above it falls toward T";

    c_.aimWeight = 0.7f;
    c_.UpdateAimSettle();
    EXPECT_EQ(c_.aimWeight, 0.0f) << "the knowledge weight: an action record without its curve set";
    action_.aimCurves = nullptr;
    c_.UpdateAimSettle();
    EXPECT_EQ(c_.aimBlend, 0.0f) << "no aim curves";
    c_.aimBlend = 0.3f;
    c_.aimWeightState = c_.aimWeight = 0.5f;
    // The aim curves are still missing here, which on its own would set the blend to 0, as the
    // check before shows. The blend stays at 0.3, so the subject's state is tested first and ends
    // the update early.
    state.valid = 0;
    c_.UpdateAimSettle();
    EXPECT_EQ(c_.aimWeight, 0.0f) << "the subject's state is not valid";
    EXPECT_EQ(c_.aimWeightState, 0.0f);
    EXPECT_EQ(c_.aimBlend, 0.3f) << "and the blend is left alone";
    subject_.attachedState = nullptr;
}

// An aim away from the muzzle's direction sets actionStamp to now and starts the settling again,
// while the record straight ahead leaves it alone. The stamp therefore tells which point was used:
// socket, entity and transform all lie to the side or behind.
TEST_F(ItemUse, TheDefaultModulesOverrideMovesTheSettleAimToItsSocketEntityOrTransform) {
    CharacterSnapshot state;
    subject_.attachedState = &state;
    const CurvePoint flat[] = {{0.0f, 0.5f}};
    const Curve curve{flat, 1};
    ActionAimCurves curves{&curve, &curve, 1.0f};
    action_.aimCurves = &curves;
    BehaviourModule module{"default"};
    module.nameId = Character::kDefaultModuleId;
    Character other;
    ParameterSet sockets{};
    ParameterSet::Set(&sockets, 0x1234, Vec4{10.0f, 0.0f, 0.0f, 1.0f}, {});  // square to the muzzle
    Entity::SetPointParameterSet(&other, &sockets);
    other.transform.position = Vec4{0.0f, 0.0f, -10.0f, 1.0f};  // behind
    AimOverride& aim = c_.control.aimOverride;
    struct Case {
        const char* what;
        bool underDefault, active, live;
        uint64_t key;
        uint8_t hasTransform;
        bool restamped;
    };
    // The override counts only while it is active and the default module runs. A key asks for a
    // socket on the live entity, and when that is not filed the record is used, not the entity.
    // Key 0 takes the entity itself, and the transform serves when there is no live entity.
    const Case cases[] = {
        {"no override: the record ahead", true, false, true, 0x1234, 0, false},
        {"the socket", true, true, true, 0x1234, 0, true},
        {"another module's override", false, true, true, 0x1234, 0, false},
        {"a socket not filed: the record", true, true, true, 0x9999, 0, false},
        {"no key: the entity", true, true, true, 0, 0, true},
        {"no entity: the transform", true, true, false, 0, 1, true},
        {"neither: the record", true, true, false, 0, 0, false},
    };
    for (const Case& k : cases) {
        c_.activeModule = k.underDefault ? &module : nullptr;
        aim.overrideActive = k.active ? 1 : 0;
        aim.overrideHandle = k.live ? other.GetHandle() : EntityHandle{};
        aim.pointKey = k.key;
        aim.hasTransform = k.hasTransform;
        aim.overrideTransform.position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
        // A stamp of 0 is far from the clock's 1000 s, so a new stamp cannot be mistaken for the
        // old one.
        c_.actionStamp = 0;
        c_.UpdateAimSettle();
        EXPECT_EQ(c_.actionStamp == clock_.now, k.restamped) << k.what;
    }
    aim = AimOverride{};
    c_.activeModule = nullptr;
    action_.aimCurves = nullptr;
    // The socket set is a local and goes before the entity it was given to, so it is taken away
    // first.
    Entity::SetPointParameterSet(&other, nullptr);
    subject_.attachedState = nullptr;
}

// A character of a class that keeps its own aim point.
class OwnAimer : public Character {
public:
    Vec4* GetTargetPointValue(Vec4* out) const override { return &(*out = ownAim); }
    Vec4 ownAim{9.0f, 9.0f, 9.0f, 1.0f};
};

// A record that can be found by its subject's handle and that places the subject where the test
// says, whatever the entity's real position.
class PlacedRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = place;
        return out;
    }
    EntityHandle subject;
    Vec4 place{};
};

TEST_F(ItemUse, TheEntityAimPointIsANamedPointTheOwnAimPointOrWhereTheNewestRecordPlacesIt) {
    constexpr uint64_t kBody = 0x51135e2ed62c85c3, kHead = 0x1234, kOwnAim = 0x941cc1f30dd25133;
    static ClassDescriptor ownAimClass{};
    // The type registry keeps its entries for the whole process, so the class is registered
    // through a static initialiser, once even if the test is run repeatedly.
    static const bool registered = [] {
        TypeRegistry::Register(&ownAimClass, nullptr, 0xabfe23c45dfe3050, nullptr, 0, Character::kTypeHash);
        TypeRegistry::Build();
        return true;
    }();
    ASSERT_TRUE(registered);
    OwnAimer aimer;
    // The class is recognised by this record and not by the C++ type, so it is set by hand;
    // otherwise the own-aim key would find a plain character.
    aimer.typeRecord = TypeRegistry::RecordOf(&ownAimClass);
    Character plain;
    WorldEntity thing;
    thing.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // A named point is an offset with w = 0 that is added to the entity's position: (1, 0, 2) and
    // the offset (0, 2, 0) give (1, 2, 2).
    Entity::SetNamedPoint(&thing, kHead, Vec4{0.0f, 3.0f, 0.0f, 0.0f});
    for (Character* e : {static_cast<Character*>(&aimer), &plain}) {
        e->transform.position = Vec4{1.0f, 0.0f, 2.0f, 1.0f};
        Entity::SetNamedPoint(e, kBody, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
        Entity::SetNamedPoint(e, kHead, Vec4{0.0f, 2.0f, 0.0f, 0.0f});
    }
    struct Case {
        const char* what;
        const WorldEntity* entity;
        uint64_t key;
        Vec4 point;
    };
    // A key the entity lacks gives its position and not an error. The own-aim key is such a
    // missing key on a plain character, and for the class that keeps its own aim point it asks the
    // virtual instead.
    const Case cases[] = {
        {"no entity", nullptr, kHead, Vec4{}},
        {"key 0 is the body", &plain, 0, Vec4{1.0f, 1.0f, 2.0f, 1.0f}},
        {"a named point", &plain, kHead, Vec4{1.0f, 2.0f, 2.0f, 1.0f}},
        {"a point it lacks: its position", &plain, 0x777, Vec4{1.0f, 0.0f, 2.0f, 1.0f}},
        {"the own-aim key on its class", &aimer, kOwnAim, aimer.ownAim},
        {"the own-aim key elsewhere", &plain, kOwnAim, Vec4{1.0f, 0.0f, 2.0f, 1.0f}},
        {"another key on its class", &aimer, kHead, Vec4{1.0f, 2.0f, 2.0f, 1.0f}},
        {"an entity that is no character", &thing, kHead, Vec4{0.0f, 3.0f, 0.0f, 1.0f}},
    };
    for (const Case& k : cases) {
        // Filled with 5 beforehand, so a path that left the output unwritten would show, above all
        // in the row without an entity, which expects zeros.
        Vec4 out{5.0f, 5.0f, 5.0f, 5.0f};
        EXPECT_EQ(*Character::GetEntityAimPoint(&c_, &out, k.entity, k.key, true), k.point) << k.what;
    }
    Vec4 out{};
    // The last argument chooses between named points and knowledge. With false the key is not
    // used, and without a record the entity's position is the answer.
    EXPECT_EQ(*Character::GetEntityAimPoint(&c_, &out, &plain, kHead, false), plain.transform.position)
        << "unnamed without a record";
    PlacedRecord older, newer, other;
    older.subject = newer.subject = plain.GetHandle();
    other.subject = aimer.GetHandle();
    older.place = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    newer.place = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    other.place = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    knowledge_->AppendEntry(&older);
    knowledge_->AppendEntry(&other);
    knowledge_->AppendEntry(&newer);
    // The expected place comes from the same lookup that defines which entry is newest, so the
    // test does not depend on how the knowledge orders its entries.
    KnowledgeEntryBase* newest = ActorKnowledge::FindNewestByHandle(knowledge_, plain.GetHandle());
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(*Character::GetEntityAimPoint(&c_, &out, &plain, 0, false),
              static_cast<PlacedRecord*>(newest)->place);
    EXPECT_NE(*Character::GetEntityAimPoint(&c_, &out, &plain, 0, false), other.place);
    // The records are locals, so they are unlinked before the knowledge could be left pointing at
    // them.
    for (PlacedRecord* r : {&older, &other, &newer}) knowledge_->UnlinkEntry(r);
    Entity::ForgetState(&aimer);
    Entity::ForgetState(&plain);
    Entity::ForgetState(&thing);
}

// The distance is measured to the record's position: 10 lies within the item's range of 20 and 25
// does not. A missing action record or a lost subject gives false although the point itself is
// again in range.
TEST_F(ItemUse, TheAimPointIsInRangeOnlyWithItemRecordAndSubject) {
    EXPECT_TRUE(Character::IsAimPointWithinItemRange(&c_)) << "10 away, range 20";
    record_.position = Vec4{0.0f, 0.0f, 25.0f, 1.0f};
    EXPECT_FALSE(Character::IsAimPointWithinItemRange(&c_));
    record_.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    c_.record = nullptr;
    EXPECT_FALSE(Character::IsAimPointWithinItemRange(&c_)) << "no action record";
    c_.record = &action_;
    record_.subject = EntityHandle{};
    EXPECT_FALSE(Character::IsAimPointWithinItemRange(&c_)) << "no subject";
}

// The angles are about 16.7 degrees for entry 0, 0 degrees for entry 70 and 90 for entry 5. With a
// limit of 45 the first two remain, and entry 70 comes out first despite its higher index.
TEST_F(ItemUse, TargetPointsInTheConeComeNearestAngleFirst) {
    TargetSlots slots{};
    ConeTargetSet set;
    ConeTargetSet::Put(&set, 0, Vec4{3.0f, 0.0f, 10.0f, 1.0f});
    ConeTargetSet::Put(&set, 70, Vec4{0.0f, 0.0f, 10.0f, 1.0f});
    ConeTargetSet::Put(&set, 5, Vec4{10.0f, 0.0f, 0.0f, 1.0f});  // 90 degrees off
    set.resolves[6] = 1;                                         // resolves but not occupied
    slots.entries[0].key = kConeTargetKey;
    slots.entries[0].payload = &set;
    slots.occupied = 1;
    c_.targetSlots = &slots;
    Vec4 out[4] = {};
    const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
    ASSERT_EQ(Character::CollectTargetPointsInCone(&c_, origin, ahead, 45.0f, out, 4), 2);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[1].x, 3.0f);
    // Sorting comes before cutting: with room for one point the nearest angle is kept, and not the
    // entry met first.
    EXPECT_EQ(Character::CollectTargetPointsInCone(&c_, origin, ahead, 45.0f, out, 1), 1)
        << "cut to capacity";
    EXPECT_EQ(out[0].x, 0.0f);
    // Entry 70 is marked in the second occupancy word, as 70 = 64 + 6. Clearing that word removes
    // it although its stored point remains.
    set.occupancy[1] = 0;  // entry 70 gone
    EXPECT_EQ(Character::CollectTargetPointsInCone(&c_, origin, ahead, 45.0f, out, 4), 1);
    EXPECT_EQ(out[0].x, 3.0f);
    c_.targetSlots = nullptr;
}

// ---- others on the look-ahead segment ----

// The look-ahead runs from the origin to 10 along z; the character stands behind its start.
class LookAheadBlock : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The look-ahead finds the other characters through the registered world manager, so the
        // fixture's manager has to be in place before a test asks.
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        PointList::Construct(&points_, false);
        points_.points[4].start = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        points_.points[4].end = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        points_.points[4].flags = ProbePoint::kArmed | ProbePoint::kHasResult;  // accepted
        c_ = EnterAt<AimCharacter>(0.0f);
        // One behind the start of the segment, so the character does not stand on its own
        // look-ahead.
        c_->transform.position = Vec4{0.0f, 0.0f, -1.0f, 1.0f};
        c_->scriptId = 1;
        c_->lookAheadPoints = &points_;
        c_->lookAheadValidator = &validator_;
        GiveSnapshot(c_, 0, 0.0f);
        // The others wait 100 away, and a test brings in the one it needs.
        other_ = EnterAt(100.0f);
        other_->scriptId = 2;
        snapshot_ = GiveSnapshot(other_, 0, 0.0f);
        exempt_ = EnterAt<CharacterVariantA>(100.0f);
        exempt_->scriptId = 3;
        GiveSnapshot(exempt_, 0, 0.0f);
        // Called after the three have entered and have their snapshots, so that the tests start
        // with them in the world.
        Settle();
    }
    void TearDown() override {
        c_->lookAheadPoints = nullptr;
        c_->lookAheadValidator = nullptr;
        // The service is withdrawn before the base class takes the world down, so the locator is
        // not left with a manager that is gone.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    PointList points_;
    LookAheadValidator validator_;
    AimCharacter* c_ = nullptr;
    Character* other_ = nullptr;
    CharacterSnapshot* snapshot_ = nullptr;
    CharacterVariantA* exempt_ = nullptr;
};

// The distance is taken in space, so 0.9 above the middle still blocks while 1.5 aside does not. A
// point 0.3 beyond the end is near enough by distance and still does not count, because it lies
// past the target. The other rows stand right beside the segment and are ruled out by flag,
// validity or script id.
TEST_F(LookAheadBlock, OnlyAnotherLiveSnapshotWithinOneOfTheSegmentOnThisSideBlocks) {
    const Vec4 onSegment{0.5f, 0.0f, 5.0f, 1.0f};
    struct Case {
        const char* what;
        Vec4 at;
        uint16_t flags;
        uint8_t valid;
        uint64_t scriptId;
        bool blocked;
    };
    const Case cases[] = {
        {"beside the segment", onSegment, 0, 1, 2, true},
        {"high above the middle", Vec4{0.0f, 0.9f, 5.0f, 1.0f}, 0, 1, 2, true},
        {"1.5 aside", Vec4{1.5f, 0.0f, 5.0f, 1.0f}, 0, 1, 2, false},
        {"past the end, inside the extension", Vec4{0.0f, 0.0f, 10.3f, 1.0f}, 0, 1, 2, false},
        {"out of use", onSegment, CharacterSnapshot::kOutOfUseFlag, 1, 2, false},
        {"an invalid snapshot", onSegment, 0, 0, 2, false},
        {"the character's own script id", onSegment, 0, 1, 1, false},
    };
    for (const Case& k : cases) {
        other_->transform.position = k.at;
        snapshot_->flags = k.flags;
        snapshot_->valid = k.valid;
        other_->scriptId = k.scriptId;
        EXPECT_EQ(Character::IsLookAheadBlocked(c_), k.blocked) << k.what;
    }
    other_->transform.position = onSegment;
    // The last row gave this character the first one's script id; without its own id it would be
    // skipped and the checks below would pass for the wrong reason.
    other_->scriptId = 2;
    ASSERT_TRUE(Character::IsLookAheadBlocked(c_));
    GetSharedSettingsRecord()->lookAheadOff = 1;
    EXPECT_FALSE(Character::IsLookAheadBlocked(c_)) << "the shared switch turns the look-ahead off";
    // The settings record is shared, so the switch is put back at once.
    GetSharedSettingsRecord()->lookAheadOff = 0;
    other_->transform.position = Vec4{100.0f, 0.0f, 0.0f, 1.0f};
    exempt_->transform.position = onSegment;
    EXPECT_FALSE(Character::IsLookAheadBlocked(c_)) << "the exempt kind never blocks";
    // The exempt character is moved away as well, so that the character asking is the only one on
    // the segment.
    c_->transform.position = onSegment;
    exempt_->transform.position = Vec4{100.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Character::IsLookAheadBlocked(c_)) << "nor does the character itself";
}

// With point 4 refused the test runs along point 5, from the origin to 10 on x. The character at
// (0.5, 0, 5) is on the first segment but 5 away from the second; at (5, 0, 0.5) it is half a unit
// from it and blocks.
TEST_F(LookAheadBlock, ARejectedFirstPointMovesTheTestToTheSecond) {
    other_->transform.position = Vec4{0.5f, 0.0f, 5.0f, 1.0f};
    points_.points[4].flags = 0;  // rejected
    points_.points[5].start = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    points_.points[5].end = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Character::IsLookAheadBlocked(c_)) << "nobody on the second segment";
    other_->transform.position = Vec4{5.0f, 0.0f, 0.5f, 1.0f};
    EXPECT_TRUE(Character::IsLookAheadBlocked(c_));
    points_.reduced = 1;
    EXPECT_FALSE(Character::IsLookAheadBlocked(c_)) << "no look-ahead, nothing blocks";
}

}  // namespace

namespace {

// Whether an ally uses an item, or a character of the world holds the entity's item.
TEST_F(LookAheadBlock, AnItemIsUsedByAnAllyThatUsesItOrByAnEntityThatHoldsItsItem) {
    TeamRelations::Reset(TeamRelations::GetTable());
    TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, true);
    c_->team = 1;
    Character* item = EnterAt(50.0f);
    Settle();
    const struct {
        const char* what;
        uint8_t userTeam;
        bool primary;
        bool itself;
        bool used;
    } cases[] = {
        {"an allied first user", 2, true, false, true},
        {"an allied second user", 2, false, false, true},
        {"a user of another team", 3, true, false, false},
        {"the item its own user", 2, true, true, false},
    };
    for (const auto& k : cases) {
        other_->team = k.userTeam;
        const EntityHandle user = k.itself ? item->GetHandle() : other_->GetHandle();
        // The item takes the user's team too, so the row where it is its own user is allied and is
        // refused only because the user is the item itself.
        item->team = k.userTeam;
        ItemUsers::Set(item, k.primary ? user : EntityHandle{}, k.primary ? EntityHandle{} : user);
        EXPECT_EQ(Character::IsUsedByAlly(c_, item), k.used) << k.what;
    }
    // Clears both users, so that the holder is the one remaining reason in the next check.
    ItemUsers::Forget(item);
    EXPECT_FALSE(Character::IsUsedByAlly(c_, item)) << "nobody uses it, nobody holds it";

    HeldItem held{};
    // The held item names the entity as its holder, and that is the link looked for; the entity
    // itself is given no item.
    held.holder = item->GetHandle();
    c_->held = &held;
    EXPECT_TRUE(Character::IsUsedByAlly(c_, item)) << "a character of the world holds its item";
    c_->held = nullptr;

    // A world entity whose second user is linked to the entity.
    other_->linkedHandle = item->GetHandle();
    ItemUsers::Set(exempt_, EntityHandle{}, other_->GetHandle());
    // Team 3 is not allied with team 1, so the true result comes from the link and not from the
    // alliance rule of the table above.
    other_->team = 3;
    EXPECT_TRUE(Character::IsUsedByAlly(c_, item));
    ItemUsers::Forget(exempt_);
    other_->linkedHandle = EntityHandle{};
    // Both the users and the link are gone, so the answer falls back to false; a null item gives
    // false as well.
    EXPECT_FALSE(Character::IsUsedByAlly(c_, item));
    EXPECT_FALSE(Character::IsUsedByAlly(c_, nullptr));
    TeamRelations::Reset(TeamRelations::GetTable());
}

}  // namespace

// Offline the ray starts at the aim origin and runs through the view point to the full
// kAimRayLength. In a session it starts at the character's own aim point and ends at the view
// point itself, without being lengthened.
TEST_F(ItemUse, TheAimRayLeadsFromTheOriginPastTheViewPointOfflineAndToItFromTheOwnAimPointInASession) {
    c_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    c_.aimOrigin = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    Vec4 view{};
    Character::GetViewPoint(&c_, &view);
    const Vec4 along = view - c_.aimOrigin;
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    ASSERT_GT(length, 0.0f);
    Segment ray{};
    Character::GetAimRayOverride(&c_, &ray);
    EXPECT_EQ(ray.start, c_.aimOrigin);
    // Dividing by the length makes the direction a unit vector before it is stretched. The end is
    // compared component by component, as a long ray magnifies rounding.
    const Vec4 expectedEnd = c_.aimOrigin + along * (CharacterBase::kAimRayLength / length);
    EXPECT_NEAR(ray.end.x, expectedEnd.x, 1e-3f);
    EXPECT_NEAR(ray.end.y, expectedEnd.y, 1e-3f);
    EXPECT_NEAR(ray.end.z, expectedEnd.z, 1e-3f);

    // With both points equal there is no direction to normalise, and the ray must shrink to its
    // start instead of dividing by zero.
    c_.aimOrigin = view;  // the two points meet: no length
    Character::GetAimRayOverride(&c_, &ray);
    EXPECT_EQ(ray.end, ray.start);

    // A global flag, set for this one call and cleared before the results are checked. The aim
    // origin still equals the view point here, so a start at the character's own point shows that
    // the origin is not used in a session.
    NetworkSessionFlag = 1;
    Vec4 own{};
    c_.GetTargetPointValue(&own);
    Character::GetAimRayOverride(&c_, &ray);
    NetworkSessionFlag = 0;
    EXPECT_EQ(ray.start, own);
    EXPECT_EQ(ray.end, view);
}
