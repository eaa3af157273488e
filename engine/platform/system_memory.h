#pragma once

// The operating system's memory, as /proc/meminfo reports it: the physical memory available
// against the total, and the page file's use (the swap space here).

#include <cstdint>

struct SystemMemory {
    uint64_t totalBytes;
    uint64_t availableBytes;
};

struct PageFileUsage {
    uint64_t totalBytes;
    uint64_t usedBytes;
};

// False, leaving out as it was, when the report cannot be read or lacks a value.
bool QuerySystemMemory(SystemMemory* out);
bool QueryPageFileUsage(PageFileUsage* out);

// The value of `key` (in kB) from a report's text; false when the key is missing.
bool ReadMeminfoValue(const char* text, const char* key, uint64_t* kilobytes);
// The report's file; empty (or null) for /proc/meminfo again.
void SetMeminfoPathForTests(const char* path);
