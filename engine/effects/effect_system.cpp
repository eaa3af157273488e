/*
 * Runs effects as records in a fixed table, taken by Create or CreateAttached and named by a
 * handle of record pointer and id. Later calls pass that handle through Live, which compares the
 * ids, so a handle kept past Release finds nothing even after its record is reused. Requests sit
 * in a separate ring and draw ids from the same counter. One non-recursive mutex is shared by
 * these tables, so a function that holds it must not call another that takes it.
 */
#include "engine/effects/effect_system.h"

#include <cstdlib>

namespace {

LiveEffect* FreeRecord(EffectSystem* system) {
    for (LiveEffect& effect : system->effects)
        if (effect.id == 0) return &effect;
    return nullptr;
}

LiveEffect* Live(EffectSystem* system, const EffectHandle& handle) {
    if (!handle.IsSet()) return nullptr;
    auto* effect = static_cast<LiveEffect*>(handle.pointer);
    // The range check comes before the id is read, so a pointer from elsewhere, such as a request
    // handle's, is turned down without being followed.
    if (effect < system->effects || effect >= system->effects + EffectSystem::kCapacity) return nullptr;
    return effect->id == handle.id ? effect : nullptr;
}

// Expects the lock to be held, so that no other thread can take the record between the search and
// the write of its id.
EffectHandle* Start(EffectSystem* system, EffectHandle* out, const LiveEffect& start) {
    *out = EffectHandle{};
    LiveEffect* effect = FreeRecord(system);
    if (effect == nullptr) return out;
    *effect = start;
    effect->id = system->nextId++;
    if (system->nextId <= 0) system->nextId = 1;  // ids stay positive, so 0 always means free
    effect->scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    system->created++;
    *out = EffectHandle{effect, effect->id};
    return out;
}

// Clearing both fields makes a second call on the same record do nothing. A block handed over
// without a free function is left alone.
void FreeOwned(LiveEffect* effect) {
    if (effect->ownedRecord != nullptr && effect->freeOwned != nullptr)
        effect->freeOwned(effect->ownedRecord);
    effect->ownedRecord = nullptr;
    effect->freeOwned = nullptr;
}

}  // namespace

// Resets the whole description first, so offset, rotation, settings and flags must be filled in
// after this call or they are lost.
void AttachedEffectDesc::Init(AttachedEffectDesc* desc, uint64_t type, uint64_t effectName,
                              const WorldEntity* owner, uint64_t boneName, int32_t mode, int32_t extra) {
    *desc = AttachedEffectDesc{};
    desc->type = type;
    desc->effectName = effectName;
    desc->owner = EntityHandle::FromEntity(owner);
    desc->boneName = boneName;
    desc->mode = mode;
    desc->extra = extra;
}

EffectSystem* EffectSystem::Get() {
    static EffectSystem* system = new EffectSystem();  // lives for the program; effects may end at exit
    return system;
}

EffectHandle* EffectSystem::Create(EffectSystem* system, EffectHandle* out, const Transform& transform,
                                   uint64_t name, const EntityHandle& owner,
                                   const EffectCreationParams& params, std::source_location loc) {
    LiveEffect start{};
    start.name = name;
    start.transform = transform;
    start.owner = owner;
    start.parent = params.parent;
    start.createdAt = loc;
    const std::lock_guard guard(system->lock);
    return Start(system, out, start);
}

EffectHandle* EffectSystem::CreateAttached(EffectSystem* system, EffectHandle* out, uint32_t kind,
                                           const AttachedEffectDesc& desc, std::source_location loc) {
    LiveEffect start{};
    start.name = desc.effectName;
    start.transform = Transform{desc.offset, desc.rotation};
    start.owner = desc.owner;
    // An attached effect follows the entity that owns it, so one handle fills both fields; Create
    // takes the parent separately from its params.
    start.parent = desc.owner;
    start.boneName = desc.boneName;
    start.attachmentKind = kind;
    start.flagWord = desc.flagWord;
    for (int32_t i = 0; i < 3; ++i) start.settings[i] = desc.settings[i];
    start.settingsFlag = desc.settingsFlag;
    start.createdAt = loc;
    const std::lock_guard guard(system->lock);
    return Start(system, out, start);
}

LiveEffect* EffectSystem::GetRecord(EffectSystem* system, const EffectHandle& handle) {
    const std::lock_guard guard(system->lock);
    return Live(system, handle);
}

void EffectSystem::SetScale(EffectSystem* system, const EffectHandle& handle, const Vec4& scale) {
    const std::lock_guard guard(system->lock);
    if (LiveEffect* effect = Live(system, handle)) effect->scale = scale;
}

// Takes no lock itself because SetParameter does, and locking twice on one thread would hang.
void EffectSystem::SetFloat(EffectSystem* system, const EffectHandle& handle, uint64_t key, float value) {
    SetParameter(system, handle, EffectParameter{2, key, value}, 1);
}

void EffectSystem::SetVector(EffectSystem* system, const EffectHandle& handle, uint64_t key,
                             const Vec4& value) {
    const std::lock_guard guard(system->lock);
    LiveEffect* effect = Live(system, handle);
    if (effect == nullptr) return;
    // An existing key is overwritten before room is considered: with all four vectors in use, a
    // known key still changes while a fifth key is dropped.
    for (int32_t i = 0; i < effect->vectorCount; ++i) {
        if (effect->vectors[i].key != key) continue;
        effect->vectors[i].value = value;
        return;
    }
    if (effect->vectorCount < LiveEffect::kVectorCapacity)
        effect->vectors[effect->vectorCount++] = {key, value};
}

void EffectSystem::SetParameter(EffectSystem* system, const EffectHandle& handle,
                                const EffectParameter& parameter, int32_t) {
    const std::lock_guard guard(system->lock);
    LiveEffect* effect = Live(system, handle);
    if (effect == nullptr) return;
    for (int32_t i = 0; i < effect->floatCount; ++i) {
        if (effect->floats[i].key != parameter.key) continue;
        effect->floats[i] = parameter;
        return;
    }
    if (effect->floatCount < LiveEffect::kFloatCapacity) effect->floats[effect->floatCount++] = parameter;
}

void EffectSystem::SetOptions(EffectSystem* system, const EffectHandle& handle, bool first, bool second) {
    const std::lock_guard guard(system->lock);
    LiveEffect* effect = Live(system, handle);
    if (effect == nullptr) return;
    effect->options[0] = first ? 1 : 0;
    effect->options[1] = second ? 1 : 0;
}

// Stores the pointer alone, so the list has to outlive whatever reads it through the record.
void EffectSystem::SetParams(EffectSystem* system, const EffectHandle& handle, const void* params) {
    const std::lock_guard guard(system->lock);
    if (LiveEffect* effect = Live(system, handle)) effect->params = params;
}

// Ownership passes with the call whether or not the handle is live, so the caller must not free
// the block afterwards. An effect owns one block at a time, and taking a new one frees the one
// before.
void EffectSystem::Own(EffectSystem* system, const EffectHandle& handle, void* block, void (*free)(void*)) {
    {
        const std::lock_guard guard(system->lock);
        if (LiveEffect* effect = Live(system, handle)) {
            FreeOwned(effect);
            effect->ownedRecord = block;
            effect->freeOwned = free;
            return;
        }
    }
    if (block != nullptr && free != nullptr) free(block);  // no effect to own it: nothing may leak
}

void EffectSystem::Track(EffectSystem* system, const EffectHandle& handle, const void* entry) {
    const std::lock_guard guard(system->lock);
    if (LiveEffect* effect = Live(system, handle)) effect->tracked = entry;
}

void EffectSystem::Release(EffectSystem* system, const EffectHandle& handle, int32_t) {
    LiveEffect ended{};
    {
        const std::lock_guard guard(system->lock);
        LiveEffect* effect = Live(system, handle);
        if (effect == nullptr) return;
        // The copy keeps the block and its free function reachable after the record is cleared,
        // since another thread may take the record as soon as the lock is dropped. With the id
        // back at 0, a second Release returns early and the block is freed once.
        ended = *effect;
        *effect = LiveEffect{};
        system->released++;
    }
    FreeOwned(&ended);  // outside the lock: the free may reach back into the system
}

// A result of 0 can also come from a name registered with flags of 0; HasDefinition tells the two
// apart.
uint32_t EffectSystem::GetDefinitionFlags(EffectSystem* system, uint64_t name) {
    const std::lock_guard guard(system->lock);
    for (int32_t i = 0; i < system->definitionCount; ++i)
        if (system->definitions[i].name == name) return system->definitions[i].flags;
    return 0;
}

bool EffectSystem::HasDefinition(EffectSystem* system, uint64_t name) {
    const std::lock_guard guard(system->lock);
    for (int32_t i = 0; i < system->definitionCount; ++i)
        if (system->definitions[i].name == name) return true;
    return false;
}

void EffectSystem::RegisterDefinition(EffectSystem* system, uint64_t name, uint32_t flags) {
    const std::lock_guard guard(system->lock);
    for (int32_t i = 0; i < system->definitionCount; ++i) {
        if (system->definitions[i].name != name) continue;
        system->definitions[i].flags = flags;
        return;
    }
    if (system->definitionCount < kDefinitionCapacity)
        system->definitions[system->definitionCount++] = {name, flags};
}

EffectHandle* EffectSystem::SubmitRequest(EffectSystem* system, EffectHandle* out,
                                          const EffectRequest& request) {
    const std::lock_guard guard(system->lock);
    // The count keeps growing and only the index wraps: the 65th request lands at 64 % 64 = 0 and
    // replaces the oldest. The new id written there makes the old handle fail in GetRequest.
    EffectRequest& kept = system->requests[system->requestCount % kRequestLogCapacity];
    kept = request;
    kept.id = system->nextId++;
    if (system->nextId <= 0) system->nextId = 1;
    system->requestCount++;
    *out = EffectHandle{&kept, kept.id};
    return out;
}

EffectRequest* EffectSystem::GetRequest(EffectSystem* system, const EffectHandle& handle) {
    if (!handle.IsSet()) return nullptr;
    const std::lock_guard guard(system->lock);
    auto* request = static_cast<EffectRequest*>(handle.pointer);
    if (request < system->requests || request >= system->requests + kRequestLogCapacity) return nullptr;
    return request->id == handle.id ? request : nullptr;
}

const EffectRequest* EffectSystem::RecentRequest(EffectSystem* system, int32_t i) {
    const std::lock_guard guard(system->lock);
    if (i < 0 || i >= kRequestLogCapacity || i >= system->requestCount) return nullptr;
    // With 70 requests submitted, i = 0 reads slot 69 % 64 = 5 and i = 63 reads slot 6, the oldest
    // one kept.
    return &system->requests[(system->requestCount - 1 - i) % kRequestLogCapacity];
}

int32_t EffectSystem::LiveCount(EffectSystem* system) {
    const std::lock_guard guard(system->lock);
    int32_t count = 0;
    for (const LiveEffect& effect : system->effects)
        if (effect.id != 0) ++count;
    return count;
}

// visit runs with the lock held, so it must not call anything here that locks; FloatOf and
// VectorOf take no lock and can be used on the record it is given.
void EffectSystem::ForEach(EffectSystem* system, bool (*visit)(const LiveEffect& effect, void* context),
                           void* context) {
    const std::lock_guard guard(system->lock);
    for (const LiveEffect& effect : system->effects)
        if (effect.id != 0 && !visit(effect, context)) return;
}

float EffectSystem::FloatOf(const LiveEffect& effect, uint64_t key, float fallback) {
    for (int32_t i = 0; i < effect.floatCount; ++i)
        if (effect.floats[i].key == key) return effect.floats[i].value;
    return fallback;
}

const Vec4* EffectSystem::VectorOf(const LiveEffect& effect, uint64_t key) {
    for (int32_t i = 0; i < effect.vectorCount; ++i)
        if (effect.vectors[i].key == key) return &effect.vectors[i].value;
    return nullptr;
}

void EffectSystem::Reset(EffectSystem* system) {
    // Release takes the lock for each effect, so it cannot be held over this loop.
    for (LiveEffect& effect : system->effects) {
        if (effect.id == 0) continue;
        Release(system, EffectHandle{&effect, effect.id}, 1);
    }
    // nextId is not restarted, so handles from before the reset stay stale when their records are
    // used again.
    const std::lock_guard guard(system->lock);
    system->definitionCount = 0;
    for (EffectRequest& request : system->requests) request = EffectRequest{};
    system->requestCount = 0;
}
