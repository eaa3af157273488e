#pragma once

// A developer marker for a knowledge entry: a point above what the entry knows, a copy of the
// entry's perception record and a small scrolling text record with the subject's label.

#include <cstdint>

#include "engine/world/transform.h"
#include "knowledge/entries/perception_record.h"

class KnowledgeEntry;

// The marker's text: colour, scale, the lines printed and how they scroll.
struct MarkerText {
    static constexpr int32_t kLineCapacity = 4;
    static constexpr int32_t kLineLength = 64;

    uint32_t colour;
    float scale;
    float lineStep;  // lines a printed line moves the next one by
    uint8_t visible;
    uint8_t scrollsDown;
    float speed;  // units a second
    float offset;
    int32_t resetCounter;
    int32_t lineCount;
    char lines[kLineCapacity][kLineLength];

    // Appends a line, cut to fit; a line past the record's room is dropped.
    static void Print(MarkerText* text, const char* line);
    // Moves the offset by the speed over one engine step: down when it scrolls down, else up;
    // the reset counter starts again.
    static void ScrollStep(MarkerText* text);
};

struct KnowledgeDebugMarker {
    Vec4 position;
    MarkerText* text;  // owned by the marker; null when none could be made
    PerceptionRecord perception;
};

// The scale every marker text takes.
extern float g_knowledgeMarkerTextScale;

// Fills `out` for the entry; its text record is made in the current heap (none when the heap
// is full: the marker then has no text). Release gives it back.
void BuildDebugMarker(KnowledgeDebugMarker* out, const KnowledgeEntry* entry);
void ReleaseDebugMarker(KnowledgeDebugMarker* marker);
