#pragma once

// The developer tools' context (service 6's debug selection): the entities a developer has
// selected, by script id, as the world's picking fills it and any subsystem may ask.

#include <cstdint>

struct DebugContext {
    static constexpr int32_t kSelectionCapacity = 16;

    uint64_t selection[kSelectionCapacity];
    int32_t selectionCount;

    static void ClearSelection(DebugContext* context);
    // Adds the script id once; false when the selection is full.
    static bool AddToSelection(DebugContext* context, uint64_t scriptId);
    static bool IsSelected(const DebugContext* context, uint64_t scriptId);
};

DebugContext* GetDebugContext();
