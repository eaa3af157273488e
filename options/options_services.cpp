/*
 * Keeps one table of function pointers and wraps each in a call that checks it for null first, so
 * callers can ask before any answers are registered. The pointer is tested on every call, so a
 * table set later takes effect at once. Setting replaces the whole table and takes no lock.
 */
#include "options/options_services.h"

namespace {
OptionsServices g_services = {};
}

void SetOptionsServices(const OptionsServices& services) {
    // The whole table is copied, so a pointer left null here drops an answer registered earlier.
    g_services = services;
}

const OptionsServices& GetOptionsServices() {
    return g_services;
}

namespace OptionsAsk {

uint8_t OptionByte(int32_t index) {
    return g_services.getOptionByte != nullptr ? g_services.getOptionByte(index) : 0;
}
void SetOptionByte(int32_t index, uint8_t value) {
    // Without a setter the write is dropped and the caller is not told.
    if (g_services.setOptionByte != nullptr) g_services.setOptionByte(index, value);
}
bool IsRestrictedMode() {
    return g_services.isRestrictedMode != nullptr && g_services.isRestrictedMode();
}
int32_t BonusWord() {
    return g_services.bonusWord != nullptr ? g_services.bonusWord() : 0;
}
bool BudgetBonusByte() {
    return g_services.budgetBonusByte != nullptr && g_services.budgetBonusByte();
}
int32_t ProgressValue() {
    return g_services.progressValue != nullptr ? g_services.progressValue() : 0;
}
bool ExcludesMarkedRecords() {
    return g_services.excludesMarkedRecords != nullptr && g_services.excludesMarkedRecords();
}
int32_t ItemPriorityBit(int32_t playerIndex) {
    // The empty answer is -1 because 0 is itself a level.
    return g_services.itemPriorityBit != nullptr ? g_services.itemPriorityBit(playerIndex) : -1;
}
bool CompletionSlotSet(int32_t playerIndex) {
    return g_services.completionSlotSet != nullptr && g_services.completionSlotSet(playerIndex);
}
bool IsFirstGoalDone() {
    return g_services.isFirstGoalDone != nullptr && g_services.isFirstGoalDone();
}
int32_t CountDoneGoals(int32_t category) {
    return g_services.countDoneGoals != nullptr ? g_services.countDoneGoals(category) : 0;
}
uint64_t ProgressStatKey(int32_t index) {
    return g_services.progressStatKey != nullptr ? g_services.progressStatKey(index) : 0;
}
bool RefreshPresetVisual(WorldEntity* player, uint64_t key) {
    return g_services.refreshPresetVisual != nullptr && g_services.refreshPresetVisual(player, key);
}

}  // namespace OptionsAsk
