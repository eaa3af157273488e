#pragma once

// Name references: how many users hold each name used by event content, counted in the
// event service's name-reference table. A request that arrives while the deferral flag is
// set waits in the deferred name requests. The resources behind a name (its base, alternate
// and extra variants) are requested once the content resources exist; until then a name is
// only counted.

#include <cstdint>

// A record of the alias index: an alias key and the name it stands for.
struct AliasRecord {
    uint64_t key;
    const char* name;
};

namespace NameReferenceTable {

// Counts one more reference to the name (extraOnly names are not counted).
void Acquire(const char* name, bool extraOnly);
// The name of the alias key's record; queued while the deferral flag is set.
void AcquireByKey(uint64_t key, bool extraOnly);
// The name's reference count, 0 when it is not in the table.
int32_t ReferenceCount(const char* name);

}  // namespace NameReferenceTable
