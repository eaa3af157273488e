#include <cstring>

#include "character/class/character.h"
#include "engine/jobs/jobs.h"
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
        if (entity != nullptr && !entity->IsInactive()) out->characters[out->count++] = static_cast<Character*>(entity);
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

struct IssueWork {
    Character* character;
    WorldEntityManager* manager;
};

void IssueJob(uint64_t argument) {
    const IssueWork* work = reinterpret_cast<const IssueWork*>(argument);
    IssueFor(work->character, work->manager);
}

}  // namespace

void WorldEntityManager::RunIssueLoop(WorldEntityManager* m) {
    // Frame memory serves the records of one world update: the last one is read by now.
    FrameMemory::Reset();
    SightTargetList::Rebuild();
    LoopCharacters acting;
    GatherActing(m, &acting);
    if (acting.count == 0) return;
    if (!JobSystem::IsRunning()) {
        for (uint32_t i = 0; i < acting.count; ++i) IssueFor(acting.characters[i], m);
        return;
    }
    JobDescriptor jobs[kEntityPoolCapacity];
    IssueWork work[kEntityPoolCapacity];
    std::memset(static_cast<void*>(jobs), 0, sizeof(JobDescriptor) * acting.count);
    for (uint32_t i = 0; i < acting.count; ++i) {
        work[i] = {acting.characters[i], m};
        PrepareJob(&jobs[i], IssueJob, reinterpret_cast<uint64_t>(&work[i]));
    }
    JobCounter* counter = nullptr;
    KickJob(jobs, static_cast<int32_t>(acting.count), &counter, 0, 0);
    WaitAndReleaseCounter(&counter);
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
