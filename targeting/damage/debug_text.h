#pragma once

// A cursor that prints lines of coloured developer text one under another (or above), through
// the debug renderer's screen-text or world-text operation. The caller owns the record.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

struct DebugText {
    static constexpr uint32_t kEnabled = 1u << 0;
    static constexpr uint32_t kWorldText = 1u << 1;
    // A line longer than this many characters is cut.
    static constexpr size_t kBufferSize = 512;
    // Colour components are clamped to this and scaled to bytes.
    static constexpr float kColourLimit = 1.0f;
    static constexpr float kColourByteScale = 255.0f;

    uint32_t flags;
    int32_t direction;  // 0: each line moves the cursor down (y grows); else up
    uint8_t style[4];
    uint64_t font;
    float x;
    float y;
    float column;  // offset within the current line, 0 after each line
    float scale;
    int32_t layer;
    Vec4 anchor;
    uint8_t outline;
    uint8_t emphasis;  // also forces the third style byte to 1

    // A formatted line, then the cursor moves one text height; nothing while disabled.
    static void Printf(DebugText* cursor, const float colour[4], const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void PrintfV(DebugText* cursor, const float colour[4], const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));
    // Draws `text` at the cursor and moves the column past it.
    static void DrawLine(DebugText* cursor, const float colour[4], const char* text);
};
