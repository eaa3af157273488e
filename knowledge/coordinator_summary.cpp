// The coordinators' end-of-run line: how many groups were given out and how many characters
// reached an entry in them.

#include <bit>
#include <cstdio>
#include <string>

#include "engine/core/run_summary.h"
#include "knowledge/actor_coordinator.h"

namespace {

std::string DescribeCoordinators() {
    const CoordinatorRegistry* registry = GetCoordinatorRegistry();
    int32_t given = 0;
    int32_t members = 0;
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        const ActorCoordinator* coordinator = registry->slots[std::countr_zero(bits)];
        if (coordinator == nullptr) continue;
        ++given;
        members += ActorCoordinator::MemberCount(coordinator);
    }
    char line[96];
    std::snprintf(line, sizeof(line), "%d of %d given out, %d members", given, registry->startedCount,
                  members);
    return line;
}

const RunSummary::Registration kCoordinatorSummary{"coordinators", &DescribeCoordinators};

}  // namespace
