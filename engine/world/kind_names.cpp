/*
 * Keeps a short list of classes and their keys, and derives an entity's kind and names from it.
 * The list is held in filing order, and GetKind takes the first class that matches. A derived
 * class must therefore be filed before its base to get a kind of its own.
 */
#include "engine/world/kind_names.h"

#include <mutex>

#include "engine/core/name_hash_append.h"
#include "engine/world/entity.h"

namespace {

struct KindEntry {
    uint64_t classTypeHash;
    uint64_t key;
};

std::mutex g_mutex;
KindEntry g_entries[KindNames::kCapacity];
int32_t g_count = 0;

}  // namespace

bool KindNames::SetKey(uint64_t classTypeHash, uint64_t key) {
    if (TypeRegistry::Find(classTypeHash) == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_entries[i].classTypeHash != classTypeHash) continue;
        if (key != 0) {
            // A new key keeps the class's place in the order.
            g_entries[i].key = key;
            return true;
        }
        // Shifts the later entries down instead of moving the last one in, which would change
        // which class matches first.
        for (int32_t j = i + 1; j < g_count; ++j) g_entries[j - 1] = g_entries[j];
        --g_count;
        return true;
    }
    // Removing a class that has no entry counts as success.
    if (key == 0) return true;
    if (g_count >= kCapacity) return false;
    g_entries[g_count++] = {classTypeHash, key};
    return true;
}

void KindNames::Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_count = 0;
}

uint64_t Entity::GetKind(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int32_t i = 0; i < g_count; ++i)
        if (IsOfClass(entity->typeRecord, TypeRegistry::Find(g_entries[i].classTypeHash)))
            return g_entries[i].key;
    return 0;
}

uint64_t Entity::NameFor(const WorldEntity* entity, std::string_view constant) {
    const uint64_t kind = GetKind(entity);
    return kind != 0 ? ContinueNameHash(kind, constant) : 0;
}
