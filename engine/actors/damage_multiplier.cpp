#include "engine/actors/damage_multiplier.h"

#include <mutex>

namespace {

struct Entry {
    EntityHandle actor;
    float multiplier;
};

std::mutex g_lock;
Entry g_entries[Actor::kMaxDamageMultipliers];
int32_t g_count = 0;

int32_t Find(const EntityHandle& actor) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].actor == actor) return i;
    return -1;
}

}  // namespace

namespace Actor {

float GetDamageMultiplier(const WorldEntity* actor) {
    if (actor == nullptr) return 1.0f;
    const std::lock_guard hold(g_lock);
    const int32_t at = Find(actor->GetHandle());
    return at >= 0 ? g_entries[at].multiplier : 1.0f;
}

bool SetDamageMultiplier(const WorldEntity* actor, float multiplier) {
    if (actor == nullptr) return false;
    const EntityHandle handle = actor->GetHandle();
    const std::lock_guard hold(g_lock);
    const int32_t at = Find(handle);
    if (multiplier == 1.0f) {
        if (at >= 0) g_entries[at] = g_entries[--g_count];
        return true;
    }
    if (at >= 0) {
        g_entries[at].multiplier = multiplier;
        return true;
    }
    if (g_count == kMaxDamageMultipliers) return false;
    g_entries[g_count++] = Entry{handle, multiplier};
    return true;
}

void ResetDamageMultipliers() {
    const std::lock_guard hold(g_lock);
    g_count = 0;
}

}  // namespace Actor
