#include "engine/spatial/struck_parts.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;

struct Entry {
    const BodyPart* part;
    uint32_t marks;
};

// Hits are taken on the frame's workers.
std::mutex g_lock;
Entry g_entries[kCapacity];
int32_t g_count = 0;

Entry* Find(const BodyPart* part) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].part == part) return &g_entries[i];
    return nullptr;
}

}  // namespace

void StruckParts::Mark(const BodyPart* part) {
    if (part == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    if (Entry* entry = Find(part)) {
        ++entry->marks;
        return;
    }
    if (g_count < kCapacity) g_entries[g_count++] = Entry{part, 1};
}

uint32_t StruckParts::MarkCount(const BodyPart* part) {
    std::lock_guard<std::mutex> hold(g_lock);
    const Entry* entry = Find(part);
    return entry != nullptr ? entry->marks : 0;
}

void StruckParts::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}
