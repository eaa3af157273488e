/*
 * Resolves script values to entities and objects and checks entities against registered classes.
 * The object table is guarded by a mutex, while each class descriptor sits in its own atomic slot.
 * Both hold plain pointers and own nothing.
 */
#include "engine/script/script_lookups.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/world/entity.h"
#include "engine/world/world.h"

namespace {

struct Objects {
    std::mutex mutex;
    std::unordered_map<uint64_t, void*> byId;
};

Objects& TheObjects() {
    static Objects objects;
    return objects;
}

// Indexed by the enum value, so `which` must be below Count; a slot is null until
// SetScriptEntityClass fills it.
std::atomic<const ClassDescriptor*> g_classes[static_cast<int32_t>(ScriptEntityClass::Count)] = {};

}  // namespace

WorldEntity* FindEntityByScriptValue(uint64_t value) {
    // The value is tried as an id first, so an id match hides an entity whose name has the same
    // value.
    if (WorldEntity* entity = World::FindEntityById(value)) return entity;
    return World::FindEntityByName(value);
}

void* EntityToObject(WorldEntity* entity) {
    return entity;
}

namespace ObjectTable {

void* Find(uint64_t id) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> hold(objects.mutex);
    const auto it = objects.byId.find(id);
    // The lock covers the table, not the object: whoever registered it must keep it alive while
    // callers use the pointer.
    return it != objects.byId.end() ? it->second : nullptr;
}

void Register(uint64_t id, void* object) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> hold(objects.mutex);
    objects.byId[id] = object;
}

void Unregister(uint64_t id) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> hold(objects.mutex);
    // Removes the entry only; the object is not destroyed.
    objects.byId.erase(id);
}

void Reset() {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> hold(objects.mutex);
    objects.byId.clear();
}

}  // namespace ObjectTable

void SetScriptEntityClass(ScriptEntityClass which, const ClassDescriptor* descriptor) {
    g_classes[static_cast<int32_t>(which)].store(descriptor);
}

const ClassDescriptor* GetScriptEntityClass(ScriptEntityClass which) {
    return g_classes[static_cast<int32_t>(which)].load();
}

WorldEntity* CastScriptEntity(WorldEntity* entity, ScriptEntityClass which) {
    // Checked first because typeRecord is read from the entity below; this lets a failed lookup be
    // passed straight in.
    if (entity == nullptr) return nullptr;
    return IsOfClass(entity->typeRecord, GetScriptEntityClass(which)) ? entity : nullptr;
}

WorldEntity* EntityCastP(WorldEntity* entity) {
    return CastScriptEntity(entity, ScriptEntityClass::P);
}
WorldEntity* EntityCastQ(WorldEntity* entity) {
    return CastScriptEntity(entity, ScriptEntityClass::Q);
}
WorldEntity* EntityCastR(WorldEntity* entity) {
    return CastScriptEntity(entity, ScriptEntityClass::R);
}
