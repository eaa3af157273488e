#pragma once

// What family A did over a run, for its end-of-run line: the registry's frame updates, the
// per-entity steps they ran (updated this frame, or left asleep by the update cadence) and
// the round-robin steps, and the commands the entities queued, and the group sets in use at the end. The
// steps run on six jobs at once, so the counts are atomic.

#include <cstdint>
#include <string>

namespace FamilyARunCounts {

struct Counts {
    uint64_t registered = 0;  // registrations taken over the run
    uint64_t frames = 0;      // registry updates that stepped at least one entity
    uint64_t steps = 0;
    uint64_t updated = 0;
    uint64_t asleep = 0;
    uint64_t roundRobin = 0;
    uint64_t commandsQueued = 0;
};

void NoteRegistered();
void NoteFrame();
void NoteStep();
void NoteUpdated(bool updated);
void NoteRoundRobin();
void NoteCommandQueued();

Counts Read();
// The end-of-run text: "2 registered (2 now); 600 frames stepped 1200 entities, 1140 updated
// and 60 left asleep; 0 round-robin steps; 3 commands queued; 1 group sets in use"; empty
// when no entity was ever registered.
std::string Describe();
// Forgets every count (tests that start clean).
void Reset();

}  // namespace FamilyARunCounts
