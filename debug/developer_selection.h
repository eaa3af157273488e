#pragma once

// The developer tools' context as the world's picking uses it: the selection of entities
// (by script id) and the recorder that marks moved objects.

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

struct DeveloperRecorder {
    uint32_t marks;

    static void Mark(DeveloperRecorder* recorder) { ++recorder->marks; }
};

DeveloperRecorder* GetDeveloperRecorder();
