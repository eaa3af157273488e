#pragma once

// The character flags as text: the name of each flag index and the engine's text of a flag
// word.

#include <cstddef>
#include <cstdint>

// Flag indices 0 to 29 have a name; the flag word's text covers the 29 low bits.
constexpr int32_t kCharacterFlagNameCount = 30;
constexpr int32_t kCharacterFlagTextBits = 29;
inline constexpr const char* kUnknownCharacterFlagName = "flag?";
inline constexpr const char* kCharacterFlagSeparator = " ";

// The name of flag `index`; the default text for any other index.
const char* GetCharacterFlagName(int32_t index);

// Appends the name of each set bit among the 29 low ones, lowest first and separated by the
// separator text, to the text already in `out`; cut to `capacity`, always terminated.
void CharacterFlagsToText(uint32_t flags, char* out, size_t capacity);
