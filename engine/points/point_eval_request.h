#pragma once

// A request to evaluate the candidates of one query for one character, as a job of the
// navigation service runs it: the candidate set itself, with the owner it is made for, two
// words of its holder, the querier's snapshot, a value and the caller's data.

#include <cstdint>

#include "engine/points/candidate_set.h"
#include "engine/world/entity.h"

class Allocator;
class AttachedState;

class PointEvalRequest : public CandidateSet {
public:
    PointEvalRequest(const EntityHandle& owner, uint64_t wordA, uint64_t wordB, const AttachedState* snapshot,
                     uint64_t value, const void* data);

    // Destroys the request and gives its memory back to the heap it came from.
    static void Destroy(PointEvalRequest* request);

    EntityHandle owner;
    uint64_t wordA;
    uint64_t wordB;
    const AttachedState* snapshot;
    uint64_t value;
    const void* data;
    Allocator* heap = nullptr;  // the heap the request was allocated from
};
