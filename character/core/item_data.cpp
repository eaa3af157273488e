/*
 * Keeps up to 64 item records in a fixed table, packed at the front and searched linearly by type
 * name. Lookup, filing, removal and reset all take the one mutex.
 */
#include "character/core/item_data.h"

#include <mutex>

#include "navigation/inventory.h"

namespace {

constexpr int32_t kCapacity = 64;

std::mutex g_mutex;
ItemData g_records[kCapacity];
int32_t g_count = 0;

}  // namespace

namespace Item {

const ItemData* GetData(const InventoryItem* item) {
    if (item == nullptr) return nullptr;
    std::lock_guard lock(g_mutex);
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_records[i].typeName == item->typeName) return &g_records[i];
    }
    return nullptr;
}

bool FileData(const ItemData& data) {
    std::lock_guard lock(g_mutex);
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_records[i].typeName != data.typeName) continue;
        g_records[i] = data;
        return true;
    }
    // Tested only after the search, so a full table still accepts a replacement for a type already
    // filed.
    if (g_count >= kCapacity) return false;
    g_records[g_count++] = data;
    return true;
}

void UnfileData(uint64_t typeName) {
    std::lock_guard lock(g_mutex);
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_records[i].typeName != typeName) continue;
        // The last record fills the gap, so order is not kept: removing slot 0 of three moves slot
        // 2 there and leaves two.
        g_records[i] = g_records[--g_count];
        return;
    }
}

float GetMaxRange(const InventoryItem* item) {
    const ItemData* data = GetData(item);
    return data != nullptr ? data->maxRange : -1.0f;
}

const Transform* GetTransform(const ItemData* data) {
    return &data->muzzle;
}

void ResetDataForTests() {
    std::lock_guard lock(g_mutex);
    g_count = 0;
}

}  // namespace Item
