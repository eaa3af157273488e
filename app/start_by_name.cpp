/*
 * Cuts a text in place at the separator, hashes the first part to find an engine entry, and starts
 * that entry with or without a hashed key. The copying calls wrap this work in a temporary zone,
 * so the caller's text stays whole, and a remote request takes the same path.
 */
#include "app/start_by_name.h"

#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/start_entries.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"

bool StartByName(char* text, bool reset) {
    if (text == nullptr) return false;
    const char* second = nullptr;
    // With "town@a@b" the text becomes "town" and second points at "a@b": later separators stay in
    // the key.
    if (char* separator = std::strchr(text, kStartNameSeparator); separator != nullptr) {
        *separator = '\0';
        second = separator + 1;
    }
    const uint64_t key = HashName64(text, std::strlen(text));
    EngineEntry* entry = EngineEntries::Find(key, false);
    if (entry == nullptr) entry = EngineEntries::Find(key, true);
    if (entry == nullptr) return false;
    // The reset waits until the entry is found, so an unknown name leaves the table as it was.
    if (reset) EngineEntries::ResetTable();
    if (second != nullptr) {
        EngineEntries::StartKeyed(entry, HashName64(second, std::strlen(second)));
    } else {
        EngineEntries::Start(entry, 0);
    }
    EngineEntries::NotifyStarted(entry);
    return true;
}

StartCopyResult TryStartByNameCopy(std::string_view text) {
    if (text.data() == nullptr) return StartCopyResult::NotStarted;
    ZoneRecord zone{"start by name", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    auto* copy = static_cast<char*>(TempAlloc(text.size() + 1));
    if (copy == nullptr) {
        // The zone is ended by hand on this early exit too, to match the Begin above.
        ZoneScope::End(&scope);
        return StartCopyResult::NoMemory;
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    const bool started = StartByName(copy, false);
    ZoneScope::End(&scope);
    return started ? StartCopyResult::Started : StartCopyResult::NotStarted;
}

bool StartByNameCopy(std::string_view text) {
    const StartCopyResult result = TryStartByNameCopy(text);
    if (result == StartCopyResult::NoMemory)
        AssertFail("copy != nullptr", "no temporary block for the start name");
    return result == StartCopyResult::Started;
}

bool StartByNameCopy(const char* text) {
    if (text == nullptr) return false;
    return StartByNameCopy(std::string_view(text));
}

bool StartByNameMethodInvoke(int32_t argumentCount, const StartByNameRequest* request) {
    // The text sits at index 1, so a count of two is the least that will do.
    if (argumentCount <= 1 || request == nullptr) return false;
    return StartByNameCopy(request->arguments[1]);
}
