// The engine's questions that service 0 answers with a fixed value, and its player count.

#include "engine/world/entity.h"
#include "entities/appstate/app_state.h"

// From here to FlagQuery43 the answer is false whatever the state of the service. These methods
// read no member and write none, so a call costs nothing, has no order to respect and can be
// repeated freely.
bool AppState::FlagQuery01() {
    return false;
}

bool AppState::FlagQuery02() {
    return false;
}

bool AppState::FlagQuery03() {
    return false;
}

bool AppState::FlagQuery04() {
    return false;
}

bool AppState::FlagQuery05() {
    return false;
}

bool AppState::FlagQuery06() {
    return false;
}

bool AppState::FlagQuery07() {
    return false;
}

bool AppState::FlagQuery08() {
    return false;
}

bool AppState::FlagQuery09() {
    return false;
}

bool AppState::FlagQuery10() {
    return false;
}

bool AppState::FlagQuery11() {
    return false;
}

bool AppState::FlagQuery12() {
    return false;
}

bool AppState::FlagQuery13() {
    return false;
}

bool AppState::FlagQuery14() {
    return false;
}

bool AppState::FlagQuery15() {
    return false;
}

bool AppState::FlagQuery16() {
    return false;
}

bool AppState::FlagQuery17() {
    return false;
}

bool AppState::FlagQuery18() {
    return false;
}

bool AppState::FlagQuery19() {
    return false;
}

bool AppState::FlagQuery20() {
    return false;
}

bool AppState::FlagQuery21() {
    return false;
}

bool AppState::FlagQuery22() {
    return false;
}

bool AppState::FlagQuery23() {
    return false;
}

bool AppState::FlagQuery24() {
    return false;
}

bool AppState::FlagQuery25() {
    return false;
}

bool AppState::FlagQuery26() {
    return false;
}

bool AppState::FlagQuery27() {
    return false;
}

bool AppState::FlagQuery28() {
    return false;
}

bool AppState::FlagQuery29() {
    return false;
}

bool AppState::FlagQuery30() {
    return false;
}

bool AppState::FlagQuery31() {
    return false;
}

bool AppState::FlagQuery32() {
    return false;
}

bool AppState::FlagQuery33() {
    return false;
}

bool AppState::FlagQuery34() {
    return false;
}

bool AppState::FlagQuery35() {
    return false;
}

bool AppState::FlagQuery36() {
    return false;
}

bool AppState::FlagQuery37() {
    return false;
}

bool AppState::FlagQuery38() {
    return false;
}

bool AppState::FlagQuery39() {
    return false;
}

bool AppState::FlagQuery40() {
    return false;
}

bool AppState::FlagQuery41() {
    return false;
}

bool AppState::FlagQuery42() {
    return false;
}

bool AppState::FlagQuery43() {
    return false;
}

// The ObjectQuery methods answer null, so code that uses one of these results has to test it
// before following the pointer. Nothing is allocated and there is nothing for the caller to
// release.
void* AppState::ObjectQuery01() {
    return nullptr;
}

void* AppState::ObjectQuery02() {
    return nullptr;
}

void* AppState::ObjectQuery03() {
    return nullptr;
}

void* AppState::ObjectQuery04() {
    return nullptr;
}

void* AppState::ObjectQuery05() {
    return nullptr;
}

void* AppState::ObjectQuery06() {
    return nullptr;
}

void* AppState::ObjectQuery07() {
    return nullptr;
}

void* AppState::ObjectQuery08() {
    return nullptr;
}

void* AppState::ObjectQuery09() {
    return nullptr;
}

void* AppState::ObjectQuery10() {
    return nullptr;
}

void* AppState::ObjectQuery11() {
    return nullptr;
}

void* AppState::ObjectQuery12() {
    return nullptr;
}

void* AppState::ObjectQuery13() {
    return nullptr;
}

void* AppState::ObjectQuery14() {
    return nullptr;
}

void* AppState::ObjectQuery15() {
    return nullptr;
}

void* AppState::ObjectQuery16() {
    return nullptr;
}

void* AppState::ObjectQuery17() {
    return nullptr;
}

void* AppState::ObjectQuery18() {
    return nullptr;
}

void* AppState::ObjectQuery19() {
    return nullptr;
}

void* AppState::ObjectQuery20() {
    return nullptr;
}

void* AppState::ObjectQuery21() {
    return nullptr;
}

// The Notice methods have empty bodies: the call is accepted and changes no state.
void AppState::Notice01() {}

void AppState::Notice02() {}

void AppState::Notice03() {}

void AppState::Notice04() {}

void AppState::Notice05() {}

void AppState::Notice06() {}

// The KeyQuery methods answer through `out` and also return that same pointer, so the call can be
// used inside an expression. The storage belongs to the caller and must exist, as the write has no
// null test. Whatever it held before is replaced by 0.
uint64_t* AppState::KeyQuery01(uint64_t* out) {
    *out = 0;
    return out;
}

uint64_t* AppState::KeyQuery02(uint64_t* out) {
    *out = 0;
    return out;
}

uint64_t* AppState::KeyQuery03(uint64_t* out) {
    *out = 0;
    return out;
}

uint64_t* AppState::KeyQuery04(uint64_t* out) {
    *out = 0;
    return out;
}

uint64_t* AppState::KeyQuery05(uint64_t* out) {
    *out = 0;
    return out;
}

// The OptionQuery methods answer true, the reverse of the FlagQuery group, so the two groups
// cannot share one default.
bool AppState::OptionQuery01() {
    return true;
}

bool AppState::OptionQuery02() {
    return true;
}

bool AppState::OptionQuery03() {
    return true;
}

// A plain constant like the player count below, but this query takes no argument.
int32_t AppState::CountQuery01() {
    return 1;
}

// The argument is ignored: kind 0 and kind 3 both give 1.
int32_t AppState::GetPlayerCount(int32_t /*kind*/) {
    return 1;
}

// Overwrites the caller's handle with a value-initialised one, so no earlier handle survives the
// call. `out` must not be null, and it is also the return value.
EntityHandle* AppState::HandleQuery01(EntityHandle* out) {
    *out = EntityHandle{};
    return out;
}

EntityHandle* AppState::HandleQuery02(EntityHandle* out) {
    *out = EntityHandle{};
    return out;
}

// 255 is the largest value a uint8_t holds. Compare it as 255: the byte widens to int 255, so a
// test against -1 fails.
uint8_t* AppState::ByteQuery01(uint8_t* out) {
    *out = 255;
    return out;
}

uint8_t* AppState::ByteQuery02(uint8_t* out) {
    *out = 255;
    return out;
}

// -1 lies outside any array, so the result must be tested before it is used as a subscript.
int32_t AppState::IndexQuery01() {
    return -1;
}
