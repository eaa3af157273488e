#pragma once

// A list of entity script ids the engine keeps referenced; the game adds to the global one.

#include <cstdint>
#include <mutex>
#include <vector>

class ReferenceList {
public:
    // Adds the id once; a second add of the same id keeps one entry.
    static void Add(ReferenceList* list, uint64_t scriptId);
    static bool Contains(const ReferenceList* list, uint64_t scriptId);
    static size_t Count(const ReferenceList* list);
    static void Clear(ReferenceList* list);

private:
    mutable std::mutex mutex_;
    std::vector<uint64_t> ids_;
};

ReferenceList* GetGlobalReferenceList();
