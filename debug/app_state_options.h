#pragma once

// Service 0's option setters: each stores its option byte, and some clear a partner byte or
// tell the engine.

#include <cstdint>

class AppState;

// What option byte 0 was last set to, and the second global it clears.
extern uint8_t OptionByte0Globals[2];
constexpr uint64_t kExtraOptionNotification = 0x61aead4f47c1829b;
constexpr uint64_t kOptionByte12Notification = 0x72bfbe5058d293ac;

namespace AppStateService {
void SetOptionByte0(AppState* state, uint8_t value);
void SetOptionByte1(AppState* state, uint8_t value);
void SetOptionByte2(AppState* state, uint8_t value);
void SetOptionByte3(AppState* state, uint8_t value);
void SetOptionByte4(AppState* state, uint8_t value);
void SetOptionByte5(AppState* state, uint8_t value);
void SetOptionByte6(AppState* state, uint8_t value);
void SetOptionByte7(AppState* state, uint8_t value);
void SetOptionByte8(AppState* state, uint8_t value);
void SetOptionByte9(AppState* state, uint8_t value);
void SetOptionByte10(AppState* state, uint8_t value);
void SetOptionByte12(AppState* state, uint8_t value);
void SetOptionByte13(AppState* state, uint8_t value);
void SetExtraOptionByte(AppState* state, uint8_t value);
uint8_t GetOptionFlagExtra(const AppState* state);
// The setter of option byte `index` (0 to 13, 14 the extra byte); byte 11 has none.
void SetOptionByte(AppState* state, int32_t index, uint8_t value);
}  // namespace AppStateService
