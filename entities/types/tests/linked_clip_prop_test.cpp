/*
 * Drives a prop by hand, one logic tick at a time, and checks the channel value, navigation mark,
 * variant messages, counts and removal that follow. The fixture owns the linked entity, the
 * navigation node and the message recorder, and the prop reaches the first two by name and id, so
 * they are set up before a prop is spawned. Tests usually link a clip, send the start message,
 * tick into the running state and then feed progress one value per tick. Playback on the linked
 * entity is imitated by pushing layers on its stack. The counts are shared by all props and reset
 * before each test, so expected numbers are absolute.
 */
#include "entities/types/linked_clip_prop.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/anim_named_values.h"
#include "engine/animation/animation.h"
#include "engine/animation/layer_stack.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_path.h"
#include "engine/world/entity_channels.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kNavigationId = 0x4a7;
constexpr uint64_t kLinkedName = 0x11ed;
// The tests expect variant messages with two fixed arguments for this clip and none for
// kUnlistedClip, so this value cannot be swapped for an arbitrary one.
constexpr uint64_t kListedClip = 0xa9b4d36c9a3dac1e;
constexpr uint64_t kUnlistedClip = 0xc11b;

// Three parallel vectors: index i in each describes the same message, in order of arrival.
struct Variants {
    std::vector<uint64_t> ids;
    std::vector<uint64_t> arguments;
    std::vector<EntityHandle> senders;
    static void Listen(void* context, NamedMessage* message) {
        auto* seen = static_cast<Variants*>(context);
        // Starts at 0 so that an argument that is not read is never pushed as an indeterminate
        // value.
        uint64_t argument = 0;
        EventArg::GetInt(message->Arg(0), &argument, 0);
        seen->ids.push_back(message->id);
        seen->arguments.push_back(argument);
        seen->senders.push_back(message->sender);
    }
};

class LinkedClipTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetLinkedClipCounts();
        linked_.nameHash = kLinkedName;
        // The mark is set up front so that a start can be seen to clear it, and a later crossing
        // to set it again.
        node_.flags = NavPath::kUsable | LinkedClipProp::kNavigationMark;
        NavGraph::FileNode(NavGraph::Global(), kNavigationId, &node_);
        for (uint64_t id : {LinkedClipProp::kFirstVariantMessage, LinkedClipProp::kSecondVariantMessage})
            RegisterNamedMessageListener(id, &Variants::Listen, &variants_);
    }
    void TearDown() override {
        // Same function and context as at registration. The context points into the fixture, so a
        // listener left behind would write to a dead object in a later test.
        for (uint64_t id : {LinkedClipProp::kFirstVariantMessage, LinkedClipProp::kSecondVariantMessage})
            UnregisterNamedMessageListener(id, &Variants::Listen, &variants_);
        // Filing null replaces the pointer to node_, which dies with the fixture.
        NavGraph::FileNode(NavGraph::Global(), kNavigationId, nullptr);
        // linked_ is a member and not a spawned entity, so its layers are dropped here rather than
        // through the loop below.
        Entity::ForgetLayerStack(&linked_);
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        Entity::FlushRemovalRequests();
        ResetWorldState();
    }

    // Returns null when the spawn is refused or yields another type; otherwise the prop is kept in
    // made_ for TearDown. With withProgress false the prop has no progress parameter, which leaves
    // its timed update without input.
    LinkedClipProp* Spawn(bool reversed = false, bool keepClip = false, bool withProgress = true) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, LinkedClipProp::kTypeHash, nullptr, Transform{});
        SpawnParams::Init(&params);
        // Asks for the animation component that the progress parameter is added to after the
        // spawn.
        params.parameters.animationComponent = 1;
        SpawnParameterSet::Set(&params.parameters, LinkedClipProp::kReversedKey,
                               TypedValue::MakeBool(reversed));
        SpawnParameterSet::Set(&params.parameters, LinkedClipProp::kKeepClipKey,
                               TypedValue::MakeBool(keepClip));
        SpawnParameterSet::Set(&params.parameters, LinkedClipProp::kNavigationIdKey,
                               TypedValue::MakeKey(kNavigationId));
        auto* prop = LinkedClipProp::Cast(SpawnEntity(&params));
        if (prop == nullptr) return nullptr;
        made_.push_back(prop);
        if (withProgress)
            AnimationComponent::AddParameter(Entity::GetAnimationComponent(prop),
                                             LinkedClipProp::kProgressParameter);
        return prop;
    }
    // Arguments go in the order entity name, then clip. The message is handed straight to the prop
    // and not queued, so its effect is visible on return. Pass kRelinkMessage as the id to send
    // the same pair as a relink.
    static void Link(LinkedClipProp* prop, uint64_t clip, uint64_t id = LinkedClipProp::kLinkMessage) {
        NamedMessage message;
        message.id = id;
        message.AddArg(TypedValue::MakeKey(kLinkedName));
        message.AddArg(TypedValue::MakeKey(clip));
        prop->HandleMessage(&message);
    }
    static void Send(LinkedClipProp* prop, uint64_t id) {
        NamedMessage message;
        message.id = id;
        prop->HandleMessage(&message);
    }
    // Started and running: start, prime, hold, then the start request takes it to the timed update.
    LinkedClipProp* Running(uint64_t clip) {
        LinkedClipProp* prop = Spawn();
        Link(prop, clip);
        // Nothing has ticked when this returns. Callers tick three times before feeding progress,
        // and only then is the state kRun.
        Send(prop, LinkedClipProp::kStartMessage);
        return prop;
    }
    // One call is one frame. The position is written before the tick because the tick is what
    // reads it.
    static void Progress(LinkedClipProp* prop, float value) {
        AnimParameterValues::SetSourcePosition(prop->GetProgressParameter(), value);
        prop->logicComponent->Tick();
    }
    static LinkedClipComponent* Component(LinkedClipProp* prop) {
        return static_cast<LinkedClipComponent*>(prop->logicComponent);
    }
    // The weight acts as the clip's completion: at 0.5 the prop treats the clip as still running,
    // at 1.0 as complete. Tests push 0.5 and later 1.0 for the same clip, and the later push
    // decides.
    void LinkedClipAt(uint64_t clip, float weight) {
        LayerStack::Push(Entity::GetLayerStack(&linked_), clip, weight, 0.0f, LayerRecord{});
    }
    static float StartValue(LinkedClipProp* prop) {
        // No test expects -1, so a lookup that writes nothing cannot pass for the primed value 0.
        float value = -1.0f;
        AnimParameterValues::GetNamedValue(prop->GetProgressParameter(), LinkedClipProp::kStartValue, &value);
        return value;
    }

    // Found through its nameHash, so a test makes it vanish by setting the hash to 0.
    WorldEntity linked_;
    NavPath node_;
    Variants variants_;
    std::vector<WorldEntity*> made_;
};

TEST(LinkedClipRemap, HoldsAtItsEndsAndNeverExtrapolates) {
    struct Case {
        float a, b, c, d, x, expected;
    };
    // With input [1, 0] and output [0, 10], x = 0.25 lies (0.25 - 1) / (0 - 1) = 0.75 of the way
    // along, giving 7.5; x = 2 lies before the start and holds at 0. An empty input range such as
    // [0.5, 0.5] yields the first output, 3, on both sides instead of dividing by zero.
    const Case cases[] = {
        {0, 1, 0, 10, 0.25f, 2.5f},  {0, 1, 0, 10, -1, 0}, {0, 1, 0, 10, 2, 10},  {0, 1, 10, 0, 0.25f, 7.5f},
        {1, 0, 0, 10, 0.25f, 7.5f},  {1, 0, 0, 10, 2, 0},  {1, 0, 0, 10, -1, 10}, {0.5f, 0.5f, 3, 9, 0.7f, 3},
        {0.5f, 0.5f, 3, 9, 0.2f, 3}, {0, 1, 0, 10, 1, 10}, {0, 1, 0, 10, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LinkedClipProp::Remap(c.a, c.b, c.c, c.d, c.x), c.expected)
            << "[" << c.a << ", " << c.b << "] to [" << c.c << ", " << c.d << "] at " << c.x;
}

TEST_F(LinkedClipTest, WaitingItStartsPrimesAndHoldsItsChannelAtTheThreshold) {
    // Reversing mirrors the channel but not the start value: the hold shows 0.2 forward and 1 -
    // 0.2 = 0.8 reversed, while the start value equals the threshold both times.
    for (const bool reversed : {false, true}) {
        LinkedClipProp* prop = Spawn(reversed);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->navigationId, kNavigationId);
        prop->logicComponent->Tick();
        EXPECT_FLOAT_EQ(Entity::GetChannelValue(prop, LinkedClipProp::kChannel), reversed ? 1.0f : 0.0f);
        EXPECT_EQ(node_.flags & LinkedClipProp::kNavigationMark, 0) << "the start clears its node's mark";
        prop->logicComponent->Tick();
        EXPECT_FLOAT_EQ(StartValue(prop), 0.0f) << "primed before any start message";
        prop->logicComponent->Tick();
        EXPECT_FLOAT_EQ(Entity::GetChannelValue(prop, LinkedClipProp::kChannel), reversed ? 0.8f : 0.2f);
        EXPECT_FLOAT_EQ(StartValue(prop), prop->threshold);
        EXPECT_EQ(Component(prop)->state, LinkedClipProp::kHold);
    }
}

TEST_F(LinkedClipTest, LinkMessagesNameTheEntityAndTheClipUnlessItKeepsItsOwn) {
    LinkedClipProp* prop = Spawn();
    LinkedClipProp* keeping = Spawn(false, true);
    Link(prop, kListedClip);
    Link(keeping, kListedClip);
    EXPECT_EQ(prop->linkedName, kLinkedName);
    EXPECT_EQ(prop->clipName, kListedClip);
    EXPECT_EQ(keeping->linkedName, kLinkedName);
    // The spawn gave no clip, so 0 shows that the clip in the message was dropped while the name
    // beside it was taken.
    EXPECT_EQ(keeping->clipName, 0u);
    EXPECT_EQ(prop->TakeRequest(), PropEntity::kLinkRequest);

    NamedMessage one;
    one.id = LinkedClipProp::kLinkMessage;
    // Were this message accepted, linkedName would become 0x999.
    one.AddArg(TypedValue::MakeKey(0x999));
    prop->HandleMessage(&one);
    EXPECT_EQ(prop->linkedName, kLinkedName) << "only a message of exactly two arguments links";

    // The relink message ends a rewind instead of resetting.
    Send(prop, LinkedClipProp::kResetMessage);
    // The reset message does two things, setting the rewind flag and raising a reset request. The
    // request is taken on the next line so that the checks after it start from none.
    EXPECT_EQ(prop->rewinding, 1);
    EXPECT_EQ(prop->TakeRequest(), PropEntity::kResetRequest);
    // While a rewind is on, a relink clears the flag and stores the clip but raises no request.
    // The second relink below finds no rewind and therefore does ask for a reset.
    Link(prop, kUnlistedClip, LinkedClipProp::kRelinkMessage);
    EXPECT_EQ(prop->rewinding, 0);
    EXPECT_EQ(prop->clipName, kUnlistedClip);
    EXPECT_EQ(prop->TakeRequest(), PropEntity::kNoRequest);
    Link(prop, kListedClip, LinkedClipProp::kRelinkMessage);
    EXPECT_EQ(prop->TakeRequest(), PropEntity::kResetRequest);
}

TEST_F(LinkedClipTest, TheFirstFramePastTheTriggerMarksTheNodeAndPlaysTheLinkedClip) {
    LinkedClipProp* prop = Running(kListedClip);
    for (int32_t i = 0; i < 3; ++i) prop->logicComponent->Tick();  // start, prime, then the start request
    EXPECT_EQ(Component(prop)->state, LinkedClipProp::kRun);
    // The trigger lies between 0.4 and 0.6, so this frame counts no crossing and the next one
    // does.
    Progress(prop, 0.4f);
    EXPECT_FLOAT_EQ(Entity::GetChannelValue(prop, LinkedClipProp::kChannel), 0.4f);
    EXPECT_EQ(GetLinkedClipCounts().crossings, 0);
    // The crossing count, the play and the node's mark all come from this one tick.
    Progress(prop, 0.6f);
    EXPECT_EQ(GetLinkedClipCounts().crossings, 1);
    EXPECT_EQ(GetLinkedClipCounts().plays, 1);
    EXPECT_NE(node_.flags & LinkedClipProp::kNavigationMark, 0);
    Progress(prop, 0.7f);
    EXPECT_EQ(GetLinkedClipCounts().crossings, 1) << "only the first frame above";
    EXPECT_TRUE(variants_.ids.empty()) << "the linked clip plays no layer yet";
}

TEST_F(LinkedClipTest, AListedClipRunOutSendsBothVariantMessagesOnce) {
    LinkedClipProp* prop = Running(kListedClip);
    for (int32_t i = 0; i < 3; ++i) prop->logicComponent->Tick();
    Progress(prop, 0.6f);
    // Progress is already past the trigger; what holds the messages back now is the layer at half
    // weight.
    LinkedClipAt(kListedClip, 0.5f);
    Progress(prop, 0.7f);
    EXPECT_TRUE(variants_.ids.empty()) << "the linked clip is not complete";
    LinkedClipAt(kListedClip, 1.0f);
    // Progress stays below 1 so that the messages can only come from the linked clip completing.
    // The second frame meets the same complete clip and must add nothing.
    Progress(prop, 0.8f);
    Progress(prop, 0.9f);
    ASSERT_EQ(variants_.ids.size(), 2u);
    EXPECT_EQ(variants_.ids[0], LinkedClipProp::kFirstVariantMessage);
    EXPECT_EQ(variants_.arguments[0], 0x7752b28e23e1eb6bu);
    EXPECT_EQ(variants_.ids[1], LinkedClipProp::kSecondVariantMessage);
    EXPECT_EQ(variants_.arguments[1], 0x273fa7e0fa1fb016u);
    // The messages go out in the linked entity's name, not the prop's.
    EXPECT_EQ(variants_.senders[0], linked_.GetHandle());
    EXPECT_EQ(GetLinkedClipCounts().variantMessages, 2);
}

TEST_F(LinkedClipTest, AnUnlistedClipSendsNothingButSetsTheGuard) {
    LinkedClipProp* prop = Spawn();
    prop->linkedName = kLinkedName;
    prop->clipName = kUnlistedClip;
    // Called directly, without ticks or progress, so only the clip lookup and the guard are in
    // play.
    prop->SendVariantMessagesOnce();
    EXPECT_TRUE(variants_.ids.empty());
    EXPECT_EQ(prop->messagesSent, 1);
    // A listed clip would normally send two messages, but the guard was already set by the
    // unlisted one.
    prop->clipName = kListedClip;
    prop->SendVariantMessagesOnce();
    EXPECT_TRUE(variants_.ids.empty()) << "at most once per prop";
}

TEST_F(LinkedClipTest, CompleteProgressRemovesItOnlyOnceTheLinkedClipIsComplete) {
    LinkedClipProp* gone = Running(kListedClip);
    for (int32_t i = 0; i < 3; ++i) gone->logicComponent->Tick();
    // With the hash cleared the lookup by name fails, and full progress alone must not remove a
    // prop that still has a clip to wait for.
    linked_.nameHash = 0;  // the linked entity is gone
    Progress(gone, 1.0f);
    EXPECT_EQ(GetLinkedClipCounts().removed, 0) << "kept while the linked clip is unknown";

    linked_.nameHash = kLinkedName;
    LinkedClipAt(kListedClip, 0.5f);
    Progress(gone, 1.0f);
    EXPECT_EQ(GetLinkedClipCounts().removed, 0) << "kept while the linked clip runs";
    LinkedClipAt(kListedClip, 1.0f);
    // A local record that the prop only points to, so it is detached below before it goes out of
    // scope.
    PlacementRecord placement;
    Entity::SetPlacementRecord(gone, &placement);
    Progress(gone, 1.0f);
    EXPECT_EQ(GetLinkedClipCounts().removed, 1);
    EXPECT_NE(placement.flags & Entity::kPlacementGoneBit, 0);
    // Removal is a queued request, which is why the prop can still be used on the next line.
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
    Entity::SetPlacementRecord(gone, nullptr);

    // Clip 0 means there is nothing to wait for. The count carries on from the first prop, hence
    // 2.
    LinkedClipProp* clipless = Running(0);
    for (int32_t i = 0; i < 3; ++i) clipless->logicComponent->Tick();
    Progress(clipless, 1.0f);
    EXPECT_EQ(GetLinkedClipCounts().removed, 2) << "without a clip the progress alone decides";
}

TEST_F(LinkedClipTest, ARewindStepsTheProgressBackFromItsEnd) {
    LinkedClipProp* prop = Running(0);
    for (int32_t i = 0; i < 3; ++i) prop->logicComponent->Tick();
    // Set directly rather than by the reset message, so no reset request is raised alongside.
    prop->rewinding = 1;
    Progress(prop, 0.5f);
    // The rewind starts from 1 and not from the progress fed in: one step of 0.05 gives 0.95,
    // although 0.5 was supplied.
    EXPECT_FLOAT_EQ(prop->rewindPosition, 1.0f - LinkedClipProp::kRewindStep);
    EXPECT_FLOAT_EQ(AnimParameterValues::GetSourceValue(prop->GetProgressParameter()), prop->rewindPosition);
    Progress(prop, 0.1f);
    EXPECT_FLOAT_EQ(prop->rewindPosition, 1.0f - LinkedClipProp::kRewindStep) << "at or under the threshold";
    // Once the rewind ends the source goes back to where the rewind left it, a single time.
    prop->rewinding = 0;
    // The 0.3 fed here is overwritten with the stored 0.95, and rewindPosition returns to 1, ready
    // for another rewind.
    Progress(prop, 0.3f);
    EXPECT_FLOAT_EQ(AnimParameterValues::GetSourceValue(prop->GetProgressParameter()), 0.95f);
    EXPECT_FLOAT_EQ(prop->rewindPosition, 1.0f);
}

TEST_F(LinkedClipTest, FinishingPlaysTheClipAtFullWeightSendsTheMessagesAndLeaves) {
    LinkedClipProp* prop = Spawn();
    Link(prop, kListedClip);
    prop->logicComponent->Tick();
    // Jumps straight to the finish after the start tick. No layer was pushed on the linked entity,
    // so the messages and the removal here do not wait for its clip to complete.
    Component(prop)->FinishState(prop);
    EXPECT_FLOAT_EQ(Entity::GetChannelValue(prop, LinkedClipProp::kChannel), 1.0f);
    EXPECT_FLOAT_EQ(StartValue(prop), 1.0f);
    EXPECT_EQ(GetLinkedClipCounts().plays, 1);
    EXPECT_EQ(variants_.ids.size(), 2u);
    EXPECT_EQ(GetLinkedClipCounts().removed, 1);
    EXPECT_EQ(Component(prop)->state, LinkedClipProp::kDone);
}

TEST_F(LinkedClipTest, WithoutAProgressParameterTheTimedUpdateDoesNothing) {
    LinkedClipProp* prop = Spawn(false, false, false);
    Link(prop, kListedClip);
    Send(prop, LinkedClipProp::kStartMessage);
    prop->logicComponent->Tick();  // the start
    // A hand-set value that works as a marker: a write to the channel in the five ticks below
    // would show as a change from 0.5.
    Entity::SetChannelValue(prop, LinkedClipProp::kChannel, 0.5f, 0);
    for (int32_t i = 0; i < 5; ++i) prop->logicComponent->Tick();
    EXPECT_EQ(Component(prop)->state, LinkedClipProp::kRun);
    EXPECT_FLOAT_EQ(Entity::GetChannelValue(prop, LinkedClipProp::kChannel), 0.5f)
        << "nothing drives the channel";
    EXPECT_EQ(GetLinkedClipCounts().crossings, 0);
    EXPECT_EQ(GetLinkedClipCounts().removed, 0);

    SpawnParams params;
    SpawnParams::ConstructAt(&params, LinkedClipProp::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    SpawnParameterSet::Set(&params.parameters, kSpawnRefusedKey, TypedValue::MakeInt(3));
    EXPECT_EQ(SpawnEntity(&params), nullptr) << "a refused spawn stays refused";
    // Only the prop spawned at the top is counted; the refused spawn adds nothing.
    EXPECT_EQ(GetLinkedClipCounts().props, 1);
}

}  // namespace
