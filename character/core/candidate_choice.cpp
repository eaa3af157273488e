/*
 * Chooses the cheapest candidate whose handle still resolves to an entity, and reports -1 when
 * none does.
 */
#include "character/core/candidate_choice.h"

#include "character/class/character.h"

WorldEntity* CandidateRecord::Resolve(const CandidateRecord& candidate) {
    const EntityHandle* handle = IndexedHandle::Resolve(candidate.handle);
    return handle != nullptr ? handle->Resolve() : nullptr;
}

bool Character::SelectCandidate(int32_t /*kind*/, const CandidateRecord* candidates, const float* costs,
                                int32_t count, int32_t* outIndex) {
    *outIndex = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (CandidateRecord::Resolve(candidates[i]) == nullptr) continue;
        // The strict comparison keeps the earlier of two equal costs: with costs 4, 2, 2 and all
        // three handles resolving, index 1 is chosen.
        if (*outIndex < 0 || costs[i] < costs[*outIndex]) *outIndex = i;
    }
    return *outIndex != -1;
}

int32_t ChooseCandidate(Character* character, int32_t kind, const CandidateRecord* candidates,
                        const float* costs, int32_t count) {
    int32_t index = -1;
    character->SelectCandidate(kind, candidates, costs, count, &index);
    return index;
}
