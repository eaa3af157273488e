#include "character/class/character.h"
#include "engine/memory/frame_memory.h"
#include "engine/world/sight_world.h"
#include "navigation/perception/perception.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"

namespace {

struct LoopCharacters {
    Character* characters[kEntityPoolCapacity];
    uint32_t count = 0;
};

// The characters that may act, in pool order; the caller holds the world lock.
void GatherActing(WorldEntityManager* m, LoopCharacters* out) {
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, m, EntityFilter::All);
    const EntityPoolIterator end = EntityPool::End(m);
    while (it.index != end.index && out->count < kEntityPoolCapacity) {
        WorldEntity* entity = EntityPoolIterator::Deref(&it)->ResolveAndTouch();
        // Only characters are entered into the pool.
        if (entity != nullptr && !entity->IsInactive())
            out->characters[out->count++] = static_cast<Character*>(entity);
        EntityPoolIterator::NextSetBit(&it);
        EntityPoolIterator::SkipFiltered(&it);
    }
}

// One character's share of the issue loop.
void IssueFor(Character* character, WorldEntityManager* m) {
    Perception::ProbePass(&character->perception, &m->probeQueue);
    VariantSelector::IssueSightRays(&character->variantSelector, &m->probeQueue);
}

// One character's share of the results loop.
void ReadFor(Character* character, WorldEntityManager* m) {
    VariantSelector::ReadSightResults(&character->variantSelector, &m->probeQueue);
    Perception::ConsumePass(&character->perception, &m->probeQueue);
}

}  // namespace

void WorldEntityManager::RunIssueLoop(WorldEntityManager* m) {
    // Frame memory serves the records of one world update: the last one is read by now.
    FrameMemory::Reset();
    SightTargetList::Rebuild();
    LoopCharacters acting;
    GatherActing(m, &acting);
    // On the world update's own worker, as the results loop: the issue loop's calls read and write
    // the same characters the frame's serial walk and results loop touch, and a helper that took a
    // share moved their data to its own cache and back, costing more than the share it ran.
    for (uint32_t i = 0; i < acting.count; ++i) IssueFor(acting.characters[i], m);
}

void WorldEntityManager::RunResultsLoop(WorldEntityManager* m) {
    ProbeQueue::Trace(&m->probeQueue);
    LoopCharacters acting;
    GatherActing(m, &acting);
    for (uint32_t i = 0; i < acting.count; ++i) ReadFor(acting.characters[i], m);
    ProbeQueue::Reset(&m->probeQueue);
}

void WorldEntityManager::StampLastSighting(WorldEntityManager* m) {
    m->lastSightingTime = GetEntityClock()->now;
}
