/*
 * Keeps a bounded map from asset key to kind behind one mutex.
 */
#include "engine/data/asset_lookup.h"

#include <mutex>
#include <unordered_map>

namespace {

constexpr size_t kCapacity = 4096;

struct AssetTable {
    std::mutex lock;
    std::unordered_map<uint64_t, uint64_t> kinds;
};

AssetTable& Table() {
    static AssetTable table;
    return table;
}

}  // namespace

namespace AssetLookup {

bool File(uint64_t key, uint64_t kind) {
    AssetTable& table = Table();
    const std::lock_guard hold(table.lock);
    // The limit holds back new keys only: with 4096 filed, a known key can still change its kind.
    // The test has to come before the subscript below, which would insert the key.
    if (table.kinds.size() >= kCapacity && table.kinds.find(key) == table.kinds.end()) return false;
    table.kinds[key] = kind;
    return true;
}

bool Find(uint64_t key, uint64_t* kind) {
    AssetTable& table = Table();
    const std::lock_guard hold(table.lock);
    const auto found = table.kinds.find(key);
    if (found == table.kinds.end()) return false;
    if (kind != nullptr) *kind = found->second;
    return true;
}

void Reset() {
    AssetTable& table = Table();
    const std::lock_guard hold(table.lock);
    table.kinds.clear();
}

}  // namespace AssetLookup
