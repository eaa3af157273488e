/*
 * Keeps one atomic flag that Build raises, IsBuilt reads and ResetForTests lowers again.
 */
#include "gameplay/weighted_picks.h"

#include <atomic>

namespace WeightedPicks {
namespace {
std::atomic<bool> g_built{false};
}

void Build() {
    g_built.store(true);
}

bool IsBuilt() {
    return g_built.load();
}

void ResetForTests() {
    g_built.store(false);
}

}  // namespace WeightedPicks
