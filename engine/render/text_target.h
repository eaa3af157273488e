#pragma once

// Text targets: the records developer overlays write their lines into. A target is made by
// kind (0, 4, 6 or 9) or on another target, whose lines it then writes; each kind keeps one
// store of lines (position, scale, colour, text, or an edge of a frame) until the target's
// engine draw shows them, so a caller can read what a frame drew and what it showed last.

#include <cstddef>
#include <cstdint>

#include "engine/sync/sync.h"

struct TextLine {
    static constexpr size_t kCapacity = 128;

    float x;
    float y;
    float scale;
    uint32_t colour;
    // An edge of a frame has a size and no text; a text line has neither.
    float width;
    float height;
    char text[kCapacity];  // cut to fit, always terminated
};

struct TextLineStore {
    static constexpr int32_t kCapacity = 192;

    Mutex blockLock;    // held by a writer whose lines belong together
    SpinLock lineLock;  // held for each line added or read, so jobs may write side by side
    TextLine lines[kCapacity];
    int32_t count;
    int32_t dropped;  // lines past the capacity since the last draw
    TextLine shown[kCapacity];
    int32_t shownCount;
    int64_t draws;
};

struct TextTarget {
    static constexpr int32_t kKindCount = 10;

    // A target of the kind (a kind outside 0..9 writes kind 0's store), or one writing the
    // lines of `on` when it is given.
    static TextTarget* Make(TextTarget* out, int32_t kind, const TextTarget* on = nullptr);
    // The target's lines stay in their store; nothing else is held.
    static void Destroy(TextTarget* target);
    // The store's lock, for a writer that draws several lines as one block.
    static void Lock(TextTarget* target, int32_t mode);
    static void Unlock(TextTarget* target);

    static void DrawText(TextTarget* target, float x, float y, float scale, uint32_t colour,
                         const char* text);
    // A frame edge from (x, y), `width` across and `height` down.
    static void DrawEdge(TextTarget* target, float x, float y, float width, float height, uint32_t colour);
    // The engine's draw of the target: its lines become the shown lines and the store empties.
    static void Show(TextTarget* target);

    static int32_t LineCount(const TextTarget* target);
    static TextLine LineAt(const TextTarget* target, int32_t index);  // zeroed outside the lines

    int32_t kind;
    TextLineStore* store;
};

// The height of a line and the width of a text at the scale, in the default font.
float TextLineHeight(float scale);
float TextWidthAt(const char* text, float scale);

// The store of a kind (kind 0's for a kind outside 0..9).
TextLineStore* GetTextLineStore(int32_t kind);
// The frame records' text target: a kind-4 target with a store of its own, which the frame's
// statistics overlay writes and shows once a frame.
TextTarget* GetFrameTextTarget();
// Every store emptied, shown lines too.
void ResetTextTargetsForTests();
