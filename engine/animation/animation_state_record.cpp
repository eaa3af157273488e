#include "engine/animation/animation_state_record.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;

struct Entry {
    const WorldEntity* entity;
    AnimationStateRecord* record;
};

// Characters read their records from the frame's workers.
std::mutex g_lock;
Entry g_entries[kCapacity];
int32_t g_count = 0;

}  // namespace

AnimationStateRecord* AnimationStateRecords::Find(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].entity == entity) return g_entries[i].record;
    return nullptr;
}

bool AnimationStateRecords::Set(const WorldEntity* entity, AnimationStateRecord* record) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_entries[i].entity != entity) continue;
        if (record != nullptr)
            g_entries[i].record = record;
        else
            g_entries[i] = g_entries[--g_count];
        return true;
    }
    if (record == nullptr) return true;
    if (g_count >= kCapacity) return false;
    g_entries[g_count++] = Entry{entity, record};
    return true;
}

void AnimationStateRecords::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}
