#pragma once

// Developer reports: a line of text at a world position, printed on the debug log channel and
// counted, so a run or a test can see what was reported.

#include <cstdint>

struct Vec4;

namespace DebugReport {

void Post(const Vec4& position, const char* text);
// Reports posted since the last reset, and the last one's text (empty for none).
uint32_t GetCount();
const char* GetLastText();
void Reset();

}  // namespace DebugReport
