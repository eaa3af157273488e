#pragma once

// What the characters' presentation did over a run, for its end-of-run line: the gathers and
// what the volume system took of them, the concealment updates and resets, the presentations
// and postures handed to the engine, and the situation blocks written. Counted from the
// frame's jobs, so every count is atomic and only ever added to.

#include <cstdint>
#include <string>

namespace PresentationRunCounts {

constexpr int32_t kPostureIds = 32;  // ids 0 to 31 are counted one by one

struct Counts {
    uint64_t gathers;
    uint64_t lookRecords;
    uint64_t goalRecords;
    uint64_t concealmentUpdates;
    uint64_t concealmentResets;
    uint64_t presentations;
    uint64_t shown;  // presentations in mode 2
    uint64_t postures[kPostureIds];
    uint64_t situations;
    uint64_t threats;
    uint64_t allies;
};

// A gather made that many look and goal records.
void NoteGather(int32_t looks, int32_t goals);
void NoteConcealmentUpdate();
void NoteConcealmentReset();
void NotePresentation(int32_t mode);
// An id past the counted ones is counted as the last.
void NotePosture(uint16_t id);
void NoteSituation(uint64_t threats, uint64_t allies);

Counts Read();
void Reset();
// The "presentation" line of the run summary.
std::string Describe();

}  // namespace PresentationRunCounts
