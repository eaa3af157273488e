#pragma once

// Point tests: functions that score every candidate of a set, registered once at program
// start under 64-bit name hashes. A test receives its parameter record (a common header, then
// its own fields), the querier's snapshot and the set.

#include <cstdint>

class AttachedState;
class CandidateSet;

struct PointTestHeader {
    uint64_t testHash;
    uint32_t size;  // bytes of the whole record
    uint32_t flags;
};

using PointTestFn = void (*)(const PointTestHeader* params, const AttachedState* snapshot, CandidateSet* set,
                             uint64_t value);

// Each test's own static record; the registry links them.
struct PointTestRegistrar {
    uint64_t hash;
    PointTestFn test;
    PointTestRegistrar* next;
};

// Files the test under `hash`; run from static initialisers. Returns true.
bool RegisterPointTest(PointTestRegistrar* registrar, PointTestFn test, uint64_t hash);
// The test first filed under `hash`, or null.
PointTestFn FindPointTest(uint64_t hash);
int32_t PointTestCount();
// Hashes filed more than once (each extra registrar counts once).
int32_t CountDuplicatePointTests();
