/*
 * Keeps one look record for each entity address and hands its values back on request. The setters
 * go through ChangeLook, which creates the record on first use; the getters go through ReadLook,
 * which only searches and falls back to a given answer. Both run their callback under the one
 * table mutex, so a callback must not call back into these functions. The key is a bare pointer,
 * so a record stays until ForgetLook removes it.
 */
#include "engine/world/entity_look.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace {

struct Look {
    std::map<uint64_t, Entity::MaterialParameter> parameters;
    std::map<int32_t, Vec4> vectors;
    uint32_t meshFlags = 0;
    const void* attachmentRecord = nullptr;
};

// Hits are handled on the jobs of the characters they strike.
struct Looks {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Look> byEntity;
};

// Allocated once and never deleted, so the table can still be used by code that runs during static
// destruction.
Looks& TheLooks() {
    static Looks* const looks = new Looks;
    return *looks;
}

// Runs `read` on the entity's look, or answers `none` when it has none.
template <typename Read, typename Answer>
Answer ReadLook(const WorldEntity* entity, Answer none, Read read) {
    Looks& looks = TheLooks();
    std::lock_guard<std::mutex> hold(looks.mutex);
    auto found = looks.byEntity.find(entity);
    // The result is returned by value as `Answer`, so it is copied out before the lock is released
    // and no reference into the map escapes.
    return found != looks.byEntity.end() ? read(found->second) : none;
}

template <typename Change>
void ChangeLook(const WorldEntity* entity, Change change) {
    if (entity == nullptr) return;
    Looks& looks = TheLooks();
    std::lock_guard<std::mutex> hold(looks.mutex);
    // Indexing inserts a default Look for an entity not seen before: no parameters, flag word 0,
    // null attachment record.
    change(looks.byEntity[entity]);
}

}  // namespace

namespace Entity {

void SetMaterialParameter(const WorldEntity* entity, uint64_t key, uint64_t value, float blend,
                          uint8_t flag) {
    ChangeLook(entity, [&](Look& look) {
        look.parameters[key] = MaterialParameter{key, value, blend, flag};
    });
}

bool FindMaterialParameter(const WorldEntity* entity, uint64_t key, MaterialParameter* out) {
    return ReadLook(entity, false, [&](const Look& look) {
        auto found = look.parameters.find(key);
        if (found == look.parameters.end()) return false;
        *out = found->second;
        return true;
    });
}

int32_t MaterialParameterCount(const WorldEntity* entity) {
    return ReadLook(entity, 0, [](const Look& look) { return static_cast<int32_t>(look.parameters.size()); });
}

void SetVectorProperty(const WorldEntity* entity, int32_t property, const Vec4& value) {
    ChangeLook(entity, [&](Look& look) { look.vectors[property] = value; });
}

bool FindVectorProperty(const WorldEntity* entity, int32_t property, Vec4* out) {
    return ReadLook(entity, false, [&](const Look& look) {
        auto found = look.vectors.find(property);
        if (found == look.vectors.end()) return false;
        *out = found->second;
        return true;
    });
}

void AddMeshFlags(const WorldEntity* entity, uint32_t bits) {
    // Bits accumulate by OR: 0x1 followed by 0x4 leaves 0x5, and adding a bit twice changes
    // nothing.
    ChangeLook(entity, [&](Look& look) { look.meshFlags |= bits; });
}

uint32_t GetMeshFlags(const WorldEntity* entity) {
    return ReadLook(entity, 0u, [](const Look& look) { return look.meshFlags; });
}

void ApplyAttachmentRecord(const WorldEntity* entity, const void* record) {
    ChangeLook(entity, [&](Look& look) { look.attachmentRecord = record; });
}

const void* GetAppliedAttachmentRecord(const WorldEntity* entity) {
    // The cast makes `Answer` a `const void*`; a plain nullptr would deduce its own type, to which
    // the stored pointer cannot convert.
    return ReadLook(entity, static_cast<const void*>(nullptr),
                    [](const Look& look) { return look.attachmentRecord; });
}

void ForgetLook(const WorldEntity* entity) {
    Looks& looks = TheLooks();
    std::lock_guard<std::mutex> hold(looks.mutex);
    looks.byEntity.erase(entity);
}

}  // namespace Entity
