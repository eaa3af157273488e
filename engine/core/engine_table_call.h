#pragma once

// The engine routine that takes a value with the fixed table of the class describing it.
// Headless it keeps what it was last given and how often, which is all a caller can observe.

#include <cstdint>

struct EngineTableCallRecord {
    uint64_t value = 0;
    const void* table = nullptr;
    uint32_t calls = 0;
};

void EngineTableCall(uint64_t value, const void* table);
EngineTableCallRecord GetLastEngineTableCall();
void ResetEngineTableCalls();
