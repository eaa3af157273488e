#pragma once

// The candidate choice: a character picks one of several candidates, each named by an indexed
// handle, by cost. The character's class may pick again after the base's choice.

#include <cstdint>

#include "gameplay/indexed_handle.h"

class Character;
class WorldEntity;

struct CandidateRecord {
    IndexedHandle handle;
    // The live entity the candidate names (not marked touched); null when it names none.
    static WorldEntity* Resolve(const CandidateRecord& candidate);
};
static_assert(sizeof(CandidateRecord) == 16);

// Asks the character's class to choose: the index chosen, -1 for none.
int32_t ChooseCandidate(Character* character, int32_t kind, const CandidateRecord* candidates,
                        const float* costs, int32_t count);
