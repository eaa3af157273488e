/*
 * Turns named messages, module events and lifecycle calls into changes of variant E's state.
 * HandleMessage runs the class's own step and then passes the message to the base, except for an
 * event message that a reaction has taken. HandleModuleEvent instead keeps the events it knows and
 * passes on the rest, and two of those are rebuilt as messages and sent through HandleMessage. The
 * handlers cooperate through bits in two flag bytes and through time stamps that are compared with
 * the current time.
 */
#include <algorithm>
#include <atomic>

#include "character/class/character_type_ref.h"
#include "character/class/scalar_source.h"
#include "character/core/event_record_services.h"
#include "character/variants/character_variants.h"
#include "engine/actors/lifecycle_calls.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/presence_flags.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/data/keyed_vector.h"
#include "engine/effects/entity_instigator.h"
#include "engine/events/named_event_params.h"
#include "engine/events/named_event_source.h"
#include "engine/motion/projectile.h"
#include "engine/players/player_lookup_table.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/message_replies.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "events/event_service.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/sight/view_volume.h"
#include "world/attached_state.h"

namespace {

// The messages the class serves before the base.
constexpr uint64_t kStandDownMessage = 0x1d648a54a2262751;
constexpr uint64_t kItemStateQuery = 0x21c26515bdd825f4;
constexpr uint64_t kAllowApproachMessage = 0x2782b87131afdd18;
constexpr uint64_t kReleaseWindowMessage = 0x48fa1b4be9128ab1;
constexpr uint64_t kReactionStopMessage = 0x60177a97ecad7acb;
constexpr uint64_t kAllyReportMessage = 0x641069a1d26e0a0d;
constexpr uint64_t kForbidApproachMessage = 0x9582e1785a6411d7;
constexpr uint64_t kLaunchRequestMessage = 0x978cd48c8a8a8674;
constexpr uint64_t kNoticeTestMessage = 0x99be141b61596a91;
// A key for the child that a handled event message may attach, not a message id, though it sits
// among them.
constexpr uint64_t kReactionChildKey = 0x24b477ada208116c;
constexpr uint64_t kAlertMessage = 0x9e17f31e69713a16;
constexpr uint64_t kHoldWindowMessage = 0xbb434af286349ed0;
constexpr uint64_t kSuppressMessages[] = {0xbe475971cbc5efdb, 0xd697861b930efb4c, 0xe6773ecabe1fdd41};
constexpr uint64_t kActionEndMessage = 0xe0322e213426a76d;
constexpr uint64_t kCreateItemMessage = 0xeb782e281cd582e1;
constexpr uint64_t kAlertStampMessage = 0xffcdd69be2f92475;
constexpr uint64_t kAttachSenderMessage = 0xb52f77c35a4a261f;
constexpr uint64_t kLinkedReplyMessage = 0xfe595498fdcf12b8;
// Stands for an absent argument. A launch request whose argument equals this key is treated as if
// no key had been given.
constexpr uint64_t kDefaultKey = 0x784a7089a57078e0;
// Has the same value as kItemStateQuery, so the question sent to the active module is the one
// HandleMessage answers for this character.
constexpr uint64_t kActiveModuleItemQuery = 0x21c26515bdd825f4;
// The whole part sits above 32 fraction bits: 0x5dc is 1500, and the eight hex zeros after it are
// the fraction.
constexpr GameTime kSuppressSpan = 0x5dc00000000;     // whole part 1500
constexpr GameTime kEventSourceSpan = 0x5dc00000000;  // whole part 1500
constexpr GameTime kEventPointLife = 0xbb800000000;   // whole part 3000

// The module events the class takes.
constexpr uint64_t kEnterPairedEvent = 0x0653841a2eed3c23;
constexpr uint64_t kLeavePairedEvent = 0xb039d728df07e336;
constexpr uint64_t kSpawnEntryObjectEvent = 0xd7f82c91f9054cf6;
constexpr uint64_t kSpawnEitherObjectEvent = 0xe471060ac33a1940;
constexpr uint64_t kAnimationValueEvent = 0xe789e741747d46c5;
constexpr uint64_t kEventValueKey = 0x55e078051b737e66;
constexpr uint64_t kRaisedEventKey = 0xdca436da1ef6ed59;
constexpr uint64_t kAnimationParameterKey = 0x96d4c683b56f2fd0;
constexpr uint64_t kAnimationValueKey = 0xaee43d14f6953252;

// What the class raises and posts.
constexpr uint64_t kPairedBeginEvent = 0xa5afb639a27bb2ec;
constexpr uint64_t kPairedEndEvent = 0x1270a77bb7b07235;
constexpr uint64_t kLinkedLifeEndMessage = 0x775dfb799580a51e;
constexpr uint64_t kThresholdEvent = 0xfdb1cc5391a22a72;
constexpr uint64_t kSourceEvent = 0xac84a757da75708a;
constexpr uint64_t kScriptIdKey = 0xfbf1ac4d96ebd022;
constexpr uint64_t kValueKey = 0xdf8cbd67ba25b3e1;
constexpr uint64_t kSourceKindKey = 0xda377a85daaafa84;
constexpr uint64_t kSourceKindValue = 0x2138d2192571b218;
constexpr uint64_t kForcedReason[] = {0xf9236d1e24832c9a, 0xe11aca4625d26fa9};

// Bits of variantFlagsB and variantFlagsC this file reads and writes.
constexpr uint8_t kPairedBit = 0x04;
constexpr uint8_t kWindowForcedBit = 0x20;
constexpr uint8_t kEventSourceBit = 0x80;
constexpr uint8_t kStopRequestBit = 0x01;
constexpr uint8_t kApproachBit = 0x02;
// Shares its value with kPairedBit but lives in the other byte. Paired, window and event source
// bits belong to variantFlagsB; stop, approach and animation value bits belong to variantFlagsC.
constexpr uint8_t kAnimationValueBit = 0x04;
// Bits of the character's status word that keep its value events from being raised.
constexpr uint64_t kSilentStatusBits = 0x05;
// The event record's two extra flags, in its first flag byte.
constexpr uint8_t kRecordFirstExtra = 0x01;
// The first extra lets a record reach the player's lookup without the entry's forwarding; the
// second lets a direct record's instigator become the event source.
constexpr uint8_t kRecordSecondExtra = 0x02;
// The scalar source's state while it holds: event messages pass straight to the base then.
constexpr int32_t kHeldSourceState = 4;

CharacterVariantE::MessageCounts g_messageCounts;

void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

bool IsOneOf(uint64_t id, const uint64_t* ids, size_t count) {
    return std::find(ids, ids + count, id) != ids + count;
}

// The first argument when the message carries exactly one, else the default key.
uint64_t ArgOrDefault(const NamedMessage* message) {
    // A message with two or more arguments also yields the default key, not its first argument.
    return message->argCount == 1 ? message->Arg(0).GetKey() : kDefaultKey;
}

// The event the class raises with the source's script id as its one value.
void RaiseForSource(uint64_t event, const WorldEntity* source) {
    // The vector works in this stack array, which has room for exactly the one value inserted
    // below; a second key needs a larger array and capacity. The source is read without a test, so
    // callers must pass a live one.
    KeyedValue storage[1];
    LockedKeyVector values;
    values.vector = SortedKeyVector{storage, 1, 0};
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(&values, &result, &kScriptIdKey, TypedValue::MakeKey(source->scriptId));
    EventService::RaiseForEntity(EventService::Get(), event, source->GetHandle(), &values,
                                 EventInstanceHandle{}, nullptr, 0);
}

void PostFromCharacter(const CharacterVariantE* character, uint64_t event) {
    PostNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), event, EntityHandle{});
}

// The subject test: the character's primary knowledge is about the object.
bool IsPrimarySubject(const CharacterVariantE* character, const WorldEntity* object) {
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    return primary != nullptr && primary->GetSubjectEntity() == object;
}

// A direct record from the player tells the player's character lookup about this character,
// when the character knows the player and forwards to attackers, or when the record asks.
void UpdatePlayerLookup(CharacterVariantE* character, const EventMessage* record, const WorldEntity* sender) {
    // All three must hold: a live sender, that sender being the player's character, and a record
    // of the character kind.
    if (sender == nullptr || sender != GetPlayerCharacter() || record->kind != kEventKindCharacter) return;
    const Character* player = Character::Cast(const_cast<WorldEntity*>(sender));
    if (player == nullptr) return;
    const VariantEEntry* entry = character->requiredEntry;
    // Forwarding needs the entry's setting and also that the player is the subject of this
    // character's primary knowledge. The record's first extra flag stands in for both.
    const bool forwarded =
        entry != nullptr && entry->forwardEventsToAttacker != 0 && IsPrimarySubject(character, sender);
    if (!forwarded && (record->flagsA & kRecordFirstExtra) == 0) return;
    PlayerLookupTable::NoteCharacter(player->characterLookup, character);
    Count(g_messageCounts.lookupUpdates);
}

// Whether the tracked record already holds its subject firmly enough to keep a new source out.
bool TrackedRecordHolds(const CharacterVariantE* character) {
    const KnowledgeEntryBase* tracked = Character::GetTrackedKnowledgeRecord(character);
    return tracked != nullptr && (tracked->StateTestD() || tracked->StateTestA());
}

// The event message's steps before the reaction: the player's lookup may hear of it, and the
// instigator behind the sender may become the stored event source.
void NoteEventSource(CharacterVariantE* character, const EventMessage* record) {
    const bool direct = record->kind == kEventKindCharacter;
    const WorldEntity* sender = record->source.ResolveAndTouch();
    UpdatePlayerLookup(character, record, sender);
    const WorldEntity* instigator = EntityInstigator::Get(sender);
    if (instigator == nullptr) return;
    const GameTime now = NowOf(character);
    // The never value is tested first, so it does not enter the subtraction. An age of exactly
    // 1500 is not yet stale; anything above it is.
    const bool stale = character->lastEventSourceStamp == kNeverTime ||
                       now - character->lastEventSourceStamp > kEventSourceSpan;
    // The second extra flag counts only on a direct record, while a listed type hash counts on any
    // kind.
    const bool forced = (direct && (record->flagsA & kRecordSecondExtra) != 0) ||
                        IsOneOf(record->typeHash, kForcedReason, std::size(kForcedReason));
    // A new source is stored only when the old stamp is stale, the tracked record does not hold
    // its subject, and the record forces it. Failing any one keeps the present source.
    if (!stale || TrackedRecordHolds(character) || !forced) return;
    character->variantFlagsB |= kEventSourceBit;
    character->eventSource = instigator->GetHandle();
    Count(g_messageCounts.eventSources);
}

// The sender's object goes to the character's step attachment; a stale sender detaches.
void AttachSender(CharacterVariantE* character, const NamedMessage* message) {
    character->stepAttachment.Attach(message->sender.ResolveAndTouch());
}

// Every linked entity joins the message's replies in order, a stale one as null.
void ReplyWithLinked(const CharacterVariantE* character, const NamedMessage* message) {
    // A null reply for a stale handle keeps reply positions in step with the linked list. Only
    // replies the message accepts are counted.
    for (uint32_t i = 0; i < character->linkedCount; ++i)
        if (AppendNamedMessageReply(message, character->linked[i].ResolveAndTouch()))
            Count(g_messageCounts.replies);
}

// Ally report: an E character X tells this one that they track the same entity.
void HandleAllyReport(CharacterVariantE* character, const NamedMessage* message) {
    EntityHandle argument;
    EventArg::GetHandle(message->Arg(0), &argument);
    CharacterVariantE* ally = CharacterVariantE::Cast(argument.Resolve());
    if (ally == nullptr) return;
    EntityHandle tracked;
    Character::GetTrackedHandle(character, &tracked);
    const WorldEntity* target = tracked.Resolve();
    EntityHandle allyTracked;
    ally->GetFallbackTrackedHandle(&allyTracked);
    if (target == nullptr || allyTracked != tracked) return;
    if (GetAttachedStateB(tracked) == nullptr) return;
    // The wait and both radii come from the ally's type record, not from this character's own.
    const CharacterTypeRecord* type = ally->typeRef.typeRecord;
    if (type == nullptr) return;
    const GameTime now = NowOf(character);
    // A character with no contact so far skips the wait. Otherwise the report is dropped until
    // contactWait seconds have passed since the last contact.
    if (character->lastContactStamp != kNeverTime &&
        now - character->lastContactStamp < SecondsToClockTicks(type->contactWait))
        return;
    const Vec4 at = PositionOf(character);
    // Radii are squared to match squared distances: a target radius of 5 gives 25, so a target 4
    // units away (16) is near and one at exactly 5 is not. A zero radius matches nothing.
    const float targetReach = type->allyTargetRadius * type->allyTargetRadius;
    const float allyReach = type->allyRadius * type->allyRadius;
    if (DistanceSquared3(PositionOf(target), at) < targetReach ||
        DistanceSquared3(PositionOf(ally), at) < allyReach)
        character->SetAlerted(true);
}

// Launch request: from the last event point, while it is fresh, toward the keyed vector.
void HandleLaunchRequest(CharacterVariantE* character, const NamedMessage* message) {
    if (Character::GetPrimaryKnowledgeRecord(character) == nullptr) return;
    // A point aged 3000 or more is too old to launch from, and the held item is destroyed instead.
    if (NowOf(character) - character->eventPointStamp >= kEventPointLife) {
        CharacterVariantE::ReleaseEntryItem(character);
        return;
    }
    const uint64_t key = ArgOrDefault(message);
    // Stays zero when the socket set does not know the key. There is room for two vectors, but
    // only the first is used as the aim.
    Vec4 aim[2] = {};
    uint8_t index = ParameterSet::kNoIndex;
    if (ParameterSet::TryGet(character->socketSet, key, &index))
        ParameterSet::GetVector(character->socketSet, index, aim);
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    // Uses the character's present position and rotation, so the point moves with the body: one
    // stored 2 units ahead is still 2 units ahead after a turn.
    Vec4 origin = world.position + Transform::Rotate(&world, character->launchPointLocal);
    // Changes the origin in place, and has to come before the solve so that the motion starts from
    // the point the launch really uses.
    character->ClampPointToFacingCone(&origin);
    CharacterVariantE::LaunchProfile profile;
    character->GetLaunchProfile(&profile);
    const Vec4 motion = Trajectory::Solve(origin, aim[0], profile.speed).velocity;
    CharacterVariantE::LaunchEntryItem(character, aim[0], origin, motion, key != kDefaultKey);
}

// Notice test: the sender counts as noticed within the reach of the character's sight profile.
void HandleNoticeTest(CharacterVariantE* character, const NamedMessage* message) {
    const WorldEntity* sender = message->sender.ResolveAndTouch();
    if (sender == nullptr) return;
    const SightProfile* profile =
        VariantSelector::SelectForTarget(&character->variantSelector, nullptr, true);
    if (profile == nullptr) return;
    const float reach = GetLastPointValue(&profile->primaryView);
    if (reach * reach >= DistanceSquared3(PositionOf(sender), PositionOf(character)))
        character->noticeStamp = NowOf(character);
}

// The length of the clip the argument names, as the character's animation files it; 0 when it
// files no such clip.
float NamedClipSeconds(CharacterVariantE* character, uint64_t clipKey) {
    ClipHandle handle;
    // FindClip fills the handle that is resolved below. A clip that is filed but does not resolve
    // also gives 0, so the caller adds no extra delay.
    if (AnimationComponent::FindClip(Entity::GetAnimationComponent(character), &handle, clipKey) == nullptr)
        return 0.0f;
    const AnimClip* clip = ResourceHandle::Resolve(&handle);
    return clip != nullptr ? AnimClip::GetDuration(clip) : 0.0f;
}

// The next action waits out the entry's delay, and the named clip's length beside it.
void HandleActionEnd(CharacterVariantE* character, const NamedMessage* message) {
    const VariantEEntry* entry = CharacterVariantE::GetRequiredEntry(character);
    const float clip = message->argCount > 0 ? NamedClipSeconds(character, message->Arg(0).GetKey()) : 0.0f;
    // The clip moves both ends of the range and keeps its width: delays of 1 and 3 with a 0.5
    // second clip become 1.5 and 3.5.
    CharacterVariantE::EndPendingAction(character, entry->actionDelayMin + clip,
                                        entry->actionDelayMax + clip);
}

// Delivers a module event to the character's own handler as the message of the same id.
void DeliverAsMessage(CharacterVariantE* character, uint64_t id, const NamedEventParams* params) {
    const NamedEventParams::Parameter* value = NamedEventParams::Find(params, kEventValueKey);
    NamedMessage message;
    message.id = id;
    message.sender = character->GetHandle();
    message.AddArg(TypedValue::MakeKey(value != nullptr ? value->value : kDefaultKey));
    character->HandleMessage(&message);
}

void ApplyAnimationValue(CharacterVariantE* character, const NamedEventParams* params) {
    // While this bit is set, further value events are ignored. It is set only after a value has
    // been written, so an event that lacks a parameter does not spoil the chance of a later one.
    if ((character->variantFlagsC & kAnimationValueBit) != 0) return;
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    if (animation == nullptr) return;
    const NamedEventParams::Parameter* name = NamedEventParams::Find(params, kAnimationParameterKey);
    const NamedEventParams::Parameter* value = NamedEventParams::Find(params, kAnimationValueKey);
    if (name == nullptr || value == nullptr) return;
    AnimParameter* parameter = AnimationComponent::AddParameter(animation, name->value);
    if (parameter == nullptr) return;
    AnimParameter::SetFloat(parameter, NamedEventParams::AsFloat(value), 0.0f, 0);
    character->variantFlagsC |= kAnimationValueBit;
}

}  // namespace

// Works for any character, not only variant E, though it is counted among this class's messages.
// Either of the two silent bits is enough to keep the event back.
void PostCharacterValueEvent(uint64_t event, const Character* character, uint64_t value) {
    if ((character->stateFlags & kSilentStatusBits) != 0) return;
    // Three slots for the three inserts below; another key needs both the array and the capacity
    // raised.
    KeyedValue storage[3];
    LockedKeyVector values;
    values.vector = SortedKeyVector{storage, 3, 0};
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(&values, &result, &kScriptIdKey,
                                    TypedValue::MakeKey(character->scriptId));
    LockedKeyVector::InsertOrAssign(&values, &result, &kValueKey, TypedValue::MakeKey(value));
    LockedKeyVector::InsertOrAssign(&values, &result, &kSourceKindKey, TypedValue::MakeKey(kSourceKindValue));
    EventService::RaiseWithValues(EventService::Get(), event, &values, EventInstanceHandle{}, nullptr, 0);
    Count(g_messageCounts.valueEvents);
}

void CharacterVariantE::SetAlerted(bool on) {
    alerted = on ? 1 : 0;
}

// Does not test whether the mode is already on, so a repeated call posts the begin event again.
void CharacterVariantE::EnterPairedMode() {
    variantFlagsB |= kPairedBit;
    PostFromCharacter(this, kPairedBeginEvent);
}

void CharacterVariantE::LeavePairedMode() {
    // The complement is computed as an int, so the cast brings it back to the width of the flag
    // byte.
    variantFlagsB &= static_cast<uint8_t>(~kPairedBit);
    PostFromCharacter(this, kPairedEndEvent);
}

bool CharacterVariantE::AskActiveModuleItemState(CharacterVariantE* character) {
    return Character::SendToActiveModule(character, kActiveModuleItemQuery);
}

// Messages the switch does not know still reach the base below, so a case that ends in break adds
// to the base's handling and does not replace it. The spawn results are not read here; the spawn
// methods keep the flags and counts.
void CharacterVariantE::HandleMessage(NamedMessage* message) {
    Count(g_messageCounts.messages);
    const GameTime now = NowOf(this);
    EntrySpawnResult spawned;
    switch (message->id) {
        case kSpawnSecondaryObjectMessage:
            // Passes replicated as true, which keeps SpawnPlacedObject from sending the command to
            // the peers again.
            SpawnSecondaryObject(this, &spawned, Vec4{}, true);
            break;
        case kStandDownMessage:
            SetAlerted(false);
            break;
        case kItemStateQuery:
            message->result = TypedValue::MakeBool(entryItemHandle.IsValid());
            break;
        case kAllowApproachMessage:
            variantFlagsC |= kApproachBit;
            break;
        case kEventMessageId:
            // True means that a reaction took the message, and returning here keeps the base from
            // handling it a second time.
            if (HandleEventMessage(message)) return;
            break;
        case kReleaseWindowMessage:
            variantFlagsB &= static_cast<uint8_t>(~kWindowForcedBit);
            break;
        case kReactionStopMessage:
            // The stop request is recorded only while entry 1 is selected; at other times the
            // message changes nothing here.
            if (selectedEntry == 1) variantFlagsC |= kStopRequestBit;
            break;
        case kAllyReportMessage:
            HandleAllyReport(this, message);
            break;
        case kSpawnEntryObjectMessage:
            SpawnEntryObject(this, &spawned, true);
            break;
        case kForbidApproachMessage:
            variantFlagsC &= static_cast<uint8_t>(~kApproachBit);
            break;
        case kLaunchRequestMessage:
            HandleLaunchRequest(this, message);
            break;
        case kNoticeTestMessage:
            HandleNoticeTest(this, message);
            break;
        case kAlertMessage:
            // An alert message that arrives between a hold and a release is dropped, not saved for
            // later.
            if ((variantFlagsB & kWindowForcedBit) == 0) SetAlerted(true);
            break;
        case kHoldWindowMessage:
            // A hold ends the present alert as well as blocking new alert messages. The release
            // only lifts the block and does not bring the alert back.
            SetAlerted(false);
            variantFlagsB |= kWindowForcedBit;
            break;
        case kActionEndMessage:
            HandleActionEnd(this, message);
            break;
        case kCreateItemMessage:
            CreateEntryItem(this, ArgOrDefault(message));
            break;
        case kAlertStampMessage:
            lastAlertStamp = now;
            break;
        case kAttachSenderMessage:
            AttachSender(this, message);
            break;
        case kLinkedReplyMessage:
            ReplyWithLinked(this, message);
            break;
        // The suppress ids are matched here. With suppressUntil at 5000, a message at 4000 moves
        // it to 5500, while one at 3000 would give 4500 and so leaves 5000.
        default:
            // Raising the reaction window never shortens one already open.
            if (IsOneOf(message->id, kSuppressMessages, std::size(kSuppressMessages)))
                suppressUntil = std::max(suppressUntil, now + kSuppressSpan);
            break;
    }
    Character::HandleMessage(message);
}

// False sends the message on to the base and true ends its handling. A missing record or a
// reaction that declines therefore falls back to the base.
bool CharacterVariantE::HandleEventMessage(NamedMessage* message) {
    if (scalarSource != nullptr && scalarSource->GetState(0) == kHeldSourceState) return false;
    const EventMessage* record = GetFirstListItem(message);
    if (record == nullptr) return false;
    // Runs before the reaction and whatever its outcome, so the stored source and the player's
    // lookup can change even when the reaction declines.
    NoteEventSource(this, record);
    bool handled = false;
    ReactToEventMessage(message, &handled);
    if (!handled) return false;
    // A reaction that took the message ends its handling here, with the attached child for
    // records that ask for one.
    if ((record->flagsA & 0x40) != 0)
        Character::SpawnOrUpdateAttachedChild(this, kReactionChildKey, record->hit.amount);
    return true;
}

// An event without parameters has no name to switch on, so the base decides about it.
bool CharacterVariantE::HandleModuleEvent(const NamedEventSource* event) {
    const NamedEventParams* params = event != nullptr ? event->params : nullptr;
    if (params == nullptr) return Character::HandleModuleEvent(event);
    EntrySpawnResult spawned;
    switch (params->name) {
        case kEnterPairedEvent:
            EnterPairedMode();
            return true;
        case kLeavePairedEvent:
            LeavePairedMode();
            return true;
        // These two ids serve as both module event and message, so one handler covers both routes.
        case kLaunchRequestMessage:
        case kCreateItemMessage:
            DeliverAsMessage(this, params->name, params);
            return true;
        case kSpawnEntryObjectEvent:
            // Passes replicated as false because the spawn begins here; in a networked session
            // SpawnPlacedObject may then send the command to the peers.
            SpawnEntryObject(this, &spawned, false);
            return true;
        case kSpawnEitherObjectEvent: {
            // The action gate picks the object: open gives the entry object, closed the secondary
            // one at zero offset.
            if (ActionGate())
                SpawnEntryObject(this, &spawned, false);
            else
                SpawnSecondaryObject(this, &spawned, Vec4{}, false);
            const NamedEventParams::Parameter* raised = NamedEventParams::Find(params, kRaisedEventKey);
            // Raised when the parameter is present, whether or not the spawn gave an object, and
            // for this character's script id alone.
            if (raised != nullptr)
                EventService::RaiseForEntities(EventService::Get(), raised->value, 1, &scriptId, nullptr,
                                               EventInstanceHandle{}, nullptr, 0);
            return true;
        }
        case kAnimationValueEvent:
            ApplyAnimationValue(this, params);
            return true;
        default:
            return Character::HandleModuleEvent(event);
    }
}

// The base runs first. The linked entities are then told, the entry object's cooldown is turned
// into the spawned flag, and the engine is notified if the entry has a value for it.
void CharacterVariantE::OnLifecycleEvent() {
    Character::OnLifecycleEvent();
    if (presenceRecord != nullptr && presenceRecord[1] != 0)
        PresencePool::ClearFlagBits(presenceRecord, kPresenceFlag);
    for (uint32_t i = 0; i < linkedCount; ++i) {
        // The linked handle is sent as stored, without resolving it here, and the reply is not
        // read.
        TypedValue reply;
        SendNamedMessage(&reply, linked[i], kLinkedLifeEndMessage, EntityHandle{});
    }
    const VariantEEntry* entry = GetRequiredEntry(this);
    const double since = TimeToSeconds(NowOf(this) - lastEntryObjectStamp);
    // With a cooldown of 30 seconds, an attempt 12 seconds ago raises the flag and
    // CanSpawnEntryObject then refuses; one 45 seconds ago leaves the flag as it is.
    if (since < entry->entryObjectCooldownSeconds) variantFlagsB |= kEntryObjectSpawned;
    // Zero turns the notification off; any other value is passed along with the seconds since the
    // last object attempt.
    if (entry->lifecycleEngineValue != 0.0f) {
        EngineLifecycle::Notify(this, entry->lifecycleEngineValue, since);
        Count(g_messageCounts.lifecycleCalls);
    }
    if (selectedEntry == 1) ReleaseReactionOwner(scriptId);
}

// Spawns the entry object on the way out if it has not been spawned, the gate is open and actions
// are blocked. A negative entryObjectRespawnSeconds turns this off, while zero allows it. The base
// call comes last because the spawn still needs the character's handle and position.
int32_t CharacterVariantE::OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) {
    const VariantEEntry* entry = requiredEntry;
    if (entry != nullptr && ActionGate() && (variantFlagsB & kEntryObjectSpawned) == 0 && IsActionBlocked() &&
        entry->entryObjectRespawnSeconds >= 0.0f) {
        EntrySpawnResult spawned;
        SpawnEntryObject(this, &spawned, false);
    }
    if (selectedEntry == 1) ReleaseReactionOwner(scriptId);
    return Character::OnRemoveFromWorld(a, b, c);
}

// Reads the scalar value on both sides of the base call, since the base is what applies the hit,
// and raises an event when the value falls to or through the threshold.
void CharacterVariantE::ApplyEventHit(const EventMessage* event, HitResult* result, bool report,
                                      bool evaluation) {
    const float before = scalarSource != nullptr ? scalarSource->GetValue() : 0.0f;
    Character::ApplyEventHit(event, result, report, evaluation);
    const float after = scalarSource != nullptr ? scalarSource->GetValue() : 0.0f;
    // Tested only after the base has applied the hit, so these cases skip the event and not the
    // hit.
    if (ActionGate() || requiredEntry == nullptr || event == nullptr) return;
    const float threshold = requiredEntry->valueThreshold;
    // Only the crossing counts. With a threshold of 25, going from 40 to 25 or to 20 raises the
    // event, while 25 to 10 does not, because the value was not above it before. A threshold of
    // zero or less turns it off, and without a scalar source both readings are 0 and nothing
    // crosses.
    if (!(threshold > 0.0f && before > threshold && after <= threshold)) return;
    const WorldEntity* source = event->source.Resolve();
    // Sources that are not characters are not reported.
    if (Character::Cast(const_cast<WorldEntity*>(source)) == nullptr) return;
    RaiseForSource(kThresholdEvent, source);
    Count(g_messageCounts.thresholdEvents);
}

// Reached through the registered class step below. It reports only while the source still resolves
// and the entry asks for source events.
void CharacterVariantE::RecordEventStatistics(const EventMessage* record) {
    const WorldEntity* source = record != nullptr ? record->source.Resolve() : nullptr;
    if (source == nullptr || requiredEntry == nullptr || requiredEntry->reportSourceEvents == 0) return;
    RaiseForSource(kSourceEvent, source);
    Count(g_messageCounts.sourceEvents);
}

namespace {

// Variant E's part of every character's event-record statistics.
void RecordVariantEStatistics(Character* character, const EventMessage* record) {
    // The cast filters out other characters, since the step may be given any of them.
    if (CharacterVariantE* e = CharacterVariantE::Cast(character)) e->RecordEventStatistics(record);
}

// The initializer does the work: it registers the step during static initialization, and the
// stored bool is not read in this code.
const bool kStatisticsStepRegistered = SetEventRecordClassStep(&RecordVariantEStatistics);

}  // namespace

CharacterVariantE::MessageCounts& CharacterVariantE::GetMessageCounts() {
    return g_messageCounts;
}

// Clears the counters one at a time, so counts made meanwhile may remain. Value events from other
// kinds of character are cleared too, because they share this set.
void CharacterVariantE::ResetMessageCounts() {
    for (std::atomic<uint64_t>* count :
         {&g_messageCounts.messages, &g_messageCounts.eventSources, &g_messageCounts.valueEvents,
          &g_messageCounts.thresholdEvents, &g_messageCounts.sourceEvents, &g_messageCounts.lookupUpdates,
          &g_messageCounts.replies, &g_messageCounts.lifecycleCalls})
        count->store(0, std::memory_order_relaxed);
}
