#pragma once

// The player slots: their engine callbacks and the team bytes the game build reads.

#include <cstdint>

namespace PlayerSlots {
constexpr uint64_t kCallbackKey = 0x178e8ba985e4d980;
constexpr int32_t kSlotCount = 4;

// Registers the slot callback with the engine under kCallbackKey and keeps the second one.
void RegisterCallbacks();
bool CallbacksRegistered();
uint8_t* GetLocalTeam(uint8_t* out);
// The team byte of a slot (tests and the session set them).
void SetTeam(int32_t slot, uint8_t team);
void ResetForTests();
// The post-stage step of the world's phase-2 work: inside a named zone scope it reads the
// local player's record and keeps its state in the local slot.
void PostStage();
int32_t PostStageRuns();
int32_t LocalSlotState();
}  // namespace PlayerSlots

// The team byte of a player index; 255 for an index without a slot.
uint8_t* GetPlayerTeam(uint8_t* out, int32_t playerIndex);
