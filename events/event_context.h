#pragma once

// Event contexts: who took part in an event, each entity under its role's key (up to seven
// role slots holding the ids scripts see), and keyed values that describe the event further.
// Gameplay code builds a context on the stack, fills it and hands it to the event service.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/world/entity.h"
#include "events/sorted_key_vector.h"

// The role keys and their count (kEventRoleKeys) are the keyed values' (engine/data/keyed_vector.h).
extern const int32_t kEventRoleRemap[kEventRoleCount][kEventRoleCount];
// The roles the nearby gathering fills, in order.
extern const int32_t kNearbyRoles[3];

// Values naming the stand-in that filled role 0 or role 1, and the first nearby entity of
// the watcher type.
constexpr uint64_t kRole0StandInKey = 0x13b8f1a5270c2993;
constexpr uint64_t kRole1StandInKey = 0x3201ee544735c0fe;
// The type whose nearby entities are never taken as roles (the stand-in characters).
constexpr uint64_t kNearbyWatcherType = 0xe0b75b19922bd249;

// A nearby entity whose definition set lists this key is left out of the gathering.
struct NearbyExclusion {
    uint64_t key;
};

class EventContext;

// What takes a context made for it by CloneFor.
class EventContextReceiver {
public:
    virtual ~EventContextReceiver() = default;
    virtual void Accept(EventContext* context) = 0;
};

class EventContextBase {
public:
    static constexpr int32_t kInlineValues = 4;

    EventContextBase();
    virtual ~EventContextBase();
    EventContextBase(const EventContextBase&) = delete;
    EventContextBase& operator=(const EventContextBase&) = delete;

    uint64_t roleKeys[kEventRoleCount] = {};
    uint64_t roleIds[kEventRoleCount] = {};
    uint32_t roleCount = 0;
    LockedKeyVector values;
    KeyedValue inlineValues[kInlineValues] = {};
};

class EventContext : public EventContextBase {
public:
    // Flag bits.
    static constexpr int32_t kKeepInactivePrimary = 0x1;
    static constexpr int32_t kSwapPrimaryAndSecond = 0x2;
    static constexpr int32_t kNearbyMustKnowPrimary = 0x4;
    static constexpr int32_t kDropPrimaryAfterGathering = 0x8;
    static constexpr int32_t kNearbyByDistance = 0x10;

    // Called on the raise context when it holds at least one role, before its values merge.
    virtual void OnRaise() {}
    // Called on the raise context before its roles are read.
    virtual void Prepare() {}
    // The context whose roles and values are raised.
    virtual EventContext* GetRaiseContext() { return this; }
    // Roles, role count, values and flags into the target.
    virtual void CopyTo(EventContext* target) const;
    // A new empty context of this class with flags 0, from the current heap, handed to the
    // receiver; null when memory ran out. Free it with Release.
    virtual EventContext* CloneFor(EventContextReceiver* receiver) const;
    // Destroys a context CloneFor made and gives its memory back.
    static void Release(EventContext* context);

    // Appends a role slot for the handle's entity (or, for a stand-in, the character it is
    // bound to); false for a stale handle, a role outside 0..6 or a full context.
    static bool SetRoleEntity(EventContext* context, int32_t role, const EntityHandle& handle);
    static bool SetValue(EventContext* context, uint64_t key, const TypedValue& value);
    // out := the id of the first slot of the role, else 0.
    static uint64_t* GetRoleEntityId(const EventContext* context, uint64_t* out, int32_t role);
    static bool HasRole(const EventContext* context, int32_t role);
    static bool HasFixedRoleKey(const EventContext* context);
    static bool HasSecondaryKey(const EventContext* context);
    // Removes the first slot of the role (the last slot takes its place) and returns its id;
    // without such a slot nothing changes and the role's key is returned.
    static uint64_t RemoveRole(EventContext* context, int32_t role);
    // Applies flags 1 and 2 to roles 0 and 1, then adds the distinguished character and its
    // group when it is hostile to the primary actor.
    static void ResolveRoles(EventContext* context);
    static bool IsRoleKey(uint64_t key);
    static bool IsNonPrimaryRoleKey(uint64_t key);
    // The role index of a role key, or -1.
    static int32_t RoleIndexOf(uint64_t key);

    static EventContextBase* ConstructBase(void* context);
    static EventContext* Construct(void* context, int32_t flags);
    static EventContext* ConstructWithRole0(void* context, const EntityHandle& handle, int32_t flags);
    static EventContext* ConstructForEntity(void* context, const EntityHandle& handle, int32_t flags);
    static EventContext* ConstructForPair(void* context, const EntityHandle& first,
                                          const EntityHandle& second, int32_t flags);
    // Role 0 from the handle, then up to min(maxOthers, 3) characters near the primary actor
    // as roles 1 to 3, shaped by flags 4, 8 and 0x10.
    static EventContext* ConstructWithNearby(void* context, const EntityHandle& handle, int32_t flags,
                                             uint32_t maxOthers, const NearbyExclusion* exclusion);

    int32_t flags = 0;
};

class EventContextForEntity final : public EventContext {
public:
    EventContext* CloneFor(EventContextReceiver* receiver) const override;
};

class EventContextWithNearby final : public EventContext {
public:
    EventContext* CloneFor(EventContextReceiver* receiver) const override;
};

// Orders entities by squared distance of their world positions from the reference point,
// nearest first; fewer than two entries are left as they are.
void SortByDistance(WorldEntity** entities, int32_t count, const Vec4& reference);
