/*
 * Gives the engine's fallback answers to the questions with an out argument and stores the
 * selected language. Each fallback writes a neutral value, adds one to the engine's answer counter
 * and, where it returns a pointer, returns the caller's own. The out pointers are written without
 * a test, so they must not be null.
 */
#include "engine/core/app_state_base.h"

#include <cstring>

#include "engine/data/localization.h"
#include "engine/world/entity.h"

void AppStateBase::SelectLanguage(const char* language, bool isDefault) {
    // Clearing all 16 bytes and copying at most 15 keeps the text terminated, since strncpy adds
    // no terminator when it reaches its limit; a longer name is cut. Null selects the empty text.
    // The argument must not point into this buffer, which is wiped before the copy.
    std::memset(selectedLanguage, 0, sizeof(selectedLanguage));
    if (language) std::strncpy(selectedLanguage, language, sizeof(selectedLanguage) - 1);
    languageIsDefault = isDefault ? 1 : 0;
    // The localized texts follow the selection; their change callbacks run on a switch.
    Localization::SetLanguage(selectedLanguage);
}

// The engine's own answers to the questions that write through an out argument: zero, the
// null handle, no team.

uint64_t AppInterface::ResolveHashPair(uint64_t* primary, uint64_t* secondary, bool /*clearSentinel*/) {
    *primary = 0;
    *secondary = 0;
    return Unanswered(uint64_t{0});
}

uint64_t* AppInterface::FindDefinition(uint64_t* out, uint64_t /*key*/, uint64_t* /*check*/) {
    return WriteUnanswered(out, uint64_t{0});
}

// The data pointer is cleared along with the key, so a caller that reuses its variable does not
// keep an earlier result.
uint64_t* AppInterface::FindRegisteredByKey(uint64_t* out, uint64_t /*key*/, void** outData) {
    *outData = nullptr;
    return WriteUnanswered(out, uint64_t{0});
}

uint64_t* AppInterface::GetActiveRegionHash(uint64_t* out) {
    return WriteUnanswered(out, uint64_t{0});
}

int32_t AppInterface::GetDefaultRegion(uint64_t* out) {
    *out = 0;
    return Unanswered(0);
}

EntityHandle* AppInterface::GetPlayerEntityHandle(EntityHandle* out, int32_t /*index*/, uint8_t /*b*/) {
    return WriteUnanswered(out, EntityHandle{});
}

uint8_t* AppInterface::GetPlayerTeamOf(uint8_t* out, int32_t /*index*/) {
    return WriteUnanswered(out, uint8_t{255});
}

uint8_t* AppInterface::GetLocalPlayerTeamOut(uint8_t* out) {
    return WriteUnanswered(out, uint8_t{255});
}

uint64_t* AppInterface::ForwardNetworkEvent(uint64_t* out, uint64_t /*a*/, uint64_t /*b*/) {
    return WriteUnanswered(out, uint64_t{0});
}

uint64_t* AppInterface::ForwardToEngineE(uint64_t* out) {
    return WriteUnanswered(out, uint64_t{0});
}

uint64_t* AppInterface::TestSelfConstant(uint64_t* out) {
    return WriteUnanswered(out, uint64_t{0});
}

uint64_t* AppInterface::TestSelfConstantB(uint64_t* out) {
    return WriteUnanswered(out, uint64_t{0});
}

EntityHandle* AppInterface::HandleQuery01(EntityHandle* out) {
    return WriteUnanswered(out, EntityHandle{});
}

EntityHandle* AppInterface::HandleQuery02(EntityHandle* out) {
    return WriteUnanswered(out, EntityHandle{});
}
