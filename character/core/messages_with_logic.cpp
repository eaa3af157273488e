// The message ids a character serves with several steps of their own: they test its state,
// look for other characters, build knowledge records, forward the message or answer by
// asking someone else. Each id is consumed, also when a step finds nothing to act on.

#include <cmath>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/core/event_record_services.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_result.h"
#include "character/core/interactive_entity.h"
#include "character/core/message_payload_record.h"
#include "components/character_component19.h"
#include "components/character_component5.h"
#include "components/table_parts.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/message_hooks.h"
#include "engine/actors/stimulus_source.h"
#include "engine/bodies/entity_body_record.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/data/named_records.h"
#include "engine/data/record_registry.h"
#include "engine/interaction/item_users.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/players/player_registry.h"
#include "engine/players/reference_list.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/handle_holder.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "knowledge/stimulus_ring.h"
#include "options/local_player_team.h"
#include "world/entity_events.h"

namespace {

constexpr uint64_t kApplyRecordMessage = 0x55359e1822896248;
constexpr uint64_t kAwarenessEvent = 0x5f595c67e94775d3;
constexpr uint64_t kSelfKey = 0xfbf1ac4d96ebd022;
constexpr uint64_t kOtherKey = 0x16f3e46051eee3e8;
constexpr uint64_t kAllyCallA = 0x73cf5df5bd2db88c;
constexpr uint64_t kAllyCallB = 0xa4e256b998a3e545;
constexpr uint64_t kStimulusKey = 0xd3450dcfeaf37727;
constexpr uint8_t kControllerQuietBit = 0x08;  // the marked controller's flags
constexpr uint64_t kAlarmStimulus = 0x373bf5a36023cd3;
constexpr uint64_t kCallStimulus = 0x969de45f08cf7ced;
constexpr uint64_t kStimulusStateBit = uint64_t{1} << 24;  // the entity state word
constexpr uint64_t kSwitchKey = 0xfa0d5ebadf3635ab;
constexpr uint64_t kTimedEffectRecord = 0xe37ad5d236403cba;
constexpr uint64_t kWorldFlagsEvent = 0x868cc6fe00c08342;
constexpr uint64_t kSelfHitDirect = 0x27fd172670080039;
constexpr uint64_t kSelfHitArea = 0x2de6cc44ea883d00;
constexpr uint64_t kSelfHitImpact = 0x5828821271101316;
constexpr uint64_t kLethalSignal = 0x545b26172b9f448f;
constexpr float kLethalThreshold = 1.0f;
constexpr float kPlayerNearLimit = 10.0f;
constexpr uint8_t kKeepsThrowObjectBit = 0x04;  // statusFlags byte 8, the reaction byte
constexpr float kLethalStateValue = 1.0f;
constexpr float kLethalBlendSeconds = 0.2f;
constexpr int32_t kStatsServiceId = 9;
// Record codes 4 to 7 turn the equipment on, code 8 off.
constexpr int32_t kEquipCodeFirst = 4;
constexpr int32_t kEquipCodeLast = 7;
constexpr int32_t kUnequipCode = 8;
constexpr uint8_t kFlagBRecorded = 0x08;  // the event's second flag byte
constexpr uint8_t kFlagCRecorded = 0x40;
constexpr uint8_t kFlagARecorded = 0x01;        // the event's first flag byte
constexpr GameTime kRefreshGap = 0x1e00000000;  // 30 s
constexpr uint8_t kRefreshRequestBit = 0x08;
constexpr uint8_t kFullSpawnPartsFlag = 0x02;  // bit 1 of entityFlags
constexpr uint8_t kAwarenessQuietBit = 0x08;   // statusFlags byte 6
constexpr uint8_t kDebugMarkBit = 0x02;        // statusFlags byte 12
constexpr uint8_t kReactionRecordBit = 0x10;   // statusFlags byte 8
constexpr uint8_t kLimpWhenBlockedBit = 0x80;  // entityFlags2
constexpr int32_t kLimpBodyMode = 2;
constexpr float kSearchLimit = 30.0f;
constexpr float kDefaultHitAmount = 10.0f;
constexpr float kSelfHitDistance = 1.0f;
constexpr float kTimedEffectDefault = 1.0f;
constexpr float kTinyLength = 1e-6f;
constexpr int64_t kDebugTextLifetime = int64_t{2} << 32;
// Effective names that raise no awareness event: they name no attacker worth telling.
constexpr uint64_t kQuietNames[] = {0x908b1604867e8e0, 0x9bce620f9238400f, 0xa5d778999ff019ff};

// What message 0x48ef938d7d8ad4fe hands over: a notify mode, a range and a direction.
struct NotifySettings {
    uint16_t mode;
    float range;
    Vec4 direction;
};

// Scripts send these ids, so the object argument is read with a test: a missing argument or
// one of another tag reads as null.
const void* ObjectArg(const NamedMessage* m, int32_t i) {
    const TypedValue& value = m->Arg(i);
    if (value.tag == ValueTag::Record || value.tag == ValueTag::Owned || value.tag == ValueTag::MessageRecord)
        return value.GetPointer();
    return nullptr;
}

EntityHandle ArgHandle(const NamedMessage* m, int32_t i) {
    EntityHandle handle;
    return *EventArg::GetHandle(m->Arg(i), &handle);
}

EntityHandle SenderHandle(const NamedMessage* m) {
    const WorldEntity* sender = m->sender.ResolveAndTouch();
    return sender != nullptr ? sender->GetHandle() : EntityHandle{};
}

// Two records delivered to the character itself, argument 0's key first.
void DeliverTwoRecords(Character* c, const NamedMessage* m) {
    if ((c->flags & kFullSpawnPartsFlag) == 0) return;
    for (int32_t i = 0; i < 2; ++i) {
        MessagePayloadRecord record{};
        record.kind = 1;
        record.valueA = MessagePayloadRecord::kDefaultValue;
        record.valueB = MessagePayloadRecord::kDefaultValue;
        record.key = m->Arg(i).GetKey();
        TypedValue out;
        SendNamedMessage(&out, c->GetHandle(), kApplyRecordMessage, SenderHandle(m),
                         TypedValue::MakePointer(&record, ValueTag::MessageRecord));
    }
}

// The engine keeps the character referenced whatever the settings say, even without them.
void ApplyNotifySettings(Character* c, const NamedMessage* m) {
    if (m->argCount != 1) return;
    ReferenceList::Add(GetGlobalReferenceList(), c->scriptId);
    const auto* settings = static_cast<const NotifySettings*>(ObjectArg(m, 0));
    if (settings == nullptr) return;
    const uint16_t mode = settings->mode;
    c->notifyMode = mode;
    c->targetNotifyFlags =
        static_cast<uint8_t>((c->targetNotifyFlags & ~0x01) | (mode == 1 || mode == 3 ? 1 : 0));
    if (mode >= 1 && mode <= 3) {
        c->notifyRange = settings->range;
        const Vec4& d = settings->direction;
        const float length = Length3(d);
        c->notifyDirection =
            length * length > kTinyLength ? d * (1.0f / length) : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    }
}

void SetTimedEffect(Character* c, const NamedMessage* m) {
    const auto* record = static_cast<const float*>(NameRegistry::Get(kTimedEffectRecord));
    const float a = record != nullptr ? record[0] : kTimedEffectDefault;
    const float b = record != nullptr ? record[1] : kTimedEffectDefault;
    const float d = EventArg::GetFloat(m->Arg(0), 0.0f);
    c->timedEffect = Character::TimedEffect{0, a, b, Vec4{}, 1, NowOf(c) + SecondsToTime(d)};
}

EquipmentComponent* EquipmentOf(const Character* c) {
    const CharacterComponentTable* table = c->GetComponentTable();
    return table != nullptr ? table->GetEquipmentComponent() : nullptr;
}

CharacterComponent5* HeldItemComponentOf(Character* c) {
    return dynamic_cast<CharacterComponent5*>(Character::GetComponentOfOwner(c, 5));
}

// A character of a group announces the player: bit 1 (argument 0) keeps it quiet, bits 2 and 0
// (arguments 1 and 2) go with the announcement.
void PostPlayerEvent(Character* c, const NamedMessage* m) {
    if (Character::GetCoordinator(c) == nullptr) return;
    const uint8_t flags = static_cast<uint8_t>((EventArg::GetBool(m->Arg(0), false) ? 0x02 : 0) |
                                               (EventArg::GetBool(m->Arg(1), false) ? 0x04 : 0) |
                                               (EventArg::GetBool(m->Arg(2), false) ? 0x01 : 0));
    if ((flags & 0x02) != 0) return;
    const WorldEntity* player = GetPlayerCharacter();
    const KnowledgeEntryBase* known =
        player != nullptr ? ActorKnowledge::FindNewestByHandle(c->knowledge, player->GetHandle()) : nullptr;
    EventPost::Send(c, known, false, &flags);
}

// The record's entity replaces the one the character held: the old one leaves the world.
void TakeMessageEntity(Character* c, const NamedMessage* m) {
    if (WorldEntity* old = c->messageEntity.ResolveAndTouch()) old->Remove();
    c->messageHolder = c->GetHandle();
    const WorldEntity* named = m->sender.Resolve();
    c->messageEntity = named != nullptr ? named->GetHandle() : EntityHandle{};
}

// Applies a record to the character: its kind and code reach the equipment, the slot-0
// module decides through the message hooks whether the character takes the record's entity.
void TakeRecord(Character* c, NamedMessage* m) {
    const auto* r = static_cast<const MessagePayloadRecord*>(ObjectArg(m, 0));
    Character::TraceMessage(c, "apply a message record", r != nullptr ? "with a record" : "without a record");
    if (r != nullptr && (r->kind == 0 || r->kind == 2))
        if (CharacterComponent5* c5 = HeldItemComponentOf(c)) c5->OnRecordKind(r->kind);
    if (EquipmentComponent* eq = EquipmentOf(c)) {
        if (Character::IsItemActionActive(c)) eq->OnModuleWaiting();
        if (r != nullptr && c->GetPrimaryItem() != nullptr) {
            if (r->code >= kEquipCodeFirst && r->code <= kEquipCodeLast) eq->ApplyCode(true, 0, 0, 0, false);
            if (r->code == kUnequipCode) eq->ApplyCode(false, 0, 0, 0, false);
        }
    }
    if (m->argCount != 1) {
        AssertReport("m->argCount == 1", "a message record message carries exactly one argument");
        return;
    }
    BehaviourModule* m0 = BehaviourModuleTable::GetModule(c->behaviourModules, 0);
    const HandleHolder h(c);
    const void* known = nullptr;
    if (r != nullptr &&
        RecordRegistry::Find(&known, r->key, (r->flags & MessagePayloadRecord::kSpawnFlag) != 0) &&
        m0 != nullptr)
        BehaviourModule::SetActivationRequestB(m0, true);
    // The requests are read again after the answer: a refused record withdraws request B.
    const auto requested = [m0] {
        return m0 != nullptr && (m0->flags & (BehaviourModule::kRequestA | BehaviourModule::kRequestB)) != 0;
    };
    const bool ask = m0 == nullptr || requested() || Character::IsLiveTargetOfTrackedClass(c) ||
                     Character::GetActiveModule(c) == m0;
    bool answer = false;
    if (ask) {
        MessageHookA(m, &h);
        answer = EventArg::GetBool(m->result, false);
    }
    if (!answer && m0 != nullptr) BehaviourModule::SetActivationRequestB(m0, false);
    if (m0 == nullptr) return;
    const bool ok = requested() ? answer : MessageHookK(m, &h);
    if (!ok) return;
    Character::ResetControlRecord(c, 1, 0, 0, false);
    c->messageRecordByte = 0;
    c->messageAnswer = answer ? 1 : 0;
    if (!requested()) TakeMessageEntity(c, m);
    if (r != nullptr) c->messageRecordByte = r->recordByte;
    m->result = TypedValue::MakeBool(true);
    c->statusFlags[8] |= kReactionRecordBit;
}

// Whatever the module decided, a blocked character that asks for it goes limp at once.
void ApplyRecord(Character* c, NamedMessage* m) {
    TakeRecord(c, m);
    if (!c->IsActionBlocked() || (c->flags2 & kLimpWhenBlockedBit) == 0) return;
    if (EntityBodyRecord* body = EntityBodyRecords::Find(c))
        EntityBodyRecord::SetMode(body, kLimpBodyMode, 0.0f);
}

// The equipment takes the code of the message's first byte: on when it is 0.
void ResetEquipment(Character* c, const NamedMessage* m) {
    if (m->argCount != 1 || c->GetPrimaryItem() == nullptr) return;
    if (EquipmentComponent* eq = EquipmentOf(c)) eq->ApplyCode(m->Arg(0).LowByte() == 0, 0, 0, 0, false);
}

// Tells the nearest coordinated ally that may act where the character is.
void CallNearestAlly(Character* c, const NamedMessage* m) {
    uint64_t key = 0;
    EventArg::GetInt(m->Arg(0), &key, 0);
    if (key != kAllyCallA && key != kAllyCallB) return;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr || !(c->IsActionBlocked() || c->IsBusyState())) return;
    Transform probe;
    const Vec4 p = c->GetProbeTransform(&probe)->position;
    Character* best = nullptr;
    float bestDistance = kSearchLimit;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member == c || member->IsActionBlocked()) continue;
        if (DistanceSquared3(member->transform.position, p) > kSearchLimit * kSearchLimit) continue;
        float d = 0.0f;
        if (member->NavTryDistanceTo(p, &d) && d < bestDistance) {
            best = member;
            bestDistance = d;
        }
    }
    if (best == nullptr || best->knowledge == nullptr) return;
    TrackedRecordB record;
    record.perception.subjectHandle = c->GetHandle();
    record.kind = 3;
    record.flags |= TrackedRecordB::kHeard;
    record.perception.lastPosition.transform = probe;
    record.Stamp(NowOf(c));
    best->knowledge->Perceive(&record);
}

// The record a message links to the character travels as a pointer in its first argument; a
// character that checks links takes none it linked itself.
void ApplyLinkedRecord(Character* c, const NamedMessage* m) {
    if (c->IsActionBlocked() || m->args[0].tag != ValueTag::Record) return;
    const auto* record = static_cast<const Character::RecordMessage*>(m->args[0].GetPointer());
    if (record == nullptr || (c->linkCheckByte != 0 && record->owner.Resolve() == c)) return;
    Character::ApplyLinkedObject(c, *record);
}

// Knows the sender: a record of the sender as subject and source, where it stands and how it
// moves. An unconfirmed note is dropped while a hit report stands or an aux object is held.
void KnowSender(Character* c, const NamedMessage* m, bool confirmed) {
    if (!confirmed) {
        EntityHandle report;
        if (c->GetHitReportHandle(&report)->Resolve() != nullptr || c->GetAuxObject() != nullptr) return;
    }
    WorldEntity* e = m->sender.ResolveAndTouch();
    if (e == nullptr || c->knowledge == nullptr) return;
    TrackedRecordB record;
    record.perception.subjectHandle = e->GetHandle();
    record.perception.sourceHandle = e->GetHandle();
    if (confirmed) record.flags = 0x03;
    record.perception.lastPosition.transform = e->transform;
    if (const Character* sender = Character::CastAny(e)) {
        Transform probe;
        record.perception.lastPosition.transform.position = sender->GetProbeTransform(&probe)->position;
        sender->GetMotionVector(&record.perception.facing);
    }
    record.kind = 2;
    record.Stamp(NowOf(c));
    c->knowledge->Perceive(&record);
}

// A carrier that its controller marks becomes known where the controller stands: seen (kind 2)
// or heard (kind 1). A controller with bit 3 of its flags, or a raised guard byte, tells nothing.
void KnowMarkedCarrier(Character* c, const NamedMessage* m, bool seen) {
    if (c->IsActionBlocked() || c->knowledge == nullptr) return;
    CarrierView view;
    if (!Entity::AsCarrier(ArgHandle(m, 0).Resolve(), &view) || view.carrier == nullptr) return;
    const AttachedState* state = view.carrier->attachedState;
    if (state == nullptr || !state->IsValid() || !IsOfClass(state->typeRecord, AttachedStateB::Descriptor()))
        return;
    const auto* controller = static_cast<const AttachedStateB*>(state);
    if ((controller->flags & kControllerQuietBit) != 0 || g_moduleActionGuard != 0) return;
    TrackedRecordB record;
    record.perception.subjectHandle = view.carrier->GetHandle();
    record.perception.lastPosition.transform = controller->locationTransform;
    record.kind = seen ? 2 : 1;
    record.flags |= seen ? TrackedRecordB::kSeen : TrackedRecordB::kHeard;
    record.Stamp(NowOf(c));
    c->knowledge->Perceive(&record);
}

void QueueMessageEntry(Character* c, const NamedMessage* m) {
    if (m->argCount < 1) return;
    uint64_t k = 0;
    EventArg::GetInt(m->Arg(0), &k, 0);
    WorldEntity* a = Entity::CastToTrackable(ArgHandle(m, k == kSelfKey ? 4 : 3).Resolve());
    if (a == nullptr || c->messageQueue.count >= CharacterMessageQueue::kCapacity) return;
    c->messageQueue.ids[c->messageQueue.count++] = a->scriptId;
}

void PassOn(Character* c, const NamedMessage* m, bool post) {
    const auto* item = static_cast<const WorldEntity*>(c->GetPrimaryItem());
    if (item == nullptr) return;
    if (post) {
        PostNamedMessage(c->GetHandle(), GetGlobalMessageQueue(), m->id, item->GetHandle());
        return;
    }
    TypedValue out;
    SendNamedMessage(&out, item->GetHandle(), m->id, EntityHandle{});
}

// The kind a self-hit argument names; an unlisted name is a direct hit, none keeps the kind.
int32_t SelfHitKind(uint64_t name, int32_t constructed) {
    switch (name) {
        case 0:
            return constructed;
        case kSelfHitArea:
            return HitEvent::kArea;
        case kSelfHitImpact:
            return HitEvent::kImpact;
        case kSelfHitDirect:
        default:
            return HitEvent::kDirect;
    }
}

// A hit the character gives itself: of the kind the argument names, processed and applied as
// the character's own; without an argument only the default amount is taken.
void SelfHit(Character* c, const NamedMessage* m) {
    if (c->IsActionBlocked()) return;
    if (m->argCount == 0) {
        c->ApplyDamage(kDefaultHitAmount, false, 0, false);
        return;
    }
    EventMessage event(HitEvent::kDirect);
    event.source = c->GetHandle();
    event.hit.amount = kDefaultHitAmount;
    const Vec4 forward = Transform::Rotate(&c->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    event.hit.pointCount = 1;
    event.hit.points[0].position = c->transform.position + forward * kSelfHitDistance;
    event.kind = SelfHitKind(m->Arg(0).GetKey(), event.kind);
    HitResult h;
    Character::ProcessHitEvent(c, &event, &h);
    h.amount = static_cast<float>(VitalsComponent::GetMaxPoints(&c->vitals));
    c->ApplyEventHit(&event, &h, true, false);
}

// Asks the users of the character's use item, the primary first; the first answer stands.
void AskItemUsers(Character* c, NamedMessage* m) {
    const auto* item = static_cast<const WorldEntity*>(c->GetUseItem());
    if (item == nullptr) return;
    const WorldEntity* users[2] = {ItemUsers::GetPrimaryUser(item), ItemUsers::GetSecondaryUser(item)};
    for (const WorldEntity* user : users) {
        if (user == nullptr) continue;
        TypedValue out;
        SendNamedMessage(&out, user->GetHandle(), m->id, EntityHandle{});
        if (out.tag != ValueTag::None) {
            m->result = out;
            return;
        }
    }
}

// The stimulus goes to the ring at the character's position, from the source, with the value
// as its intensity; the ring keeps no forced mark and no receiver.
void PostStimulus(uint64_t type, const WorldEntity* source, const Vec4& position, bool /*forced*/,
                  float value, const Character* /*receiver*/) {
    StimulusRing::PostAtPosition(type, position, source->GetHandle(), value, nullptr);
}

// A stimulus of the sender's source at the character: the first kind when the source's team is
// no hostile one and it is tied to something, or when bit 24 of the state word asks for it; the
// second when a hostile source is tied.
void StimulusFromSender(Character* c, const NamedMessage* m) {
    const bool f = m->argCount >= 2 && m->Arg(0).GetKey() == kStimulusKey && m->Arg(1).LowByte() != 0;
    const float v = m->argCount >= 3 && m->Arg(0).GetKey() == kStimulusKey ? m->Arg(2).GetFloat() : 0.0f;
    const WorldEntity* sender = m->sender.ResolveAndTouch();
    if (const StimulusSource* src = Entity::AsStimulusSource(sender)) {
        const bool rel = TeamRelations::Test(c->team, src->team);  // hostility
        const bool linked = StimulusSource::GetLink(src) != nullptr;
        const bool flagged = (c->stateFlags & kStimulusStateBit) != 0;
        if ((!rel && linked) || ((rel || !linked) && flagged)) {
            PostStimulus(kAlarmStimulus, sender, c->transform.position, f, v, c);
        } else if (rel && linked) {
            PostStimulus(kCallStimulus, sender, c->transform.position, f, v, c);
        }
    }
    if (f && NowOf(c) - c->interactionRefreshStamp > kRefreshGap)
        c->interactionRefreshRequested[0] |= kRefreshRequestBit;
}

void SwitchByKey(Character* c, const NamedMessage* m) {
    const auto* key = static_cast<const uint64_t*>(ObjectArg(m, 0));
    if (key == nullptr || *key != kSwitchKey || Character::IsModuleZeroActive(c)) return;
    // The current target's kind decides: a kind-0 target keeps the module, kind 2 asks it to
    // switch.
    void* target = c->GetCurrentTarget();
    if (target != nullptr && InteractiveEntity::CastKind0Any(target) != nullptr) return;
    BehaviourModule* active = Character::GetActiveModule(c);
    if (target != nullptr && InteractiveEntity::CastKind2Any(target) != nullptr && active != nullptr)
        active->OnSwitchRequest(c, "switch by key", "");
    DebugDraw::ShowDebugText(c, "switch by key", kDebugTextLifetime);
}

void PostWorldFlags(Character* c, const NamedMessage* m) {
    const TypedValue b = TypedValue::MakeBool(EventArg::GetBool(m->Arg(1), false));
    const TypedValue d = TypedValue::MakeBool(EventArg::GetBool(m->Arg(2), false));
    const TypedValue v = TypedValue::MakeOwnedBlock(m->Arg(3).payload);
    const EntityHandle self = c->GetHandle();
    PostEntityEvent(GetWorldEntityManager(), kWorldFlagsEvent, &self, &b, &d, &v, &EmptyTypedValue());
}

bool IsQuietName(uint64_t name) {
    for (uint64_t quiet : kQuietNames)
        if (name == quiet) return true;
    return false;
}

// Raises the awareness event of the named entity and posts it to the global queue.
void RaiseAwareness(Character* c, const NamedMessage* m) {
    WorldEntity* e = ArgHandle(m, 0).Resolve();
    const uint64_t id = e != nullptr ? e->scriptId : 0;
    const bool quiet = (c->statusFlags[6] & kAwarenessQuietBit) != 0 || Character::IsModuleZeroActive(c) ||
                       (c->flags & kFullSpawnPartsFlag) != 0;
    if (!quiet) {
        KeyedValue storage[32];
        LockedKeyVector facts;
        facts.vector.items = storage;
        facts.vector.capacity = 32;
        SortedKeyInsertResult out;
        LockedKeyVector::InsertOrAssign(&facts, &out, &kSelfKey, TypedValue::MakeKey(c->scriptId));
        LockedKeyVector::InsertOrAssign(&facts, &out, &kOtherKey, TypedValue::MakeKey(id));
        const Character* other = Character::CastAny(e);
        uint64_t name = 0;
        if (other != nullptr && !IsQuietName(*Character::GetEffectiveNameHash(other, &name)))
            EventService::RaiseForEntity(EventService::Get(), kAwarenessEvent, c->GetHandle(), &facts,
                                         EventInstanceHandle{}, nullptr, 0);
        SortedKeyVector::Free(&facts.vector);
    }
    EventQueue::PostNamed(GetGlobalMessageQueue(), kAwarenessEvent, TypedValue::MakeKey(c->scriptId),
                          TypedValue::MakeKey(id));
    if (c->eventTracker != nullptr) EventTracker::NoteAwareness(c->eventTracker, c, e, m->Arg(2).GetKey());
}

void RestorePoints(Character* c) {
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    const float f = type != nullptr ? type->restoreFraction : 0.0f;
    const int32_t m = static_cast<int32_t>(static_cast<float>(VitalsComponent::GetMaxPoints(&c->vitals)) * f);
    VitalsComponent::SetPoints(&c->vitals, VitalsComponent::GetPoints(&c->vitals) + m);
    c->OnVitalsChanged();
}

void ActOnLocalTeam(Character* c, const NamedMessage* m) {
    if (c->GetCurrentTarget() != nullptr) return;
    if (m->result.tag != ValueTag::None && m->result.LowByte() != 0) return;
    uint8_t team = 0;
    GetLocalPlayerTeam(&team);
    const bool rel = TeamRelations::Test(c->team, team);
    const int32_t amount = Character::ComputeActionAmount(c, nullptr, rel, false);
    c->ApplyActionAmount(static_cast<float>(amount), 0, nullptr, true);
}

void ReleaseSharedAttention(Character* c, const NamedMessage* m) {
    uint64_t k = 0;
    EventArg::GetInt(m->Arg(2), &k, 0);
    if (k != 0 && k == c->sharedSourceId) Character::PostSharedAttention(c);
}

// The note a hit's source gets: the event goes into its event memory.
void RecordDealtEvent(Character* c, const NamedMessage* m) {
    if (c->eventTracker == nullptr) return;
    const WorldEntity* e = ArgHandle(m, 0).Resolve();
    const auto* o = static_cast<const EventMessage*>(ObjectArg(m, 1));
    const int32_t v = o != nullptr ? o->index : 0;
    const bool flagB = o != nullptr && (HitEvent::EventFlags2(o) & kFlagBRecorded) != 0;
    const bool flagA = o != nullptr && (HitEvent::EventFlags(o) & kFlagARecorded) != 0;
    const bool flagC = o != nullptr && (HitEvent::EventFlags2(o) & kFlagCRecorded) != 0;
    const int32_t n = EventArg::GetInt32(m->Arg(3), 0);
    if (flagB) Stats::Record("recorded event", 1, c->transform.position);
    EventTracker::RecordEvent(c->eventTracker, c, e, v, m->Arg(2).GetKey(), flagB, flagA, n, flagC);
}

// A lethal signal strong enough takes every point, unless the slot-19 component is engaging.
// The character's control link is the player record that controls it; it is the machine's own
// when that record is the local player's.
bool ControlledByLocalPlayer(const Character* c) {
    const PlayerObject* local = PlayerRegistry::GetRecord(GetPlayerRegistry(), -1);
    return local != nullptr && PlayerRegistry::GetControlledEntity(local) == c;
}

void TakeLethalSignal(Character* c, const NamedMessage* m) {
    const bool strong = m->Arg(0).GetFloat() >= kLethalThreshold;
    const bool own = ControlledByLocalPlayer(c);
    const auto* c19 = dynamic_cast<const CharacterComponent19*>(Character::GetComponentOfOwner(c, 19));
    const bool ready = c19 == nullptr || c19->IsEngaging();
    if (own || !ready || !strong) return;
    const EventRecordServices& services = GetEventRecordServices();
    if (services.sendTwoKeyedEvents != nullptr)
        services.sendTwoKeyedEvents(ServiceLocator::GetAs<StatsService>(kStatsServiceId), 1);
    c->ApplyDamage(static_cast<float>(VitalsComponent::GetMaxPoints(&c->vitals)), false, 0, false);
    c->nameHash = kLethalSignal;
    c->BeginStateChange(true, kLethalStateValue, kLethalBlendSeconds, false);
    c->EnableBody(true);
    c->ResetMotion(0.0f, 0.0f, true);
}

// In a session every referenced character counts as a player: the first one near enough. The
// character may be referenced itself, and is never near itself.
bool AnyReferencedCharacterNear(const Character* c) {
    ReferenceList* list = GetGlobalReferenceList();
    for (int32_t i = 0; i < ReferenceList::kCapacity; ++i) {
        const Character* other = Character::CastAny(ReferenceList::GetEntryEntity(list, i));
        if (other != nullptr && other != c &&
            Distance3(other->transform.position, c->transform.position) < kPlayerNearLimit)
            return true;
    }
    return false;
}

// After a hit from another referenceable character the held throw object is kept only while the character is
// not close to the player and its reaction byte asks to keep it; a progressed graph state drops
// it instead, and a blocked character lets it go.
void KeepOrReleaseLocalTarget(Character* c, const NamedMessage* m, const EventMessage* record) {
    const WorldEntity* sender = m->sender.ResolveAndTouch();
    const bool fromOther = (record->kind == HitEvent::kDirect || record->kind == HitEvent::kArea) &&
                           sender != nullptr && sender != c && HasReferenceClassBit(sender);
    if (!fromOther) {
        Character::ClearLocalTargetHandle(c);
        return;
    }
    bool near = false;
    if (NetworkSessionFlag == 0) {
        const WorldEntity* player = GetPlayerCharacter();
        near = player != nullptr &&
               Distance3(player->transform.position, c->transform.position) < kPlayerNearLimit;
    } else if ((c->statusFlags[8] & kKeepsThrowObjectBit) != 0) {
        near = AnyReferencedCharacterNear(c);
    }
    if (near || (c->statusFlags[8] & kKeepsThrowObjectBit) == 0) {
        Character::ClearLocalTargetHandle(c);
    } else if (Character::IsGraphStateProgressed(c)) {
        Character::DropLocalTargetObject(c);
    } else if (c->IsActionBlocked()) {
        Character::ClearLocalTargetHandle(c);
    }
}

// The event message: its statistics, the character's event-message step, then its local
// target and vitals.
void ServeEventMessage(Character* c, NamedMessage* m) {
    const EventMessage* record = GetFirstListItem(m);
    if (record != nullptr) Character::NoteEventRecord(c, record, 0, 0);
    Character::HandleEventMessage(c, m);
    if (c->ReactsToEventMessages() && record != nullptr) KeepOrReleaseLocalTarget(c, m, record);
    if (CharacterComponent5* c5 = HeldItemComponentOf(c)) c5->OnEventMessage(record);
    c->OnVitalsChanged();
}

}  // namespace

bool Character::HandleMessageWithLogic(Character* c, NamedMessage* m) {
    switch (m->id) {
        case 0x036584c27f264de3:
            ActOnLocalTeam(c, m);
            return true;
        case 0x0d96b589a3367885:
            RecordDealtEvent(c, m);
            return true;
        case kLethalSignal:
            TakeLethalSignal(c, m);
            return true;
        case 0x0663375e248663be:
            DeliverTwoRecords(c, m);
            return true;
        case 0x41431f2bbdc5fd3d:
            ServeEventMessage(c, m);
            return true;
        case 0x48ef938d7d8ad4fe:
            ApplyNotifySettings(c, m);
            return true;
        case 0x5612d4e20f140611:
            SetTimedEffect(c, m);
            return true;
        case 0x55359e1822896248:
            ApplyRecord(c, m);
            return true;
        case 0x8a8d759f8b2fad11:
            KnowSender(c, m, false);
            return true;
        case 0xaad8d712c6b4677a:
            KnowSender(c, m, true);
            return true;
        case 0x2111330a6931d857:
        case 0xa1ae0f2c8bfd6add:
            CallNearestAlly(c, m);
            return true;
        case 0xa89304e7942e9a1b:
            QueueMessageEntry(c, m);
            return true;
        case 0xc0bb99ac0118e4ef:
            PassOn(c, m, false);
            return true;
        case 0x951d73b4477f1ca0:
        case 0xc8a827bc0cf09bce:
            PassOn(c, m, true);
            return true;
        case 0xcaa82d18f46e4271:
            SelfHit(c, m);
            return true;
        case 0xd607b4d20212f7f6:
            AskItemUsers(c, m);
            return true;
        case 0xe6773ecabe1fdd41:
            StimulusFromSender(c, m);
            return true;
        case 0xe38a1fedc329161d:
            SwitchByKey(c, m);
            return true;
        case 0xe6b76d4a814a519a:
            PostWorldFlags(c, m);
            return true;
        case 0xe99b9a8986f3935a:
            ReleaseSharedAttention(c, m);
            return true;
        case 0xf691c9592c337126:
            RestorePoints(c);
            return true;
        case 0xf0d7e84b29543a2f:
            RaiseAwareness(c, m);
            return true;
        case 0xf0f9af67ece63299:
            DebugDraw::ShowDebugText(c, "debug mark", kDebugTextLifetime);
            c->statusFlags[12] |= kDebugMarkBit;
            return true;
        // A carrier its controller marks becomes known, seen or heard.
        case 0x60b2bbcb92d4067e:
        case 0xefefe5890b9a6a9a:
            KnowMarkedCarrier(c, m, m->id == 0x60b2bbcb92d4067e);
            return true;
        case 0x60177a97ecad7acb:
            ApplyLinkedRecord(c, m);
            return true;
        case 0xffe9f6f46b42e6b7:
            PostPlayerEvent(c, m);
            return true;
        case 0xbba1b43cbd55b960:
            ResetEquipment(c, m);
            return true;
        default:
            return false;
    }
}
