#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component19.h"
#include "components/character_component27.h"
#include "components/character_component7.h"
#include "engine/actors/carrier_seating.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_query.h"
#include "engine/bodies/entity_parts.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/use_data.h"
#include "engine/script/script_harness.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kTaggedType = CharacterComponent19::kTaggedUseType;

// The tagged use type derives from the placed one (a seat carrier's), as the data's objects do.
const TypeRecord* TaggedRecord() {
    static ClassDescriptor tagged{};
    if (TypeRegistry::Find(kTaggedType) == nullptr) {
        SeatCarrierEntity::Descriptor();
        TypeRegistry::Register(&tagged, nullptr, kTaggedType, nullptr, 0, SeatCarrierEntity::kTypeHash);
        TypeRegistry::Build();
    }
    return TypeRegistry::RecordOf(TypeRegistry::Find(kTaggedType));
}

struct ComponentDeleter {
    void operator()(CharacterComponent19* component) const { delete component; }
};

// A character with its table (the use point component in slot 19, an item mode component in
// slot 7) and an animation component, and a seat carrier with use data to use.
class UsePointPhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_.clock = &clock_;
        Entity::SetAnimationComponent(&owner_, &animation_);
        owner_.componentTable = CharacterComponentTable::Create();
        component_ = CharacterComponent19::Create(&owner_);
        ASSERT_NE(component_, nullptr);
        ComponentTable::Set(owner_.componentTable, 19, component_);
        items_ = CharacterComponent7::Create(&owner_);
        ComponentTable::Set(owner_.componentTable, 7, items_);
        object_.transform.position = Vec4{4, 0, 2, 1};
        object_.id = 61;
        owner_.id = 17;
        Entity::SetUseData(&object_, &use_);
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        GetGlobalMessageQueue()->Clear();
        Entity::ForgetState(&object_);
        Entity::SetAnimationComponent(&owner_, nullptr);
        delete owner_.componentTable;
        owner_.componentTable = nullptr;
        Entity::ForgetState(&owner_);
    }
    UseRequest RequestFor(const WorldEntity& target, int32_t mode = UseRequest::kApproachFromSide) const {
        UseRequest request;
        UseRequest::Init(&request);
        request.target = target.GetHandle();
        request.mode = mode;
        return request;
    }
    UseParameterBlock* Block() { return component_->GetController()->GetParameterBlock(); }

    EntityClock clock_{0, Units(100), 0};
    Character owner_;
    AnimationComponent animation_{};
    SeatCarrierEntity object_;
    UseData use_;
    CharacterComponent19* component_ = nullptr;
    CharacterComponent7* items_ = nullptr;
};

// A request on a placed object stores the placement at the object's named point, posts the
// side event and leaves the item mode where it is; a leave request closes and stops; a busy
// tagged object makes the owner react, and one refusing side approaches takes no request.
TEST_F(UsePointPhaseTest, ARequestOnAPlacedObjectStoresItsPlacement) {
    SeatedEntity::SetNamedPoint(&object_, SeatCarrierEntity::kNamedPoint,
                                Transform{Vec4{0, 0, 1, 1}, Quat{}});
    component_->Request(RequestFor(object_));
    ASSERT_TRUE(component_->IsApproaching());
    EXPECT_EQ(component_->placementValid, 1);
    EXPECT_FLOAT_EQ(component_->placement.position.z, 3.0f) << "at the named point";
    EXPECT_EQ(component_->placementHint, nullptr);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "the side approach is told";

    // A hint of the object places the owner by the hint's clip from the named point.
    AnimClip step;
    step.key = 0x5e1;
    step.trackCount = 1;
    step.tracks[0].name = 0x5fed8d7a1d8cf89;
    step.tracks[0].displacement = Vec4{2, 0, 0, 0};
    AnimClips::File(&step);
    use_.placementKey = step.key;
    component_->Request(RequestFor(object_, TargetFollowController::kPlacing));
    EXPECT_FLOAT_EQ(component_->placement.position.x, 6.0f);
    EXPECT_NE(component_->placementHint, nullptr);
    AnimClips::Remove(step.key);

    UseRequest leave = RequestFor(object_, 0);
    leave.kind = UseRequest::kLeave;
    component_->Request(leave);
    EXPECT_FALSE(component_->IsActive());
    EXPECT_EQ(Entity::GetCloseMode(&owner_), 0);

    object_.typeRecord = TaggedRecord();
    use_.busy = 1;
    use_.useBlocked = 1;
    component_->Request(RequestFor(object_));
    EXPECT_EQ(owner_.busyUseTargets, 1u);
    EXPECT_FALSE(component_->IsActive()) << "the object refuses side approaches";
    component_->Request(RequestFor(object_, TargetFollowController::kUsing));
    EXPECT_TRUE(component_->IsUsing());
}

// The flag word: the object's type key, the use code and the first phase that holds, and
// the engaged bit while engaging.
TEST_F(UsePointPhaseTest, TheUseFlagsTellTypeCodePhaseAndEngaging) {
    EXPECT_EQ(component_->GetUseFlags(), 0x20000000000000u) << "no use: the none phase only";
    use_.typeKey = 0x8c02c4a7270ab7c8;
    struct Case {
        int32_t phase;
        uint64_t flags;
    };
    const Case cases[] = {
        {TargetFollowController::kApproaching, 0x200000000000u | 0x2000000000000u},
        {TargetFollowController::kPlacing, 0x200000000000u | 0x100000000000000u | 0x4000000000000u},
        {TargetFollowController::kUsing, 0x200000000000u | 0x200000000000000u | 0x8000000000000u},
        {TargetFollowController::kAboard, 0x200000000000u | 0x400000000000000u | 0x10000000000000u},
    };
    for (const Case& k : cases) {
        component_->Request(RequestFor(object_, k.phase));
        EXPECT_EQ(component_->GetUseFlags(), k.flags) << k.phase;
    }
    animation_.graph.blocked = 1;
    ASSERT_TRUE(component_->StartEngage());
    EXPECT_EQ(component_->GetUseFlags() & 0xc0000000000000u, 0x40000000000000u);

    // The script native answers the same word for the character, 0 without one.
    const ScriptCallRecord none = ScriptHarness::Call(0x8b8c4733833290b4, {0});
    EXPECT_TRUE(none.found);
    EXPECT_EQ(none.result, 0u);
}

// Messages: a use request built from the arguments, a leave whose negative kind counts as 0,
// a graph message for the controller, and any other id handed back.
TEST_F(UsePointPhaseTest, MessagesRequestLeaveAndPassOn) {
    NamedMessage request;
    request.id = 0x13d1ee6fce570290;
    request.AddArg(TypedValue::MakeHandle(object_.GetHandle()));
    request.AddArg(TypedValue::MakeInt(0));
    request.AddArg(TypedValue::MakeInt(TargetFollowController::kUsing));
    EXPECT_EQ(component_->HandleMessage(request), 0u);
    EXPECT_TRUE(component_->IsUsing());

    NamedMessage graph;
    graph.id = 0x250783950333313a;
    graph.AddArg(TypedValue::MakeKey(5));
    component_->HandleMessage(graph);
    EXPECT_EQ(component_->GetController()->lastMessageKey, 0xffd1e8f7f0dedbc6u);

    // The own argument plays the state's action at the object, only for a tagged one.
    NamedMessage plainOwn;
    plainOwn.id = 0x250783950333313a;
    plainOwn.AddArg(TypedValue::MakeKey(0x9425ca7ab237f74e));
    component_->HandleMessage(plainOwn);
    EXPECT_EQ(animation_.graph.requestId, 0u);
    EXPECT_EQ(owner_.interactionResets, 0u);
    object_.typeRecord = TaggedRecord();
    NamedMessage own;
    own.id = 0x250783950333313a;
    own.AddArg(TypedValue::MakeKey(0x9425ca7ab237f74e));
    component_->HandleMessage(own);
    EXPECT_EQ(animation_.graph.requestedState, 0x735e2a0e5301fb87u);
    EXPECT_EQ(owner_.interactionResets, 1u);

    NamedMessage leave;
    leave.id = 0x837ba8157f063208;
    leave.AddArg(TypedValue::MakeInt(-4));
    component_->HandleMessage(leave);
    EXPECT_TRUE(component_->IsActive()) << "kind 0 on a tagged object asks the controller to leave";
    EXPECT_TRUE(component_->GetController()->IsComplete());
    EXPECT_EQ(component_->GetController()->actionKey, 0x534a7a2784f0ca79u) << "the leave key of use code 2";
    EXPECT_EQ(Entity::GetCloseMode(&owner_), 1);

    NamedMessage other;
    other.id = 0x1234;
    EXPECT_EQ(component_->HandleMessage(other), 0x1234u);
}

// The use proper starts only while approaching: the entry action, the item put away unless
// the point is special, the three use events and the owner told.
TEST_F(UsePointPhaseTest, TheUseSequenceStartsOnlyWhileApproaching) {
    component_->StartUseSequence();
    EXPECT_EQ(owner_.useStarts, 0u);
    component_->Request(RequestFor(object_));
    GetGlobalMessageQueue()->Clear();
    component_->useTarget = object_.GetHandle();
    component_->usePoint.index = 2;
    animation_.graph.blocked = 1;
    component_->StartUseSequence();
    EXPECT_EQ(owner_.useStarts, 1u);
    EXPECT_EQ(component_->playerB.action, 0xeb1776ddf832a4cdu);
    EXPECT_EQ(Block()->entryKey, 0x4be37dafc62bbfa7u);
    EXPECT_EQ(Block()->alignKey, 0x3e6f44c734914cd4u);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 3u);

    component_->usePoint.special = 1;
    component_->StartUseSequence();
    EXPECT_EQ(Block()->entryKey, 0x1b3da3aa2275feb9u);
    EXPECT_EQ(Block()->special, 1);
}

// The graph follows the phases: the side's entry state while approaching, the alignment at
// the point while placing (with the clip's alignment, from the point towards the owner), and
// while using the use state at the point, or the leave and placement of a special point.
TEST_F(UsePointPhaseTest, TheGraphFollowsThePhasesOfAUse) {
    animation_.graph.blocked = 0;
    component_->Request(RequestFor(object_));
    component_->useTarget = object_.GetHandle();
    component_->Update();
    EXPECT_EQ(animation_.graph.requestedState, 0x10f09dfce3714f8eu);
    EXPECT_EQ(Block()->sideKey, CharacterComponent19::kSideKeys[component_->side]);
    animation_.graph.requestedState = 0;
    animation_.graph.blocked = 1;
    component_->Update();
    EXPECT_EQ(animation_.graph.requestedState, 0u) << "a blocked graph takes no entry";

    // Placing: only in the place state; the point is its locator.
    UseLocator locator{0x10, Vec4{0, 0, 2, 1}};
    use_.locators = &locator;
    use_.locatorCount = 1;
    component_->usePoint.locatorKey = 0x10;
    component_->Request(RequestFor(object_, TargetFollowController::kPlacing));
    component_->useTarget = object_.GetHandle();
    component_->Update();
    EXPECT_EQ(component_->alignPlayer.action, 0u) << "not in the place state";
    AnimState place{};
    place.nameHash = 0x0460dcad9060ad5c;
    animation_.graph.activeState = &place;
    component_->usePoint.hasAlignment = 1;
    component_->usePoint.alignOffset = Vec4{1, 0, 0, 0};
    component_->Update();
    EXPECT_EQ(component_->alignPlayer.action, 0x0460dcad9060ad5cu);
    EXPECT_EQ(component_->alignPlayer.lastSignal, 0x7866ffc195cfb1e6u);
    EXPECT_FLOAT_EQ(component_->alignPlayer.target.position.x, 5.0f) << "the point moved by the offset";
    EXPECT_FLOAT_EQ(component_->alignPlayer.target.position.z, 4.0f);
    EXPECT_FLOAT_EQ(component_->alignPlayer.blendAlignment.position.z, 4.0f) << "aligned to the point";
    EXPECT_FLOAT_EQ(component_->alignPlayer.blendTimeLimit, 0.5f) << "the default hold";
    EXPECT_EQ(component_->useFlag, 0);

    // Using: the use state at the point.
    AnimState use{};
    use.nameHash = 0xe6838b663c709605;
    animation_.graph.activeState = &use;
    component_->usePoint.kind = 4;
    component_->Request(RequestFor(object_, TargetFollowController::kUsing));
    component_->useTarget = object_.GetHandle();
    animation_.graph.activeState = &place;
    animation_.graph.requestedState = 0;
    component_->Update();
    EXPECT_EQ(animation_.graph.requestedState, 0u) << "not in the use state";
    animation_.graph.activeState = &use;
    component_->Update();
    EXPECT_EQ(animation_.graph.requestedState, 0xe6838b663c709605u);
    EXPECT_FLOAT_EQ(animation_.graph.requestTarget.position.z, 4.0f);

    // A special point leaves at once and places the owner at the object.
    component_->usePoint.special = 1;
    component_->GetController()->Resume();
    component_->Update();
    EXPECT_FALSE(component_->IsActive());
    EXPECT_FLOAT_EQ(owner_.transform.position.x, 4.0f);
}

// The hands: a hand whose bone the object lacks keeps no goal, while both chains commit; the
// other hand's goal is its bone moved by the grip-to-hand reach.
TEST_F(UsePointPhaseTest, AHandWithoutItsBoneKeepsNoGoalButTheChainCommits) {
    const uint64_t names[1] = {0x0ce5fba5fe871024};
    const Transform bones[1] = {Transform{Vec4{1, 2, 3, 1}, Quat{}}};
    Skeleton skeleton{1, names, bones};
    PoseComponent pose;
    pose.skeleton = &skeleton;
    Entity::SetPoseComponent(&object_, &pose);
    AnimGraph::SetNamedTransform(&animation_.graph, 0x36e4b80543fcd944,
                                 Transform{Vec4{0, 0.5f, 0, 1}, Quat{}});
    AnimGraph::SetNamedTransform(&animation_.graph, 0x192f9c55f683de02, Transform{Vec4{0, 0, 0, 1}, Quat{}});
    UseRequest request = RequestFor(object_);
    component_->UpdateHandTargets();
    EXPECT_EQ(component_->handTargets[0].commits, 0u) << "no use";
    request.flag = 1;
    component_->Request(request);
    component_->UpdateHandTargets();
    EXPECT_EQ(component_->handTargets[0].commits, 1u);
    EXPECT_EQ(component_->handTargets[1].commits, 1u);
    EXPECT_EQ(component_->handTargets[0].hasGoal, 1);
    EXPECT_FLOAT_EQ(component_->handTargets[0].goalPosition.y, 2.5f);
    EXPECT_FLOAT_EQ(component_->handTargets[0].weight, 1.0f) << "no layers take the hand";
    EXPECT_EQ(component_->handTargets[1].hasGoal, 0) << "the right hand's bone is missing";
    EXPECT_EQ(component_->handTargets[0].owner, &owner_);
    EXPECT_EQ(component_->handTargets[1].owner, &owner_);
    EXPECT_EQ(component_->handTargets[1].side, 1);
    Entity::SetPoseComponent(&object_, nullptr);
}

// A locator on a bone follows the bone when the object's skeleton has it; without a locator
// the point is the object's named point.
TEST_F(UsePointPhaseTest, TheUsePointTransformFollowsItsLocatorsBone) {
    const uint64_t names[2] = {0x1, 0x2};
    const Transform bones[2] = {Transform{Vec4{0, 0, 0, 1}, Quat{}}, Transform{Vec4{0, 3, 0, 1}, Quat{}}};
    Skeleton skeleton{2, names, bones};
    PoseComponent pose;
    pose.skeleton = &skeleton;
    UseLocator locator{0x10, Vec4{1, 0, 0, 1}, 1};
    use_.locators = &locator;
    use_.locatorCount = 1;
    UsePointRecord record;
    record.locatorKey = 0x10;
    Transform out;
    CharacterComponent19::ComputeUsePointTransform(record, &out, &object_);
    EXPECT_FLOAT_EQ(out.position.x, 5.0f) << "no skeleton: the object's frame";
    Entity::SetPoseComponent(&object_, &pose);
    CharacterComponent19::ComputeUsePointTransform(record, &out, &object_);
    EXPECT_FLOAT_EQ(out.position.x, 1.0f);
    EXPECT_FLOAT_EQ(out.position.y, 3.0f);
    record.locatorKey = 0x77;
    CharacterComponent19::ComputeUsePointTransform(record, &out, &object_);
    EXPECT_FLOAT_EQ(out.position.y, 0.0f) << "a locator the object lacks: the object itself";
    record.locatorKey = 0;
    SeatedEntity::SetNamedPoint(&object_, SeatCarrierEntity::kNamedPoint,
                                Transform{Vec4{0, 1, 0, 1}, Quat{}});
    Entity::SetPoseComponent(&object_, nullptr);
    CharacterComponent19::ComputeUsePointTransform(record, &out, &object_);
    EXPECT_FLOAT_EQ(out.position.y, 1.0f);
}

// A named kind-4 point is placed by the clips its name's source files: the align clip's
// track at its start from the named point, the entry clip's facing over its length and the
// alignment between two of its tracks.
TEST_F(UsePointPhaseTest, ANamedPointIsPlacedByItsClips) {
    AnimClip align;
    align.key = 0xa11;
    align.trackCount = 1;
    align.tracks[0].name = 0x1f88d440a9ba7e19;
    align.tracks[0].displacement = Vec4{0, 0, 3, 0};
    AnimClip entry;
    entry.key = 0xe17;
    entry.trackCount = 2;
    entry.tracks[0].name = 0x1f88d440a9ba7e19;
    entry.tracks[0].displacement = Vec4{2, 0, 0, 0};
    entry.tracks[1].name = 0x7866ffc195cfb1e6;
    entry.tracks[1].displacement = Vec4{0, 0, 0, 0};
    AnimClips::File(&align);
    AnimClips::File(&entry);
    const uint64_t roles[2] = {ClipQuery::kEntryRole, ClipQuery::kAlignRole};
    const void* clips[2] = {&entry.key, &align.key};
    const NameKeyTable source{2, roles, clips};
    const uint64_t key = HashName64("seat");
    NameRegistry::RegisterTable(key, &source);

    UsePointRecord record;
    record.kind = 4;
    record.name = "seat";
    CharacterComponent19::ComputeUsePoint(&record, &object_, &owner_);
    EXPECT_EQ(record.valid, 1);
    EXPECT_FLOAT_EQ(record.placement.position.x, 4.0f) << "the align track's start at the object";
    EXPECT_FLOAT_EQ(record.facing.x, 1.0f);
    EXPECT_EQ(record.hasAlignment, 1);
    EXPECT_FLOAT_EQ(record.alignOffset.x, 0.0f) << "both tracks start at the root";

    record.kind = 1;
    CharacterComponent19::ComputeUsePoint(&record, &object_, &owner_);
    EXPECT_EQ(record.valid, 0) << "only kind-4 points are placed from clips";
    NameRegistry::RegisterTable(key, nullptr);
    record.kind = 4;
    CharacterComponent19::ComputeUsePoint(&record, &object_, &owner_);
    EXPECT_EQ(record.valid, 0) << "no source, no clips";
    AnimClips::Remove(align.key);
    AnimClips::Remove(entry.key);
}

// Cancelling lets go of the point, leaves at once and gives the owner's collision the
// object's shapes back; releasing leaves by the graph's release state or stops.
TEST_F(UsePointPhaseTest, CancelAndReleaseLetGoOfThePoint) {
    UsePointEntry points[1] = {};
    use_.points = points;
    use_.pointCount = 1;
    ASSERT_TRUE(UsePointClaim::TryClaim(&component_->claim, &owner_, &object_, 0));
    PhysicsProxy::DisableShape(&owner_.physicsProxy, 0xcd4de79bc6c93295, 3);
    owner_.physicsProxy.flagByte = PhysicsProxy::kIgnoreBit | 0x01;
    component_->Request(RequestFor(object_));
    component_->CancelUse();
    EXPECT_EQ(use_.claimants[0].Resolve(), nullptr);
    EXPECT_FALSE(component_->IsActive());
    EXPECT_EQ(owner_.physicsProxy.flagByte, 0x01) << "the ignore bit cleared, the rest kept";
    EXPECT_EQ(PhysicsProxy::IndexOf(&owner_.physicsProxy, 0xcd4de79bc6c93295), -1) << "the shapes are back";
    EXPECT_EQ(owner_.physicsProxy.restores, 1u);
    component_->CancelUse();
    EXPECT_EQ(owner_.physicsProxy.restores, 1u) << "no use, nothing to give back";

    animation_.graph.blocked = 0;
    component_->ReleaseAndExit();
    EXPECT_FALSE(component_->IsActive()) << "the graph knows no release state: the controller stops";
    AnimGraph::AddKnownState(&animation_.graph, 0x71e104df99c5a198);
    animation_.graph.blocked = 1;
    component_->Request(RequestFor(object_, TargetFollowController::kAboard));
    component_->ReleaseAndExit();
    EXPECT_FALSE(component_->IsActive()) << "a blocked graph takes none";
    animation_.graph.blocked = 0;
    component_->ReleaseAndExit();
    EXPECT_EQ(animation_.graph.requestedState, 0x71e104df99c5a198u);
    AnimGraph::AddKnownState(&animation_.graph, 0x3edb4dd95b50fdd0);
    component_->ReleaseAndExit();
    EXPECT_EQ(animation_.graph.requestedState, 0x3edb4dd95b50fdd0u);
    UsePointClaim::TryClaim(&component_->claim, &owner_, nullptr, -1);
}

// Only use mode 5 is approached from its point, facing the linked entity.
TEST_F(UsePointPhaseTest, AnApproachIsDescribedForModeFiveOnly) {
    ApproachDescription out;
    EXPECT_FALSE(component_->DescribeApproach(&object_, &out));
    use_.useMode = UseData::kApproachMode;
    use_.approachPoint = Vec4{0, 0, -2, 1};
    WorldEntity linked;
    linked.transform.position = Vec4{8, 0, 0, 1};
    use_.linked = linked.GetHandle();
    ASSERT_TRUE(component_->DescribeApproach(&object_, &out));
    EXPECT_EQ(out.key, 0xbb9fefa456521c13u);
    EXPECT_EQ(out.fieldB, 1);
    EXPECT_NEAR(out.rotation.y, 0.7071068f, 1e-5f) << "a quarter turn towards +x";
    Entity::ForgetState(&linked);
}

// The parameter action plays two actions (one mapped onto another) at the object with the
// component's parameters; any other stops engaging.
TEST_F(UsePointPhaseTest, TheParameterActionPlaysOnlyItsActions) {
    component_->Request(RequestFor(object_));
    struct Case {
        uint64_t key;
        uint64_t played;
    };
    const Case cases[] = {{0x23579a6a671a83c1, 0x23579a6a671a83c1},
                          {0x99fb7f8ac0de7a6a, 0x99fb7f8ac0de7a6a},
                          {0x7148e9a92126580e, 0x23579a6a671a83c1},
                          {0x42, 0}};
    for (const Case& k : cases) {
        animation_.graph.requestedState = 0;
        component_->actionKey = k.key;
        component_->parameters.turnKey = k.key;
        component_->ApplyParameterAction();
        EXPECT_EQ(animation_.graph.requestedState, k.played) << std::hex << k.key;
        EXPECT_EQ(Block()->turnKey, k.key) << "the parameters copied first";
    }
    EXPECT_TRUE(component_->GetController()->IsPaused());
}

// The update: an action node of the holding kind holds the controller and nothing else runs;
// the carried flag follows the owner's collision record.
TEST_F(UsePointPhaseTest, TheUpdateHoldsDuringTheHoldingNodeAndCarriesTheFlag) {
    component_->Request(RequestFor(object_));
    owner_.physicsProxy.flagByte = PhysicsProxy::kIgnoreBit;
    component_->Update();
    EXPECT_EQ(Block()->carriedFlag, 1);
    EXPECT_EQ(component_->GetController()->flag, 0);
    const uint32_t updates = component_->playerA.updates;
    CharacterComponent27* node = CharacterComponent27::Create(&owner_);
    ASSERT_NE(node, nullptr);
    ComponentTable::Set(owner_.componentTable, 27, ActionNodeComponent::TableInterface(node));
    node->active = 1;
    node->enableFlags = 1;
    node->kind = 29;
    component_->Update();
    EXPECT_EQ(component_->GetController()->flag, 1);
    EXPECT_EQ(component_->playerA.updates, updates) << "the players wait";
    node->kind = 28;
    component_->Update();
    EXPECT_EQ(component_->GetController()->flag, 0);
}

// The relay's start on an object keeps the object and the time; the listener puts the item
// away on its event only; the placing tests read the boarding and the players' nodes.
TEST_F(UsePointPhaseTest, TheRelayListenerAndPlacingTests) {
    component_->SetRelayRequest(RequestFor(object_));
    component_->StartRelay(&object_);
    EXPECT_EQ(component_->GetRelay()->objectId, 61u);
    EXPECT_EQ(component_->GetRelayTime(), Units(100));
    EXPECT_TRUE(component_->IsActive());
    ASSERT_NE(component_->listener, nullptr);
    EXPECT_EQ(component_->GetController()->listener, component_->listener);

    EXPECT_TRUE(component_->IsIdleOrTargetGone()) << "no use target";
    EXPECT_FALSE(component_->IsReadyToPlace());
    component_->useTarget = object_.GetHandle();
    EXPECT_FALSE(component_->IsIdleOrTargetGone());
    EXPECT_TRUE(component_->IsReadyToPlace());
    animation_.graph.blocked = 1;
    EXPECT_FALSE(component_->IsReadyToPlace()) << "the graph takes no action";
    AnimActionPlayer::Signal(&component_->playerB, &animation_, 0xeb1776ddf832a4cd, 0, 0, 0.2f, 0);
    EXPECT_FALSE(component_->IsPlayerBOnActiveNode());
    AnimState entry{};
    entry.nameHash = 0xeb1776ddf832a4cd;
    animation_.graph.activeState = &entry;
    EXPECT_TRUE(component_->IsPlayerBOnActiveNode());
    EXPECT_FALSE(component_->IsAlignPlayerOnActiveNode());
    EXPECT_EQ(CharacterComponent19::GetHandleEntityId(object_.GetHandle()), 61u);
    EXPECT_FLOAT_EQ(CharacterComponent19::LerpScalar(2.0f, 4.0f, 0.25f), 2.5f);
}

// A request from a message takes the arguments it carries in order; the others keep Init's.
TEST_F(UsePointPhaseTest, ARequestFromAMessageTakesTheArgumentsItCarries) {
    NamedMessage full;
    full.AddArg(TypedValue::MakeHandle(object_.GetHandle()));
    full.AddArg(TypedValue::MakeInt(2));
    full.AddArg(TypedValue::MakeInt(3));
    full.AddArg(TypedValue::MakeKey(0x99));
    full.AddArg(TypedValue::MakeBool(true));
    full.AddArg(TypedValue::MakeKey(7));
    UseRequest request;
    UseRequest::FromMessage(&request, full);
    EXPECT_EQ(request.target, object_.GetHandle());
    EXPECT_EQ(request.kind, 2);
    EXPECT_EQ(request.mode, 3);
    EXPECT_EQ(request.key, 0x99u);
    EXPECT_EQ(request.flag, 1);
    EXPECT_EQ(request.stopWord, 7u);
    EXPECT_FLOAT_EQ(request.time, -1.0f);

    NamedMessage two;
    two.AddArg(TypedValue::MakeHandle(object_.GetHandle()));
    two.AddArg(TypedValue::MakeInt(2));
    UseRequest::FromMessage(&request, two);
    EXPECT_EQ(request.kind, 2);
    EXPECT_EQ(request.mode, 0);
    EXPECT_EQ(request.stopWord, 0u);
}

// A placement no longer wanted (the use stopped) is dropped: the hint handed back, the owner's
// close mode cleared.
TEST_F(UsePointPhaseTest, APlacementNoLongerWantedHandsItsHintBack) {
    use_.placementKey = 0x5e2;
    component_->Request(RequestFor(object_));
    ASSERT_EQ(component_->placementValid, 1);
    PlacementHint* hint = static_cast<PlacementHint*>(component_->placementHint);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->held, 1);
    Entity::SetCloseMode(&owner_, 1);
    component_->Update();
    EXPECT_EQ(component_->placementValid, 1) << "still wanted while the use runs";
    component_->GetController()->Stop(0);
    component_->Update();
    EXPECT_EQ(component_->placementValid, 0);
    EXPECT_EQ(component_->placementHint, nullptr);
    EXPECT_EQ(hint->held, 0);
    EXPECT_EQ(component_->GetController()->hintsDropped, 1u);
    EXPECT_EQ(Entity::GetCloseMode(&owner_), 0);
}

}  // namespace
