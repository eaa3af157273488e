/*
 * Turns one query layer into a list of positions with flags, written to the caller's array and cut
 * off at its capacity.
 */
#include "targeting/interaction/interaction_layer_query.h"

#include "engine/world/world.h"

namespace {

constexpr int32_t kStatePoints = 4;

}  // namespace

int32_t InteractionLayerQuery::Fill(InteractionLayerQuery* query, int32_t layer,
                                    const InteractionLayerState* state, InteractionLayerEntry* out,
                                    int32_t capacity) {
    int32_t count = 0;
    // A missing state or clear flags leave the count at 0, as does a layer with no branch here.
    if (layer == kStateLayer && state != nullptr && state->flags != 0) {
        for (int32_t i = 0; i < kStatePoints && count < capacity; ++i)
            out[count++] = InteractionLayerEntry{state->points[i], state->flags};
    } else if (layer == kDistinguishedLayer && capacity > 0) {
        if (const WorldEntity* player = GetPlayerCharacter())
            out[count++] = InteractionLayerEntry{player->transform.position, 0};
    }
    // The count is kept in the query even when the entries went to another array.
    query->count = count;
    return count;
}
