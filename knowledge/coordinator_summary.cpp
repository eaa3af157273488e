// The coordinators' end-of-run line: how many groups were given out and how many characters
// reached an entry in them.

#include <bit>
#include <cstdio>
#include <string>

#include "engine/core/run_summary.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/target_assignment_counts.h"

namespace {

// Reads the registry as it stands when called, so coordinators no longer in it add nothing to the
// member totals.
std::string DescribeCoordinators() {
    const CoordinatorRegistry* registry = GetCoordinatorRegistry();
    int32_t given = 0;
    int32_t members = 0;
    int32_t variantAMembers = 0;
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        const ActorCoordinator* coordinator = registry->slots[std::countr_zero(bits)];
        // An occupied bit whose slot holds no pointer is left out of all three totals.
        if (coordinator == nullptr) continue;
        ++given;
        members += ActorCoordinator::MemberCount(coordinator);
        variantAMembers += coordinator->variantAMemberCount;
    }
    const TargetAssignmentTotals targets = GetTargetAssignmentTotals();
    char line[256];
    // The casts make the arguments fit %llu, as a mismatch in a variadic call is undefined. A line
    // longer than 255 characters is cut, not written past the buffer.
    std::snprintf(line, sizeof(line),
                  "%d of %d given out, %d members; %llu target assignments gave %llu choices (to %llu "
                  "characters); %llu score tables reset, %d variant A members",
                  given, registry->startedCount, members, static_cast<unsigned long long>(targets.runs),
                  static_cast<unsigned long long>(targets.choices),
                  static_cast<unsigned long long>(targets.membersChosenFor),
                  static_cast<unsigned long long>(ActorCoordinator::StateResetCount()), variantAMembers);
    // The return builds a std::string from the buffer, so nothing refers to the local array
    // afterwards.
    return line;
}

const RunSummary::Registration kCoordinatorSummary{"coordinators", &DescribeCoordinators};

}  // namespace
