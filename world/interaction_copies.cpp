// The world's copies of the interaction points characters hold: what a character choosing a
// point reads as taken, so it never reads another character's record while that one writes it.

#include "character/character_fwd.h"
#include "world/world_entity_manager.h"

namespace {

// Keeps at most one copy per owner, found by linear search; the caller holds interactionCopyLock.
void StoreCopy(WorldEntityManager* m, const EntityHandle& handle, const InteractionRecord& record) {
    constexpr uint32_t kInteractionCopyCapacity = WorldEntityManager::kInteractionCopyCapacity;
    uint32_t i = 0;
    while (i < m->interactionCopyCount && !(m->interactionCopies[i].owner == handle)) ++i;
    // An invalid record withdraws the owner's copy. The last copy fills the hole, so order is not
    // kept: with three copies, removing slot 0 moves slot 2 there and leaves two.
    if (!InteractionRecord::IsValid(&record)) {
        if (i < m->interactionCopyCount)
            m->interactionCopies[i] = m->interactionCopies[--m->interactionCopyCount];
        return;
    }
    // Reached without a match only by an owner that has no copy yet; one that has a copy can still
    // replace it when the array is full.
    if (i == m->interactionCopyCount) {
        if (i == kInteractionCopyCapacity) return;  // full: the point goes unseen by others
        ++m->interactionCopyCount;
    }
    m->interactionCopies[i] = WorldEntityManager::InteractionCopy{handle, record};
}

int32_t GatherCopies(const WorldEntityManager* m, InteractionRecord* out, int32_t maximum,
                     const EntityHandle& handle, uint8_t team) {
    constexpr uint8_t kAnyTeam = 255;
    int32_t count = 0;
    for (uint32_t i = 0; i < m->interactionCopyCount && count < maximum; ++i) {
        const WorldEntityManager::InteractionCopy& copy = m->interactionCopies[i];
        if (copy.owner == handle) continue;
        // Team 255 takes copies without resolving their owners; any other value needs an owner
        // that is still a character of that team.
        if (team != kAnyTeam) {
            const Character* holder = CastToCharacter(copy.owner.Resolve());
            if (holder == nullptr || EntityOf(holder)->team != team) continue;
        }
        out[count++] = copy.record;
    }
    return count;
}

}  // namespace

void WorldEntityManager::StoreInteractionRecord(WorldEntityManager* m, const EntityHandle& handle,
                                                const InteractionRecord& record) {
    // One hold covers search and write, so a gather never meets a half-moved copy.
    m->interactionCopyLock.Lock();
    StoreCopy(m, handle, record);
    m->interactionCopyLock.Unlock();
}

int32_t WorldEntityManager::GatherEntityHandles(WorldEntityManager* m, InteractionRecord* out,
                                                int32_t maximum, const EntityHandle& handle, uint8_t team) {
    m->interactionCopyLock.Lock();
    const int32_t count = GatherCopies(m, out, maximum, handle, team);
    m->interactionCopyLock.Unlock();
    return count;
}
