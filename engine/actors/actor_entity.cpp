/*
 * Registers the engine's actor class and tracks which bodies are simulated and which have settled.
 * The two states are separate handle lists, so changing one leaves the other as it was. Both lists
 * and their counts share one lock, which the public functions take before they search or change a
 * list.
 */
#include "engine/actors/actor_entity.h"
#include "engine/world/registered_class.h"

#include <mutex>

namespace {

// The bodies the simulation drives, by handle; a body that left the world is never found.
constexpr int32_t kMaxSimulatedBodies = 256;
std::mutex g_bodyLock;
EntityHandle g_simulated[kMaxSimulatedBodies];
int32_t g_simulatedCount = 0;
EntityHandle g_settled[kMaxSimulatedBodies];
int32_t g_settledCount = 0;

// A linear search that takes no lock: the caller must already hold g_bodyLock, which is not
// recursive.
int32_t Find(const EntityHandle* list, int32_t count, const EntityHandle& handle) {
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == handle) return i;
    return -1;
}

int32_t FindSimulated(const EntityHandle& handle) {
    return Find(g_simulated, g_simulatedCount, handle);
}

// Adding a member twice or removing an absent one does nothing, and so does adding to a full list.
void SetMember(EntityHandle* list, int32_t* count, const EntityHandle& handle, bool member) {
    const int32_t at = Find(list, *count, handle);
    if (member && at < 0 && *count < kMaxSimulatedBodies) list[(*count)++] = handle;
    // The last entry fills the gap: removing A from A, B, C leaves C, B. Order is not kept, so an
    // index is good only until the next removal under the lock.
    if (!member && at >= 0) list[at] = list[--*count];
}
}  // namespace

ClassDescriptor* ActorEntity::Descriptor() {
    return FiledDescriptor<ActorEntity, WorldEntity>(
        {kActorEntityTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

ActorEntity::ActorEntity() {
    // The WorldEntity constructor has already run, so this record replaces any it set; a derived
    // constructor can replace it again in the same way.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ActorEntity* ActorEntity::Cast(WorldEntity* entity) {
    return CastByClass<ActorEntity>(entity, Descriptor());
}

ActorEntity* ActorEntity::CastAny(void* entity) {
    return Cast(static_cast<WorldEntity*>(entity));
}

bool ActorEntity::IsBodySimulated(const WorldEntity* actor) {
    if (actor == nullptr) return false;
    const std::lock_guard hold(g_bodyLock);
    return FindSimulated(actor->GetHandle()) >= 0;
}

void ActorEntity::SetBodySimulated(const WorldEntity* actor, bool simulated) {
    if (actor == nullptr) return;
    // Membership goes by handle, so the list never keeps a pointer to the actor.
    const EntityHandle handle = actor->GetHandle();
    const std::lock_guard hold(g_bodyLock);
    SetMember(g_simulated, &g_simulatedCount, handle, simulated);
}

bool ActorEntity::IsBodySettled(const WorldEntity* actor) {
    if (actor == nullptr) return false;
    const std::lock_guard hold(g_bodyLock);
    return Find(g_settled, g_settledCount, actor->GetHandle()) >= 0;
}

void ActorEntity::SetBodySettled(const WorldEntity* actor, bool settled) {
    if (actor == nullptr) return;
    const EntityHandle handle = actor->GetHandle();
    const std::lock_guard hold(g_bodyLock);
    SetMember(g_settled, &g_settledCount, handle, settled);
}

void ActorEntity::ResetSimulatedBodies() {
    const std::lock_guard hold(g_bodyLock);
    // Dropping the counts is enough: handles past the count are never searched, and later
    // additions overwrite them.
    g_simulatedCount = 0;
    g_settledCount = 0;
}
