/*
 * Keeps event instances in a fixed pool of 256 slots guarded by one mutex. Create hands out a slot
 * with one reference and a fresh id, and handles stay live only while their id matches the slot's.
 * Copy and Release move the reference count; a slot is returned by the last Release once End has
 * marked it finished, or otherwise by the next UpdateAll. Calls through a dead handle change no
 * instance and answer null, zero or false. The mutex isn't recursive, so code holding it must not
 * call another function that locks the pool.
 */
#include "engine/events/event_instance.h"

#include <mutex>

#include "engine/world/world.h"

namespace {

struct Pool {
    std::mutex mutex;
    EventInstance instances[EventInstance::kPoolCapacity] = {};
    bool inUse[EventInstance::kPoolCapacity] = {};
    // Zero is kept for free slots, so ids start at 1.
    int32_t nextId = 1;
};

// The pool is made on first use and never deleted, so a stale handle still points at readable
// memory and its id can be compared.
Pool& GetPool() {
    static Pool* pool = new Pool;
    return *pool;
}

int32_t IndexOf(const Pool& pool, const EventInstance* instance) {
    return static_cast<int32_t>(instance - pool.instances);
}

// The pool's mutex is held.
void ReturnIfUnused(Pool& pool, EventInstance* instance) {
    // Any reference left keeps the slot, which lets UpdateAll call this on every slot in use.
    if (instance->references > 0) return;
    pool.inUse[IndexOf(pool, instance)] = false;
    // Clearing the id is what kills leftover handles: none of them is live once the slot carries
    // 0.
    instance->id.store(0, std::memory_order_release);
}

// The instance a live handle names, or null; the pool's mutex is held.
EventInstance* Live(const EventInstanceHandle* handle) {
    return handle != nullptr && handle->IsLive() ? handle->instance : nullptr;
}

EventInstance* FindById(Pool& pool, int32_t id) {
    // Free slots carry id 0, so 0 can never name an instance.
    if (id == 0) return nullptr;
    for (int32_t i = 0; i < EventInstance::kPoolCapacity; ++i) {
        if (pool.inUse[i] && pool.instances[i].id.load(std::memory_order_acquire) == id)
            return &pool.instances[i];
    }
    return nullptr;
}

}  // namespace

const EventInstanceHandle EventInstanceHandle::None{};

bool EventInstanceHandle::IsLive() const {
    // The id tells one use of a slot from the next. A handle with id 7 goes dead when its slot is
    // returned, and stays dead when the slot is reused under id 9.
    return instance != nullptr && id != 0 && instance->id.load(std::memory_order_acquire) == id;
}

// dst is overwritten without letting go of what it held, so it must be empty and must not be src
// itself; use Assign for a handle that may be in use.
void EventInstanceHandle::Copy(EventInstanceHandle* dst, const EventInstanceHandle& src) {
    *dst = {};
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    // The check is made under the mutex so the slot can't be returned between it and the
    // increment. A dead source leaves dst empty.
    if (!src.IsLive()) return;
    ++src.instance->references;
    *dst = src;
}

void EventInstanceHandle::Assign(EventInstanceHandle* dst, const EventInstanceHandle& src) {
    // Equal handles already share the instance. Without this return, assigning a handle to itself
    // would empty the source before it was copied, and releasing a last reference could return the
    // slot.
    if (dst->instance == src.instance && dst->id == src.id) return;
    Release(dst);
    Copy(dst, src);
}

void EventInstanceHandle::Release(EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    if (EventInstance* instance = Live(handle)) {
        --instance->references;
        // An unfinished instance with no references keeps its slot and id until UpdateAll, so
        // lookups by id still find it in the meantime. A finished one goes back at once.
        if (instance->references == 0 && (instance->flags & EventInstance::kFinished) != 0)
            ReturnIfUnused(pool, instance);
    }
    *handle = {};
}

// Takes the first free slot. out is overwritten without a release, so it must not hold a reference
// on entry.
void EventInstance::Create(EventInstanceHandle* out, uint64_t eventKey, uint8_t flag) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    *out = {};
    for (int32_t i = 0; i < kPoolCapacity; ++i) {
        if (pool.inUse[i]) continue;
        EventInstance& instance = pool.instances[i];
        const int32_t id = pool.nextId;
        // Wraps to 1 rather than 0 or a negative number: after 2147483647 comes 1.
        pool.nextId = pool.nextId == INT32_MAX ? 1 : pool.nextId + 1;
        instance.data = nullptr;
        // Zero counts are enough to empty both lists; old entries stay in the arrays but are never
        // read.
        instance.memberCount = 0;
        instance.roleKeyCount = 0;
        instance.flags = 0;
        instance.recordBytes[0] = instance.recordBytes[1] = 0;
        instance.kind = 0;
        instance.eventKey = eventKey;
        instance.createFlag = flag;
        instance.rootKey = 0;
        instance.responseEntry = 0;
        instance.definition = nullptr;
        instance.responseRecord = nullptr;
        instance.settings = nullptr;
        instance.owner.Clear();
        instance.templateRecord = {};
        // This first reference belongs to the handle written to out, whose holder must release it.
        instance.references = 1;
        instance.id.store(id, std::memory_order_release);
        pool.inUse[i] = true;
        *out = {&instance, id};
        return;
    }
}

void EventInstance::StartResponse(EventInstanceHandle* handle, uint64_t rootKey, uint64_t responseEntry,
                                  const void* definition, const void* responseRecord, const void* settings,
                                  WorldEntity* actor, const void* entry, int32_t /*one*/) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    EventInstance* instance = Live(handle);
    if (instance == nullptr) return;
    instance->rootKey = rootKey;
    instance->responseEntry = responseEntry;
    instance->definition = definition;
    // FindData later returns this same pointer, so the const is cast away only to fit the field's
    // type; the definition is still the caller's.
    instance->data = const_cast<void*>(definition);
    instance->responseRecord = responseRecord;
    instance->settings = settings;
    instance->table = entry;
    instance->owner = EntityHandle::FromEntity(actor);
    instance->flags |= kRunning;
}

// Only sets the flag. The members and id stay usable through handles until the slot is returned.
void EventInstance::End(EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    if (EventInstance* instance = Live(handle)) instance->flags |= kFinished;
}

void EventInstance::SetRoleMember(EventInstanceHandle* handle, uint64_t entityId, uint64_t roleKey) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    EventInstance* instance = Live(handle);
    if (instance == nullptr || entityId == 0) return;
    // Each role key keeps one entry here: setting role 5 to entity 10 and then to entity 12 leaves
    // a single entry holding 12. The search comes before the capacity test so a role can still
    // change hands when all 16 places are taken.
    for (int32_t i = 0; i < instance->memberCount; ++i) {
        if (instance->members[i].roleKey != roleKey) continue;
        instance->members[i].entityId = entityId;
        return;
    }
    if (instance->memberCount == kMemberCapacity) return;
    instance->members[instance->memberCount++] = {entityId, roleKey};
}

void EventInstance::TrackRoleKey(EventInstanceHandle* handle, uint64_t roleKey) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    EventInstance* instance = Live(handle);
    // A ninth key is dropped without notice, as the list holds 8.
    if (instance == nullptr || instance->roleKeyCount == kRoleKeyCapacity) return;
    for (int32_t i = 0; i < instance->roleKeyCount; ++i) {
        if (instance->roleKeys[i] == roleKey) return;
    }
    instance->roleKeys[instance->roleKeyCount++] = roleKey;
}

bool EventInstance::TracksRoleKey(const EventInstanceHandle* handle, uint64_t roleKey) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = Live(handle);
    if (instance == nullptr) return false;
    for (int32_t i = 0; i < instance->roleKeyCount; ++i) {
        if (instance->roleKeys[i] == roleKey) return true;
    }
    return false;
}

void EventInstance::ClearRoleKeys(EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    if (EventInstance* instance = Live(handle)) instance->roleKeyCount = 0;
}

void EventInstance::CommitRoles(EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    if (EventInstance* instance = Live(handle)) instance->flags |= kMembersBound;
}

int32_t EventInstance::MemberCount(const EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = Live(handle);
    return instance != nullptr ? instance->memberCount : 0;
}

WorldEntity* EventInstance::GetMember(const EventInstanceHandle* handle, int32_t index) {
    // Only the id is read under the lock; the world lookup runs after it is let go, so world code
    // is never entered with the pool locked. The result can be null even for a valid index if the
    // world has no such entity.
    uint64_t id = 0;
    {
        Pool& pool = GetPool();
        std::lock_guard hold(pool.mutex);
        const EventInstance* instance = Live(handle);
        if (instance == nullptr || index < 0 || index >= instance->memberCount) return nullptr;
        id = instance->members[index].entityId;
    }
    return World::FindEntityById(id);
}

bool EventInstance::HasMember(const EventInstanceHandle* handle, uint64_t entityId) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = Live(handle);
    if (instance == nullptr) return false;
    for (int32_t i = 0; i < instance->memberCount; ++i) {
        if (instance->members[i].entityId == entityId) return true;
    }
    return false;
}

bool EventInstance::GetMemberRole(const EventInstanceHandle* handle, uint64_t entityId, uint64_t* outRole) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = Live(handle);
    if (instance == nullptr) return false;
    // An entity can hold several roles; the earliest entry wins. When nothing matches, outRole is
    // left untouched.
    for (int32_t i = 0; i < instance->memberCount; ++i) {
        if (instance->members[i].entityId != entityId) continue;
        *outRole = instance->members[i].roleKey;
        return true;
    }
    return false;
}

uint8_t EventInstance::GetRoleBits(const EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = Live(handle);
    return instance != nullptr ? instance->recordBytes[0] : 0;
}

// Later members shift down one place to keep their order: removing index 1 from A, B, C leaves A,
// C. A loop that removes while it walks should therefore go from the last index to the first.
void EventInstance::RemoveMember(EventInstanceHandle* handle, int32_t index) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    EventInstance* instance = Live(handle);
    if (instance == nullptr || index < 0 || index >= instance->memberCount) return;
    for (int32_t i = index + 1; i < instance->memberCount; ++i)
        instance->members[i - 1] = instance->members[i];
    --instance->memberCount;
}

void EventInstance::AddMember(EventInstanceHandle* handle, uint64_t entityId) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    EventInstance* instance = Live(handle);
    if (instance == nullptr || entityId == 0 || instance->memberCount == kMemberCapacity) return;
    for (int32_t i = 0; i < instance->memberCount; ++i)
        if (instance->members[i].entityId == entityId) return;
    // Role key 0 stands for a member with no role.
    instance->members[instance->memberCount++] = {entityId, 0};
}

void EventInstance::RemoveMemberById(EventInstanceHandle* handle, uint64_t entityId) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    EventInstance* instance = Live(handle);
    if (instance == nullptr) return;
    // Packs the kept entries in place: removing A from A, B, A, C writes B to 0 and C to 1, and
    // the count becomes 2. kept never passes i, so no unread entry is overwritten.
    int32_t kept = 0;
    for (int32_t i = 0; i < instance->memberCount; ++i)
        if (instance->members[i].entityId != entityId) instance->members[kept++] = instance->members[i];
    instance->memberCount = kept;
}

int32_t EventInstance::GetKind(const EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = Live(handle);
    return instance != nullptr ? instance->kind : 0;
}

// The pointer leads into the pool slot and outlives the lock. Hold a reference while reading it,
// since a later Create on that slot clears the record.
const EventInstanceTemplate* EventInstance::GetTemplate(const EventInstanceHandle* handle) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = Live(handle);
    return instance != nullptr ? &instance->templateRecord : nullptr;
}

WorldEntity* EventInstance::GetOwner(int32_t instanceId) {
    EntityHandle owner;
    {
        Pool& pool = GetPool();
        std::lock_guard hold(pool.mutex);
        const EventInstance* instance = FindById(pool, instanceId);
        if (instance == nullptr) return nullptr;
        // Copies the handle out so that Resolve runs without the pool's mutex.
        owner = instance->owner;
    }
    return owner.Resolve();
}

void* EventInstance::FindData(void* /*scratch*/, int32_t instanceId) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    const EventInstance* instance = FindById(pool, instanceId);
    return instance != nullptr ? instance->data : nullptr;
}

bool EventInstance::ExistsById(int32_t instanceId) {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    return FindById(pool, instanceId) != nullptr;
}

// Frees every slot whatever its references, which makes all earlier handles dead. nextId carries
// on, so those handles don't match the instances made next.
void EventInstance::InitSystem() {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    for (int32_t i = 0; i < kPoolCapacity; ++i) {
        pool.inUse[i] = false;
        pool.instances[i].references = 0;
        pool.instances[i].id.store(0, std::memory_order_release);
    }
}

void EventInstance::UpdateAll() {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    for (int32_t i = 0; i < kPoolCapacity; ++i) {
        if (pool.inUse[i]) ReturnIfUnused(pool, &pool.instances[i]);
    }
}

// Counts slots in use, including unreferenced ones still waiting for UpdateAll.
int32_t EventInstance::LiveCount() {
    Pool& pool = GetPool();
    std::lock_guard hold(pool.mutex);
    int32_t count = 0;
    for (bool used : pool.inUse) count += used ? 1 : 0;
    return count;
}
