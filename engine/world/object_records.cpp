/*
 * Searches property tables and tags that the caller owns, and holds the process-wide filter, name
 * texts, switch records and view positions. One mutex guards both maps; the filter and the view
 * positions are used without it.
 */
#include "engine/world/object_records.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

EngineObjectFilter g_filter = nullptr;

std::mutex g_mutex;
std::map<uint64_t, std::string> g_names;
std::map<std::pair<uint64_t, uint64_t>, NamedSwitchRecord*> g_switchRecords;
Vec4 g_viewPositions[ViewPositions::kViewCount] = {};

}  // namespace

// To go on to a further property with the same key, pass the index after the last hit as the
// start.
const ObjectProperty* FindProperty(const ObjectPropertyTable* table, uint64_t key, int32_t start) {
    if (table == nullptr || table->entries == nullptr) return nullptr;
    // A negative start counts as 0, and one at or past the count finds nothing.
    for (int32_t i = start < 0 ? 0 : start; i < table->count; ++i) {
        if (table->entries[i].key == key) return &table->entries[i];
    }
    return nullptr;
}

// A missing property and a stored 0 both read as 0; check the pointer first where the difference
// matters.
uint64_t ReadPropertyValue(const ObjectProperty* property) {
    return property != nullptr ? property->value : 0;
}

bool ObjectHasTag(const EngineObjectRecord* record, uint64_t tag) {
    if (record == nullptr || record->tags == nullptr) return false;
    for (int32_t i = 0; i < record->tagCount; ++i) {
        if (record->tags[i] == tag) return true;
    }
    return false;
}

// Hands out a reference, so the filter is installed by assigning to the result.
EngineObjectFilter& GlobalObjectFilter() {
    return g_filter;
}

namespace ObjectNames {

void Register(uint64_t value, const char* text) {
    std::lock_guard lock(g_mutex);
    // The text is copied, so the caller's buffer need not last; it must not be null.
    g_names[value] = text;
}

const char* Text(uint64_t value) {
    std::lock_guard lock(g_mutex);
    auto found = g_names.find(value);
    // Points into the stored string: good until the value is registered again or Reset runs.
    return found == g_names.end() ? nullptr : found->second.c_str();
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_names.clear();
}

}  // namespace ObjectNames

namespace NamedSwitchRecords {

void Register(uint64_t firstKey, uint64_t secondKey, NamedSwitchRecord* record) {
    std::lock_guard lock(g_mutex);
    // Only the pointer is kept, and the pair is ordered: (1, 2) and (2, 1) are different entries.
    g_switchRecords[{firstKey, secondKey}] = record;
}

NamedSwitchRecord* Resolve(uint64_t firstKey, uint64_t secondKey) {
    std::lock_guard lock(g_mutex);
    auto found = g_switchRecords.find({firstKey, secondKey});
    return found == g_switchRecords.end() ? nullptr : found->second;
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_switchRecords.clear();
}

}  // namespace NamedSwitchRecords

namespace ViewPositions {

void Set(int32_t view, const Vec4& position) {
    if (view >= 0 && view < kViewCount) g_viewPositions[view] = position;
}

Vec4 Get(int32_t view) {
    return view >= 0 && view < kViewCount ? g_viewPositions[view] : Vec4{};
}

void Reset() {
    for (Vec4& position : g_viewPositions) position = {};
}

}  // namespace ViewPositions
