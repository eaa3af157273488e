#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/component_owner.h"
#include "character/class/query_components.h"
#include "character/class/slot_question_survey.h"
#include "components/character_component17.h"
#include "components/character_component19.h"
#include "engine/actors/aim_service.h"
#include "engine/animation/animation.h"
#include "engine/animation/motion_channel.h"
#include "engine/bodies/entity_parts.h"
#include "engine/bodies/skeleton_bounds.h"
#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/core/services.h"
#include "engine/platform/session.h"
#include "engine/players/player_control.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "navigation/inventory.h"
#include "targeting/look/slot_controller.h"
#include "tasks/controller_slots.h"

namespace {

TEST(MotionChannel, TheSetUpSetsTheModeAndBindsOnlyTheStoredValueEntries) {
    ScopedAssertThrow assertThrow;
    Character c;
    // Starts with a code and a detail, so that finding both empty shows that the set-up resets the
    // result.
    PhaseResult result{5, &c};
    c.SetUpMotionChannel(&result, 0, 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    EXPECT_EQ(c.motionChannelSetUps, 1u) << "the base set-up runs without a channel too";

    MotionChannel channel;
    channel.entryCount = 3;
    // Kind 1 is the one bound to the stored value. The entry of kind 2 stands between two of them,
    // so the walk must pass over it and go on.
    channel.entries[0].kind = 1;
    channel.entries[1].kind = 2;
    channel.entries[2].kind = 1;
    c.motionChannel = &channel;
    // The 4 is a marker: it reaches the slots that are bound and no other.
    c.storedValueRecord.stored = Vec4{4.0f, 0.0f, 0.0f, 0.0f};
    c.SetUpMotionChannel(&result, 0, 0);
    EXPECT_EQ(channel.mode, 5);
    EXPECT_EQ(channel.entries[0].slot.x, 4.0f);
    EXPECT_EQ(channel.entries[1].slot.x, 0.0f) << "an entry of another kind is not bound";
    EXPECT_EQ(channel.entries[2].slot.x, 4.0f);
    EXPECT_EQ(channel.finishes, 1u);

    // The flag raises the channel's mode from 5 to 6; the rest of the set-up is repeated on the
    // same channel.
    c.worldFlags |= Character::kPlayerTeamFlag;
    c.SetUpMotionChannel(&result, 0, 0);
    EXPECT_EQ(channel.mode, 6) << "an announced character's channel";
    c.storedValueRecord.target = nullptr;
}

TEST(InventoryRequest, TheInventoryHearsOfTheSubjectBeforeTheBase) {
    ScopedAssertThrow assertThrow;
    Character c;
    PhaseResult result;
    int subject = 0;
    // Without an inventory the request still reaches the base, which counts it; the next call
    // counts a second time.
    c.PassRequestToInventory(&result, nullptr, &subject);  // no inventory: only the base
    EXPECT_EQ(c.inventoryRequests, 1u);
    c.inventory = new Inventory;
    c.PassRequestToInventory(&result, nullptr, &subject);
    EXPECT_EQ(c.inventory->requestSubject, &subject);
    EXPECT_EQ(c.inventory->requestHolder, &c);
    EXPECT_EQ(c.inventoryRequests, 2u);
}

// Adds nothing; it gives the test an entry of its own whose Kind it can set.
class KindEntry : public KnowledgeEntryBase {};

TEST(KnowledgeKinds, OnlyEntriesOfTheKindCount) {
    ScopedAssertThrow assertThrow;
    Character c;
    // Having no knowledge at all is an ordinary answer of false, not an error.
    EXPECT_FALSE(c.HasKnowledgeEntriesOfKind(3, 0, 0)) << "no knowledge";
    CharacterKnowledge knowledge;
    KindEntry entry;
    entry.Kind = 3;
    knowledge.AppendEntry(&entry);
    c.knowledge = &knowledge;
    EXPECT_TRUE(c.HasKnowledgeEntriesOfKind(3, 0, 0));
    EXPECT_FALSE(c.HasKnowledgeEntriesOfKind(4, 0, 0));
    // The entry is destroyed before the container, being declared after it, and so has to be
    // unlinked first.
    knowledge.UnlinkEntry(&entry);
    c.knowledge = nullptr;
}

class ReadyModule : public BehaviourModule {
public:
    // Ignores its arguments, so the answer depends on the module's state alone.
    bool IsReadyFor(int32_t, int32_t, int32_t) const override { return ready; }
    bool ready = true;
};

// The use point component of slot 19 keeps the character from the next use while a use of its
// own runs (placing, using or aboard); approaching is not yet a use.
TEST(ComponentQueries, SlotNineteenAnswersByItsUsePhaseUnlessTheModuleIsNotReady) {
    ScopedAssertThrow assertThrow;
    EntityClock clock{0, Units(100), 0};
    Character c;
    c.clock = &clock;
    EXPECT_FALSE(c.IsModuleOrComponent19Ready(0, 0, 0)) << "no table";
    c.componentTable = CharacterComponentTable::Create();
    auto* stepAside = CharacterComponent17::Create();
    // Puts a component of another class into the slot. The slot number is thus no proof of the
    // class, and the query must check it before it asks about a use.
    ComponentTable::Set(c.componentTable, CharacterComponent19::kSlot, stepAside);
    EXPECT_FALSE(c.IsModuleOrComponent19Ready(0, 0, 0)) << "another class in the slot";
    CharacterComponent19* usePoint = CharacterComponent19::Create(&c);
    ASSERT_NE(usePoint, nullptr);
    ComponentTable::Set(c.componentTable, CharacterComponent19::kSlot, usePoint);

    const struct {
        int32_t phase;
        bool answer;
    } cases[] = {
        {TargetFollowController::kNone, false},   {TargetFollowController::kApproaching, false},
        {TargetFollowController::kPlacing, true}, {TargetFollowController::kUsing, true},
        {TargetFollowController::kAboard, true},
    };
    // The phase counts only while the controller is active. Left at 0, the rows with a running use
    // would answer false as well.
    usePoint->GetController()->active = 1;
    for (const auto& row : cases) {
        usePoint->GetController()->state = row.phase;
        EXPECT_EQ(c.IsModuleOrComponent19Ready(0, 0, 0), row.answer) << "phase " << row.phase;
    }

    usePoint->GetController()->state = TargetFollowController::kUsing;
    const Character* asked[] = {&c};
    // The survey puts the same question to each character of the array and counts those held off,
    // here one out of one.
    EXPECT_EQ(SurveySlotQuestions(asked, 1).usesHeldOff, 1) << "the end-of-run survey counts it";
    usePoint->GetController()->active = 0;
    EXPECT_EQ(SurveySlotQuestions(asked, 1).usesHeldOff, 0);
    ReadyModule module;
    c.activeModule = &module;
    // The controller is inactive by now, so the component answers false. The true that follows can
    // come only from the module that is not ready, which decides without the component.
    EXPECT_FALSE(c.IsModuleOrComponent19Ready(0, 0, 0)) << "a ready module asks the component";
    module.ready = false;
    EXPECT_TRUE(c.IsModuleOrComponent19Ready(0, 0, 0));
    // The module goes out of scope before the character does.
    c.activeModule = nullptr;
    Entity::ForgetState(&c);
}

class Evaluating : public Character {
public:
    // While this is true EvaluateInteraction is asked; otherwise the answer is left to the action
    // state object.
    bool CanEvaluateInteraction(const WorldEntity*, int32_t, int32_t) const override { return can; }
    int32_t EvaluateInteraction(WorldEntity*, int32_t, int32_t) override { return answer; }
    bool can = false;
    int32_t answer = 0;
};

TEST(Interaction, OnlyACharacterIsEvaluatedUnlessMarkedAndTheStateObjectAnswersOtherwise) {
    ScopedAssertThrow assertThrow;
    Evaluating c;
    Character other;
    WorldEntity thing;
    c.can = true;
    // Any number but 0 stands for yes: the 7 comes back as true, and the 0 set further down as
    // false.
    c.answer = 7;
    EXPECT_TRUE(c.EvaluateCharacterInteraction(&other, 0, 0));
    EXPECT_FALSE(c.EvaluateCharacterInteraction(&thing, 0, 0)) << "not a character";
    c.behaviourState = BehaviourStateRecord::Create();
    EXPECT_FALSE(c.EvaluateCharacterInteraction(&thing, 0, 0)) << "the state's flag is clear";
    // The bit lifts the demand that the other entity be a character. The evaluation itself still
    // has the last word, as the 0 below shows.
    c.behaviourState->flags |= 0x08;
    EXPECT_TRUE(c.EvaluateCharacterInteraction(&thing, 0, 0)) << "marked to evaluate any entity";
    c.answer = 0;
    EXPECT_FALSE(c.EvaluateCharacterInteraction(&thing, 0, 0));

    // From here on the evaluation is not available. The answer comes from the action state object
    // in the component table, and is false as long as either of them is missing.
    c.can = false;
    EXPECT_FALSE(c.EvaluateCharacterInteraction(&other, 0, 0)) << "no table, no state object";
    c.componentTable = CharacterComponentTable::Create();
    ActionStateObject state;
    c.GetComponentTable()->actionState = &state;
    EXPECT_TRUE(c.EvaluateCharacterInteraction(&other, 0, 0));
    state.ready = 0;
    EXPECT_FALSE(c.EvaluateCharacterInteraction(&other, 0, 0));
    // The state object is a local declared after the character, so the table must drop it first.
    c.GetComponentTable()->actionState = nullptr;
}

TEST(SessionGate, TheStartOverrideAndARefusingPlayerCloseTheGateAndABlockerMayPermit) {
    ScopedAssertThrow assertThrow;
    Character c;
    EXPECT_TRUE(c.PassesSessionActionGate()) << "nothing holds it";
    ActionBlocker blocker;
    c.actionBlocker = &blocker;
    // A blocker closes the gate by being there, unless it says that it permits.
    EXPECT_FALSE(c.PassesSessionActionGate());
    blocker.permits = 1;
    EXPECT_TRUE(c.PassesSessionActionGate());

    // The override comes before the blocker, which still permits at this point.
    SessionStartOverrideFlag = 1;
    EXPECT_FALSE(c.PassesSessionActionGate());
    SessionStartOverrideFlag = 0;

    SessionPlayer player;
    player.playerId = 12;
    // The table's player is matched to the character through this handle. Being listed changes
    // nothing until the player refuses.
    player.entity = c.GetHandle();
    ASSERT_TRUE(SessionPlayerTable::Add(GetSessionPlayerTable(), &player));
    EXPECT_TRUE(c.PassesSessionActionGate()) << "the player does not refuse";
    player.refusesActions = 1;
    EXPECT_FALSE(c.PassesSessionActionGate());
    // The table was given the address of a local and is shared with other tests.
    SessionPlayerTable::Clear(GetSessionPlayerTable());
    c.actionBlocker = nullptr;
}

TEST(TypedController, OnlyTheQueriedTypeAnswersForItself) {
    ScopedAssertThrow assertThrow;
    Character c;
    ASSERT_NE(c.controllerSlots, nullptr);
    EXPECT_FALSE(c.QueryTypedController()) << "no active controller";
    // The active controller is the one in the winning slot of bank A.
    ControllerSlot& slot = c.controllerSlots->bankA[c.controllerSlots->bankAWinner];
    // Built in place inside the slot's storage, so there is nothing here to delete.
    auto* controller = new (slot.storage) SlotController();
    controller->typeHash = 0x1111;
    slot.type = controller->typeHash;
    controller->answer = 1;
    EXPECT_FALSE(c.QueryTypedController()) << "a controller of another type";
    // Only the controller's own type changes; the slot keeps the old one. The query therefore
    // compares what the controller says of itself, not what the slot was labelled with.
    controller->typeHash = 0xca8b41b00d755f6;
    EXPECT_TRUE(c.QueryTypedController());
    controller->answer = 0;
    EXPECT_FALSE(c.QueryTypedController()) << "its own answer";
}

// Active under all conditions, so only the mask can keep it from counting.
class ActiveComponent : public TableComponent {
public:
    bool IsActive() const override { return true; }
};

TEST(Busy, AComponentOutsideTheMaskOrABusyGraphNotHeldBackKeepsTheCharacterBusy) {
    ScopedAssertThrow assertThrow;
    Character c;
    EXPECT_FALSE(c.IsAnimationOrComponentBusy(ActivityMask{}, 0));
    c.componentTable = CharacterComponentTable::Create();
    auto* component = new ActiveComponent;
    ComponentTable::Set(c.componentTable, 19, component);
    EXPECT_TRUE(c.IsAnimationOrComponentBusy(ActivityMask{}, 0));
    // Bit n of the mask stands for slot n, and slot 19 falls into the first of the two words. A
    // set bit leaves the component out of the question.
    EXPECT_FALSE(c.IsAnimationOrComponentBusy(ActivityMask{uint64_t{1} << 19, 0}, 0)) << "masked out";
}

TEST(ActionKeys, TheObjectKnowsOneOfTheTwoTargetKeys) {
    ScopedAssertThrow assertThrow;
    CharacterActionObject object;
    EXPECT_EQ(object.FindKeyIndex(0x90fa95b23a88b6b1), -1);
    object.keys[0] = 5;
    object.keys[1] = 0x6fb731ccea68223b;
    // The count limits the search: a key stored beyond it is not part of the object. The key found
    // here is the second, hence index 1.
    object.keyCount = 2;
    EXPECT_EQ(object.FindKeyIndex(0x6fb731ccea68223b), 1);
}

class ActingCharacter : public Character {
public:
    CharacterActionObject* GetActionObject() const override { return object; }
    void* GetCurrentTarget() const override { return target; }
    CharacterActionObject* object = nullptr;
    WorldEntity* target = nullptr;
};

TEST(ActionKeys, ACharacterWithoutAnActionObjectOrKeysHasNoAction) {
    ScopedAssertThrow assertThrow;
    ActingCharacter c;
    EXPECT_FALSE(Character::HasActionForTargetKeys(&c));
    CharacterActionObject object;
    c.object = &object;
    EXPECT_FALSE(Character::HasActionForTargetKeys(&c)) << "no key and no target";
    // From here the object knows only 0x77, which is not one of the two fixed target keys. It can
    // be found only through a record of the current target that carries this name.
    object.keys[0] = 0x77;
    object.keyCount = 1;
    Character target;
    c.target = &target;
    c.componentTable = CharacterComponentTable::Create();
    EXPECT_FALSE(Character::HasActionForTargetKeys(&c)) << "the table keeps no record of the target";
    ASSERT_TRUE(ComponentTable::AddTargetRecord(c.componentTable, &target, 0x88, 0x99));
    EXPECT_FALSE(Character::HasActionForTargetKeys(&c)) << "names the object does not know";
    // Either name of a record is enough: 0x77 comes first here and second in the record added
    // below.
    ASSERT_TRUE(ComponentTable::AddTargetRecord(c.componentTable, &target, 0x77, 0x99));
    EXPECT_TRUE(Character::HasActionForTargetKeys(&c)) << "the record's first name is a key it knows";
    ASSERT_TRUE(ComponentTable::AddTargetRecord(c.componentTable, &target, 0, 0x77));
    EXPECT_TRUE(Character::HasActionForTargetKeys(&c)) << "the record's second name is a key it knows";
    // Takes away both 0x77 and the target. One of the two fixed keys suffices without any record,
    // so it must be looked for before the target is needed.
    object.keys[0] = 0x90fa95b23a88b6b1;
    c.target = nullptr;
    EXPECT_TRUE(Character::HasActionForTargetKeys(&c)) << "a target key answers at once";
}

class ScratchCharacter : public Character {
public:
    bool ScratchQuery(ScratchRecord* scratch, int32_t a, int32_t b) override {
        // Notes what the record held on arrival; the caller has to clear it before each query.
        cleared = scratch->words[0] == 0 && scratch->words[1] == 0;
        // Adding the arguments shows that they arrive: 1 and 2 answer true, 1 and 1 do not.
        return a + b == 3;
    }
    bool cleared = false;
};

TEST(Scratch, TheQueryGetsAClearedRecordAndItsAnswerIsPassedOn) {
    ScopedAssertThrow assertThrow;
    ScratchCharacter c;
    EXPECT_TRUE(c.ForwardWithScratch(1, 2));
    EXPECT_TRUE(c.cleared);
    EXPECT_FALSE(c.ForwardWithScratch(1, 1));
    Character plain;
    EXPECT_FALSE(plain.ForwardWithScratch(1, 2));
    // A null entity has no sphere and is answered with false.
    EXPECT_FALSE(plain.TestScaledEntitySphere(nullptr, Vec4{}, Vec4{}, 1.0f));
    plain.NotifyEventTrackerAfterBase(0, 0, 0);
    EXPECT_EQ(plain.trackerNotices, 1u);
}

TEST(PlayerControl, AControlledObjectRefusesACharacterHeldInPlaceUnlessTheServiceOrSessionDecides) {
    ScopedAssertThrow assertThrow;
    Character c;
    AttachedStateB held;
    EXPECT_TRUE(c.GateByPlayerControl(0, 0)) << "no controlled object";
    Character object;
    GetPlayerControlRecord(0, 0)->currentObject = &object;
    // A controlled object alone is not enough; the character must also be held in place before the
    // gate closes.
    EXPECT_TRUE(c.GateByPlayerControl(0, 0)) << "the character is not held and holds nothing";
    held.stateFlags = AttachedStateB::kHeldStateMask;
    c.attachedState = &held;
    EXPECT_FALSE(c.GateByPlayerControl(0, 0)) << "held in place while the player controls another";

    class AnsweringAim : public AimService {
    public:
        bool IsActive() const override { return true; }
        bool IsAvailable() const override { return available; }
        // Being active and being available are separate answers, and the gate opens only when both
        // are true.
        bool available = false;
    } aim;
    ServiceLocator::Register(kAimServiceId, &aim, sizeof(aim));
    EXPECT_FALSE(c.GateByPlayerControl(0, 0)) << "the aim service is active but cannot be asked";
    aim.available = true;
    EXPECT_TRUE(c.GateByPlayerControl(0, 0)) << "the aim service answers for the player";
    ServiceLocator::Register(kAimServiceId, nullptr, 0);

    NetworkSessionFlag = 1;
    // A session alone changes nothing. The gate opens only when the authority to decide lies with
    // another machine.
    EXPECT_FALSE(c.GateByPlayerControl(0, 0)) << "a networked session where this machine decides";
    Session::SetAuthority(false);
    EXPECT_TRUE(c.GateByPlayerControl(0, 0)) << "another machine decides";
    // Authority and session flag are shared by the whole program, so both go back to the state in
    // which this machine decides alone.
    Session::SetAuthority(true);
    NetworkSessionFlag = 0;

    c.attachedState = nullptr;
    GetPlayerControlRecord(0, 0)->currentObject = nullptr;
    // There is no control record for index 1, so callers must expect null.
    EXPECT_EQ(GetPlayerControlRecord(1, 0), nullptr);
}

TEST(ScaledSphere, TheModelsSphereScaledByAtLeastZeroMeetsTheSegment) {
    ScopedAssertThrow assertThrow;
    Character c;
    Character target;
    EXPECT_FALSE(c.TestScaledEntitySphere(&target, Vec4{}, Vec4{}, 1.0f)) << "no model";
    // The root places the sphere at x = 10. The bounds set below reach 1 to either side of it
    // along x, which gives the radius 1.
    const Transform root{Vec4{10.0f, 0.0f, 0.0f, 1.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}};
    Skeleton skeleton{1, nullptr, &root};
    PoseComponent pose;
    pose.skeleton = &skeleton;
    Entity::SetPoseComponent(&target, &pose);
    SkeletonBounds bounds;
    bounds.min = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
    bounds.max = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    bounds.valid = 1;
    SetSkeletonBounds(&skeleton, bounds);
    const Vec4 a{12.5f, 0.0f, -5.0f, 1.0f};
    const Vec4 b{12.5f, 0.0f, 5.0f, 1.0f};  // passes 2.5 from the centre; the radius is 1
    // The scaled radius is held against the distance 2.5, and mere contact counts: 2.5 touches,
    // 2.4 does not. The scale -3 is raised to 0; squared as it stands it would give a radius of 3
    // and touch.
    const struct {
        float scale;
        bool touches;
    } cases[] = {{1.0f, false}, {2.5f, true}, {2.4f, false}, {-3.0f, false}};
    for (const auto& k : cases)
        EXPECT_EQ(c.TestScaledEntitySphere(&target, a, b, k.scale), k.touches) << k.scale;
    // A segment without length and a sphere without radius must still meet when they share a
    // point, so neither zero may be treated as a miss.
    EXPECT_TRUE(
        c.TestScaledEntitySphere(&target, Vec4{10.0f, 0.0f, 0.0f, 1.0f}, Vec4{10.0f, 0.0f, 0.0f, 1.0f}, 0.0f))
        << "a point at the centre touches a sphere of radius 0";
    // The bounds are kept in a shared store, not in the skeleton, which is a local of this test.
    ResetSkeletonBounds();
    Entity::ForgetParts(&target);
}

}  // namespace

namespace {

class CountingOwner : public ComponentOwner {
public:
    // Gives each argument a decimal place of its own: 1, 2, 3 become 123, while a swap of the
    // first two would give 213.
    int32_t OwnerQuery(int32_t a, int32_t b, int32_t c) override { return a * 100 + b * 10 + c; }
};

TEST(ComponentOwner, TheOwnersAnswerIsForwardedAndNoOwnerAnswersZero) {
    CountingOwner owner;
    OwnedObject object{&owner};
    EXPECT_EQ(ComponentOwnerForward(&object, 1, 2, 3), 123);
    // A missing owner and a missing object are both answered with 0, so the result alone does not
    // tell them from an owner that answers 0.
    object.owner = nullptr;
    EXPECT_EQ(ComponentOwnerForward(&object, 1, 2, 3), 0);
    EXPECT_EQ(ComponentOwnerForward(nullptr, 1, 2, 3), 0);
}

}  // namespace

namespace {

// The effect entity the attached effect spawns.
class EffectEntity : public WorldEntity {
public:
    // The spawn finds the class by this hash, so it must be the one the attached effect asks for.
    static constexpr uint64_t kTypeHash = 0x51e504324a2a9a51;
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        // A static local is initialised once, so further calls return the same descriptor without
        // registering it again.
        static const bool registered = [] {
            TypeRegistry::Register(
                &descriptor, nullptr, kTypeHash,
                [](void*, void* place) { return FactoryCreate<EffectEntity>(place); }, 0,
                kWorldEntityAliasHash);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    // Asking for the descriptor registers the type if need be, so the record exists before it is
    // looked up.
    EffectEntity() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
};
// Forces the registration before the tests run. They reach the type only through its hash, so
// nothing else here would register it in time.
[[maybe_unused]] ClassDescriptor* const kEffectEntityRegistered = EffectEntity::Descriptor();

class AnimatedTest : public ::testing::Test {
protected:
    void SetUp() override { Entity::SetAnimationComponent(&c_, &animation_); }
    // The component is destroyed before the character, being declared after it, so the two are
    // parted first.
    void TearDown() override { Entity::SetAnimationComponent(&c_, nullptr); }

    ScopedAssertThrow assertThrow_;
    Character c_;
    AnimationComponent animation_{};
};

TEST_F(AnimatedTest, ABusyGraphKeepsTheCharacterBusyUnlessIgnoredOrHeldBackByAHoldingNode) {
    AnimGraph* graph = AnimationComponent::GetGraph(&animation_);
    EXPECT_FALSE(c_.IsAnimationOrComponentBusy(ActivityMask{}, 0));
    graph->busy = 1;
    EXPECT_TRUE(c_.IsAnimationOrComponentBusy(ActivityMask{}, 0));
    EXPECT_FALSE(c_.IsAnimationOrComponentBusy(ActivityMask{}, 1)) << "flag bit 0 leaves the graph out";
    // A state without the holding node must not silence the graph: the node is looked for by name,
    // not taken from the fact that states are known.
    graph->knownStates[0] = 0x1234;
    graph->knownStateCount = 1;
    EXPECT_TRUE(c_.IsAnimationOrComponentBusy(ActivityMask{}, 0)) << "no holding node among its states";
    graph->knownStates[1] = 0xd782fc0df1e6ffe;
    // The count has to grow along with the array, since only counted states are looked at.
    graph->knownStateCount = 2;
    EXPECT_FALSE(c_.IsAnimationOrComponentBusy(ActivityMask{}, 0))
        << "a holding node blocks the graph's busy";
}

TEST_F(AnimatedTest, TheEffectIsBoundOnceThenUpdatedAndOffStopsOnlyARunningOne) {
    // Turning off what was never on must not create the parameter as a side effect.
    Character::SetAttachedEffect(&c_, false, 0x51, 0, 0.5f);
    EXPECT_EQ(AnimationComponent::FindParameter(&animation_, 0xf9817fff570a64a4), nullptr)
        << "off without one: nothing";

    // The first call creates the parameter: 0x51 names the transition, 7 is kept as the bound
    // value, and 0.5 becomes the blend time while the value itself goes to 1.
    Character::SetAttachedEffect(&c_, true, 0x51, 7, 0.5f);
    AnimParameter* parameter = AnimationComponent::FindParameter(&animation_, 0xf9817fff570a64a4);
    ASSERT_NE(parameter, nullptr);
    ASSERT_NE(AnimParameter::IsTransitioning(parameter), nullptr);
    EXPECT_EQ(parameter->transition.name, 0x51u);
    EXPECT_EQ(parameter->boundValue, 7u) << "the binding keeps what the effect shows";
    EXPECT_EQ(parameter->value, 1.0f);
    EXPECT_EQ(parameter->blendTime, 0.5f);
    EXPECT_EQ(parameter->mode, 1);
    const EntityHandle effect = c_.effectEntity;
    ASSERT_NE(effect.Resolve(), nullptr) << "the effect entity was spawned";

    // With the parameter already bound, the last argument lands in the value, not in the blend
    // time as before: value becomes 0.25. The effect entity is kept, so its handle must stay the
    // same.
    Character::SetAttachedEffect(&c_, true, 0x52, 7, 0.25f);
    EXPECT_EQ(parameter->transition.name, 0x52u) << "the effect restarts with the new key";
    EXPECT_EQ(parameter->value, 0.25f);
    EXPECT_EQ(c_.effectEntity, effect) << "nothing spawned the second time";

    // Turning off ends the transition and takes the value to 0 over the given blend time. The
    // parameter stays in the component.
    Character::SetAttachedEffect(&c_, false, 0, 0, 0.75f);
    EXPECT_EQ(AnimParameter::IsTransitioning(parameter), nullptr);
    EXPECT_EQ(parameter->value, 0.0f);
    EXPECT_EQ(parameter->blendTime, 0.75f);
    // The effect entity was spawned into the world and would outlive the test.
    if (WorldEntity* spawned = c_.effectEntity.Resolve()) Entity::Destroy(spawned);
}

// The post-world step lets the effect entity go once the animation no longer holds the
// effect's parameter, whether the component is still there or not.
TEST_F(AnimatedTest, TheEffectEntityIsLetGoOnceItsParameterIsGone) {
    Character::SetAttachedEffect(&c_, true, 0x51, 7, 0.5f);
    const EntityHandle effect = c_.effectEntity;
    // The pointer is taken now because the step will clear the character's handle, and the test
    // still needs the entity at the end.
    WorldEntity* spawned = effect.Resolve();
    ASSERT_NE(spawned, nullptr);
    c_.PostWorldStep();
    EXPECT_EQ(c_.effectEntity, effect) << "the parameter is there: the effect stays";

    AnimationComponent bare{};
    // The component without the parameter comes first and null last, so the local is detached
    // again when the loop ends.
    for (AnimationComponent* component : {&bare, static_cast<AnimationComponent*>(nullptr)}) {
        // The round before cleared the handle, so it is put back for the step to have something to
        // let go of.
        c_.effectEntity = effect;
        Entity::SetAnimationComponent(&c_, component);
        c_.PostWorldStep();
        EXPECT_FALSE(c_.effectEntity.IsSet()) << (component != nullptr ? "no parameter" : "no component");
    }
    Entity::Destroy(spawned);
}

}  // namespace
