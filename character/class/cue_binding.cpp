/*
 * Allocates a cue binding, fills in its defaults and named references, and frees it again.
 */
#include "character/class/cue_binding.h"

#include <cstring>
#include <new>

#include "character/class/item_records.h"
#include "engine/memory/memory.h"

CueBinding* CueBinding::Create(uint64_t cueSetKey, uint64_t value) {
    void* block = MemAlloc(sizeof(CueBinding));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CueBinding));
    auto* binding = new (block) CueBinding{};
    // Set after construction, whose value-initialisation would zero it.
    binding->scale = 1.0f;
    binding->flags = kDefaultFlags;
    for (NamedRef& reference : binding->references) NamedRef::InitEmpty(&reference);
    NamedRef::Init(&binding->cueSet, cueSetKey, kCueRecordGroup);
    binding->value = value;
    return binding;
}

void CueBinding::Release(CueBinding* binding) {
    // Frees with the size Create allocated and runs no destructor; null is accepted.
    if (binding != nullptr) MemFree(binding, sizeof(CueBinding));
}
