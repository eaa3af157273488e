#pragma once

// The record with which one entity tells another that something struck it: who caused it,
// its kind and type, an amount with up to 24 contact points and 24 part names, a
// snapshot of the instigator and a strength. It travels as the first argument of message
// kEventMessageId, owned by that argument as a clone.

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "engine/spatial/part_ref.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/transform.h"

constexpr uint64_t kEventMessageId = 0x41431f2bbdc5fd3d;

// Values of EventMessageBase::kind.
constexpr int32_t kEventKindCharacter = 0;
constexpr int32_t kEventKindExternal = 1;  // built below the game layer, only received here
constexpr int32_t kEventKindBlast = 2;
constexpr int32_t kEventKindVolumeExposure = 3;
constexpr int32_t kEventKindStateExposure = 4;
constexpr int32_t kEventKindSwing = 7;
constexpr int32_t kEventKindPlain = 11;

// Bits of EventMessage::flags.
constexpr uint8_t kEventHandToSession = 0x01;   // a session receiver forwards the record
constexpr uint8_t kEventDefinitionBit = 0x08;   // taken from the blast definition
constexpr uint8_t kEventBelowThreshold = 0x40;  // first hit reaction with the amount
constexpr uint8_t kEventSecondReaction = 0x80;  // second hit reaction with the amount
// Bits of EventMessage::flags2; only the low five belong to the record.
constexpr uint8_t kEventSwingNotification = 0x01;
constexpr uint8_t kEventResolvePart = 0x04;  // the receiver resolves the struck part
constexpr uint8_t kEventApplyImpulse = 0x08;
constexpr uint8_t kEventCharacterFlag = 0x10;
constexpr uint8_t kEventFlags2Bits = 0x1f;

// A position that means "no point": compare x, y and z with it. Its first lane is larger than
// any distance, so it also starts a minimum search.
inline constexpr Vec4 UnsetPoint{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};

inline bool IsUnsetPoint(const Vec4& p) {
    return p.x == UnsetPoint.x && p.y == UnsetPoint.y && p.z == UnsetPoint.z;
}

constexpr uint32_t kMaxHitPoints = 24;
constexpr uint32_t kMaxHitParts = 24;

struct HitPoint {
    Vec4 position = UnsetPoint;
    Vec4 direction;  // unit length when set
    Vec4 normal;     // opposite direction or surface normal
    PartRef part;
    uint64_t partKey = 0;  // used when `part` no longer resolves
    float value = 0.0f;    // the share of the amount that falls on this point
};

struct HitData {
    float amount = 0.0f;
    uint32_t pointCount = 0;
    uint32_t partCount = 0;
    uint64_t partNames[kMaxHitParts] = {};
    HitPoint points[kMaxHitPoints];
    uint32_t tailValue = 0;

    static HitData* Init(HitData* block);
};

// The impact of a hit as the hit reactions read it.
struct ImpactRecord {
    uint64_t nameHash = 0;
    uint64_t definitionId = 0;
    uint16_t value = 0;
    int8_t flags = 0;  // negative: the impact asks for its own reaction
    uint8_t flags2 = 0;
};

// Where an event came from, taken when the event was built.
struct InstigatorSnapshot {
    uint64_t id = 0;  // a session player's id, or the instigator's script id
    Transform transform = {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    uint16_t actorTag = 0;
    uint8_t idIsSessionId = 0;

    // Fills from the entity; a null entity changes nothing, a non-actor only the transform.
    static void Fill(InstigatorSnapshot* snapshot, const WorldEntity* entity);
};

// The polymorphic root of the event records. Copies live in the current heap.
class EventMessageBase : public OwnedRecord {
public:
    explicit EventMessageBase(int32_t recordKind = 0) : kind(recordKind) {}
    EventMessageBase(const EventMessageBase& other) : OwnedRecord(), source(other.source), kind(other.kind) {}
    EventMessageBase& operator=(const EventMessageBase&) = delete;
    ~EventMessageBase() override = default;

    // A new object of the same class from the current heap, or null.
    EventMessageBase* Clone() const override;
    void Release() override { delete this; }

    // Ends a record built in place and hands its memory back; the record owns nothing else.
    static EventMessageBase* Destroy(EventMessageBase* record);

    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    EntityHandle source;  // the entity that caused the event; the message's sender
    int32_t kind = 0;
};

class EventMessage : public EventMessageBase {
public:
    explicit EventMessage(int32_t recordKind);
    EventMessage(const EventMessage& other);

    EventMessage* Clone() const override;

    static EventMessage* Construct(void* record, int32_t kind);
    static EventMessage* ConstructKind11(void* record);
    // Copies into `destination`, keeping the bits of its flags2 byte that are not the record's.
    static EventMessage* CopyConstruct(void* destination, const EventMessage* source);
    // Resolves the part of every point in use; reached through a function pointer.
    static void TouchPointParts(void* context, EventMessage* record);

    uint64_t typeHash = 0;      // the kind of event by name; exposure events use 0x2a3164cb4a1c95d9
    uint64_t definitionId = 0;  // 0 = none
    int32_t index = -1;         // -1 = none
    HitData hit;
    uint64_t timeStamp = 0;
    uint8_t flags = kEventHandToSession | kEventDefinitionBit;
    uint8_t flags2 = kEventResolvePart;
    uint64_t aux = 0;
    float strength = 0.0f;
    float strengthFactor = 1.0f;
    float baseRange = 0.01f;
    InstigatorSnapshot instigator;
    uint64_t aux2 = 0;
    uint64_t responseData = 0;  // handed to the receiving character's hit response
    // Read by the receiver's hit reaction: the category (1..6), four flag bytes, the impact,
    // and for blasts their origin and sub-kind.
    int32_t hitCategory = 0;
    uint8_t flagsA = 0;
    uint8_t flagsB = 0;
    uint8_t flagsC = 0;
    uint8_t flagsD = 0;
    ImpactRecord impact;
    Vec4 originPoint;
    int32_t subKind = 0;
    // The exit a carrier hands an occupant it ejects: blends, up and down, the exit floats, two
    // counts and the exit position.
    struct ExitParams {
        uint8_t set = 0;
        float blend[2] = {};
        Vec4 up{};
        Vec4 down{};
        float exit[2] = {};
        int32_t counts[2] = {};
        Vec4 position{};
    } exit;
};

// Queues message kEventMessageId with a clone of the record to the recipient (null: the
// empty handle). The caller may destroy its record as soon as this returns.
void PostEventMessage(const EventMessageBase* record, const WorldEntity* recipient);
// Delivers the same message at once with the record itself, so what the recipient's handlers
// write into it is the caller's to read; returns the low byte of the handler's answer.
uint8_t SendEventMessage(EventMessageBase* record, WorldEntity* recipient);
// The event record a message carries as its first argument, or null.
EventMessage* GetFirstListItem(const NamedMessage* message);
