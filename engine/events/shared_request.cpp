/*
 * Links entities to a shared request through a {record, id} pair, which stops being live once the
 * record carries another id. Handle queries check that first and then scan the member array. The
 * request handler's pair is read and written under the global recursive lock, but queries on a
 * returned handle take no lock of their own.
 */
#include "engine/events/shared_request.h"

#include <atomic>

#include "engine/sync/sync.h"

int32_t SharedRequest::NextId() {
    static std::atomic<int32_t> next{0};
    int32_t id = next.fetch_add(1, std::memory_order_relaxed) + 1;
    return id > 0 ? id : 1;
}

bool SharedRequest::AddMember(SharedRequest* request, const WorldEntity* entity, uint64_t roleKey) {
    if (request->memberCount >= kMemberCapacity || entity == nullptr) return false;
    // The script id is copied at joining, and an entity added twice takes two places.
    request->members[request->memberCount++] = {entity->GetHandle(), roleKey, entity->scriptId};
    return true;
}

bool SharedRequestHandle::Contains(const SharedRequestHandle& handle, const WorldEntity* entity) {
    // Refusing null here keeps it from matching a member whose handle resolves to null.
    if (!handle.IsLive() || entity == nullptr) return false;
    for (int32_t i = 0; i < handle.record->memberCount; ++i) {
        if (handle.record->members[i].entity.Resolve() == entity) return true;
    }
    return false;
}

uint64_t* SharedRequestHandle::GetRole(const SharedRequestHandle& handle, uint64_t* out, uint64_t scriptId) {
    *out = 0;
    if (!handle.IsLive()) return out;
    for (int32_t i = 0; i < handle.record->memberCount; ++i) {
        // Compares the stored script id without resolving the entity; the first match wins.
        if (handle.record->members[i].scriptId == scriptId) {
            *out = handle.record->members[i].roleKey;
            break;
        }
    }
    return out;
}

uint64_t SharedRequestHandle::GetLeaderId(const SharedRequestHandle& handle) {
    return handle.IsLive() ? handle.record->leaderId : 0;
}

int32_t SharedRequestHandle::MemberCount(const SharedRequestHandle& handle) {
    return handle.IsLive() ? handle.record->memberCount : 0;
}

WorldEntity* SharedRequestHandle::MemberAt(const SharedRequestHandle& handle, int32_t index) {
    if (!handle.IsLive() || index < 0 || index >= handle.record->memberCount) return nullptr;
    return handle.record->members[index].entity.Resolve();
}

SharedRequestHandle RequestHandler::AccessMember224(const EntityRequestHandler* handler) {
    if (handler == nullptr) return {};
    GlobalLock* lock = GetGlobalRecursiveLock();
    GlobalLock::Lock(lock);
    // Both fields are copied under one lock, so the id belongs to the same Bind as the record.
    const SharedRequestHandle handle{handler->sharedRecord, handler->sharedId};
    GlobalLock::Unlock(lock);
    return handle;
}

bool RequestHandler::HasSharedKey(const EntityRequestHandler* handler, uint64_t key) {
    if (handler == nullptr) return false;
    GlobalLock* lock = GetGlobalRecursiveLock();
    GlobalLock::Lock(lock);
    const SharedRequestHandle handle{handler->sharedRecord, handler->sharedId};
    // The lock is held until the key has been read, so Bind cannot swap the pair midway.
    const bool has = handle.IsLive() && handle.record->key == key;
    GlobalLock::Unlock(lock);
    return has;
}

void RequestHandler::Bind(EntityRequestHandler* handler, SharedRequest* request) {
    GlobalLock* lock = GetGlobalRecursiveLock();
    GlobalLock::Lock(lock);
    handler->sharedRecord = request;
    // The id is fixed at binding: bound at id 5, the handler's handle goes dead when the record
    // takes id 6.
    handler->sharedId = request != nullptr ? request->id : 0;
    GlobalLock::Unlock(lock);
}
