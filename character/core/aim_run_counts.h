#pragma once

// What the characters' aim and item use did over a run, for its end-of-run line: the aim
// settle steps of the per-frame update, the item-use statuses asked, the item actions
// performed and those the team history held back. Counted from the frame's jobs, so atomic.

#include <cstdint>
#include <string>

namespace AimRunCounts {

struct Counts {
    uint64_t settleSteps = 0;
    uint64_t statuses = 0;
    uint64_t actions = 0;
    uint64_t heldBack = 0;
};

void NoteSettleStep();
void NoteStatus();
void NoteAction(bool heldBack);
Counts Read();
void Reset();

}  // namespace AimRunCounts

// "<n> aim settle steps, <s> item-use statuses asked; <a> item actions, <h> held back by the
// team history"; empty when nothing aimed.
std::string DescribeAim();
