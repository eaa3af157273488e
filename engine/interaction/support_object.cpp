#include "engine/interaction/support_object.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct ObjectTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, std::vector<std::unique_ptr<SupportObject>>> objects;
    uint32_t answer = 0;
    uint32_t spawned = 0;
};
// Never destroyed, as the other per-entity engine tables.
ObjectTable& Table() {
    static ObjectTable* const table = new ObjectTable;
    return *table;
}

}  // namespace

SupportObject* SupportObject::FindChildOfType(const WorldEntity* owner, uint64_t kind) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().objects.find(owner);
    if (found == Table().objects.end()) return nullptr;
    for (const auto& object : found->second) {
        if (object->kind == kind) return object.get();
    }
    return nullptr;
}

bool SupportObject::Test(SupportObject* object, uint64_t clipName) {
    object->testedName = clipName;
    return object->passesTest != 0;
}

void SupportObject::AttachComponent(SupportObject* object, uint64_t componentType) {
    object->attachedType = componentType;
}

void SupportObject::Release(SupportObject* object) {
    if (object == nullptr) return;
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().objects.find(object->owner);
    if (found == Table().objects.end()) return;
    std::erase_if(found->second, [object](const auto& held) { return held.get() == object; });
    if (found->second.empty()) Table().objects.erase(found);
}

void SupportObject::InitSpawn(SpawnRecord* record, uint64_t /*kind*/, const WorldEntity* /*owner*/) {
    *record = SpawnRecord{0, nullptr, 0.0f, 0.0f, 0};
}

uint32_t SupportObject::Spawn(const SpawnRecord* record, uint64_t kind, const WorldEntity* owner,
                              SupportObject** out, std::source_location /*loc*/) {
    *out = nullptr;
    const std::lock_guard hold(Table().mutex);
    if (Table().answer != 0) return Table().answer;
    auto object = std::make_unique<SupportObject>();
    *object = SupportObject{};
    object->kind = kind;
    object->owner = owner;
    object->alive = 1;
    object->passesTest = 1;
    object->spawn = *record;
    object->attachedType = record->componentType;
    object->pointList = SupportPointList{45.0f, 0.25f};
    *out = object.get();
    Table().objects[owner].push_back(std::move(object));
    ++Table().spawned;
    return 0;
}

void SupportObject::ReleaseAll(const WorldEntity* owner) {
    const std::lock_guard hold(Table().mutex);
    Table().objects.erase(owner);
}

void SupportObject::StopObject(SupportObject* object, int32_t /*a*/, int32_t /*b*/) {
    ++object->stopCalls;
}

void SupportObject::SetSpawnAnswer(uint32_t code) {
    const std::lock_guard hold(Table().mutex);
    Table().answer = code;
}

uint32_t SupportObject::SpawnCount() {
    const std::lock_guard hold(Table().mutex);
    return Table().spawned;
}

void SupportObject::Reset() {
    const std::lock_guard hold(Table().mutex);
    Table().objects.clear();
    Table().answer = 0;
    Table().spawned = 0;
}
