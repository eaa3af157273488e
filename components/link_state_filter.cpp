/*
 * Compares a state's name hash with one of two sets, picked by the filter's mode byte, and gives
 * both a weight and whether that weight is final.
 */
#include "components/link_state_filter.h"

#include <algorithm>
#include <iterator>

#include "components/character_component2.h"
#include "engine/animation/anim_request.h"

namespace {

constexpr uint64_t kAtObjectStates[] = {0x2205bce868917808, 0x27b2134191a21bb2, 0x423cd1b78859aee9,
                                        0x4987af1567465150, 0x5032acf36b8c971a, 0x6119020035d13afe,
                                        0x84c17fe097e51961, 0x99f3d487cdd5e6fa, 0xc8b3ea22e304b4a2};

}  // namespace

bool LinkStateFilter::Weigh(const LinkStateFilter* filter, const AnimState* state, float* outWeight) {
    // A null state is weighed as hash 0, which is not among the nine listed.
    const uint64_t hash = state != nullptr ? state->nameHash : 0;
    if (filter->mode != 0) {
        const bool linked = IsLinkState(hash) || hash == CharacterComponent2::kApproachState;
        *outWeight = linked ? 1.0f : 0.0f;
        return linked;
    }
    const bool atObject =
        std::find(std::begin(kAtObjectStates), std::end(kAtObjectStates), hash) != std::end(kAtObjectStates);
    *outWeight = atObject ? 1.0f : 0.0f;
    // A miss is decided here too, with weight 0, whereas a miss in the branch above returns false.
    return true;
}
