/*
 * Keeps the slots' team bytes, the registration flag and the outcome of the last post-stage run in
 * plain process-wide variables. PostStage copies one value out of the local player's record, and
 * LocalSlotState hands that copy to later readers. Slot 0 stands for the local player throughout.
 */
#include "options/player_slots.h"

#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/world.h"
#include "options/player_record80.h"
#include "options/team_index.h"

namespace {
uint8_t g_teams[PlayerSlots::kSlotCount] = {};
bool g_registered = false;
// The slot callback record handed to the engine; the second callback stays process-wide.
uint8_t g_callbackRecord = 0;
int32_t g_postStageRuns = 0;
int32_t g_localSlotState = 0;
}  // namespace

namespace PlayerSlots {

void RegisterCallbacks() {
    NameRegistry::Register(kCallbackKey, &g_callbackRecord);
    g_registered = true;
}

bool CallbacksRegistered() {
    return g_registered;
}

uint8_t* GetLocalTeam(uint8_t* out) {
    *out = g_teams[0];
    return out;
}

void SetTeam(int32_t slot, uint8_t team) {
    // An index outside 0 to 3 is ignored, so a bad slot number changes no team.
    if (slot >= 0 && slot < kSlotCount) g_teams[slot] = team;
}

void PostStage() {
    ZoneRecord zone = {"player slots", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    PlayerRecord80* local = PlayerRecord80::ByIndex(0);
    // The shared lock is held just for the read; LocalSlotState later returns the copy without
    // touching the record.
    local->lock.LockShared();
    g_localSlotState = local->stateA;
    local->lock.UnlockShared();
    ++g_postStageRuns;
    ZoneScope::End(&scope);
}

int32_t PostStageRuns() {
    return g_postStageRuns;
}

int32_t LocalSlotState() {
    return g_localSlotState;
}

void ResetForTests() {
    g_postStageRuns = 0;
    g_localSlotState = 0;
    // A reset slot reads as team 0, not as kNoTeam, which GetPlayerTeam keeps for indices without
    // a slot.
    for (uint8_t& team : g_teams) team = 0;
    g_registered = false;
    NameRegistry::Unregister(kCallbackKey);
}

}  // namespace PlayerSlots

uint8_t* GetPlayerTeam(uint8_t* out, int32_t playerIndex) {
    *out = playerIndex >= 0 && playerIndex < PlayerSlots::kSlotCount ? g_teams[playerIndex] : kNoTeam;
    return out;
}
