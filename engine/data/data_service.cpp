/*
 * Keeps a list of distinct names, an update counter and a depth of open work in file-level
 * variables that last from call to call until ResetForTests clears them.
 */
#include "engine/data/data_service.h"

#include <vector>

namespace {
std::vector<uint64_t> g_knownNames;
int32_t g_updates = 0;
int32_t g_work = 0;
}  // namespace

namespace DataService {

bool Knows(uint64_t nameKey) {
    for (uint64_t known : g_knownNames) {
        if (known == nameKey) return true;
    }
    return false;
}

void Learn(uint64_t nameKey) {
    if (!Knows(nameKey)) g_knownNames.push_back(nameKey);
}

void Update(int32_t) {
    ++g_updates;
}

int32_t UpdateCount() {
    return g_updates;
}

void BeginWork() {
    ++g_work;
}

void EndWork() {
    // Work nests, so two BeginWork calls need two EndWork calls; an extra EndWork leaves the depth
    // at 0.
    if (g_work > 0) --g_work;
}

bool IsBusy() {
    return g_work > 0;
}

void ResetForTests() {
    g_knownNames.clear();
    g_updates = 0;
    g_work = 0;
}

}  // namespace DataService
