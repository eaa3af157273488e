#include <atomic>
#include <string>

#include "character/class/character.h"
#include "character/class/character_world_hooks.h"
#include "character/class/use_candidates.h"
#include "engine/core/run_summary.h"
#include "engine/jobs/jobs.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"

void Character::HandleWorldAction(Character* character, int32_t action) {
    if (!character->AcceptsWorldAction(action)) return;
    character->OnWorldAction(action);
}

void Character::ReleaseAttachedChild(Character* character, int32_t /*one*/) {
    if (character->attachedChild.IsValid()) {
        TypedValue reply;
        SendNamedMessage(&reply, character->attachedChild, kAttachedChildReleasedMessage,
                         character->GetHandle());
    }
    character->attachFlags &= static_cast<uint8_t>(~kAttachedChildFlags);
}

bool Character::PassesEngagementTest(const Character* character) {
    return (character->engagementFlags & kEngagementBlocked) == 0 &&
           NowOf(character) >= character->engagementHoldOff;
}

namespace {

std::atomic<uint64_t> g_navigationRefreshes{0};
std::atomic<uint64_t> g_targetsReachable{0};

// "N navigation refreshes (M with the target reachable); G use gatherings wrote P point and O
// object candidates"
std::string DescribeReferencePoints() {
    const UseCandidateCounts uses = ReadUseCandidateCounts();
    return std::to_string(g_navigationRefreshes.load()) + " navigation refreshes (" +
           std::to_string(g_targetsReachable.load()) + " with the target reachable); " +
           std::to_string(uses.gathers) + " use gatherings wrote " + std::to_string(uses.pointEntries) +
           " point and " + std::to_string(uses.objectEntries) + " object candidates";
}

const RunSummary::Registration kReferencePointsSummary{"reference points", &DescribeReferencePoints};

}  // namespace

void Character::RefreshNavigationFlags(Character* character) {
    UpdateTargetNavFlag(character);
    UpdatePrimaryRecordNavFlag(character);
    ResetAllInteractionLists(character);
    g_navigationRefreshes.fetch_add(1, std::memory_order_relaxed);
    if ((character->updateFlagsB & kNavProbeOk) != 0)
        g_targetsReachable.fetch_add(1, std::memory_order_relaxed);
    if (character->navigationMode == 0) return;
    const uint8_t reachable = (character->updateFlagsB & kNavProbeOk) != 0 ? kNavigationFlag : 0;
    character->navigationFlags =
        static_cast<uint8_t>((character->navigationFlags & ~kNavigationFlag) | reachable);
}

int32_t GatherWorldHandles(EntityHandle* out, int32_t maximum) {
    auto gatherHandles = GetCharacterWorldHooks().gatherHandles;
    return gatherHandles != nullptr ? gatherHandles(out, maximum) : 0;
}
