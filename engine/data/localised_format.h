#pragma once

// Numbers written for the player in the current language: the language's text under a format
// key is the separator put between each group of three digits (none without a text). The text
// is only ever copied, never read as a format.

#include <cstdint>

namespace LocalisedFormat {

// Writes `value` into out (capacity bytes, always terminated when capacity is at least 1), cut
// short where it does not fit; returns the bytes written, terminator not counted.
int32_t FormatInt(char* out, int32_t capacity, uint64_t formatKey, int64_t value);

}  // namespace LocalisedFormat
