/*
 * Keeps, for each entity, an ordered list of the objects it carries, and moves objects between
 * lists. Attach records the owner on the object, and Reown uses that handle to find the list to
 * leave. The lists hold plain pointers and never delete an object. One mutex guards them all, and
 * the hand-over class is registered beside them at startup.
 */
#include "engine/actors/carried_objects.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Lists {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, std::vector<CarriedObject*>> byEntity;
};

// The lists are never destroyed, so calls made during program exit still find them.
Lists& All() {
    static auto* lists = new Lists;
    return *lists;
}

ClassDescriptor g_handOverClass{};

// The hand-over class registers once, under its own name, as an engine root class.
ClassDescriptor* RegisteredHandOverClass() {
    // A local static runs its initialiser once, even with concurrent callers, so the class cannot
    // be registered twice.
    static const bool registered = [] {
        TypeRegistry::Register(&g_handOverClass, nullptr, HashTypeName("HandedOverCarriedObject"), nullptr, 0,
                               0);
        return true;
    }();
    (void)registered;
    return &g_handOverClass;
}

// Forces the registration during static initialisation, even if nobody asks for HandOverClass.
const bool kHandOverRegistered = RegisteredHandOverClass() != nullptr;

}  // namespace

ClassDescriptor* CarriedObject::HandOverClass() {
    return RegisteredHandOverClass();
}

// An owner that is gone resolves to null and the detach is skipped. Detach and Attach each take
// the lock themselves, so it must not be held here, and between them the object is on no list.
void CarriedObject::Reown(WorldEntity* newOwner, int32_t /*word*/) {
    if (WorldEntity* old = owner.Resolve()) CarriedObjects::Detach(old, this);
    ++reowns;
    if (newOwner != nullptr) CarriedObjects::Attach(newOwner, this);
}

namespace CarriedObjects {

bool Attach(WorldEntity* entity, CarriedObject* object) {
    if (entity == nullptr || object == nullptr) return false;
    Lists& all = All();
    const std::lock_guard hold(all.lock);
    std::vector<CarriedObject*>& list = all.byEntity[entity];
    // Tested before anything is written, so a refused object keeps its previous owner.
    if (static_cast<int32_t>(list.size()) >= kCapacity) return false;
    list.push_back(object);
    object->owner = entity->GetHandle();
    return true;
}

int32_t Count(const WorldEntity* entity) {
    Lists& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? static_cast<int32_t>(it->second.size()) : 0;
}

CarriedObject* At(const WorldEntity* entity, int32_t index) {
    Lists& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    if (it == all.byEntity.end() || index < 0 || index >= static_cast<int32_t>(it->second.size()))
        return nullptr;
    return it->second[static_cast<size_t>(index)];
}

void Detach(const WorldEntity* entity, const CarriedObject* object) {
    Lists& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    if (it == all.byEntity.end()) return;
    std::vector<CarriedObject*>& list = it->second;
    // Removes every occurrence and keeps the order of the rest. Later objects move down, so after
    // index 2 goes, the former index 3 is read at 2.
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

void Release(const WorldEntity* entity) {
    Lists& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity.erase(entity);
}

}  // namespace CarriedObjects
