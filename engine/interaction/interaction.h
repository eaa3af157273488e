#pragma once

// An interaction record: the reference to one numbered interaction point of the world.
// Game code reads only the point id; the other bytes are the engine's.

#include <cstdint>

#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

struct EngineObject;

struct InteractionRecord {
    static constexpr uint16_t kNoPoint = 0xffff;

    uint16_t pointId = kNoPoint;
    uint8_t type = 0;  // small type code of the point (0..6 in use)
    uint8_t reserved = 0;
    uint32_t objectId = 0;  // script id of the object the point belongs to, 0 for none
    float weight = 0.0f;

    // Makes the empty record.
    static void Init(InteractionRecord* record);
    static bool IsValid(const InteractionRecord* record);
    // Same point.
    static bool Equals(const InteractionRecord* a, const InteractionRecord* b);
    static uint8_t GetType(const InteractionRecord* record);
    // The point kind (the type code under its other name).
    static uint8_t GetKind(const InteractionRecord* record) { return GetType(record); }
    // The world position of the record's point; false for an invalid record or a point the
    // world does not place.
    static bool GetPoint(const InteractionRecord* record, Vec4* out);
    static bool GetPosition(const InteractionRecord* record, Vec4* out) { return GetPoint(record, out); }
    // out := the point's place on the navigation surface (the empty location when the record
    // names no placed point); returns out.
    static LocationRef* GetLocation(const InteractionRecord* record, LocationRef* out);
    // The point's world transform: its position and the facing it was placed with; the
    // identity for a point the world does not place.
    static Transform* GetTransform(const InteractionRecord* record, Transform* out);
    // The object that owns the point, or null.
    static EngineObject* GetObject(const InteractionRecord* record);
    // The flag word the world placed the point with; 0 for a point it does not place.
    static uint32_t GetFlags(const InteractionRecord* record);
    // out := the first point of `kind` that `object` owns within `radius` of it (a negative
    // radius: any distance), or the empty record.
    // The record a character takes for a point it found: the point's own record (its kind and
    // owner) with the given weight; the empty record for a point not placed.
    static InteractionRecord FromPoint(uint16_t pointId, float weight);
    static InteractionRecord* InitForObject(InteractionRecord* out, const EngineObject* object, uint8_t kind,
                                            float radius);
};

// The world's interaction points: a position and facing each, and, when placed on an object,
// the point kind and the owner's object id.
namespace InteractionPoints {
// Places point `pointId` in the world (a later call moves it).
void Place(uint16_t pointId, const Vec4& position);
void PlaceOnObject(uint16_t pointId, const Transform& transform, uint8_t kind, uint32_t ownerId);
// Calls visit(record) for each placed point of `kind` in point-id order until it answers false.
// The placed points of `kind` in point-id order, up to `maximum`; returns the count.
int32_t CollectOfKind(uint8_t kind, InteractionRecord* out, int32_t maximum);
// Sets the bit of every placed point of `kind` in `set` (one bit per point id, 8640 bits);
// returns how many it set.
int32_t MarkOfKind(uint8_t kind, uint64_t* set);
// Who uses a point: at most one user at a time. Claim is false while another user holds it;
// Release frees it only for its user.
bool Claim(uint16_t pointId, const void* user);
void Release(uint16_t pointId, const void* user);
// The point's user, or null.
const void* GetUser(uint16_t pointId);
// out := the record of the placed point (its kind as the type); false for a point not placed.
bool Find(uint16_t pointId, InteractionRecord* out);
// The flag word of a placed point (nothing for a point not placed).
void SetFlags(uint16_t pointId, uint32_t flags);
// The score a search gives the placed point (0 until set); records of it carry it as weight.
void SetScore(uint16_t pointId, float score);
// Points gather in groups named by a 64-bit key; a point may belong to several. The first
// group a point joined is its group key (0 while it has none).
void JoinGroup(uint16_t pointId, uint64_t groupKey);
uint64_t GetGroupKey(uint16_t pointId);
// The groups the point belongs to, in the order it joined them, up to `capacity`; the count.
int32_t ListGroups(uint16_t pointId, uint64_t* out, int32_t capacity);
// The group's points in point-id order, up to `capacity`; the count.
int32_t ListGroupMembers(uint64_t groupKey, uint16_t* out, int32_t capacity);
// The placed point nearest `around` within `radius` (the lower id on a tie): its id, with its
// record in *out; kNoPoint, and *out untouched, when none lies that near.
uint16_t FindNearest(const Vec4& around, float radius, InteractionRecord* out);
void Reset();
}  // namespace InteractionPoints
static_assert(sizeof(InteractionRecord) == 12);
