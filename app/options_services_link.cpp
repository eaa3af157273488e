// Hands the game options and the unlock state their answers from the folders above them.

#include "debug/app_state_options.h"
#include "entities/appstate/app_state.h"
#include "entities/preset_visual.h"
#include "gameplay/progress_stat_keys.h"
#include "options/options_services.h"
#include "platform/progress_profile.h"

namespace {

uint8_t GetOptionByte(int32_t index) {
    const AppState* app = AppState::Get();
    // Without an app state, or with an index outside the array, the option reads as 0 instead of
    // touching memory.
    if (app == nullptr || index < 0 || index >= kOptionByteCount) return 0;
    // One index is answered by the service and not read from the byte array.
    return index == kExtraOptionByte ? AppStateService::GetOptionFlagExtra(app) : app->optionBytes[index];
}

void SetOptionByte(int32_t index, uint8_t value) {
    AppStateService::SetOptionByte(AppState::Get(), index, value);
}

int32_t ItemPriorityBit(int32_t playerIndex) {
    const AppState* app = AppState::Get();
    // Valid players are 0 to 2. The refusal is -1, so it can't be mistaken for bit 0.
    if (app == nullptr || playerIndex < 0 || playerIndex > 2) return -1;
    return GetItemPriorityBit(app, &playerIndex);
}

bool CompletionSlotSet(int32_t playerIndex) {
    AppState* app = AppState::Get();
    if (app == nullptr || playerIndex < 0 || playerIndex > 2) return false;
    return *GetItemValueSlot(app, &playerIndex) != 0;
}

uint64_t ProgressStatKey(int32_t index) {
    uint64_t key = 0;
    // The local receives the key and is still alive when the returned pointer is read, so callers
    // get a plain value.
    return *GetProgressStatKey(&key, index);
}

// One field of the app state, or zero while the app state is not up.
template <typename T>
T AppStateField(T AppState::*field) {
    const AppState* app = AppState::Get();
    return app != nullptr ? app->*field : T{};
}

// The constant exists for its initialiser, which registers the services during static
// initialisation. The app state need not be up by then, since each function looks it up again when
// called.
const bool g_registered = [] {
    // The entries are matched by position, so their order must follow the services type; two
    // neighbours with the same signature could be swapped without a compile error.
    SetOptionsServices({
        &GetOptionByte,
        &SetOptionByte,
        [] { return AppStateField(&AppState::restrictedMode) != 0; },
        [] { return AppStateField(&AppState::bonusWord); },
        [] { return AppStateField(&AppState::budgetBonusByte) != 0; },
        [] { return AppStateField(&AppState::progressValue); },
        [] { return AppStateField(&AppState::excludesMarkedRecords) != 0; },
        &ItemPriorityBit,
        &CompletionSlotSet,
        [] { return ProgressProfile::IsFirstGoalDone(ProgressProfile::Get()); },
        [](int32_t category) { return ProgressProfile::CountDoneGoals(ProgressProfile::Get(), category); },
        &ProgressStatKey,
        &RefreshPresetVisual,
    });
    return true;
}();

}  // namespace
