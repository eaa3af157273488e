#pragma once

// What characters did as they entered the world, for the run's "character entries" line: the
// start clips and hooks their tuning named, the identities and placements they took, the enter
// parameter, the record registry and the enter flags. Characters enter on the frame's workers,
// so the counts are atomic.

#include <cstdint>

namespace CharacterEnterCounts {

struct Counts {
    uint64_t entered = 0;
    uint64_t startClips = 0;
    uint64_t startClipParameters = 0;  // set on the animation parameter (networked only)
    uint64_t startHooksNamed = 0;
    uint64_t startHooksFired = 0;
    uint64_t identitiesTaken = 0;
    uint64_t placementsRefused = 0;  // the placement settings kept them from a stored placement
    uint64_t enterParameters = 0;
    uint64_t recordEntries = 0;
    uint64_t nearestPointUses = 0;
    uint64_t announcements = 0;
    uint64_t labels = 0;
};

enum class Event {
    kEntered,
    kStartClip,
    kStartClipParameter,
    kStartHookNamed,
    kStartHookFired,
    kIdentityTaken,
    kPlacementRefused,
    kEnterParameter,
    kNearestPointUse,
    kAnnouncement,
    kLabel,
};

void Note(Event event);
void NoteRecordEntries(int32_t entries);
Counts Read();
void Reset();

}  // namespace CharacterEnterCounts
