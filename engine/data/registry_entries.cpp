/*
 * Keeps type tags in a map beside the group registry: filing writes the record there and its tag
 * here, and finding reads both back and joins them. Each tag is stored with its record pointer,
 * which FindIn compares before it reports the tag.
 */
#include "engine/data/registry_entries.h"

#include <map>
#include <mutex>

#include "engine/world/world.h"

namespace {

struct TagRecord {
    void* record;
    uint64_t typeTag;
};

struct TagState {
    std::mutex mutex;
    std::map<std::pair<uint64_t, uint64_t>, TagRecord> tags;
};

TagState& Tags() {
    static TagState state;
    return state;
}

}  // namespace

namespace NameRegistry {

void RegisterTagged(uint64_t group, uint64_t key, void* record, uint64_t typeTag) {
    RegisterInGroup(group, key, record);
    TagState& state = Tags();
    std::lock_guard<std::mutex> hold(state.mutex);
    // A null record drops the tag as well, so no tag stays behind for an entry that was removed.
    if (record == nullptr) {
        state.tags.erase({group, key});
        return;
    }
    state.tags[{group, key}] = {record, typeTag};
}

RegistryEntry FindIn(uint64_t key, uint64_t group, int32_t zero) {
    void* record = GetGroup(group, key, zero);
    if (record == nullptr) return RegistryEntry{};
    TagState& state = Tags();
    std::lock_guard<std::mutex> hold(state.mutex);
    const auto it = state.tags.find({group, key});
    // A tag holds only for the record it was filed with: a record filed since goes untagged.
    const uint64_t tag = it != state.tags.end() && it->second.record == record ? it->second.typeTag : 0;
    return RegistryEntry{record, tag};
}

}  // namespace NameRegistry
