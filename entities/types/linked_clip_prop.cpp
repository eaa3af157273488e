/*
 * Drives a prop through a small state machine, with the data on LinkedClipProp and the steps in
 * LinkedClipComponent. Messages store the link and set flags on the prop or go on to the base
 * class, while Tick takes the prop's pending request, picks the state and runs it. The start state
 * must run first, as it fills the channel ends that the later states map onto. RunState does the
 * main work: it reads the progress once, then uses that one reading for the trigger, the channel
 * and the check for the end. The linked entity and its layer are looked up by name at each use and
 * not kept, so either may be absent on a given frame.
 */
#include "entities/types/linked_clip_prop.h"

#include <atomic>
#include <string>

#include "engine/animation/anim_named_values.h"
#include "engine/animation/anim_play_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/layer_stack.h"
#include "engine/core/run_summary.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_path.h"
#include "engine/world/entity_channels.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"

ClassDescriptor LinkedClipProp::descriptor{};

namespace {

// The call registers the class during static initialisation; the constant exists only to give that
// call a place to run.
const bool kRegistered = RegisterClass<LinkedClipProp>(LinkedClipProp::kTypeHash, kPropEntityType, 0x10000,
                                                       ClassFactoryOf<LinkedClipProp>);

// Raised with relaxed order because the counters only feed a report and guard no other data.
struct AtomicLinkedClipCounts {
    std::atomic<int32_t> props, crossings, plays, variantMessages, removed;
};
AtomicLinkedClipCounts g_counts;

std::string DescribeLinkedClips() {
    const LinkedClipCounts c = GetLinkedClipCounts();
    if (c.props == 0) return "";
    return std::to_string(c.props) + " props, " + std::to_string(c.crossings) + " crossings, " +
           std::to_string(c.plays) + " clips played, " + std::to_string(c.variantMessages) +
           " variant messages, " + std::to_string(c.removed) + " removed";
}

const RunSummary::Registration kLinkedClipSummary{"linked clips", &DescribeLinkedClips};

// The variant messages' arguments by the linked clip.
struct VariantEntry {
    // The key of the row, compared with the prop's clipName. A clip that stands in no row sends no
    // variant messages.
    uint64_t clip;
    uint64_t first;
    uint64_t second;
};
constexpr VariantEntry kVariants[] = {
    {0xa9b4d16c9a3da8b8, 0x7752b48e23e1eed1, 0x273fa5e0fa1facb0},
    {0xa9b4d36c9a3dac1e, 0x7752b28e23e1eb6b, 0x273fa7e0fa1fb016},
    {0xa9b4d46c9a3dadd1, 0x7752b18e23e1e9b8, 0x273fa8e0fa1fb1c9},
    {0xa9b4d66c9a3db137, 0x7752b78e23e1f3ea, 0x273faae0fa1fb52f},
};

// The named value the progress parameter is handed; nothing without the parameter.
void SetStartValue(LinkedClipProp* prop, float value) {
    AnimParameterValues::SetNamedValue(prop->GetProgressParameter(), LinkedClipProp::kStartValue, value);
}

// Both callers set the state to kDone straight afterwards, and Tick lets no request leave that
// state, so a component asks for removal and counts it once.
void RemoveProp(LinkedClipProp* prop) {
    Entity::MarkPlacementGone(prop);
    Entity::RequestRemoval(prop);
    g_counts.removed.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The values are listed in the order of LinkedClipCounts' members, so a new counter must take the
// same place in both. Each is loaded on its own, so a reading taken while props tick can mix
// moments.
LinkedClipCounts GetLinkedClipCounts() {
    const AtomicLinkedClipCounts& a = g_counts;
    return {a.props.load(), a.crossings.load(), a.plays.load(), a.variantMessages.load(), a.removed.load()};
}

void ResetLinkedClipCounts() {
    for (std::atomic<int32_t>* count : {&g_counts.props, &g_counts.crossings, &g_counts.plays,
                                        &g_counts.variantMessages, &g_counts.removed})
        *count = 0;
}

LinkedClipProp::LinkedClipProp() {
    typeRecord = ClassRecord<LinkedClipProp>();
}

// This body runs before PropEntity's destructor, so the base part through which the parameter is
// looked up is still whole.
LinkedClipProp::~LinkedClipProp() {
    AnimParameterValues::Release(GetProgressParameter());
}

LinkedClipProp* LinkedClipProp::Cast(WorldEntity* entity) {
    return CheckedCast<LinkedClipProp>(entity);
}

// A result code of 1 or more from the base ends the spawn here: the parameters stay unread, the
// prop is not counted and the base's result is left in out. Otherwise the run fields are put back
// to their starting values and out is replaced by a fresh result.
void LinkedClipProp::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    if (out->code >= 1) return;
    reversed = SpawnParameterSet::GetBool(params, kReversedKey, false) ? 1 : 0;
    keepClip = SpawnParameterSet::GetBool(params, kKeepClipKey, false) ? 1 : 0;
    navigationId = SpawnParameterSet::GetU64(params, kNavigationIdKey, kDefaultNavigationId);
    linkedName = 0;
    clipName = 0;
    channelStart = 0.0f;
    channelEnd = 0.0f;
    rewinding = 0;
    started = 0;
    threshold = 0.2f;
    rewindPosition = 1.0f;
    messagesSent = 0;
    g_counts.props.fetch_add(1, std::memory_order_relaxed);
    *out = SpawnResult{};
}

void LinkedClipProp::HandleMessage(NamedMessage* message) {
    const TypedValue& argument = message->Arg(0);
    // Both link messages name the linked entity and, unless the prop keeps its own, the clip.
    const auto copyLink = [&] {
        // With any other number of arguments both names stay as they were, though the message is
        // still handled further.
        if (message->argCount != 2) return;
        EventArg::GetInt(message->Arg(0), &linkedName, linkedName);
        if (keepClip == 0) EventArg::GetInt(message->Arg(1), &clipName, clipName);
    };
    switch (message->id) {
        case kStartMessage:
            started = 1;
            OnStartMessage(message, message->id, argument);
            return;
        case kResetMessage:
            rewinding = 1;
            OnResetMessage(message, message->id, argument);
            return;
        case kLinkMessage:
            copyLink();
            OnLinkMessage(message, message->id, argument);
            return;
        case kRelinkMessage:
            copyLink();
            // A relink during a rewind only ends the rewind and is not passed on as a reset. The
            // next RunState then takes its branch for no rewind, which writes the position the
            // rewind had come to.
            if (rewinding != 0) {
                rewinding = 0;
                return;
            }
            OnResetMessage(message, message->id, argument);
            return;
        default:
            PropEntity::HandleMessage(message);
    }
}

LogicComponent* LinkedClipProp::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<LinkedClipComponent>(argument);
}

// The early return for a == b also keeps the division below from dividing by zero. With the
// reversed channel pair, Remap(0, 1, 1, 0, 0.2) has t = 0.2 and gives 1 + (0 - 1) * 0.2 = 0.8.
// With a = 1, b = 0 and x = 0.25, t is -0.75 / -1 = 0.75.
float LinkedClipProp::Remap(float a, float b, float c, float d, float x) {
    if (a == b) return c;
    const float t = (x - a) / (b - a);
    if (t <= 0.0f) return c;
    if (t >= 1.0f) return d;
    return c + (d - c) * t;
}

// An id of 0 stands for no node. Only the one mark bit is changed, so the node's other flags
// survive both setting and clearing.
void LinkedClipProp::MarkNavigation(bool value) const {
    if (navigationId == 0) return;
    NavPath* node = NavGraph::FindNode(NavGraph::Global(), navigationId, 1);
    if (node == nullptr) return;
    node->flags = value ? (node->flags | kNavigationMark) : (node->flags & ~kNavigationMark);
}

void LinkedClipProp::SetChannel(float value) const {
    Entity::SetChannelValue(this, kChannel, value, 0);
}

void LinkedClipProp::SendVariantMessagesOnce() {
    if (messagesSent != 0) return;
    // Set before the lookup, so the single try is used up even when the linked entity or a
    // matching row is not found.
    messagesSent = 1;
    const WorldEntity* linked = World::FindEntityByName(linkedName);
    if (linked == nullptr) return;
    for (const VariantEntry& entry : kVariants) {
        if (entry.clip != clipName) continue;
        TypedValue result;
        SendNamedMessage(&result, EntityHandle{}, kFirstVariantMessage, linked->GetHandle(),
                         TypedValue::MakeKey(entry.first));
        SendNamedMessage(&result, EntityHandle{}, kSecondVariantMessage, linked->GetHandle(),
                         TypedValue::MakeKey(entry.second));
        g_counts.variantMessages.fetch_add(2, std::memory_order_relaxed);
        return;
    }
}

// The weight goes out as the request's first value: 0 from RunState at the trigger, 1 from
// FinishState. The result tells only that the linked entity was found and the message sent, not
// that a clip began to play.
bool LinkedClipProp::PlayLinkedClip(float weight) const {
    const WorldEntity* linked = World::FindEntityByName(linkedName);
    if (linked == nullptr) return false;
    AnimPlayRequest request;
    uint32_t flags = kPlayFlagBit7;
    if (clipName != kPlainClip) flags |= kPlaySecondFlag;
    AnimPlayRequest::Init(&request, clipName, flags);
    request.values[0] = weight;
    TypedValue result;
    // The request lives in this stack frame, so the pointer in the message must not be used after
    // the send returns.
    SendNamedMessage(&result, GetHandle(), kAnimPlayMessage, linked->GetHandle(),
                     TypedValue::MakePointer(&request, ValueTag::MessageRecord));
    g_counts.plays.fetch_add(1, std::memory_order_relaxed);
    return true;
}

AnimParameter* LinkedClipProp::GetProgressParameter() const {
    return AnimationComponent::FindParameter(Entity::GetAnimationComponent(this), kProgressParameter);
}

// Null covers four cases: no linked entity, no clip name, no layer of that clip, or a layer that
// is already stopping. Callers can therefore read the weight of a returned layer as that of a clip
// still in play.
AnimLayer* LinkedClipProp::FindLinkedLayer() const {
    const WorldEntity* linked = World::FindEntityByName(linkedName);
    if (linked == nullptr || clipName == 0) return nullptr;
    AnimLayer* layer = LayerStack::FindLayer(Entity::GetLayerStack(linked), clipName);
    return layer != nullptr && layer->stopping == 0 ? layer : nullptr;
}

// ---- the states ----

void LinkedClipComponent::Tick() {
    auto* prop = LinkedClipProp::Cast(entity);
    if (prop == nullptr) return;
    // The start state sets the channel up first; requests wait for it.
    if (state == LinkedClipProp::kStart) {
        StartState(prop);
        state = LinkedClipProp::kPrime;
        return;
    }
    // A request changes the state before the switch below, so the new state already runs in this
    // tick. A start request goes to kRun from any state but kDone, even when priming has not
    // happened yet.
    switch (prop->TakeRequest()) {
        case PropEntity::kStartRequest:
            if (state != LinkedClipProp::kDone) state = LinkedClipProp::kRun;
            break;
        case PropEntity::kResetRequest:
            if (state != LinkedClipProp::kDone) state = LinkedClipProp::kPrime;
            break;
        default:
            break;
    }
    switch (state) {
        case LinkedClipProp::kStart:
            return;
        // Priming lasts one tick and then falls through to holding, where the prop stays until a
        // request moves it.
        case LinkedClipProp::kPrime:
            PrimeState(prop);
            state = LinkedClipProp::kHold;
            return;
        case LinkedClipProp::kHold:
            HoldState(prop);
            return;
        case LinkedClipProp::kRun:
            RunState(prop);
            return;
        case LinkedClipProp::kFinish:
            FinishState(prop);
            return;
        case LinkedClipProp::kChannelEnd:
            ChannelEndState(prop);
            state = LinkedClipProp::kHold;
            return;
        case LinkedClipProp::kDone:
            return;
    }
}

// A reversed prop swaps the two channel ends here and nowhere else; the later states just map from
// channelStart to channelEnd and need not know the direction.
void LinkedClipComponent::StartState(LinkedClipProp* prop) {
    const float* pair =
        prop->reversed != 0 ? LinkedClipProp::kReversedChannelPair : LinkedClipProp::kChannelPair;
    prop->channelStart = pair[0];
    prop->channelEnd = pair[1];
    prop->SetChannel(prop->channelStart);
    prop->MarkNavigation(false);
    Entity::Sync(this);
}

// Clearing lastProgress arms the trigger again, so a prop primed a second time can cross the level
// anew in RunState. Once a start message has come, the parameter is handed the threshold instead
// of 0.
void LinkedClipComponent::PrimeState(LinkedClipProp* prop) {
    lastProgress = 0.0f;
    SetStartValue(prop, prop->started != 0 ? prop->threshold : 0.0f);
    Entity::Sync(this);
}

// Rests the channel at the threshold's place between its ends: with 0.2 that is 0.2 for the plain
// pair and 0.8 for the reversed one.
void LinkedClipComponent::HoldState(LinkedClipProp* prop) {
    prop->SetChannel(
        LinkedClipProp::Remap(0.0f, 1.0f, prop->channelStart, prop->channelEnd, prop->threshold));
    SetStartValue(prop, prop->threshold);
    Entity::Sync(this);
}

void LinkedClipComponent::RunState(LinkedClipProp* prop) {
    AnimParameter* parameter = prop->GetProgressParameter();
    if (parameter == nullptr) return;
    // Read before the position writes below, so a rewind step made in this tick does not change
    // the p that the rest of the tick uses.
    const float p = AnimParameterValues::GetSourceValue(parameter);
    if (prop->rewinding == 0) {
        // A position below 1 is left over from a rewind that has ended. It is written once, and
        // the reset to 1 then keeps later ticks from writing it again and readies the next rewind.
        if (prop->rewindPosition < 1.0f)
            AnimParameterValues::SetSourcePosition(parameter, prop->rewindPosition);
        prop->rewindPosition = 1.0f;
    } else if (p > prop->threshold && prop->rewindPosition > 0.0f) {
        // One step a tick, so the speed of the rewind follows the tick rate: the first ticks write
        // 0.95, then 0.9. It stops once the progress read is at or below the threshold.
        prop->rewindPosition -= LinkedClipProp::kRewindStep;
        AnimParameterValues::SetSourcePosition(parameter, prop->rewindPosition);
    }

    constexpr float kLevel = LinkedClipProp::kTriggerLevel;
    // An edge test against the last tick's progress: going from 0.45 to 0.55 fires, and staying at
    // 0.55 does not. Later ticks above the level take the branch below, which waits for the linked
    // layer to reach full weight.
    if (p > kLevel && lastProgress < kLevel) {
        g_counts.crossings.fetch_add(1, std::memory_order_relaxed);
        prop->MarkNavigation(true);
        if (prop->clipName != 0) prop->PlayLinkedClip(0.0f);
    } else if (p > kLevel) {
        const AnimLayer* layer = prop->FindLinkedLayer();
        if (layer != nullptr && layer->weight == 1.0f) prop->SendVariantMessagesOnce();
    }

    prop->SetChannel(LinkedClipProp::Remap(0.0f, 1.0f, prop->channelStart, prop->channelEnd, p));
    lastProgress = p;

    if (p == 1.0f) {
        bool done = true;
        if (prop->clipName != 0) {
            const AnimLayer* layer = prop->FindLinkedLayer();
            // The linked clip is not known to be complete: the prop waits for it.
            if (layer == nullptr) {
                EntityTicker::Step(this);
                return;
            }
            // The prop leaves only at the linked layer's full weight; a prop without a clip has
            // nothing to wait for and leaves as soon as its own progress is 1.
            done = layer->weight == 1.0f;
        }
        if (done) {
            RemoveProp(prop);
            state = LinkedClipProp::kDone;
        }
    }
    EntityTicker::Step(this);
}

// Goes straight to the end without waiting for progress: the channel and the parameter get their
// final values and the clip is asked for at full weight. The variant messages go out only if the
// linked entity was found.
void LinkedClipComponent::FinishState(LinkedClipProp* prop) {
    prop->SetChannel(prop->channelEnd);
    SetStartValue(prop, 1.0f);
    if (prop->clipName != 0 && prop->PlayLinkedClip(1.0f)) prop->SendVariantMessagesOnce();
    Entity::Sync(this);
    RemoveProp(prop);
    state = LinkedClipProp::kDone;
}

void LinkedClipComponent::ChannelEndState(LinkedClipProp* prop) {
    prop->SetChannel(prop->channelEnd);
}

void* LinkedClipProp::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
