#pragma once

// Parameter profiles: lists of named parameter values an entity's parameter set takes at
// set-up, filed by key; and the profile key each entity kind names.

#include <cstdint>

#include "engine/actors/parameter_set.h"

struct ParameterProfile {
    const ParameterSet::Entry* entries = nullptr;
    int32_t count = 0;
};

namespace ParameterProfiles {

// The profile stays the caller's and must outlive its filing; null forgets the key.
void File(uint64_t key, const ParameterProfile* profile);
const ParameterProfile* Find(uint64_t key);
// The profile key of an entity kind (0: the kind names none).
void FileKind(uint64_t kindId, uint64_t profileKey);
uint64_t KindProfileKey(uint64_t kindId);
void Reset();
// Files the profile's entries in order into the set, as many as it has room for; returns how
// many were filed.
int32_t Apply(const ParameterProfile* profile, ParameterSet* set);

}  // namespace ParameterProfiles
