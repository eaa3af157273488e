#include "engine/actors/actor_guard.h"

#include <cmath>
#include <mutex>

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

struct Entry {
    EntityHandle actor;
    uint8_t flags;
    float halfAngleDegrees;
};

std::mutex g_lock;
Entry g_entries[Actor::kMaxGuards];
int32_t g_count = 0;

int32_t Find(const EntityHandle& actor) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].actor == actor) return i;
    return -1;
}

bool FindGuard(const WorldEntity* actor, Entry* out) {
    if (actor == nullptr) return false;
    const std::lock_guard hold(g_lock);
    const int32_t at = Find(actor->GetHandle());
    if (at < 0) return false;
    *out = g_entries[at];
    return true;
}

}  // namespace

namespace Actor {

uint8_t GetGuardFlags(const WorldEntity* actor) {
    Entry guard{};
    return FindGuard(actor, &guard) ? guard.flags : 0;
}

bool GuardTest(const WorldEntity* actor, const Vec4& point) {
    Entry guard{};
    if (!FindGuard(actor, &guard)) return false;
    const Vec4 toPoint = point - actor->transform.position;
    const float length = Length3(toPoint);
    if (length <= 0.0f) return true;
    const Vec4 forward = Transform::Rotate(&actor->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    return Dot3(toPoint * (1.0f / length), forward) >= std::cos(guard.halfAngleDegrees * kDegreesToRadians);
}

bool SetGuard(const WorldEntity* actor, uint8_t flags, float halfAngleDegrees) {
    if (actor == nullptr) return false;
    const EntityHandle handle = actor->GetHandle();
    const std::lock_guard hold(g_lock);
    const int32_t at = Find(handle);
    if (flags == 0) {
        if (at >= 0) g_entries[at] = g_entries[--g_count];
        return true;
    }
    if (at >= 0) {
        g_entries[at].flags = flags;
        g_entries[at].halfAngleDegrees = halfAngleDegrees;
        return true;
    }
    if (g_count == kMaxGuards) return false;
    g_entries[g_count++] = Entry{handle, flags, halfAngleDegrees};
    return true;
}

void ResetGuards() {
    const std::lock_guard hold(g_lock);
    g_count = 0;
}

}  // namespace Actor
