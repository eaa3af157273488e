#pragma once

// A native of the kind scripts call most: it reads an int, a float and a key and answers
// int + float + key as an integer. The native tests and the call benchmark both file it.

#include <cstdint>

#include "engine/script/script_arg_reader.h"

inline uint64_t* SumNative(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    const int32_t i = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const float f = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    uint64_t key = 0;
    ScriptArgReader::ReadInto(&reader, &key, ScriptArgAdvance);
    *out = static_cast<uint64_t>(static_cast<int64_t>(i) + static_cast<int64_t>(f)) + key;
    ScriptArgReader::Close(&reader);
    return out;
}
