// Service 0's answers through its second interface part: constant answers, the out records it
// clears, two forwards and the fields of the engine base those questions read.

#include "entities/appstate/app_state.h"

// This question and the fifteen after it read no member, so their answer is false in whatever mode
// or state the object is, and asking changes nothing.
bool AppState::SecondFlag01() {
    return false;
}
bool AppState::SecondFlag02() {
    return false;
}
bool AppState::SecondFlag03() {
    return false;
}
bool AppState::SecondFlag04() {
    return false;
}
bool AppState::SecondFlag05() {
    return false;
}
bool AppState::SecondFlag06() {
    return false;
}
bool AppState::SecondFlag07() {
    return false;
}
bool AppState::SecondFlag08() {
    return false;
}
bool AppState::SecondFlag09() {
    return false;
}
bool AppState::SecondFlag10() {
    return false;
}
bool AppState::SecondFlag11() {
    return false;
}
bool AppState::SecondFlag12() {
    return false;
}
bool AppState::SecondFlag13() {
    return false;
}
bool AppState::SecondFlag14() {
    return false;
}
bool AppState::SecondFlag15() {
    return false;
}
bool AppState::SecondFlag16() {
    return false;
}

// These eight share the signature of the sixteen before them but answer true, so a caller that
// branches on one takes that branch on every call.
bool AppState::SecondSwitch01() {
    return true;
}
bool AppState::SecondSwitch02() {
    return true;
}
bool AppState::SecondSwitch03() {
    return true;
}
bool AppState::SecondSwitch04() {
    return true;
}
bool AppState::SecondSwitch05() {
    return true;
}
bool AppState::SecondSwitch06() {
    return true;
}
bool AppState::SecondSwitch07() {
    return true;
}
bool AppState::SecondSwitch08() {
    return true;
}

// Zero is the whole answer for these six words; no member is consulted.
uint64_t AppState::SecondWord01() {
    return 0;
}
uint64_t AppState::SecondWord02() {
    return 0;
}
uint64_t AppState::SecondWord03() {
    return 0;
}
uint64_t AppState::SecondWord04() {
    return 0;
}
uint64_t AppState::SecondWord05() {
    return 0;
}
uint64_t AppState::SecondWord06() {
    return 0;
}

// The eight notices are accepted and dropped: no state changes, so the order or number of calls
// makes no difference here.
void AppState::SecondNotice01() {}
void AppState::SecondNotice02() {}
void AppState::SecondNotice03() {}
void AppState::SecondNotice04() {}
void AppState::SecondNotice05() {}
void AppState::SecondNotice06() {}
void AppState::SecondNotice07() {}
void AppState::SecondNotice08() {}

float AppState::SecondFloat01() {
    return 0.0f;
}
float AppState::SecondFloat02() {
    return 0.0f;
}
// The number comes from a named constant, so no setter or member can alter it between calls.
float AppState::SecondTuning01() {
    return kSecondTuningA;
}
float AppState::SecondTuning02() {
    return kSecondTuningB;
}

// Overwrites both halves of the caller's record, so nothing it held before survives, and returns
// the same pointer so the call can be used inside an expression. The write is unconditional, so
// out must point at a record.
AppOutPair* AppState::SecondPair01(AppOutPair* out) {
    *out = AppOutPair{0, 0};
    return out;
}
AppOutPair* AppState::SecondPair02(AppOutPair* out) {
    *out = AppOutPair{0, 0};
    return out;
}
AppOutPair* AppState::SecondPair03(AppOutPair* out) {
    *out = AppOutPair{0, 0};
    return out;
}

uint8_t* AppState::SecondByte01(uint8_t* out) {
    *out = 0;
    return out;
}
// The byte is cleared even though the answer is false, so a caller that reads it without looking
// at the result finds 0 and not an old value.
bool AppState::SecondByte02(uint8_t* out) {
    *out = 0;
    return false;
}

// Fixes the first argument of SecondKeyed at 0 and passes its answer on unchanged.
bool AppState::SecondForward01(uint64_t key) {
    return SecondKeyed(0, key);
}
void AppState::SecondForward02(uint64_t a, uint64_t b) {
    NoteSecondInterfacePair(a, b);
}

int32_t AppState::GetValueWordA() {
    return valueWordA;
}
// Stores the value as given, negative ones included; GetValueWordA returns exactly that.
void AppState::SetValueWordA(int32_t value) {
    valueWordA = value;
}
int32_t AppState::GetValueWordB() {
    return valueWordB;
}
float AppState::GetScaleValue() {
    return scaleValue;
}
// Looks at bit 1 alone: flagsA of 0x03 gives true, 0x01 gives false.
bool AppState::GetFlagA1() {
    return (flagsA & 0x02) != 0;
}
uint8_t AppState::GetFlagByteB() {
    return flagByteB;
}
// The sense is inverted, true while bit 3 is off: flagsC of 0x07 gives true, 0x08 or 0x0f gives
// false.
bool AppState::IsFlagC3Clear() {
    return (flagsC & 0x08) == 0;
}
