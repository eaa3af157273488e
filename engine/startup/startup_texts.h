#pragma once

// The protected start-up texts as the layers below the application read them: the application
// hands over its source at start-up; without one every text is empty.

#include <cstdint>

namespace StartupTexts {
using Source = const char* (*)(int32_t index);
// Returns true so a static initialiser can keep the call.
bool SetSource(Source source);
// The protected text of the index; "" without a source.
const char* Get(int32_t index);
}  // namespace StartupTexts
