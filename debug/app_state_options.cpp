/*
 * Writes the option bytes of an AppState, through one setter per byte or by index through a table
 * of those setters. Some setters also clear a partner byte, and those of byte 0, byte 12 and the
 * extra byte tell the engine once the new value is stored. The single setters need a non-null
 * state; SetOptionByte checks its arguments first.
 */
#include "debug/app_state_options.h"

#include "engine/core/option_hooks.h"
#include "entities/appstate/app_state.h"

uint8_t OptionByte0Globals[2] = {};

namespace {

constexpr int32_t kExtraOptionIndex = 14;

void Store(AppState* state, int32_t index, uint8_t value) {
    state->optionBytes[index] = value;
}

// A pair member switched on clears its partner.
void StorePaired(AppState* state, int32_t index, int32_t partner, uint8_t value) {
    // With byte 6 at 1, setting byte 5 to 1 leaves 5 on and 6 off. Writing 0 leaves the partner
    // alone, so both may be off.
    Store(state, index, value);
    if (value != 0) Store(state, partner, 0);
}

}  // namespace

namespace AppStateService {

void SetOptionByte0(AppState* state, uint8_t value) {
    OptionByte0Globals[0] = value;
    OptionByte0Globals[1] = 0;
    Store(state, 0, value);
    RequestEngineRefresh();
}
void SetOptionByte1(AppState* state, uint8_t value) {
    Store(state, 1, value);
}
void SetOptionByte2(AppState* state, uint8_t value) {
    Store(state, 2, value);
    // This runs one way: SetOptionByte9 leaves byte 2 as it is.
    if (value != 0) Store(state, 9, 0);
}
void SetOptionByte3(AppState* state, uint8_t value) {
    Store(state, 3, value);
}
void SetOptionByte4(AppState* state, uint8_t value) {
    Store(state, 4, value);
}
void SetOptionByte5(AppState* state, uint8_t value) {
    StorePaired(state, 5, 6, value);
}
void SetOptionByte6(AppState* state, uint8_t value) {
    StorePaired(state, 6, 5, value);
}
void SetOptionByte7(AppState* state, uint8_t value) {
    StorePaired(state, 7, 8, value);
}
void SetOptionByte8(AppState* state, uint8_t value) {
    StorePaired(state, 8, 7, value);
}
void SetOptionByte9(AppState* state, uint8_t value) {
    Store(state, 9, value);
}
void SetOptionByte10(AppState* state, uint8_t value) {
    Store(state, 10, value);
}
void SetOptionByte12(AppState* state, uint8_t value) {
    Store(state, 12, value);
    NotifyOptionChanged(kOptionByte12Notification);
}
void SetOptionByte13(AppState* state, uint8_t value) {
    Store(state, 13, value);
}
void SetExtraOptionByte(AppState* state, uint8_t value) {
    state->extraOptionByte = value;
    NotifyOptionChanged(kExtraOptionNotification);
}
uint8_t GetOptionFlagExtra(const AppState* state) {
    return state->extraOptionByte;
}

void SetOptionByte(AppState* state, int32_t index, uint8_t value) {
    using Setter = void (*)(AppState*, uint8_t);
    // The position in the table is the option index, so the null at 11 keeps 12 to 14 in place.
    static constexpr Setter kSetters[15] = {
        &SetOptionByte0,  &SetOptionByte1, &SetOptionByte2,  &SetOptionByte3,  &SetOptionByte4,
        &SetOptionByte5,  &SetOptionByte6, &SetOptionByte7,  &SetOptionByte8,  &SetOptionByte9,
        &SetOptionByte10, nullptr,         &SetOptionByte12, &SetOptionByte13, &SetExtraOptionByte};
    // The range tests come before the table read. Index 11 passes them and stops at its null slot;
    // a refused call changes nothing.
    if (state == nullptr || index < 0 || index > kExtraOptionIndex || kSetters[index] == nullptr) return;
    kSetters[index](state, value);
}

}  // namespace AppStateService
