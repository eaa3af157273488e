/*
 * Turns a flag word into readable text by appending the names of its set bits to the caller's
 * buffer within its capacity.
 */
#include "character/class/character_flags_text.h"

#include <cstring>

namespace {

constexpr const char* kFlagNames[kCharacterFlagNameCount] = {
    "flag0",  "flag1",  "flag2",  "flag3",  "flag4",  "flag5",  "flag6",  "flag7",  "flag8",  "flag9",
    "flag10", "flag11", "flag12", "flag13", "flag14", "flag15", "flag16", "flag17", "flag18", "flag19",
    "flag20", "flag21", "flag22", "flag23", "flag24", "flag25", "flag26", "flag27", "flag28", "flag29"};

// Keeps one byte for the terminator: with capacity 8 and length 5, "flag3" adds only "fl".
void Append(char* out, size_t capacity, size_t* length, const char* text) {
    for (; *text != '\0' && *length + 1 < capacity; ++text) out[(*length)++] = *text;
    out[*length] = '\0';
}

}  // namespace

const char* GetCharacterFlagName(int32_t index) {
    return index >= 0 && index < kCharacterFlagNameCount ? kFlagNames[index] : kUnknownCharacterFlagName;
}

void CharacterFlagsToText(uint32_t flags, char* out, size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    // The bounded search treats a buffer without a terminator as full, and the next line then
    // terminates it at its last byte.
    size_t length = strnlen(out, capacity - 1);
    out[length] = '\0';
    bool first = true;
    for (int32_t bit = 0; bit < kCharacterFlagTextBits; ++bit) {
        if ((flags & (1u << bit)) == 0) continue;
        if (!first) Append(out, capacity, &length, kCharacterFlagSeparator);
        Append(out, capacity, &length, kFlagNames[bit]);
        first = false;
    }
}
