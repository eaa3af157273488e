/*
 * Builds, copies and delivers the event records that tell one entity what another did to it. A
 * record is filled by its creator, then either queued through PostEventMessage or handed straight
 * to the recipient through SendEventMessage. Both wrap it as the first argument of a message with
 * the id kEventMessageId, and GetFirstListItem takes it out again at the receiving end. Copying
 * matters throughout, because clones and in-place copies pass through the one EventMessage copy
 * constructor.
 */
#include "entities/events/event_message.h"

#include <cstring>
#include <new>

#include "engine/actors/actor_entity.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

HitData* HitData::Init(HitData* block) {
    *block = HitData{};
    return block;
}

void InstigatorSnapshot::Fill(InstigatorSnapshot* snapshot, const WorldEntity* entity) {
    // A null entity leaves the snapshot exactly as it was, so earlier contents survive.
    if (entity == nullptr) return;
    Transform::Assign(&snapshot->transform, &entity->transform);
    const ActorEntity* actor = ActorEntity::CastAny(const_cast<WorldEntity*>(entity));
    // Anything but an actor gets its transform only; the tag and id keep their former values.
    if (actor == nullptr) return;
    snapshot->actorTag = actor->actorTag;
    // The id comes from one of two number spaces, the session's player ids or script ids, so it
    // must be read together with idIsSessionId.
    if (const SessionPlayer* player = Session::FindPlayerByEntityId(GetSessionPlayerTable(), actor)) {
        snapshot->idIsSessionId = 1;
        snapshot->id = player->GetPlayerId();
        return;
    }
    snapshot->idIsSessionId = 0;
    snapshot->id = entity->scriptId;
}

// ---- EventMessageBase ----

void* EventMessageBase::operator new(size_t size) noexcept {
    // Being noexcept, a null result here makes the new expression skip the constructor and yield
    // null, so Clone can return null.
    return MemAlloc(size);
}

void EventMessageBase::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

EventMessageBase* EventMessageBase::Clone() const {
    return new EventMessageBase(*this);
}

// Ends the object's life but keeps its memory, which stays with the caller; this pairs with
// records built in place by Construct.
EventMessageBase* EventMessageBase::Destroy(EventMessageBase* record) {
    record->~EventMessageBase();
    return record;
}

// ---- EventMessage ----

EventMessage::EventMessage(int32_t recordKind) : EventMessageBase(recordKind) {
    // Outside a network session, or without a clock, timeStamp keeps its initial value. Copies
    // don't come through here, so a clone carries the source's time.
    if (NetworkSessionFlag == 0) return;
    const FrameState* clock = GetFrameState();
    if (clock != nullptr) timeStamp = static_cast<uint64_t>(clock->sessionTime);
}

// Written out by hand because flags2 is masked. A field added to the class must be added here too,
// or clones, including those of derived records, silently fall back to its default.
EventMessage::EventMessage(const EventMessage& other)
    : EventMessageBase(other),
      typeHash(other.typeHash),
      definitionId(other.definitionId),
      index(other.index),
      hit(other.hit),
      timeStamp(other.timeStamp),
      flags(other.flags),
      flags2(other.flags2 & kEventFlags2Bits),
      aux(other.aux),
      strength(other.strength),
      strengthFactor(other.strengthFactor),
      baseRange(other.baseRange),
      instigator(other.instigator),
      aux2(other.aux2),
      responseData(other.responseData),
      hitCategory(other.hitCategory),
      flagsA(other.flagsA),
      flagsB(other.flagsB),
      flagsC(other.flagsC),
      flagsD(other.flagsD),
      impact(other.impact),
      originPoint(other.originPoint),
      subKind(other.subKind),
      exit(other.exit) {}

EventMessage* EventMessage::Clone() const {
    return new EventMessage(*this);
}

EventMessage* EventMessage::Construct(void* record, int32_t kind) {
    return new (record) EventMessage(kind);
}

EventMessage* EventMessage::ConstructKind11(void* record) {
    return Construct(record, kEventKindPlain);
}

EventMessage* EventMessage::CopyConstruct(void* destination, const EventMessage* source) {
    // The flags2 byte is read before the copy is built over it: its upper bits are not ours.
    static const ptrdiff_t flags2Offset = [] {
        // A throwaway record measures where flags2 lies, once, on the first call; the kind passed
        // has no bearing on the layout.
        const EventMessage probe(0);
        return reinterpret_cast<const unsigned char*>(&probe.flags2) -
               reinterpret_cast<const unsigned char*>(&probe);
    }();
    uint8_t kept = 0;
    std::memcpy(&kept, static_cast<unsigned char*>(destination) + flags2Offset, 1);
    auto* copy = new (destination) EventMessage(*source);
    // Bits inside the mask come from the source and bits outside it from the old block. The copy
    // constructor has already masked the source's byte, so the OR can't mix in its upper bits.
    copy->flags2 = static_cast<uint8_t>((kept & ~kEventFlags2Bits) | copy->flags2);
    return copy;
}

void EventMessage::TouchPointParts(void*, EventMessage* record) {
    // pointCount is re-read each step; the array bound stops a count beyond its capacity.
    for (uint32_t i = 0; i < record->hit.pointCount && i < kMaxHitPoints; ++i) {
        (void)PartRef::Get(&record->hit.points[i].part);
    }
}

// ---- delivery ----

namespace {

// The record's source when it resolves (touched), else the system entity, which may be null.
EntityHandle SenderOf(const EventMessageBase* record) {
    WorldEntity* sender = record->source.ResolveAndTouch();
    if (sender == nullptr) sender = GetSystemEntity();
    return EntityHandle::FromEntity(sender);
}

}  // namespace

// The recipient is queued as a handle rather than a pointer, and no result comes back; use
// SendEventMessage when the answer is needed.
void PostEventMessage(const EventMessageBase* record, const WorldEntity* recipient) {
    const EntityHandle sender = SenderOf(record);
    TypedValue first;
    TypedValue::Assign(&first, record);
    QueueNamedMessage(sender, GetGlobalMessageQueue(), kEventMessageId, EntityHandle::FromEntity(recipient),
                      first);
}

// Delivers before returning, with the caller's own record lent to the message, so the record must
// stay alive for the whole call.
uint8_t SendEventMessage(EventMessageBase* record, WorldEntity* recipient) {
    NamedMessage message;
    message.id = kEventMessageId;
    message.sender = SenderOf(record);
    // The one argument of an empty message: appended in place, since a copy would clone it.
    TypedValue::Lend(&message.args[0], record);
    // Filling the slot directly leaves the count alone, and GetFirstListItem returns null while it
    // is below 1.
    message.argCount = 1;
    DeliverNamedMessage(recipient, &message);
    return message.result.LowByte();
}

// Gives a pointer to the record the message holds, not a copy, so it must not be used after that
// record is gone.
EventMessage* GetFirstListItem(const NamedMessage* message) {
    if (message->argCount < 1) return nullptr;
    // Only an owned value is known to hold a record; any other payload is not one of ours.
    const TypedValue& first = message->args[0];
    if (first.tag != ValueTag::Owned) return nullptr;
    // The dynamic cast turns an owned record of some other class, such as a bare EventMessageBase,
    // into null.
    return dynamic_cast<EventMessage*>(static_cast<OwnedRecord*>(first.GetRecord()));
}
