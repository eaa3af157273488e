/*
 * Maps a (source, id) pair to a resource name in one locked map, with 0 standing for no entry both
 * when filing and when finding.
 */
#include "engine/data/resource_catalog.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;

// Allocated once and never freed, so the map is still usable while other static objects are
// destroyed at exit.
std::map<std::pair<const void*, uint64_t>, uint64_t>& Entries() {
    static auto* entries = new std::map<std::pair<const void*, uint64_t>, uint64_t>;
    return *entries;
}

}  // namespace

namespace ResourceCatalog {

void File(const void* source, uint64_t id, uint64_t resource) {
    const std::lock_guard hold(g_lock);
    if (resource == 0) {
        Entries().erase({source, id});
        return;
    }
    Entries()[{source, id}] = resource;
}

uint64_t Find(const void* source, uint64_t id) {
    const std::lock_guard hold(g_lock);
    const auto found = Entries().find({source, id});
    return found != Entries().end() ? found->second : 0;
}

void Reset() {
    const std::lock_guard hold(g_lock);
    Entries().clear();
}

}  // namespace ResourceCatalog
