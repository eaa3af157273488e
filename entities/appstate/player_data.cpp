/*
 * Keeps a single hand-over for the whole process, whichever state is passed; a new one replaces
 * the last and raises a count that a reset returns to zero.
 */
#include "entities/appstate/player_data.h"

#include <mutex>

namespace {

std::mutex g_mutex;
PlayerDataHandOver g_last{};

}  // namespace

void HandPlayerData(AppState* /*state*/, uint64_t key, int32_t variant, const Transform* transforms) {
    const std::lock_guard guard(g_mutex);
    g_last.key = key;
    g_last.variant = variant;
    g_last.hasTransforms = transforms != nullptr ? 1 : 0;
    // With null transforms the three from an earlier call stay in the record, so hasTransforms
    // tells whether they belong to this key. A non-null pointer must lead to at least three.
    for (int32_t i = 0; transforms != nullptr && i < 3; ++i) g_last.transforms[i] = transforms[i];
    ++g_last.count;
}

const PlayerDataHandOver& GetPlayerDataHandOver() {
    return g_last;
}

void ResetPlayerDataHandOver() {
    const std::lock_guard guard(g_mutex);
    g_last = PlayerDataHandOver{};
}
