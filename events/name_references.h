#pragma once

// Name references: names used by event content stand for engine resources in up to three
// variants (base set, alternate set, extra). Each name's references are counted and its
// resources requested and released with them; requests that arrive while a script runs and
// the deferral flag is set wait for the frame step. All referenced names switch between the
// base and the alternate content set together, and each team has its event suppression lists.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "events/definition_records.h"

namespace NameReferences {

constexpr uint64_t kAlternateSetPrefix = 0x340347360ff15989;
constexpr uint64_t kBaseSetPrefix = 0x5ae79fb60f945824;
constexpr uint64_t kExtraVariantPrefix = 0x7c546a187234a13e;
constexpr int32_t kRequestPriority = 38;
constexpr uint64_t kAlternateSetResource = 0x19a3be5e708696fe;
constexpr uint64_t kBaseSetResource = 0x52d2a521a7023319;
constexpr uint64_t kGroupResourceList = 0xa2cf06cf078cd8b1;
// The readiness of the content sets: the base set's resource, and the alternate scope and
// the alternate set's resource.
constexpr uint64_t kReadinessR1 = kBaseSetResource;
constexpr uint64_t kReadinessR2 = 0x147cd441b400d0d5;
constexpr uint64_t kReadinessR3 = kAlternateSetResource;
// The mode indexes of the game's data: A is alternate while the mode flag is set, B always.
constexpr int32_t kModeIndexA = 1;
constexpr int32_t kModeIndexB = 2;
constexpr int32_t kStoredModeIndex = 0;
// The content groups suppression lists are read from, base set first.
constexpr uint64_t kContentGroups[2] = {0x8b14e1e1bd0ac1c5, 0x2f5d0dbd6a3f3f11};
// Yields the extra-variant switch waits at most for its scope resource.
constexpr int32_t kReadyWaitYields = 20000;

// The resource key of the name under the prefix.
uint64_t VariantKey(uint64_t prefix, const char* name);
// The prefix of the mode index's content set.
uint64_t PrefixOf(int32_t modeIndex);
uint8_t ExtraVariantsEnabled();
void ResetForTests();

}  // namespace NameReferences

namespace NameReferenceTable {

void Acquire(const char* name, bool extraOnly);
void Release(const char* name, bool extraOnly);
// By the alias key's record; queued while the deferral flag is set.
void AcquireByKey(uint64_t key, bool extraOnly);
void ReleaseByKey(uint64_t key, bool extraOnly);
// The name's reference count, 0 when it is not in the table.
int32_t ReferenceCount(const char* name);

}  // namespace NameReferenceTable

// Switches every referenced name to the alternate set (target 1) or the base set; false and
// nothing changed unless the content resources match the current state.
bool SwitchContentSet(int32_t target);
void SetExtraVariantsEnabled(bool flag);

namespace SuppressionLists {

constexpr int32_t kTeams = 16;
constexpr int32_t kEveryTeam = 15;

void Set(int32_t team, uint64_t listKey, int32_t which);
void Clear(int32_t team);
// Every team's lists emptied.
void ClearAll();
// Writes each team's first non-empty list (the block list, else the allow list) to the log.
void DumpToLog();

}  // namespace SuppressionLists

bool IsEventSuppressedForTeam(uint64_t key, int32_t team, bool allowMiss);
