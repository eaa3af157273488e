/*
 * Holds process-wide values behind plain accessors. The set-up flag and the key list pointer are
 * atomic; the state record is not, so threads sharing it need their own ordering.
 */
#include "gameplay/gameplay_globals.h"

#include <atomic>

namespace {
std::atomic<bool> g_earlySetUp{false};
std::atomic<DefinitionKeyList*> g_definitionKeys{nullptr};
GlobalStateRecord g_globalState = {};
}  // namespace

void EarlyGameplaySetUp() {
    g_earlySetUp.store(true);
}

bool IsEarlyGameplaySetUpDone() {
    return g_earlySetUp.load();
}

DefinitionKeyList* GetDefinitionKeyList() {
    return g_definitionKeys.load();
}

void SetDefinitionKeyList(DefinitionKeyList* list) {
    g_definitionKeys.store(list);
}

GlobalStateRecord* GetGlobalStateRecord() {
    return &g_globalState;
}

uint8_t GetGlobalStateByte() {
    return g_globalState.stateByte;
}

void ResetGameplayGlobals() {
    g_earlySetUp.store(false);
    // Only the pointer is dropped; the list stays with whoever set it.
    g_definitionKeys.store(nullptr);
    // Cleared in place, so pointers from GetGlobalStateRecord stay valid.
    g_globalState = {};
}
