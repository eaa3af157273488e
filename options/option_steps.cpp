/*
 * Applies the options record once per call and tallies the steps in it. The two pending bytes
 * differ: secondPending is used up by one apply, while pendingChange is only read and keeps the
 * argument at 1 until something else clears it.
 */
#include "options/option_steps.h"

void OptionFrameStep(void* /*globalRecord*/) {}

uint8_t RefreshParameterTablesFlag = 0;

namespace {

constexpr int32_t kKeyedParameterTableCount = 2;

GameOptionsRecord g_options = {};

}  // namespace

GameOptionsRecord* GetGameOptionsRecord() {
    return &g_options;
}

void ApplyGameOptions(GameOptionsRecord* record) {
    record->applySteps++;
    record->lastApplyArgument = 0;
    if (record->pendingChange != 0) record->lastApplyArgument = 1;
    if (record->secondPending != 0) {
        record->engineSteps++;
        record->secondPending = 0;
    }
    if (RefreshParameterTablesFlag != 0) record->tableRefreshes += kKeyedParameterTableCount;
}
