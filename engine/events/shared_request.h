#pragma once

// Shared requests: an activity the engine runs for several entities at once. Each member has
// a role key; the request says which roles may share what they know (roleBits), whether it
// is active (bit 3 of its flags) and who leads it. Entities reach theirs through their
// request handler.

#include <cstdint>

#include "engine/world/entity.h"

struct SharedRequest {
    static constexpr int32_t kMemberCapacity = 16;
    static constexpr uint8_t kActiveFlag = 0x08;

    struct Member {
        EntityHandle entity;
        uint64_t roleKey;
        uint64_t scriptId;
    };

    int32_t id = 0;  // a handle is live while it names this id; 0: no request
    uint8_t roleBits = 0;
    uint8_t flags = 0;
    uint64_t key = 0;
    uint64_t leaderId = 0;  // the leader's script id
    Member members[kMemberCapacity] = {};
    int32_t memberCount = 0;

    // A fresh id for a request the engine starts.
    static int32_t NextId();
    // Appends a member; false when the request is full.
    static bool AddMember(SharedRequest* request, const WorldEntity* entity, uint64_t roleKey);
};

// {record, id}: live while the record still carries the id.
struct SharedRequestHandle {
    SharedRequest* record = nullptr;
    int32_t id = 0;

    bool IsLive() const { return record != nullptr && id != 0 && record->id == id; }
    static SharedRequestHandle For(SharedRequest* request) {
        return {request, request != nullptr ? request->id : 0};
    }

    // Each answers as for no request when the handle is not live.
    static bool Contains(const SharedRequestHandle& handle, const WorldEntity* entity);
    // The role key of the member with that script id; 0 for none.
    static uint64_t* GetRole(const SharedRequestHandle& handle, uint64_t* out, uint64_t scriptId);
    static uint64_t GetLeaderId(const SharedRequestHandle& handle);
    static int32_t MemberCount(const SharedRequestHandle& handle);
    // The live member entity at the index, or null.
    static WorldEntity* MemberAt(const SharedRequestHandle& handle, int32_t index);
};

namespace RequestHandler {
// The handler's shared request, read under the engine's global recursive lock (taken only
// when this thread does not hold it already); an empty handle without a handler.
SharedRequestHandle AccessMember224(const EntityRequestHandler* handler);
// Whether the handler's live shared request has the key; false without one.
bool HasSharedKey(const EntityRequestHandler* handler, uint64_t key);
// Binds the handler to the request (null unbinds).
void Bind(EntityRequestHandler* handler, SharedRequest* request);
}  // namespace RequestHandler
