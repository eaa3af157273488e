/*
 * Keeps support objects in a fixed pool of 1024 slots, one shared instance behind one mutex, and
 * builds each object's component inside that object's own storage. A spawn reserves a slot, joins
 * the node to the owner's travel context and then builds the component; a component that is a
 * locomotion link is also entered in a map by owner, where the per-step lookup finds it. Freeing a
 * slot destroys the link, detaches the node and moves the generation on. The mutex is not
 * recursive, so code run under it must not call back into a function here that locks it.
 */
#include "engine/interaction/support_object.h"

#include <mutex>
#include <unordered_map>

#include "engine/navigation/locomotion_link.h"
#include "engine/world/entity.h"
#include "engine/world/typed_object.h"

namespace {

constexpr int32_t kPoolCapacity = 1024;
constexpr uint64_t kPoolTag = 0x50504f5254505553;

struct ObjectPool {
    std::mutex mutex;
    SupportObject slots[kPoolCapacity] = {};
    uint8_t used[kPoolCapacity] = {};
    PoolRecord record{kPoolTag, nullptr};
    int32_t highWater = 0;  // no slot at or above it was ever used: walks stop there
    uint32_t answer = 0;
    uint32_t spawned = 0;
    uint32_t linksBuilt = 0;
    // The objects holding a link, by owner: the locomotion finds an entity's link every step.
    std::unordered_multimap<const WorldEntity*, SupportObject*> linked;

    // The slots lie inside the pool and the pool never moves, so this base stays good for as long
    // as handles exist.
    ObjectPool() { record.base = reinterpret_cast<uint8_t*>(slots); }
};
// Never destroyed, as the other per-entity engine tables.
ObjectPool& Pool() {
    static ObjectPool* const pool = new ObjectPool;
    return *pool;
}

// The component, built in the object's storage, is a value object of the typed-object
// service; only a locomotion link is kept, anything else is destroyed at once.
TypedObjectBase* BuildComponent(SupportObject* object, uint64_t type) {
    // The root is registered on first use: before the membership is read.
    const ClassDescriptor* root = TypedObjects::ValueRoot();
    ClassDescriptor* descriptor = TypeRegistry::Find(type);
    // The class check comes before Create because the cast below takes the raw result for a
    // TypedObjectBase. An unregistered type ends here too.
    if (descriptor == nullptr || !IsOfClass(TypeRegistry::RecordOf(descriptor), root)) return nullptr;
    // Create gets the storage's size along with its address, so a type that does not fit yields
    // null, which passes through the cast to the caller.
    void* built =
        TypeRegistry::Create(type, nullptr, object->componentStorage, sizeof object->componentStorage);
    return static_cast<TypedObjectBase*>(built);
}

// Under the lock.
void DestroyComponent(ObjectPool& pool, SupportObject* object) {
    if (object->link == nullptr) return;
    // One owner can hold several objects with links, so the entry is matched by object and only
    // that one is erased.
    const auto [first, last] = pool.linked.equal_range(object->owner);
    for (auto it = first; it != last; ++it) {
        if (it->second != object) continue;
        pool.linked.erase(it);
        break;
    }
    // The destructor is called by hand and nothing is deleted: the memory is the object's
    // componentStorage, which the next build uses again.
    object->link->~LocomotionLink();
    object->link = nullptr;
}

// Frees the slot: its generation moves on, so every handle to it reads as none. Under the lock.
void FreeSlot(ObjectPool& pool, int32_t index) {
    DestroyComponent(pool, &pool.slots[index]);
    // An object spawned without an owner never joined a travel context, so there is nothing to
    // detach.
    if (pool.slots[index].owner != nullptr)
        RootMotion::DetachFromTravel(pool.slots[index].owner, &pool.slots[index].node);
    pool.used[index] = 0;
    pool.slots[index].alive = 0;
    // Reserve adds one as well: an object spawned with generation 1 leaves 2 behind, and the next
    // one in the slot gets 3.
    ++pool.slots[index].pooled.generation;
}

int32_t SlotOf(const ObjectPool& pool, const SupportObject* object) {
    const std::ptrdiff_t index = object - pool.slots;
    return index >= 0 && index < kPoolCapacity ? static_cast<int32_t>(index) : -1;
}

}  // namespace

SupportObject* SupportObject::FindChildOfType(const WorldEntity* owner, uint64_t kind) {
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    // The walk goes by slot index, so of several matches the lowest slot wins, which need not be
    // the oldest object.
    for (int32_t i = 0; i < pool.highWater; ++i) {
        if (pool.used[i] != 0 && pool.slots[i].owner == owner && pool.slots[i].kind == kind)
            return &pool.slots[i];
    }
    return nullptr;
}

SupportObject* SupportObject::FindInTravel(const TravelContext* travel, uint64_t kind) {
    if (travel == nullptr) return nullptr;
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    // The context's order decides here, not the slot index: the first attached node that lies in a
    // used slot of the kind wins. Nodes are matched by address.
    for (int32_t n = 0; n < travel->count; ++n) {
        for (int32_t i = 0; i < pool.highWater; ++i) {
            if (pool.used[i] != 0 && pool.slots[i].kind == kind && &pool.slots[i].node == travel->attached[n])
                return &pool.slots[i];
        }
    }
    return nullptr;
}

bool SupportObject::Test(SupportObject* object, uint64_t clipName) {
    object->testedName = clipName;
    return object->passesTest != 0;
}

void SupportObject::AttachComponent(SupportObject* object, uint64_t componentType) {
    // The same type is skipped only while its link exists; a type that gave no link before is
    // tried again.
    if (object->attachedType == componentType && object->link != nullptr) return;
    {
        // The old link has to go first, since the new component is built in the same storage. The
        // lock ends with this block because the build and the attach below run code from outside
        // the pool.
        const std::lock_guard hold(Pool().mutex);
        DestroyComponent(Pool(), object);
    }
    object->attachedType = componentType;
    TypedObjectBase* component = BuildComponent(object, componentType);
    if (component == nullptr) return;
    object->link = dynamic_cast<LocomotionLink*>(component);
    // No link means nothing would point to the component later, so it is destroyed while its
    // pointer is still at hand. attachedType keeps the requested type all the same.
    if (object->link == nullptr) {
        component->~TypedObjectBase();
        return;
    }
    {
        const std::lock_guard hold(Pool().mutex);
        ++Pool().linksBuilt;
        Pool().linked.emplace(object->owner, object);
    }
    // Attach comes last and unlocked: the link is already in the map, so a FindLink call made from
    // within Attach neither deadlocks nor misses it.
    object->link->Attach(const_cast<WorldEntity*>(object->owner));
}

LocomotionLink* SupportObject::FindLink(const WorldEntity* owner) {
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    const auto [first, last] = pool.linked.equal_range(owner);
    for (auto it = first; it != last; ++it)
        if (it->second->alive != 0) return it->second->link;
    return nullptr;
}

// Counts every build since the last Reset, destroyed links included; LiveLinks is the number that
// falls again.
uint32_t SupportObject::LinksBuilt() {
    const std::lock_guard hold(Pool().mutex);
    return Pool().linksBuilt;
}

int32_t SupportObject::LiveLinks() {
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    return static_cast<int32_t>(pool.linked.size());
}

void SupportObject::Release(SupportObject* object) {
    if (object == nullptr) return;
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    const int32_t index = SlotOf(pool, object);
    // A slot that is already free is left alone, so two releases in a row move the generation only
    // once.
    if (index >= 0 && pool.used[index] != 0) FreeSlot(pool, index);
}

bool SupportObject::RequestRelease(SupportObject* object, const SupportReleaseRecord& /*record*/) {
    // Counted before the refusal is looked at, so refused requests show in the number too.
    ++object->releaseRequests;
    if (object->refusesRelease != 0) return false;
    Release(object);
    return true;
}

SupportObject* SupportObject::FromHandle(const PoolHandle& handle) {
    ObjectPool& pool = Pool();
    // A handle of another pool is turned away before it is resolved, since its address would not
    // be a SupportObject.
    if (handle.pool != &pool.record) return nullptr;
    const std::lock_guard hold(pool.mutex);
    auto* object = reinterpret_cast<SupportObject*>(PoolHandle::Resolve(handle));
    if (object == nullptr) return nullptr;
    const int32_t index = SlotOf(pool, object);
    return index >= 0 && pool.used[index] != 0 ? object : nullptr;
}

void SupportObject::InitSpawn(SpawnRecord* record, uint64_t /*kind*/, const WorldEntity* /*owner*/) {
    *record = SpawnRecord{0, nullptr, 0.0f, 0.0f, 0};
}

uint32_t SupportObject::Spawn(const SpawnRecord* record, uint64_t kind, const WorldEntity* owner,
                              SupportObject** out, std::source_location /*loc*/) {
    const uint32_t code = Reserve(record, kind, owner, out);
    if (code != 0) return code;
    SupportObject* object = *out;
    if (owner != nullptr) {
        // The node is filled in before it joins the travel context, so it never stands there with
        // an empty placement. Without a target rootFlag is 1.
        object->node.output = owner->transform;
        object->node.rootFlag = record->target == nullptr ? 1 : 0;
        RootMotion::AttachToTravel(owner, &object->node);
    }
    // The component is built outside the pool's lock: it runs the game's attach.
    AttachComponent(object, record->componentType);
    return code;
}

uint32_t SupportObject::Reserve(const SpawnRecord* record, uint64_t kind, const WorldEntity* owner,
                                SupportObject** out) {
    *out = nullptr;
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    // A set answer ends the spawn before a slot is taken: out stays null and spawned does not
    // count it.
    if (pool.answer != 0) return pool.answer;
    int32_t index = 0;
    while (index < kPoolCapacity && pool.used[index] != 0) ++index;
    if (index == kPoolCapacity) return kSpawnDeferred;
    SupportObject& object = pool.slots[index];
    // Read before the assignment below, which clears the whole slot. Without it a reused slot
    // would start over at an old generation, and a stale handle could match the new object.
    const int32_t generation = object.pooled.generation + 1;
    object = SupportObject{};
    object.pooled = PooledObject{&pool.record, generation};
    object.kind = kind;
    object.owner = owner;
    object.alive = 1;
    object.passesTest = 1;
    object.spawn = *record;
    object.pointList = SupportPointList{45.0f, 0.25f};
    pool.used[index] = 1;
    // The mark only grows: with slots 0 and 1 used and 0 freed, the next spawn takes slot 0 and
    // the mark stays 2.
    if (index >= pool.highWater) pool.highWater = index + 1;
    *out = &object;
    ++pool.spawned;
    return 0;
}

void SupportObject::ReleaseAll(const WorldEntity* owner) {
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    for (int32_t i = 0; i < pool.highWater; ++i)
        if (pool.used[i] != 0 && pool.slots[i].owner == owner) FreeSlot(pool, i);
}

void SupportObject::StopObject(SupportObject* object, int32_t /*a*/, int32_t /*b*/) {
    ++object->stopCalls;
}

// The answer holds for spawns until it is changed or Reset puts back 0.
void SupportObject::SetSpawnAnswer(uint32_t code) {
    const std::lock_guard hold(Pool().mutex);
    Pool().answer = code;
}

uint32_t SupportObject::SpawnCount() {
    const std::lock_guard hold(Pool().mutex);
    return Pool().spawned;
}

void SupportObject::Reset() {
    ObjectPool& pool = Pool();
    const std::lock_guard hold(pool.mutex);
    // Goes through FreeSlot instead of clearing the arrays, so generations keep counting and
    // handles taken before the reset stay stale. highWater is kept as well, which costs only
    // longer walks.
    for (int32_t i = 0; i < kPoolCapacity; ++i)
        if (pool.used[i] != 0) FreeSlot(pool, i);
    pool.answer = 0;
    pool.spawned = 0;
    pool.linksBuilt = 0;
}
