#pragma once

// What the characters' hits and facts did over a run, for its end-of-run line: the fact
// refreshes that wrote, the event messages handled and the characters they brought down.
// They run on the frame's jobs, so the counts are atomic and only ever added to.

#include <cstdint>
#include <string>

namespace HitRunCounts {

struct Counts {
    uint64_t factWrites = 0;
    uint64_t eventMessages = 0;
    uint64_t downs = 0;
};

void NoteFactWrite();
void NoteEventMessage(bool down);
Counts Read();
void Reset();

}  // namespace HitRunCounts

// "<n> characters at fact frame <f> of frame <F>, <w> fact refreshes wrote; <e> event
// messages, <d> characters down": the frames read over the world's characters at the end
// (the lowest fact frame of them); empty without characters.
std::string DescribeHits();
