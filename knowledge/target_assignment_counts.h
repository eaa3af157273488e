#pragma once

// What the groups' target assignments did in a run: how many ran with members, how many
// choices they gave, and to how many characters.

#include <cstdint>

struct TargetAssignmentTotals {
    uint64_t runs;
    uint64_t choices;
    uint64_t membersChosenFor;
};

void CountAssignmentRun();
// A member got a target; members are counted once by entity id.
void CountTargetAssigned(int32_t memberId);
TargetAssignmentTotals GetTargetAssignmentTotals();
void ResetTargetAssignmentTotals();
