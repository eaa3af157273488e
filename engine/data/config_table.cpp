/*
 * Remembers which table keys were asked for in a set behind one mutex; asking twice keeps one
 * entry.
 */
#include "engine/data/config_table.h"

#include <mutex>
#include <set>

namespace {

struct Preloaded {
    std::mutex mutex;
    std::set<uint64_t> keys;
};

Preloaded& Get() {
    // Never destroyed, so calls made while the program shuts down still work.
    static Preloaded* preloaded = new Preloaded;
    return *preloaded;
}

}  // namespace

namespace ConfigTable {

void Preload(uint64_t key) {
    Preloaded& preloaded = Get();
    std::lock_guard hold(preloaded.mutex);
    preloaded.keys.insert(key);
}

bool IsPreloaded(uint64_t key) {
    Preloaded& preloaded = Get();
    std::lock_guard hold(preloaded.mutex);
    return preloaded.keys.count(key) != 0;
}

void ResetForTests() {
    Preloaded& preloaded = Get();
    std::lock_guard hold(preloaded.mutex);
    preloaded.keys.clear();
}

}  // namespace ConfigTable
