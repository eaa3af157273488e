// What a carrier does with the messages it is sent and the events its clips raise: seating,
// settings, cues, the reaction to a sender, the event-message filter, the effect record and
// noise of its steps, the ejection of its occupants and its fixed animation channel.

#include <cmath>
#include <string>

#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component27.h"
#include "engine/actors/entity_reactions.h"
#include "engine/actors/movement_effects.h"
#include "engine/actors/state_export_record.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/players/controller_link.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/event_key_class.h"
#include "entities/base/owner_action.h"
#include "entities/events/event_message.h"
#include "knowledge/stimulus_ring.h"

namespace {

// Tallies shared by the functions below. They are bumped with relaxed atomics because they only
// feed the run summary, and no other data is ordered by them.
CharacterVariantB::MessageCounts g_counts;

constexpr uint64_t kHostileReaction = 0x373bf5a36023cd3;
constexpr uint64_t kAlliedReaction = 0x969de45f08cf7ced;
constexpr uint64_t kReactionFlagKey = 0xd3450dcfeaf37727;
constexpr uint64_t kFocusRecordType = 0x2590a1d8e8a7963f;
constexpr uint8_t kEventTeam = 2;
constexpr uint64_t kEffectKeyParam = 0x52e7fc8056bc65d7;
constexpr uint64_t kCueParam = 0xbc48e8eb2a6ffdca;
constexpr uint64_t kCueLevelParam = 0x40b0ddbdafe86f48;
constexpr uint64_t kCueEvent = 0xe46e61567f7193fe;
// These two types go through the base class's default handling first and then carry on through the
// rest of HandleEvent, so they still make an effect and a noise.
constexpr uint64_t kEngineFirstEvents[2] = {0x3a5a9ebd215832ff, 0x6da24cd76ca47f7e};
constexpr uint64_t kRiderOnlyEvents[2] = {0x7938406d362fc083, 0xa39b5ea4f0aae2e4};
constexpr float kNoiseValue = 1.0f;
constexpr int32_t kLoudGaitLevel = 4;
// The exit a carrier hands an ejected occupant.
constexpr float kExitBlend = 0.3f;
constexpr float kExitFloat = 1.0f;
constexpr int32_t kExitCounts[2] = {8, 12};
// The response curve of the kind rates: rate = K1 / curve(K0) x record rate / K2.
constexpr float kRateK0 = 1.0f;
constexpr float kRateK1 = 1.0f;
constexpr float kRateK2 = 2.0f;

// The value starts at 0, so an argument that GetInt leaves unwritten reads as key 0.
uint64_t ArgKey(const NamedMessage* message, int32_t i) {
    uint64_t value = 0;
    EventArg::GetInt(message->Arg(i), &value, 0);
    return value;
}

// Priorities of the channel come from a component byte: 1 to 27, else 1.
int32_t ChannelPriority(uint8_t value) {
    return value >= 1 && value <= 27 ? value : 1;
}

// The carrier's own slot-27 component when the argument is it.
ActionNodeComponent* OwnActionNode(CharacterVariantB* c, const NamedMessage* message) {
    // The argument may be either the whole component or the interface pointer held in the table.
    // The two can be different addresses of one object, so both are compared, and the whole
    // component is returned in either case.
    const void* argument = EventArg::GetObject(message->Arg(0));
    if (argument == nullptr || c->componentTable == nullptr) return nullptr;
    LogicComponent* own = ComponentTable::Get(c->componentTable, 27);
    if (own == nullptr) return nullptr;
    ActionNodeComponent* component = ActionNodeComponent::FromTableInterface(own);
    return argument == component || argument == own ? component : nullptr;
}

// The three seating messages: a type-X entity becomes the slot's object, a character its
// occupant; anything else is left where it is.
void SeatNamedEntity(CharacterVariantB* c, const NamedMessage* message, int32_t slot, bool notify,
                     std::source_location loc = std::source_location::current()) {
    WorldEntity* entity = World::FindEntityById(ArgKey(message, 0));
    if (entity == nullptr) return;
    if (CharacterVariantB::IsTypeX(entity)) {
        // A type-X entity is finished here, so the notify flag matters only for characters.
        CharacterVariantB::SetSlotObject(c, entity, slot, loc);
        return;
    }
    Character* character = Character::Cast(entity);
    if (character == nullptr) return;
    // The second argument is the slot's new occupant: a character here, null in EjectOccupants,
    // which empties the slot.
    CharacterVariantB::ReleaseOccupant(c, character, slot, false, loc);
    if (!notify || character->componentTable == nullptr) return;
    // The cast gives null when the component in that slot is of another type, and the character is
    // then seated without being notified. The notice comes after the slot has been filled.
    auto* ride = dynamic_cast<CharacterComponent15*>(
        ComponentTable::Get(character->componentTable, CharacterComponent15::kSlot));
    const uint64_t none[2] = {0, 0};
    if (ride != nullptr) ride->OnCarrierSlotAssigned(c, slot, 0, 0, none);
}

// Scripts name the slot; only slots 0 and 1 exist, so any other index writes nothing.
void WriteSlotDirectly(CharacterVariantB* c, const NamedMessage* message) {
    const int32_t slot = EventArg::GetInt32(message->Arg(1), 0);
    if (slot != 0 && slot != 1) return;
    WorldEntity* entity = World::FindEntityById(ArgKey(message, 0));
    // Only the handle is written, without the seating calls of SeatNamedEntity. An id that finds
    // no entity clears the slot, whereas SeatNamedEntity leaves the slot as it was.
    c->occupantSlots[slot] = entity != nullptr ? entity->GetHandle() : EntityHandle{};
}

// Triggers a hostile or an allied reaction on a type-X sender. The hostile test uses the owner's
// team when there is an owner, but the allied test uses the carrier's own team. A sender that
// passes the owner's test and fails the carrier's gets no reaction at all.
void ReactToSender(CharacterVariantB* c, const NamedMessage* message) {
    const Character* owner = CharacterVariantB::GetOwnerCharacter(c);
    const uint8_t team = owner != nullptr ? owner->team : c->team;
    WorldEntity* sender = message->sender.ResolveAndTouch();
    if (sender == nullptr || !CharacterVariantB::IsTypeX(sender)) return;
    ReactionTarget* reactions = Entity::GetReactionTarget(sender);
    const int32_t n = message->argCount;
    // The optional arguments are a marker key, a flag and a number. Without the marker in front,
    // the flag stays false and the number 0. Only the low byte of the flag counts, so 0x100 reads
    // as false and 0x101 as true.
    const bool keyed = n >= 1 && ArgKey(message, 0) == kReactionFlagKey;
    const bool flag = n >= 2 && keyed && (ArgKey(message, 1) & 0xff) != 0;
    const float value = n >= 3 && keyed ? EventArg::GetFloat(message->Arg(2), 0.0f) : 0.0f;
    if (reactions == nullptr) return;
    // A sender that is no character is tested as team 0.
    uint8_t senderTeam = 0;
    if (const Character* character = Character::Cast(sender)) senderTeam = character->team;
    uint64_t reaction = 0;
    if (!TeamRelations::Test(team, senderTeam))
        reaction = kHostileReaction;
    else if (TeamRelations::Test(c->team, senderTeam))
        reaction = kAlliedReaction;
    if (reaction == 0) return;
    ReactionTarget::Trigger(reactions, reaction, flag ? 1.0f : 0.0f, 0, value, 1.0f);
}

// Event messages: the player's carrier only evaluates the focus's item; others pass what their
// team and their owner's allow. True when the message was dealt with here.
bool FilterEventMessage(CharacterVariantB* c, NamedMessage* message) {
    // With this flag set the message always ends here, even when there is no focus or no item to
    // evaluate, and it is not counted as dropped.
    if ((c->carrierFlags & CharacterVariantB::kOwnedByDistinguished) != 0) {
        uint64_t recordType = 0;
        const WorldEntity* focus = InteractionFocus::Get(&recordType);
        const EventMessage* item = GetFirstListItem(message);
        if (focus != nullptr && recordType == kFocusRecordType && item != nullptr)
            EvaluateOwnerAction(c, item, false);
        return true;
    }
    // One failed condition is enough to drop the message: being a global carrier, an owner's team
    // that fails the test, or the carrier's own team failing it. Without an owner only the first
    // and last apply.
    bool drop = CharacterVariantB::IsGlobalCarrier(c);
    if (const Character* owner = CharacterVariantB::GetOwnerCharacter(c))
        drop = drop || !TeamRelations::Test(owner->team, kEventTeam);
    drop = drop || !TeamRelations::Test(c->team, kEventTeam);
    if (drop) g_counts.eventsDropped.fetch_add(1, std::memory_order_relaxed);
    return drop;
}

bool IsOneOf(uint64_t value, const uint64_t (&list)[2]) {
    return value == list[0] || value == list[1];
}

// The record is filled only to learn the cue's target and is never submitted. HasCue must have
// passed first, because the cue player is used here without a null check.
void PlayCueEvent(CharacterVariantB* c, const NamedEventParams* event) {
    MovementEffectRecord record;
    MovementEffectRecord::Init(&record);
    MovementEffects::Fill(&record, event, c, 0, 0, 0);
    WorldEntity* target = record.cueTarget.Resolve();
    const EntityHandle subject = Character::Cast(target) != nullptr ? target->GetHandle() : EntityHandle{};
    // The parameter is cut to an integer before the test, so 0.9 gives level 1 and 1.0 gives level
    // 2.
    const int32_t level =
        static_cast<int32_t>(NamedEventParams::GetFloat(event, kCueLevelParam, 0.0f)) > 0 ? 2 : 1;
    CuePlayer::SetSubject(c->cuePlayer, subject, level);
    g_counts.cues.fetch_add(1, std::memory_order_relaxed);
}

// The cue parameter is truncated toward zero, so 0.9 and -0.5 both mean no cue, while 1.0 means
// there is one.
bool HasCue(const CharacterVariantB* c, const NamedEventParams* event) {
    return c->cuePlayer != nullptr &&
           static_cast<int64_t>(NamedEventParams::GetFloat(event, kCueParam, 0.0f)) != 0;
}

// Gives 0 unless the event has a key and occupant index 2 holds either a type-X entity or a
// character with the announced flag.
uint8_t SurfaceFor(const CharacterVariantB* c, uint64_t key) {
    if (key == 0) return 0;
    const Character* occupant = CharacterVariantB::GetOccupantCharacter(c, 2);
    const bool announced =
        occupant != nullptr && (occupant->worldFlags & CharacterVariantB::kAnnouncedFlag) != 0;
    if (CharacterVariantB::GetOccupantOfTypeX(c, 2) == nullptr && !announced) return 0;
    // The mask keeps the index within 0 to 3 whatever class the key has; class 5, for instance,
    // reads entry 1.
    return c->eventBytes[EventKeyClass::Of(key) & 3];
}

AnimParameter* FindOrMakeChannel(CharacterVariantB* c) {
    AnimationComponent* animation = Entity::GetAnimationComponent(c);
    if (animation == nullptr) return nullptr;
    if (AnimParameter* channel =
            AnimationComponent::FindParameter(animation, CharacterVariantB::kChannelParameter))
        return channel;
    AnimParameter* channel =
        AnimationComponent::EnsureParameter(animation, CharacterVariantB::kChannelParameter, 1, 129);
    // A channel made here starts with value 0 and rate 0. An existing one is returned untouched,
    // so looking it up does not disturb a clip that is playing.
    if (channel != nullptr) AnimParameter::SetFloat(channel, 0.0f, 0.0f, 0);
    return channel;
}

// Expects a channel from FindOrMakeChannel, which also guarantees the animation component used for
// the clip lookup. The request's time step is left at 0 for PlayTimedClip to fill in.
CharacterVariantB::ChannelRequest StartOnChannel(CharacterVariantB* c, AnimParameter* channel, uint64_t clip,
                                                 float rate, int32_t priority) {
    CharacterVariantB::ChannelRequest request{priority, 1, 0, rate, 0.0f, clip};
    ClipHandle handle{};
    AnimationComponent::FindClip(Entity::GetAnimationComponent(c), &handle, clip);
    AnimParameter::StartTransition(channel, clip, ResourceHandle::Resolve(&handle));
    // PlayChannelClip compares this name to tell whether the clip is already on the channel.
    // Without it, each repeated request would restart the clip.
    channel->transition.name = clip;
    return request;
}

}  // namespace

CharacterVariantB::MessageCounts& CharacterVariantB::GetMessageCounts() {
    return g_counts;
}

void CharacterVariantB::HandleMessage(NamedMessage* message) {
    // The motion object gets first refusal. A message it takes goes no further and is not counted
    // as served.
    if (motionObject != nullptr && CarrierMotionObject::OfferMessage(motionObject, message->id)) return;
    const int32_t n = message->argCount;
    // A case that breaks is counted as served at the bottom; one that returns is not. Wrong
    // argument counts and null pointers therefore return, as do messages handed to the base class.
    switch (message->id) {
        case kOneFrameSettingsMessage:
            if (n > 1) return;
            SetOneFrameSettings(this, n == 1 ? ArgKey(message, 0) : kDefaultSettings);
            break;
        case kEnableMessage:
            if (n != 1) return;
            // Only the lowest bit decides, so 3 sets the flag and 2 clears it. The other carrier
            // flags are kept.
            carrierFlags =
                (ArgKey(message, 0) & 1) != 0 ? carrierFlags | kEnabledFlag : carrierFlags & ~kEnabledFlag;
            break;
        case kProfileKeyMessage:
            // One argument sets the key, none restores the default, and more than one changes
            // nothing and goes uncounted.
            if (n == 1) profileKey = ArgKey(message, 0);
            if (n == 0) profileKey = kDefaultSettings;
            if (n > 1) return;
            break;
        case kSeatFrontMessage:
            SeatNamedEntity(this, message, 0, false);
            break;
        case kSeatBackMessage:
            SeatNamedEntity(this, message, 1, false);
            break;
        case kSeatBackNotifyMessage:
            SeatNamedEntity(this, message, 1, true);
            break;
        case kWriteSlotMessage:
            WriteSlotDirectly(this, message);
            break;
        case kChannelClipMessage:
            // Plays only when the message names this carrier's own component and no type-Y
            // occupant is in slot 0. The message counts as served even if nothing is played.
            if (ActionNodeComponent* node = OwnActionNode(this, message);
                node != nullptr && GetOccupantOfTypeY(this, 0) == nullptr)
                PlayChannelClip(this, kChannelClip, node->channelClipRate,
                                ChannelPriority(node->channelClipPriority));
            break;
        case kChannelRateMessage:
            // Bit 0x02 of the component's channel flags blocks the rate change. Unlike the clip
            // message, this one does not look at the occupants.
            if (ActionNodeComponent* node = OwnActionNode(this, message);
                node != nullptr && (node->channelFlags & 0x02) == 0)
                SetChannelRate(this, node->channelSecondRate, ChannelPriority(node->channelSecondPriority));
            break;
        case kPendingTransformMessage: {
            if (n != 1) return;
            // The pointer is cast without a type check, so the sender must pass a Transform. The
            // value is copied, so it need only live for the duration of the call.
            const auto* source = static_cast<const Transform*>(EventArg::GetObject(message->Arg(0)));
            if (source == nullptr) return;
            pendingTransform = *source;
            pendingTransformSet = 1;
            break;
        }
        case kAlignPointMessage: {
            if (n != 1) return;
            const auto* point = static_cast<const Vec4*>(EventArg::GetObject(message->Arg(0)));
            if (point == nullptr) return;
            pendingAlignPoint = *point;
            pendingAlignKind = 2;
            break;
        }
        case kCueRemapMessage:
            if (cuePlayer == nullptr) return;
            // The answer travels back in the message itself, as the player's own remap pointer
            // with a tag for its type. The table is not copied.
            message->result = TypedValue::MakePointer(cuePlayer->remapKey, CharacterVariantA::kRemapTableTag);
            break;
        case kCueActivityMessage:
            if (cuePlayer == nullptr) return;
            // A missing argument asks for the default, true. Switching off also stops the player,
            // while switching on only sets the flag and starts nothing.
            cuePlayer->active = EventArg::GetBool(message->Arg(0), true) ? 1 : 0;
            if (cuePlayer->active == 0) CuePlayer::Stop(cuePlayer);
            break;
        case kCuePlayMessage: {
            if (cuePlayer == nullptr) return;
            EntityHandle handle;
            EventArg::GetHandle(message->Arg(0), &handle);
            WorldEntity* subject = handle.ResolveAndTouch();
            // The cue is given to the root of the entity's hierarchy, not to the entity that was
            // named. A handle that no longer resolves sets an empty subject.
            WorldEntity* root = subject != nullptr ? subject->GetRootEntity() : nullptr;
            CuePlayer::SetSubject(cuePlayer, root != nullptr ? root->GetHandle() : EntityHandle{},
                                  EventArg::GetBool(message->Arg(1), false) ? 2 : 1);
            break;
        }
        case kSenderReactionMessage:
            ReactToSender(this, message);
            break;
        case kEventMessageId:
            // True means the filter has dealt with the message, so the base class must not see it.
            if (FilterEventMessage(this, message)) return;
            Character::HandleMessage(message);
            return;
        default:
            Character::HandleMessage(message);
            return;
    }
    g_counts.served.fetch_add(1, std::memory_order_relaxed);
}

// Reports the event as handled even when it has no parameters and nothing was done.
bool CharacterVariantB::HandleModuleEvent(const NamedEventSource* event) {
    if (event != nullptr && event->params != nullptr) HandleEvent(this, event->params);
    return true;
}

// Order matters here. Rider-only events are turned away before they can make a cue, effect or
// noise, and a playable cue ends the event before the step effect. A cue event without a cue
// player, or with a zero cue, falls through and is treated as a step.
void CharacterVariantB::HandleEvent(CharacterVariantB* carrier, const NamedEventParams* event) {
    const uint64_t type = event->name;
    if (IsOneOf(type, kEngineFirstEvents)) Character::HandleNamedEventDefault(carrier, event);
    if (IsOneOf(type, kRiderOnlyEvents) && GetOccupantOfTypeX(carrier, 2) == nullptr) return;
    if (type == kCueEvent && HasCue(carrier, event)) {
        PlayCueEvent(carrier, event);
        return;
    }
    const NamedEventParams::Parameter* keyParameter = NamedEventParams::Find(event, kEffectKeyParam);
    // A missing key parameter becomes 0, for which SurfaceFor also answers 0.
    const uint64_t key = keyParameter != nullptr ? keyParameter->value : 0;
    MovementEffectRecord record;
    MovementEffectRecord::Init(&record);
    MovementEffects::Fill(&record, event, carrier, 0, SurfaceFor(carrier, key), 0);
    // Written after Fill, so the record carries this event's key whatever Fill put there.
    record.key = key;
    // Each contact's four flag bytes and two channels are copied into the record, which must have
    // room for kContactCount contacts.
    for (int32_t i = 0; i < kContactCount; ++i) {
        const FamilyAStateRecord& state = carrier->contactStates[i];
        for (int32_t b = 0; b < 4; ++b) record.contacts[i].bytes[b] = state.flags[b];
        record.contacts[i].blocks[0] = state.channelA;
        record.contacts[i].blocks[1] = state.channelB;
    }
    MovementEffects::Submit(record);
    g_counts.effects.fetch_add(1, std::memory_order_relaxed);
    // Level 3 is still quiet; level 4 and above is loud.
    const uint64_t noise = carrier->gaitLevel < kLoudGaitLevel ? kQuietNoise : kLoudNoise;
    StimulusRing::PostAtPosition(noise, carrier->transform.position, carrier->GetHandle(), kNoiseValue,
                                 nullptr);
    g_counts.noises.fetch_add(1, std::memory_order_relaxed);
    // A type-X rider adds a second noise at the carrier's position but under the rider's handle.
    // Ten steps, four of them ridden, therefore count 10 effects and 14 noises.
    if (const WorldEntity* rider = GetOccupantOfTypeX(carrier, 2)) {
        StimulusRing::PostAtPosition(noise, carrier->transform.position, rider->GetHandle(), kNoiseValue,
                                     nullptr);
        g_counts.noises.fetch_add(1, std::memory_order_relaxed);
    }
}

void CharacterVariantB::EjectOccupants(CharacterVariantB* carrier) {
    // Cleared before the occupancy check, so a pending request is dropped even when both slots are
    // empty.
    carrier->pendingRequestSet = 0;
    // Both occupants are looked up before anything is sent or released, so handling slot 0 cannot
    // change who is ejected from slot 1.
    Character* occupants[2] = {GetOccupantCharacter(carrier, 0), GetOccupantCharacter(carrier, 1)};
    if (occupants[0] == nullptr && occupants[1] == nullptr) return;
    // The message is built in place in this stack buffer, so Destroy has to be called by hand at
    // the end. An early return added between the two would skip it.
    alignas(EventMessage) unsigned char block[sizeof(EventMessage)];
    EventMessage* message = EventMessage::ConstructKind11(block);
    EventMessage::ExitParams& exit = message->exit;
    exit.set = 1;
    exit.blend[0] = exit.blend[1] = kExitBlend;
    exit.up = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    exit.down = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
    exit.exit[0] = exit.exit[1] = kExitFloat;
    exit.counts[0] = kExitCounts[0];
    exit.counts[1] = kExitCounts[1];
    for (int32_t slot = 0; slot < 2; ++slot) {
        if (occupants[slot] == nullptr) continue;
        // One message serves both slots, and only the position changes between sends. It is sent
        // before the release, so the occupant receives it while still seated.
        exit.position = GetReferencePoint(carrier, slot).position;
        SendEventMessage(message, occupants[slot]);
        ReleaseOccupant(carrier, nullptr, slot, false);
    }
    EventMessageBase::Destroy(message);
}

// Writes one payload if either slot is still occupied and the other if both are empty. The
// returned pointer is the caller's own out.
uint64_t* CharacterVariantB::GetOccupancyHash(const CharacterVariantB* carrier, uint64_t* out) {
    *out = IsSlotOccupied(carrier, 0) || IsSlotOccupied(carrier, 1) ? kOneLeftPayload : kLastLeftPayload;
    return out;
}

// The rider point is answered by a type-Y occupant at index 2, and its result stands even if
// false. The base class answers when there is no such rider, and for other names.
bool CharacterVariantB::GetNamedPoint(uint64_t name, Vec4* out) const {
    if (name == kRiderNamedPoint)
        if (const Character* rider = GetOccupantOfTypeY(this, 2)) return rider->GetNamedPoint(name, out);
    return Character::GetNamedPoint(name, out);
}

// Passes the channel's current value back in, so only the rate and priority change. It does not
// create a missing channel, as the play methods do.
void CharacterVariantB::SetChannelRate(CharacterVariantB* carrier, float rate, int32_t priority) {
    AnimParameter* channel =
        AnimationComponent::FindParameter(Entity::GetAnimationComponent(carrier), kChannelParameter);
    if (channel != nullptr) AnimParameter::SetFloat(channel, channel->value, rate, priority);
}

CharacterVariantB::ChannelRequest CharacterVariantB::PlayChannelClip(CharacterVariantB* carrier,
                                                                     uint64_t clip, float rate,
                                                                     int32_t priority) {
    AnimParameter* channel = FindOrMakeChannel(carrier);
    if (channel == nullptr) return ChannelRequest{priority, 0, 0, rate, 0.0f, 0};
    // Done before the clip comparison, so asking again for the clip already playing updates its
    // rate and priority without restarting it.
    AnimParameter::SetFloat(channel, 1.0f, rate, priority);
    if (channel->transition.name == clip) return ChannelRequest{priority, 1, 0, rate, 0.0f, clip};
    return StartOnChannel(carrier, channel, clip, rate, priority);
}

// Unlike PlayChannelClip, this starts the transition anew even when the same clip is on the
// channel. The channel is set at priority 1, and the caller's priority goes into the request.
CharacterVariantB::ChannelRequest CharacterVariantB::PlayTimedClip(CharacterVariantB* carrier, uint64_t clip,
                                                                   float rate, int32_t priority) {
    AnimParameter* channel = FindOrMakeChannel(carrier);
    if (channel == nullptr) return ChannelRequest{priority, 0, 0, rate, 0.0f, 0};
    AnimParameter::SetFloat(channel, 1.0f, rate, 1);
    ChannelRequest request = StartOnChannel(carrier, channel, clip, rate, priority);
    request.timeStep = GetClipStep(carrier, clip, rate);
    return request;
}

float CharacterVariantB::GetClipStep(CharacterVariantB* carrier, uint64_t clip, float rate) {
    ClipHandle handle{};
    if (AnimationComponent::FindClip(Entity::GetAnimationComponent(carrier), &handle, clip) == nullptr)
        return 0.0f;
    const AnimClip* resource = ResourceHandle::Resolve(&handle);
    if (resource == nullptr || resource->duration <= 0.0f) return 0.0f;
    // The clip's two scales: its normalised time per second and its play-rate factor (1).
    return GetFrameDeltaTime() * rate * (1.0f / resource->duration) * 1.0f;
}

// Only kinds 18 and 20 have a rate. With the constants above it is half the record's, so 3 gives
// 1.5. The owner is merely required to be present.
float CharacterVariantB::GetKindRate(int32_t kind, const CharacterVariantB* owner, const RateRecord* record) {
    if ((kind != 18 && kind != 20) || owner == nullptr || record == nullptr) return 0.0f;
    // The owner's response curve is the identity here: its value at K0 is K0.
    return kRateK1 / kRateK0 * record->rate / kRateK2;
}

namespace {

uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "carrier messages: 3 served, 1 event messages dropped; 40 step effects, 40 noises, 0 cues; 0
// ridden control steps in 1200 control ticks"
std::string DescribeCarrierMessages() {
    // The counters are loaded one at a time, so a line written while events are still arriving may
    // mix slightly different moments.
    const CharacterVariantB::MessageCounts& c = g_counts;
    return std::to_string(Read(c.served)) + " served, " + std::to_string(Read(c.eventsDropped)) +
           " event messages dropped; " + std::to_string(Read(c.effects)) + " step effects, " +
           std::to_string(Read(c.noises)) + " noises, " + std::to_string(Read(c.cues)) + " cues; " +
           std::to_string(Read(c.controlSteps)) + " ridden control steps in " +
           std::to_string(Read(c.controlTicks)) + " control ticks";
}

const RunSummary::Registration kCarrierMessageSummary{"carrier messages", &DescribeCarrierMessages};

}  // namespace

void CharacterVariantB::ResetMessageCounts() {
    // A counter added to MessageCounts must be added to this list too, or it will carry over from
    // one run to the next.
    for (std::atomic<uint64_t>* count :
         {&g_counts.served, &g_counts.eventsDropped, &g_counts.effects, &g_counts.noises, &g_counts.cues,
          &g_counts.controlSteps, &g_counts.controlTicks})
        count->store(0, std::memory_order_relaxed);
}

// The base class fills the target first, because the remap at the end replaces the name already in
// it.
void CharacterVariantB::CopyStateRecordsOut(const SpawnParameterSet* source, StateExportRecord* target,
                                            int32_t a) {
    Character::CopyStateRecordsOut(source, target, a);
    if (target == nullptr || cuePlayer == nullptr || cuePlayer->remapKey == nullptr) return;
    if (target->kind != kCueEventType) return;
    // The value truncated to an integer is not 0 exactly when it is at least 1 in size.
    if (!(std::fabs(SpawnParameterSet::GetFloat(source, kCueValueParameter, 0.0f)) >= 1.0f)) return;
    target->name = CuePlayer::Remapped(cuePlayer, target->name);
}
