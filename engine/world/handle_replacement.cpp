/*
 * Holds a single routine that ReplaceEverywhere calls; registering again replaces it, and null
 * removes it.
 */
#include "engine/world/handle_replacement.h"

#include <atomic>

namespace {

std::atomic<HandleReplacement::Replacer> g_replacer{nullptr};
std::atomic<int32_t> g_runs{0};

}  // namespace

namespace HandleReplacement {

bool Register(Replacer replacer) {
    g_replacer.store(replacer);
    return true;
}

bool ReplaceEverywhere(const EntityHandle& from, const EntityHandle& to) {
    // Loaded once, so the null test and the call use the same routine even if Register runs
    // between them.
    const Replacer replacer = g_replacer.load();
    if (replacer == nullptr) return false;
    replacer(from, to);
    g_runs.fetch_add(1);
    return true;
}

int32_t RunCount() {
    return g_runs.load();
}

void ResetCount() {
    g_runs.store(0);
}

}  // namespace HandleReplacement
