#pragma once

// Developer texts of the hit reaction flag sets: the registered names of a mask's set bits,
// then the numbers of the bits that have no name. Each text is a new block of kLength
// characters that the caller frees with Free; a text that would run longer is cut there.

#include <cstdint>

namespace FlagSetText {

constexpr int32_t kLength = 256;
// The name-registry kind the flag sets' names are filed under.
constexpr uint64_t kFlagSetKind = 0xc4b3a0f769421ebb;
// The two 32-bit sets and the 64-bit set of the reaction definitions.
constexpr uint64_t kFirstWordSet = 0xe70956df33efba38;
constexpr uint64_t kSecondWordSet = 0x9ff731a3dce54da;
constexpr uint64_t kWideSet = 0x299b9d6eeb670576;

// The names of one set's bits, lowest bit first.
struct Names {
    int32_t count;
    const char* const* names;
};

// Files the names of the set (null removes them); the caller keeps them alive while filed.
void Register(uint64_t set, const Names* names);
// The text of the mask's bits, or null when no memory could be had.
char* Describe(uint64_t set, uint64_t mask);
void Free(char* text);

}  // namespace FlagSetText
