/*
 * Gives attachment objects zero-filled heap blocks and records the owner and key they serve.
 */
#include "engine/world/attachment_object.h"

#include <cstring>

#include "engine/memory/memory.h"

// Because this is noexcept, a null return makes the new expression yield null without running a
// constructor.
void* AttachmentObject::operator new(size_t size) noexcept {
    void* block = MemAlloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void AttachmentObject::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

void AttachmentObject::SetUp(const EntityHandle& ownerHandle, uint64_t attachmentKey) {
    owner = ownerHandle;
    key = attachmentKey;
    ++setUps;
}
