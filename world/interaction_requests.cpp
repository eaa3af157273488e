/*
 * Turns characters' pending interaction refreshes into requests. UpdateInteractionRequests walks
 * the world, queues a candidate for each pending list in the manager's ring, then pops candidates,
 * refreshes their lists and has BuildInteractionRequest assemble a request with its result sets
 * and work block. The ring lives in the manager, so candidates beyond the request list's capacity
 * wait there for a later run. The world lock taken for the walk is given back before the building
 * starts, so candidates carry handles that are resolved again when popped.
 */
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/interaction_query.h"
#include "engine/interaction/interaction_request.h"
#include "engine/interaction/player_sinks.h"
#include "engine/interaction/point_lists.h"
#include "engine/interaction/request_batch.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/relation_table.h"
#include "options/frame_state.h"
#include "world/entity_pool.h"
#include "world/interaction_lists.h"
#include "world/shared_entries.h"
#include "world/world_entity_manager.h"
#include "world/world_jobs_report.h"

uint64_t InteractionRequestMarker = 0;

namespace {

constexpr int32_t kBatchCapacity = 32;
constexpr int32_t kBatchLanes = 4;
constexpr int32_t kBatchLimit = -1;
constexpr GameTime kUseWindow = 0x12c00000000;  // 300 units
constexpr int32_t kRequestHeapId = 18;
constexpr int32_t kEntryTag = 2;
constexpr int32_t kListEntriesForA = 2;
constexpr uint32_t kAllLayers = 0xffffffff;
// Point lists 0 to 63 in the first pending word, 64 to 82 in the low 19 bits of the second.
constexpr uint64_t kSecondWordMask = (uint64_t{1} << (Character::kInteractionListCount - 64)) - 1;
constexpr uint64_t kUsesEvenWhenRefusedFlag = 0x2;  // bit 1 of the state flags
// The same bit of stateFlags as the constant above, read here from a carrier's occupants.
constexpr uint64_t kFlaggedOccupant = 0x2;

// The world's ring of interaction candidates: {character, point list, age}, 32 bytes a slot.
struct Candidate {
    EntityHandle handle;
    int32_t listIndex;
    GameTime age;
};
// Push and Pop copy raw bytes between a Candidate and a slot, so the sizes must match.
static_assert(sizeof(Candidate) == sizeof(RecordSlot));

struct CandidateRing {
    WorldEntityManager* m;

    // The ring's state sits in fields whose names say otherwise: recordSlotCount is the read
    // index, recordSlotWord[0] the write index and recordSlotWord[1] the number queued.
    uint32_t& Read() { return m->recordSlotCount; }
    uint32_t& Write() { return m->recordSlotWord[0]; }
    uint32_t& Count() { return m->recordSlotWord[1]; }
    // A capacity of zero counts as full, which keeps the modulo in Push from dividing by zero.
    bool Full() { return Count() >= m->recordSlotCapacity; }

    // Call only when not Full, or the oldest candidate is overwritten. With capacity 4, a write at
    // slot 3 wraps to slot 0.
    void Push(const Candidate& candidate) {
        std::memcpy(&m->recordSlots[Write()], &candidate, sizeof(candidate));
        Write() = (Write() + 1) % m->recordSlotCapacity;
        ++Count();
    }
    // Call only when Count is above zero; the unsigned count would wrap otherwise.
    Candidate Pop() {
        Candidate candidate;
        std::memcpy(static_cast<void*>(&candidate), &m->recordSlots[Read()], sizeof(candidate));
        Read() = (Read() + 1) % m->recordSlotCapacity;
        --Count();
        return candidate;
    }
};

// Queues each set pending bit of the character, lowest list first; a candidate that finds the
// ring full is dropped.
void QueuePendingLists(Character* character, CandidateRing* ring, uint64_t* queued, uint64_t* dropped) {
    const uint64_t words[2] = {character->interactionRefreshRequested[0],
                               character->interactionRefreshRequested[1] & kSecondWordMask};
    const GameTime now = NowOf(character);
    for (int32_t w = 0; w < 2; ++w) {
        for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
            // Word 1, bit 18 gives list 82, the last one.
            const int32_t index = w * 64 + __builtin_ctzll(bits);
            if (ring->Full()) {
                // Goes on instead of stopping so that each lost list is counted.
                ++*dropped;
                continue;
            }
            // The age is fixed when queued; a candidate that waits for a later run keeps it.
            ring->Push({character->GetHandle(), index, now - character->interactionRequestStamps[index]});
            ++*queued;
        }
    }
}

// The record the relation lookup starts from: the primary one unless it is missing or neither
// valid nor current, then the secondary one.
KnowledgeEntryBase* RelationRecordOf(const Character* character) {
    KnowledgeEntryBase* primary =
        character->knowledge != nullptr ? character->knowledge->GetPrimaryEntry() : nullptr;
    if (primary != nullptr && (primary->IsValid() || primary->CurrentTest())) return primary;
    return Character::GetSecondaryKnowledgeRecord(character);
}

bool IsFlaggedOccupant(const Character* occupant) {
    return occupant != nullptr && (occupant->stateFlags & kFlaggedOccupant) != 0;
}

// The player's first sink takes the set for a requester of the player's own class, or a
// carrier whose first or second occupant is flagged; the second sink for anyone else.
void HandToPlayer(Character* character, InteractionResultSet* set) {
    WorldEntity* player = GetPlayerCharacter();
    // Without a player the set stays as the caller initialised it.
    if (player == nullptr) return;
    bool first = character->typeRecord == player->typeRecord;
    if (const CharacterVariantB* carrier = CharacterVariantB::CastAny(character)) {
        first = first || IsFlaggedOccupant(CharacterVariantB::GetOccupantCharacter(carrier, 0)) ||
                IsFlaggedOccupant(CharacterVariantB::GetOccupantCharacter(carrier, 1));
    }
    if (first) {
        PlayerResultSinks::TakeFirst(player, set);
    } else {
        PlayerResultSinks::TakeSecond(player, set);
    }
}

}  // namespace

void WorldEntityManager::UpdateInteractionRequests(WorldEntityManager* m) {
    // Cleared before the early return so a skipped frame does not show the previous requests.
    m->interactionRequests.count = 0;
    const FrameState* clock = GetFrameState();
    if (m->entityPool.inUse == 0 || clock == nullptr || clock->timeScale == 0.0f || m->recordSlots == nullptr)
        return;
    InteractionBatchContext context;
    InteractionBatchContext::Open(&context, kBatchCapacity, kBatchLanes, kBatchLimit);
    m->jobCounters[WorldJob::RequestBatch] = InteractionBatch::Start(&context);

    CandidateRing ring{m};
    uint64_t queued = 0;
    uint64_t dropped = 0;
    // Only unmanaged entities that are no longer pending take part; returning true keeps the walk
    // going to the end.
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::Unmanaged, [&](WorldEntity* entity) {
        Character* character = Character::Cast(entity);
        if (character != nullptr && !character->IsOutOfAction() && character->IsActive())
            QueuePendingLists(character, &ring, &queued, &dropped);
        return true;
    });

    uint64_t built = 0;
    InteractionRequestList& requests = m->interactionRequests;
    // Capacity is tested before Pop, so a candidate that does not fit stays queued.
    while (requests.count < InteractionRequestList::kCapacity && ring.Count() != 0) {
        const Candidate candidate = ring.Pop();
        Character* character = Character::Cast(candidate.handle.ResolveAndTouch());
        // The candidate is used up even when its character is gone or no request comes of it.
        if (character == nullptr || character->IsOutOfAction()) continue;
        RefreshInteractionList(character, candidate.listIndex);
        InteractionRequest* request =
            BuildInteractionRequest(m, character, candidate.listIndex, &candidate.age, &context,
                                    &m->jobCounters[WorldJob::RequestBatch]);
        if (request == nullptr) continue;
        requests.records[requests.count++] = request;
        ++built;
    }
    CountInteractionRun(built, queued, dropped);
    if (InteractionDiagnosticSwitch != 0) InteractionRequestMarker = 0;
    InteractionBatchContext::Close(&context);
}

// Returns null when there is no point list, when the collection refuses, when the layers are not
// prepared and the character lacks the override flag, or when no request can be created.
InteractionRequest* WorldEntityManager::BuildInteractionRequest(WorldEntityManager* m, Character* character,
                                                                int32_t listIndex, const GameTime* age,
                                                                InteractionBatchContext* context,
                                                                JobCounter** batch) {
    const EventPost* registryEntry = Character::GetRegistryEntry(character);
    const InteractionPointList* list = InteractionPointLists::Find(registryEntry, listIndex);
    if (list == nullptr) return nullptr;
    // An age of 15 units gives a limit of 315; collection and layer preparation share it.
    const GameTime limit = *age + kUseWindow;
    const InteractionWork work{list, listIndex, *age, limit};
    // The list's points are the candidates the character's collection starts from.
    uint64_t candidates[InteractionPointSet::kWordCount] = {};
    // Packs the points into bits: point 130 becomes bit 2 of word 2. Indices at or past
    // kPointCount are skipped, as they have no place in the set.
    for (int32_t i = 0; i < list->count && i < InteractionPointList::kCapacity; ++i)
        if (list->points[i] < InteractionPointSet::kPointCount)
            candidates[list->points[i] / 64] |= uint64_t{1} << (list->points[i] % 64);
    if (!Character::CollectInteractionCandidates(character, listIndex, candidates, &limit)) return nullptr;
    const InteractionKindDef* definition =
        InteractionKindTable::Find(GetInteractionKindTable(), listIndex, 0);

    // Pushed after the early returns; every path from here must reach the Pop at the end, so do
    // not return in between.
    HeapScope::Push(&kRequestHeapId);
    void* workBlock = InteractionRequest::AllocateWorkBlock();
    InteractionRequest* request = nullptr;
    bool prepared = false;
    // Without a block prepared stays false, and only a character with the override flag goes on.
    if (workBlock != nullptr) {
        auto* layers = new (workBlock) InteractionLayerBlock;
        InteractionLayerBlock::Init(layers);
        prepared = Character::PrepareInteractionLayers(character, definition, candidates, &limit, layers,
                                                       kAllLayers);
    }
    if (prepared || (character->stateFlags & kUsesEvenWhenRefusedFlag) != 0) {
        InteractionResultSet a;
        InteractionResultSet b;
        InteractionResultSet c;
        InteractionResultSet::Init(&a);
        InteractionResultSet::Init(&b);
        InteractionResultSet::Init(&c);
        // Takes the first two points of the list itself, not of the narrowed candidates.
        for (int32_t i = 0; i < list->count && i < kListEntriesForA; ++i)
            InteractionResultSet::Add(&a, list->points[i]);
        Character::AcquireWorldEntryFor(character, &a, InteractionKindDef::GetKey(definition)[0], kEntryTag);
        // Set b stays as initialised unless a has content and the character has a relation record
        // to look up.
        if (!InteractionResultSet::IsEmpty(&a)) {
            if (const KnowledgeEntryBase* record = RelationRecordOf(character)) {
                const IndexedHandle key = record->GetIndexKey();
                RelationTable::LookupLocked(static_cast<RelationTable*>(key.pointer), character->GetHandle(),
                                            key, &b);
            }
        }
        // Done before the request exists, so the player's sink gets the set even if creation
        // fails.
        HandToPlayer(character, &c);
        request = InteractionRequest::Create();
        if (request != nullptr) {
            request->SetRequester(character->GetHandle(), registryEntry, listIndex, work);
            request->SetResultSets(a, b, c);
            request->SetWorkBlock(workBlock);
            // The request holds the block now; clearing the pointer keeps the free below from
            // releasing it.
            workBlock = nullptr;
            request->SetMode(0);
            request->SetInteractionRecord(*Character::GetInteractionRecord(character));
            request->SetRegistryEntry(registryEntry);
            request->SetBatch(context, *batch);
        } else {
            // Nothing holds the set's reference to the character's entry without a request.
            ReleaseSharedEntry(m, static_cast<SharedWorldEntry*>(a.entry));
        }
    }
    // A refused request keeps no work block.
    InteractionRequest::FreeWorkBlock(workBlock);
    HeapScope::Pop();
    return request;
}
