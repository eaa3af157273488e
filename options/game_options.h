#pragma once

// Game options: on/off switches addressed by 64-bit ids. Their values live in option bytes of
// service 0, written through its setters, and in one global byte. Options are switched on only
// when unlocked; two pairs are exclusive; while the game is in a restricted state the options
// that are on are suspended, and those switched on meanwhile are taken back at once. Option
// records write choices into the two keyed parameter tables.

#include <cstdint>

// The world option's own byte, written directly.
extern uint8_t WorldOptionFlag;

constexpr uint64_t kWorldOptionId = 0x78f5b8cf41ab3265;
// The notification keys sent after the extra option, the world option and option byte 12.
constexpr uint64_t kOptionNotifyKeys[3] = {0x3e1b7a90c4d25f68, 0x4f2c8ba1d5e36079, 0x503d9cb2e6f4718a};

// An option's parameter-table action.
struct OptionRecord {
    uint64_t recordValue;
    int32_t side;  // 0 or not
    int32_t kind;  // 0..4
    int32_t intValue1;
    int32_t intValue2;
    uint8_t clearOnly;
    uint64_t presetValue;
};

// The current byte of the option; 0 for an id outside the table.
uint8_t GetNamedGameFlag(uint64_t id);
// Whether the id is in the option table.
bool IsGameOption(uint64_t id);
void ResetAllOptions();
void ResetSecondaryOptions();
void ResetPrimaryOptions();
bool AnyOptionActive();
bool AnyListedFlagSet();
bool AreExclusiveOptionsOff();
bool IsOptionRecordApplied(const OptionRecord* record);
bool AreSideParametersClear(bool all, int32_t side);
void ClearSideParameters(bool first, bool second);
uint64_t GetAppliedParameterValue(uint64_t key, bool tableB);
bool IsChoiceValueAllowed(uint64_t key);
bool RefreshPlayerPresetVisual(uint64_t key);
