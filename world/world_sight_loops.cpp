#include <algorithm>
#include <cstring>

#include "character/class/character.h"
#include "engine/actors/sight_world.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/frame_memory.h"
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

// A run of consecutive acting characters; each slice of the issue loop is one job. A slice is
// worth a job only from this many characters: a thief runs it about three times slower on data
// it must first fetch, and the serial passes after the loop fetch that data back, so shorter
// slices cost more than they save.
constexpr uint32_t kSliceCharacters = 64;

struct IssueSlice {
    Character* const* characters;
    uint32_t count;
    WorldEntityManager* manager;
};

void IssueSliceOf(const IssueSlice& slice) {
    for (uint32_t i = 0; i < slice.count; ++i) IssueFor(slice.characters[i], slice.manager);
}

void IssueSliceJob(uint64_t argument) {
    IssueSliceOf(*reinterpret_cast<const IssueSlice*>(argument));
}

// As many slices as the characters fill, but never more than there are workers to take them.
uint32_t SliceCount(uint32_t characters) {
    if (!JobSystem::IsRunning()) return 1;
    const auto workers = static_cast<uint32_t>(std::max(JobSystem::GetWorkerCount(), 1));
    return std::clamp(characters / kSliceCharacters, 1u, workers);
}

}  // namespace

void WorldEntityManager::RunIssueLoop(WorldEntityManager* m) {
    // Frame memory serves the records of one world update: the last one is read by now.
    FrameMemory::Reset();
    SightTargetList::Rebuild();
    LoopCharacters acting;
    GatherActing(m, &acting);
    if (acting.count == 0) return;
    const uint32_t slices = SliceCount(acting.count);
    IssueSlice slice[kEntityPoolCapacity / kSliceCharacters];
    for (uint32_t i = 0; i < slices; ++i) {
        const uint32_t begin = acting.count * i / slices;
        const uint32_t end = acting.count * (i + 1) / slices;
        slice[i] = {acting.characters + begin, end - begin, m};
    }
    // The first slice is this job's own; the others go to whichever workers are free.
    JobDescriptor jobs[kEntityPoolCapacity / kSliceCharacters];
    std::memset(static_cast<void*>(jobs), 0, sizeof(jobs));
    for (uint32_t i = 1; i < slices; ++i)
        PrepareJob(&jobs[i], IssueSliceJob, reinterpret_cast<uint64_t>(&slice[i]));
    JobCounter* counter = nullptr;
    if (slices > 1) KickJob(jobs + 1, static_cast<int32_t>(slices - 1), &counter, 0, 0);
    IssueSliceOf(slice[0]);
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
