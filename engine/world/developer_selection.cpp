/*
 * Keeps selected script ids in a fixed array where only the slots below the count are meaningful,
 * so clearing just resets the count.
 */
#include "engine/world/developer_selection.h"

void DebugContext::ClearSelection(DebugContext* context) {
    context->selectionCount = 0;
}

bool DebugContext::AddToSelection(DebugContext* context, uint64_t scriptId) {
    // Tested before capacity, so an id already selected succeeds even when all 16 places are
    // taken.
    if (IsSelected(context, scriptId)) return true;
    if (context->selectionCount == kSelectionCapacity) return false;
    context->selection[context->selectionCount++] = scriptId;
    return true;
}

bool DebugContext::IsSelected(const DebugContext* context, uint64_t scriptId) {
    for (int32_t i = 0; i < context->selectionCount && i < kSelectionCapacity; ++i) {
        if (context->selection[i] == scriptId) return true;
    }
    return false;
}

DebugContext* GetDebugContext() {
    static DebugContext context{};
    return &context;
}
