#include "engine/platform/system_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kMeminfoPath = "/proc/meminfo";
constexpr size_t kReportCapacity = 8192;

std::string g_path = kMeminfoPath;

// The report's text; false when the file cannot be read.
bool ReadReport(char* text, size_t capacity) {
    FILE* file = std::fopen(g_path.c_str(), "r");
    if (file == nullptr) return false;
    const size_t length = std::fread(text, 1, capacity - 1, file);
    std::fclose(file);
    text[length] = '\0';
    return length > 0;
}

}  // namespace

bool ReadMeminfoValue(const char* text, const char* key, uint64_t* kilobytes) {
    const size_t keyLength = std::strlen(key);
    for (const char* line = text; line != nullptr && *line != '\0';) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(line + keyLength + 1, &end, 10);
            if (end == line + keyLength + 1) return false;
            *kilobytes = value;
            return true;
        }
        line = std::strchr(line, '\n');
        if (line != nullptr) ++line;
    }
    return false;
}

bool QuerySystemMemory(SystemMemory* out) {
    char text[kReportCapacity];
    uint64_t total = 0;
    uint64_t available = 0;
    if (!ReadReport(text, sizeof(text)) || !ReadMeminfoValue(text, "MemTotal", &total) ||
        !ReadMeminfoValue(text, "MemAvailable", &available))
        return false;
    *out = {total << 10, available << 10};
    return true;
}

bool QueryPageFileUsage(PageFileUsage* out) {
    char text[kReportCapacity];
    uint64_t total = 0;
    uint64_t free = 0;
    if (!ReadReport(text, sizeof(text)) || !ReadMeminfoValue(text, "SwapTotal", &total) ||
        !ReadMeminfoValue(text, "SwapFree", &free))
        return false;
    *out = {total << 10, (total > free ? total - free : 0) << 10};
    return true;
}

void SetMeminfoPathForTests(const char* path) {
    g_path = path != nullptr && *path != '\0' ? path : kMeminfoPath;
}
