/*
 * Spawns cue entities at a speaker, counts them, and takes them out of the world again. SpawnFor
 * fills in the cue after the engine has made the entity, HandleMessage stores what it is told
 * while it lives, and End marks it as removing before it asks for removal.
 */
#include "engine/effects/cue_entity.h"

#include <atomic>

#include "engine/world/messages.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

std::atomic<uint64_t> g_spawned{0};

void* CreateCue(void* /*argument*/, void* place) {
    return FactoryCreate<CueEntity>(place);
}

// Files the class during static initialisation, as SpawnFor names it by hash alone and does not
// call Descriptor itself.
const ClassDescriptor* const kCueClass = CueEntity::Descriptor();

}  // namespace

ClassDescriptor* CueEntity::Descriptor() {
    return FiledDescriptor<CueEntity>({kTypeHash, kWorldEntityTypeHash, CreateCue, 0});
}

CueEntity* CueEntity::Resolve(const EntityHandle& handle) {
    return dynamic_cast<CueEntity*>(handle.Resolve());
}

CueEntity* CueEntity::SpawnFor(uint64_t cueId, WorldEntity* speaker, int32_t attachMode) {
    if (speaker == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, nullptr, speaker->transform);
    SpawnParams::Init(&params, 0);
    auto* cue = dynamic_cast<CueEntity*>(SpawnEntity(&params, nullptr));
    if (cue == nullptr) return nullptr;
    // These are set after SpawnEntity returns, so code that runs during the spawn still sees the
    // defaults, such as a cueId of 0.
    cue->cueId = cueId;
    cue->speaker = EntityHandle::FromEntity(speaker);
    cue->attachMode = attachMode;
    g_spawned.fetch_add(1, std::memory_order_relaxed);
    return cue;
}

void CueEntity::End(CueEntity* cue) {
    // The bit makes a second End do nothing, so this path requests removal once per cue.
    if (cue == nullptr || IsRemoving(cue)) return;
    cue->stateByte |= kRemovingBit;
    Entity::RequestRemoval(cue);
}

uint64_t CueEntity::SpawnedCount() {
    return g_spawned.load(std::memory_order_relaxed);
}

void CueEntity::ResetCounts() {
    g_spawned.store(0, std::memory_order_relaxed);
}

void CueEntity::HandleMessage(NamedMessage* message) {
    // Each report overwrites the last one, and reports tells how many have come.
    if (message->id != kHoldReportMessage) return;
    reportId = static_cast<uint32_t>(EventArg::GetInt32(message->Arg(0), 0));
    reportDistance = EventArg::GetFloat(message->Arg(1), 0.0f);
    reportValue = EventArg::GetInt32(message->Arg(2), -1);
    ++reports;
}
