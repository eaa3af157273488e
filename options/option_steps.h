#pragma once

#include <cstdint>

// Per-frame steps of the options that the frame phases call.

// Phase 1's options step; it has nothing to do each frame.
void OptionFrameStep(void* globalRecord);

// The options record that phase 4 applies each frame.
struct GameOptionsRecord {
    uint8_t pendingChange;  // set: the apply runs with 1
    uint8_t secondPending;  // set: one engine step, then cleared
    int32_t applySteps;
    int32_t lastApplyArgument;
    int32_t engineSteps;
    int32_t tableRefreshes;  // refreshes of the two keyed parameter tables
};
// Set: each apply also refreshes the two keyed parameter tables.
extern uint8_t RefreshParameterTablesFlag;
GameOptionsRecord* GetGameOptionsRecord();
void ApplyGameOptions(GameOptionsRecord* record);
