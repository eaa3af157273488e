#pragma once

// Event instances: one running response for an event, with its member entities and the
// role keys it tracks, reached through counted handles. An instance lives while a handle
// refers to it; ending it marks it finished, and the last handle let go returns it.

#include <atomic>
#include <cstdint>

#include "engine/world/entity.h"

struct EventInstance;

// {instance, id}: live while the instance is set and still carries the id.
struct EventInstanceHandle {
    EventInstance* instance = nullptr;
    int32_t id = 0;

    bool IsLive() const;

    // The shared empty handle: no instance exists yet, one is to be made.
    static const EventInstanceHandle None;
    // dst (empty) takes its own reference to src's instance.
    static void Copy(EventInstanceHandle* dst, const EventInstanceHandle& src);
    // dst lets its instance go and takes src's.
    static void Assign(EventInstanceHandle* dst, const EventInstanceHandle& src);
    // Lets the instance go and empties the handle.
    static void Release(EventInstanceHandle* handle);
};

// What an instance continues with: the role the next step is re-centred on and its event.
struct EventInstanceTemplate {
    uint64_t roleKey;
    uint64_t nextEventKey;
};

struct EventInstance {
    static constexpr uint32_t kRunning = 0x04;  // a response was started on it
    static constexpr uint32_t kMembersBound = 0x08;
    static constexpr uint32_t kFinished = 0x20;
    static constexpr int32_t kMemberCapacity = 16;
    static constexpr int32_t kRoleKeyCapacity = 8;
    static constexpr int32_t kPoolCapacity = 256;

    struct Member {
        uint64_t entityId;
        uint64_t roleKey;
    };

    std::atomic<int32_t> id;
    void* data;
    Member members[kMemberCapacity];
    int32_t memberCount;
    uint64_t roleKeys[kRoleKeyCapacity];
    int32_t roleKeyCount;
    uint32_t flags;
    uint8_t recordBytes[2];  // set by the response record that runs on the instance
    int32_t kind;            // 26 forces the participant attachment
    uint64_t eventKey;
    uint8_t createFlag;
    uint64_t rootKey;
    uint64_t responseEntry;
    const void* definition;
    const void* responseRecord;
    const void* settings;
    const void* table;  // the response table the response was chosen from, or null
    EntityHandle owner;
    EventInstanceTemplate templateRecord;
    int32_t references;

    // out := a handle to a new instance; empty when every instance is in use.
    static void Create(EventInstanceHandle* out, uint64_t eventKey, uint8_t flag);
    static void StartResponse(EventInstanceHandle* handle, uint64_t rootKey, uint64_t responseEntry,
                              const void* definition, const void* responseRecord, const void* settings,
                              WorldEntity* actor, const void* entry, int32_t one);
    static void End(EventInstanceHandle* handle);
    static void SetRoleMember(EventInstanceHandle* handle, uint64_t entityId, uint64_t roleKey);
    // Adds the key to the tracked role keys (once).
    static void TrackRoleKey(EventInstanceHandle* handle, uint64_t roleKey);
    static bool TracksRoleKey(const EventInstanceHandle* handle, uint64_t roleKey);
    static void ClearRoleKeys(EventInstanceHandle* handle);
    // Binds the members set so far.
    static void CommitRoles(EventInstanceHandle* handle);
    static int32_t MemberCount(const EventInstanceHandle* handle);
    static WorldEntity* GetMember(const EventInstanceHandle* handle, int32_t index);
    static bool HasMember(const EventInstanceHandle* handle, uint64_t entityId);
    // The role the entity holds in a live instance; false when it is no member.
    static bool GetMemberRole(const EventInstanceHandle* handle, uint64_t entityId, uint64_t* outRole);
    // The first of the two bytes the response record sets: which roles its members hold back
    // from other work; 0 for a dead handle.
    static uint8_t GetRoleBits(const EventInstanceHandle* handle);
    static void RemoveMember(EventInstanceHandle* handle, int32_t index);
    // Adds the entity as a member holding no role, unless it is one already.
    static void AddMember(EventInstanceHandle* handle, uint64_t entityId);
    // Removes every membership of the entity.
    static void RemoveMemberById(EventInstanceHandle* handle, uint64_t entityId);
    static int32_t GetKind(const EventInstanceHandle* handle);
    static const EventInstanceTemplate* GetTemplate(const EventInstanceHandle* handle);
    // The entity the response runs on, by instance id; null for an unknown id.
    static WorldEntity* GetOwner(int32_t instanceId);
    static void* FindData(void* scratch, int32_t instanceId);
    static bool ExistsById(int32_t instanceId);
    // Run once when the event service starts: every instance free.
    static void InitSystem();
    // Once per frame: instances no handle refers to go back to the pool.
    static void UpdateAll();
    static int32_t LiveCount();
};
