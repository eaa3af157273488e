#pragma once

// The interaction system's request: one character's use of one of its point lists, built by
// the world through the setters below (in their order) and run with the batch it was given.
// Requests live in blocks of kAllocationSize bytes taken with allocation tag 18; a request owns
// its work block and gives it back when it is destroyed.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/result_set.h"
#include "engine/world/entity.h"

struct InteractionPointList;
struct InteractionBatchContext;
struct JobCounter;

// What a request's checks work with: the list being used, its index, the candidate's age and
// the time by which the use must begin.
struct InteractionWork {
    const InteractionPointList* list;
    int32_t listIndex;
    GameTime age;
    GameTime limit;
};

class alignas(16) InteractionRequest {
public:
    static constexpr size_t kAllocationSize = 1328;
    static constexpr size_t kAlignment = 16;
    static constexpr int32_t kAllocationTag = 18;
    static constexpr size_t kWorkBlockSize = 1216;

    // A new request in a block of the request heap, or null when none can be had.
    static InteractionRequest* Create();
    // Destroys the request (its work block goes back) and frees its block.
    static void Destroy(InteractionRequest* request);
    // A work block from the request heap, or null; FreeWorkBlock gives one back.
    static void* AllocateWorkBlock();
    static void FreeWorkBlock(void* block);

    ~InteractionRequest();

    void SetRequester(const EntityHandle& handle, const void* registryEntry, int32_t listIndex,
                      const InteractionWork& work);
    void SetResultSets(const InteractionResultSet& a, const InteractionResultSet& b,
                       const InteractionResultSet& c);
    // The request takes the block over.
    void SetWorkBlock(void* block);
    void SetMode(int32_t mode) { this->mode = mode; }
    void SetInteractionRecord(const InteractionRecord& record) { interaction = record; }
    void SetRegistryEntry(const void* entry) { registryEntry = entry; }
    // Joins the context's batch; a context already holding its capacity leaves the request out.
    void SetBatch(InteractionBatchContext* context, JobCounter* batch);

    EntityHandle requester;
    const void* requesterEntry = nullptr;
    int32_t listIndex = -1;
    InteractionWork work{};
    InteractionResultSet results[3] = {};
    void* workBlock = nullptr;
    int32_t mode = -1;
    InteractionRecord interaction;
    const void* registryEntry = nullptr;
    InteractionBatchContext* context = nullptr;
    JobCounter* batch = nullptr;
    uint32_t runs = 0;  // times a batch ran the request
};
static_assert(sizeof(InteractionRequest) <= InteractionRequest::kAllocationSize);
