#include "app/measure/command_registry.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/run_log.h"

namespace {

// Constant-initialised, so registrars of any translation unit may append before main.
constinit CommandRegistry g_registry = {};

bool IsWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const CommandEntry* FindCommand(const char* text) {
    for (uint32_t i = 0; i < g_registry.count; ++i) {
        const CommandEntry& entry = g_registry.entries[i];
        if (entry.name == nullptr || entry.name[0] == '\0') continue;
        const size_t length = std::strlen(entry.name);
        if (std::strncmp(text, entry.name, length) == 0 && IsWhiteSpace(text[length])) return &entry;
    }
    return nullptr;
}

}  // namespace

CommandRegistry* GetCommandRegistry() {
    return &g_registry;
}

void* RegisterCommand(void* registrar, const char* name, CommandHandler handler) {
    if (!Check(g_registry.count < CommandRegistry::kCapacity, "g_registry.count < kCapacity",
               "the command registry is full")) {
        return registrar;
    }
    g_registry.entries[g_registry.count++] = {name, handler};
    return registrar;
}

const char* NextCommand(const char* text) {
    if (text[0] == '\0') return nullptr;
    const char* separator = std::strpbrk(text + 1, kCommandSeparators);
    if (separator == nullptr) return nullptr;
    if (!IsWhiteSpace(*separator)) return separator;
    while (IsWhiteSpace(*separator)) ++separator;
    return separator;
}

int ScanCommandLine(const char* text, const char* format, ...) {
    // Lines longer than this are cut; every text field is narrower.
    char line[1024];
    const size_t length = std::min(std::strcspn(text, kCommandSeparators), sizeof(line) - 1);
    std::memcpy(line, text, length);
    line[length] = '\0';
    va_list args;
    va_start(args, format);
    const int fields = std::vsscanf(line, format, args);
    va_end(args);
    return fields;
}

const char* DispatchCommand(const char* text) {
    const char* next = NextCommand(text);
    if (const CommandEntry* entry = FindCommand(text)) return entry->handler(text);
    if (text[0] == '\0' || text[0] == '#' || text[0] == ';') return next;
    const size_t length = std::strcspn(text, kCommandSeparators);
    LogRunMessage(kRunLogInfo, "measure: unknown command '%.*s'", static_cast<int>(length), text);
    return next;
}
