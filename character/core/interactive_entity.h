#pragma once

// A world object a character can use (a seat, a device, an item placed in the world): its kind
// and use flags, who may use it now, the points a character stands at to use it, the footprint
// a character is placed beside, and where a character handles it.

#include <cstdint>

#include "character/core/interactive_use.h"
#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"

class Character;

// What the data tables keep for an interactive entity: whether users handle it at their own
// stored point, and the reach within which a user handles it at an offset from it.
struct InteractiveEntityData {
    struct Reach {
        float offset[3];
        float reach;
    };
    uint8_t useStoredPoint = 0;
    const Reach* reach = nullptr;
};

// A resource a kind of user plays to use the object, by name.
struct InteractiveResource {
    uint64_t name = 0;
};

// The object's entry for its users: the mode they use it in and the kind of user, whose
// resource list says what they play; the second entry names one resource.
struct InteractiveUserEntry {
    int32_t mode = 0;
    int32_t userKind = 0;
};
struct InteractiveUserEntryB {
    uint64_t resourceName = 0;
};

// How a user comes to a kind-11 object: mode 1 with a nonzero reference walks a planned path.
struct ApproachBlock {
    uint64_t reference = 0;
    int32_t mode = 0;
    Vec4 vector = kNoPosition;
};

struct InteractiveEntity : EngineObject {
    static constexpr uint8_t kInteractiveKind = 0;
    static constexpr uint32_t kMaxResources = 4;
    // Use flag bits 0 and 3: the object cannot be used at all.
    static constexpr uint32_t kUnusableFlags = 0x9;
    // The tag a resource must carry to be played in use modes 1 and 3.
    static constexpr uint64_t kUseTag = 0x5fed8d7a1d8cf89;

    InteractiveEntity() : EngineObject{kInteractiveKind, 0, Vec4{}, 0, nullptr, Vec4{}} {}

    // The object's own operations answer from its fields: an interactive entity travels as an
    // untyped target and is read back as an engine object, so it carries no table pointer
    // ahead of the engine object's fields.
    static const char* GetDisplayName(const InteractiveEntity* entity) { return entity->displayName; }
    // True: only the character whose script id is GetOwnerId may use it.
    static bool HasOwnerRestriction(const InteractiveEntity* entity) { return entity->ownerRestricted != 0; }
    static uint64_t* GetOwnerId(const InteractiveEntity* entity, uint64_t* out) {
        *out = entity->ownerId;
        return out;
    }
    // The point at which a user of the given extent uses the object.
    static Vec4* GetUsePoint(const InteractiveEntity* entity, Vec4* out, const Vec4& /*extent*/) {
        *out = entity->usePoint;
        return out;
    }
    // The object's own acceptance of a user.
    static bool AcceptsUser(const InteractiveEntity* entity, const Character* /*user*/) {
        return entity->acceptsUsers != 0;
    }

    static Vec4 GetPointA(const InteractiveEntity* entity) { return entity->pointA; }
    static Vec4 GetPointB(const InteractiveEntity* entity) { return entity->pointB; }
    static Vec4 GetAlignAxis(const InteractiveEntity* entity) { return entity->alignAxis; }
    static Vec4 GetFaceAxis(const InteractiveEntity* entity) { return entity->faceAxis; }
    static const InteractiveEntityData* GetDataRecord(const InteractiveEntity* entity) {
        return entity->data;
    }
    static const InteractiveUserEntry* GetUserEntry(const InteractiveEntity* entity) {
        return entity->hasUserEntry != 0 ? &entity->userEntry : nullptr;
    }
    static const InteractiveUserEntryB* GetUserEntryB(const InteractiveEntity* entity) {
        return entity->hasUserEntryB != 0 ? &entity->userEntryB : nullptr;
    }
    // The resources users of that kind play; null when the object has none for the kind.
    static const InteractiveResource* GetUserKindResourceList(const InteractiveEntity* entity,
                                                              int32_t userKind, uint32_t* count);
    // The engine's use switch for the object (argument 1: for characters).
    static bool IsUseEnabled(const InteractiveEntity* entity, int32_t /*argument*/) {
        return entity->useEnabled != 0;
    }
    static bool IsReserved(const InteractiveEntity* entity) { return entity->reserved != 0; }
    // Whether the reservation is for the user of that key.
    static bool IsReservedFor(const InteractiveEntity* entity, uint64_t userKey) {
        return entity->reservedFor == userKey;
    }

    // Registers the object with the engine's object ids, as an interactive entity; Forget
    // ends both.
    static uint32_t Register(InteractiveEntity* entity);
    static void Forget(InteractiveEntity* entity);
    // The interactive entity the object or id names, or null for any other object.
    static InteractiveEntity* FromObject(const EngineObject* object);
    // The registered object of `kind` nearest `point` within `radius` (the first of equally
    // near ones), or null.
    static InteractiveEntity* FindNearest(const Vec4& point, uint8_t kind, float radius);
    static InteractiveEntity* FromId(uint32_t id);
    // The registered object that is the entity's interactive part (its `host`), or null.
    static InteractiveEntity* FindPartOf(const WorldEntity* entity);
    // Up to `capacity` registered objects within `radius` of `point` whose kind's bit is set in
    // `kindMask` (bit k: kind k), in registration order; returns how many it wrote.
    static int32_t GatherNear(const Vec4& point, float radius, uint32_t kindMask, InteractiveEntity** out,
                              int32_t capacity);
    // A character came near the object: it keeps who and how often.
    static void NotifyNear(InteractiveEntity* entity, const WorldEntity* character) {
        entity->lastNear = EntityHandle::FromEntity(character);
        ++entity->nearNotices;
    }
    // A character using the object as its target was hit: it keeps who, the value the user's
    // behaviour state gave, and how often.
    static void NotifyUserHit(InteractiveEntity* entity, const WorldEntity* user, uint64_t value) {
        entity->lastHitUser = EntityHandle::FromEntity(user);
        entity->userHitValue = value;
        ++entity->userHits;
    }

    // The checked casts by kind: the entity when it is non-null and of that kind, else null.
    static InteractiveEntity* CastKind0(InteractiveEntity* entity) { return CastKind(entity, 0); }
    static InteractiveEntity* CastKind1(InteractiveEntity* entity) { return CastKind(entity, 1); }
    static InteractiveEntity* CastKind2(InteractiveEntity* entity) { return CastKind(entity, 2); }
    static InteractiveEntity* CastKind3(InteractiveEntity* entity) { return CastKind(entity, 3); }
    static InteractiveEntity* CastKind4(InteractiveEntity* entity) { return CastKind(entity, 4); }
    static InteractiveEntity* CastKind10(InteractiveEntity* entity) { return CastKind(entity, 10); }
    static InteractiveEntity* CastKind0Any(void* object) { return CastKind(FromAny(object), 0); }
    static InteractiveEntity* CastKind1Any(void* object) { return CastKind(FromAny(object), 1); }
    static InteractiveEntity* CastKind2Any(void* object) { return CastKind(FromAny(object), 2); }
    static InteractiveEntity* CastKind3Any(void* object) { return CastKind(FromAny(object), 3); }
    static InteractiveEntity* CastKind4Any(void* object) { return CastKind(FromAny(object), 4); }
    static InteractiveEntity* CastKind10Any(void* object) { return CastKind(FromAny(object), 10); }

    // Kind-2 objects by the object service 6 found, or by id; null for any other.
    static InteractiveEntity* FindKind2ByObject(const EngineObject* object) {
        return CastKind2(FromObject(object));
    }
    static InteractiveEntity* FindKind2ById(uint32_t id) { return CastKind2(FromId(id)); }

    // Whether the user may use the object now, by its kind.
    static bool IsUsableBy(const InteractiveEntity* entity, const Character* user);
    static bool IsKind2UsableBy(const InteractiveEntity* entity, const Character* user);
    // Whether the segment along the object's axis through its use point meets the user's body.
    static bool IsKind0Reachable(const InteractiveEntity* entity, const Character* user);

    int32_t subKind = 0;
    uint8_t flags = 0;  // bit 4: the character approaches aligned to point B
    uint32_t useFlags = 0;
    EntityHandle linkedHandle;
    EntityHandle host;        // the world entity this object is the interactive part of
    GameTime usableFrom = 0;  // kind 2: usable once the clock reaches it; negative: never
    Transform world;
    Vec4 pointA;
    Vec4 pointB;
    Vec4 alignAxis{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 faceAxis{0.0f, 0.0f, 1.0f, 0.0f};
    // The footprint a character is placed beside: its centre and the half axes spanning it,
    // the location a character stands at, and the placement mode (3: stand at the location).
    Vec4 footprintCentre;
    Vec4 footprintU{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 footprintV{0.0f, 0.0f, 1.0f, 0.0f};
    LocationRef location;
    int32_t mode = 0;

    // What the object's operations and the data tables answer for it.
    const char* displayName = "interactive entity";
    uint8_t ownerRestricted = 0;
    uint64_t ownerId = 0;
    Vec4 usePoint;
    ApproachBlock approach;  // kind 11
    uint8_t acceptsUsers = 1;
    uint8_t useEnabled = 0;
    uint8_t reserved = 0;
    uint64_t reservedFor = 0;  // the user key the reservation is for
    const InteractiveEntityData* data = nullptr;
    uint8_t hasUserEntry = 0;
    InteractiveUserEntry userEntry;
    uint8_t hasUserEntryB = 0;
    InteractiveUserEntryB userEntryB;
    int32_t resourceUserKind = 0;  // the kind of user the resource list is for
    InteractiveResource resources[kMaxResources] = {};
    uint32_t resourceCount = 0;
    EntityHandle lastNear;  // the last character that came near
    uint32_t nearNotices = 0;
    EntityHandle lastHitUser;  // the last user hit while it had the object as its target
    uint64_t userHitValue = 0;
    uint32_t userHits = 0;

    // ---- what its users ask while they use it ----
    InteractiveUseData use;
    static const InteractiveUserEntry* GetUserEntry(const InteractiveEntity* entity,
                                                    const WorldEntity* /*user*/) {
        return GetUserEntry(entity);
    }
    static const InteractiveUserKindEntry* FindEntryForUserKind(const InteractiveEntity* entity,
                                                                const WorldEntity* /*user*/) {
        return entity->use.kindEntry;
    }
    static const InteractiveSettings* GetSettings(const InteractiveEntity* entity) {
        return entity->use.settings;
    }
    static const EntityHandle& GetOwnerHandle(const InteractiveEntity* entity) { return entity->use.owner; }
    static bool IsTwoUser(const InteractiveEntity* entity) { return entity->use.twoUser != 0; }
    static bool IsReadyForUse(const InteractiveEntity* entity) { return entity->use.readyForUse != 0; }
    // One draw of the shared random sequence picks among the actions by weight; null when the
    // entry has no action of positive weight (no draw then).
    static const InteractiveActionEntry* PickWeightedEntry(const InteractiveEntity* entity,
                                                           const WorldEntity* user);
    static void GetEntryPair(const InteractiveEntity* entity, uint64_t* a, const WorldEntity* user,
                             uint64_t* b);
    static void BeginUserSession(InteractiveEntity* entity, const WorldEntity* user);
    static void EndUserSession(InteractiveEntity* entity, const WorldEntity* user);
    static void MarkUsed(InteractiveEntity* entity) { ++entity->use.usedMarks; }
    static void BeginUse(InteractiveEntity* entity, const WorldEntity* user);

private:
    static InteractiveEntity* FromAny(void* object) {
        return FromObject(static_cast<const EngineObject*>(object));
    }
    static InteractiveEntity* CastKind(InteractiveEntity* entity, uint8_t kind) {
        return entity != nullptr && entity->kind == kind ? entity : nullptr;
    }
};

// The object that `value` names through the engine's object lookup when its kind field is 2
// (an object others can use); null when nothing answers the value or its kind differs.
EngineObject* FindInteractiveEntityKind2(uint64_t value);
