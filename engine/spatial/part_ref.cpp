/*
 * Keeps a part's address as a 64-bit integer and turns it back into a pointer on use. Notify goes
 * through GetBody, and GetBody through Get, so one Notify adds one to the shared count, even for
 * an empty reference.
 */
#include "engine/spatial/part_ref.h"

#include <atomic>

#include "engine/spatial/physics_body.h"
#include "engine/world/world.h"

namespace {
std::atomic<uint64_t> g_resolves{0};
}  // namespace

BodyPart* PartRef::Get(const PartRef* ref) {
    // Relaxed order is enough, as the count orders no other memory.
    g_resolves.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<BodyPart*>(static_cast<uintptr_t>(ref->value));
}

void PartRef::Set(PartRef* ref, BodyPart* part) {
    ref->value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(part));
}

uint64_t PartRef::ResolveCount() {
    return g_resolves.load(std::memory_order_relaxed);
}

void PartRef::ResetResolveCount() {
    g_resolves.store(0, std::memory_order_relaxed);
}

PhysicsBody* PartRef::GetBody(const PartRef* ref) {
    const BodyPart* part = Get(ref);
    return part != nullptr ? part->physics : nullptr;
}

void PartRef::Notify(const PartRef* ref, const ImpactParameters& record) {
    PhysicsBody* body = GetBody(ref);
    if (body == nullptr) return;
    body->lastNotice = record;
    ++body->noticeCount;
}
