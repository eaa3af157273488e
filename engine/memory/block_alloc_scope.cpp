/*
 * The open flag pairs each push with one pop: a second Begin or End in a row does nothing.
 */
#include "engine/memory/block_alloc_scope.h"

void BlockAllocScope::Begin(BlockAllocScope* scope, void* block, size_t size, std::source_location loc) {
    if (scope->open || block == nullptr || size == 0) return;
    scope->heap.InitUnlisted(block, size);
    HeapScope::PushUnlisted(&scope->heap, loc);
    scope->open = true;
}

void BlockAllocScope::End(BlockAllocScope* scope) {
    if (!scope->open) return;
    // Pop names no heap, so nested scopes must end in reverse order.
    HeapScope::Pop();
    scope->open = false;
}

size_t BlockAllocScope::Used(const BlockAllocScope* scope) {
    return scope->heap.BytesInUse();
}
