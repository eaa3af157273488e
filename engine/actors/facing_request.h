#pragma once

// A facing request an entity is about to be given: its kind, three values and a factor. Before
// the request is made, the entity's facing controller may say it wants a request of another
// kind (a turn it is already set to make): the test then rewrites the kind and answers true.

#include <cstdint>

class WorldEntity;

struct FacingRequestRecord {
    static constexpr int32_t kPlainKind = 3;

    int32_t kind = kPlainKind;
    float values[3] = {};
    float factor = 1.0f;

    // A request of `kind` with three zero values and the unit factor.
    static FacingRequestRecord* Init(FacingRequestRecord* record, int32_t kind);
};

// True, with record->kind rewritten, when the entity's controller wants another kind than the
// record names; false (the record untouched) otherwise.
bool TestFacingRequest(const WorldEntity* entity, FacingRequestRecord* record);
// The kind the entity's controller wants from now (0: none, the request stays as asked).
void SetWantedFacingKind(const WorldEntity* entity, int32_t kind);
void ResetWantedFacingKinds();
