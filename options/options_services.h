#pragma once

// What the game options and the unlock state ask of the folders above this one: service 0's
// option bytes and words, its setters, the progress profile, the progress statistic keys and
// the player character's preset refresh. The program registers the answers at start-up
// (app/options_services_link.cpp); a question nobody answered reads as no, zero or none.

#include <cstdint>

class WorldEntity;

// Index of the extra option byte among the option bytes (0 to 13 are the numbered ones).
constexpr int32_t kExtraOptionByte = 14;
constexpr int32_t kOptionByteCount = 15;

struct OptionsServices {
    // ---- service 0 ----
    uint8_t (*getOptionByte)(int32_t index);
    // Writes through the service's own setter of that byte (with its side effects).
    void (*setOptionByte)(int32_t index, uint8_t value);
    bool (*isRestrictedMode)();
    int32_t (*bonusWord)();
    bool (*budgetBonusByte)();
    int32_t (*progressValue)();
    bool (*excludesMarkedRecords)();
    // The level 0..5 of the player index's completion value, or -1.
    int32_t (*itemPriorityBit)(int32_t playerIndex);
    // Whether the player index's completion value is non-zero.
    bool (*completionSlotSet)(int32_t playerIndex);
    // ---- the progress profile ----
    bool (*isFirstGoalDone)();
    int32_t (*countDoneGoals)(int32_t category);
    // ---- the progress statistics ----
    uint64_t (*progressStatKey)(int32_t index);
    // ---- the player character ----
    bool (*refreshPresetVisual)(WorldEntity* player, uint64_t key);
};

void SetOptionsServices(const OptionsServices& services);
const OptionsServices& GetOptionsServices();

// Each asks the registered answer, or gives the empty answer when there is none.
namespace OptionsAsk {
uint8_t OptionByte(int32_t index);
void SetOptionByte(int32_t index, uint8_t value);
bool IsRestrictedMode();
int32_t BonusWord();
bool BudgetBonusByte();
int32_t ProgressValue();
bool ExcludesMarkedRecords();
int32_t ItemPriorityBit(int32_t playerIndex);
bool CompletionSlotSet(int32_t playerIndex);
bool IsFirstGoalDone();
int32_t CountDoneGoals(int32_t category);
uint64_t ProgressStatKey(int32_t index);
bool RefreshPresetVisual(WorldEntity* player, uint64_t key);
}  // namespace OptionsAsk
