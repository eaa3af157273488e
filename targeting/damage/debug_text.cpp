/*
 * Turns formatted text into draw records for the debug renderer. Printf passes its arguments to
 * PrintfV, which formats a line, has DrawLine send it, then sets the column to 0 and steps y by
 * one text height. Position and style live in the caller's cursor, so DrawLine calls in a row
 * continue on one line.
 */
#include "targeting/damage/debug_text.h"

#include <cstdio>
#include <cstring>

#include "engine/render/debug_draw.h"

namespace {

uint8_t ColourByte(float component) {
    // Clamped before the cast because converting an out-of-range float to a byte is undefined. The
    // cast drops the fraction: 0.5 becomes 127.
    const float clamped =
        component < 0.0f ? 0.0f : (component > DebugText::kColourLimit ? DebugText::kColourLimit : component);
    return static_cast<uint8_t>(clamped * DebugText::kColourByteScale);
}

}  // namespace

void DebugText::Printf(DebugText* cursor, const float colour[4], const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintfV(cursor, colour, format, args);
    va_end(args);
}

void DebugText::PrintfV(DebugText* cursor, const float colour[4], const char* format, va_list args) {
    // The enabled flag is tested only here; a direct DrawLine call draws regardless.
    if ((cursor->flags & kEnabled) == 0) return;
    char text[kBufferSize];
    std::vsnprintf(text, sizeof(text), format, args);
    DrawLine(cursor, colour, text);
    cursor->column = 0.0f;
    const float height = DebugDraw::TextHeight(DebugDraw::kDefaultFont, cursor->scale);
    cursor->y += cursor->direction == 0 ? height : -height;
}

void DebugText::DrawLine(DebugText* cursor, const float colour[4], const char* text) {
    DebugTextDraw line{};
    line.x = cursor->x + cursor->column;
    line.y = cursor->y;
    line.scale = cursor->scale;
    for (int32_t i = 0; i < 4; ++i) line.colour[i] = ColourByte(colour[i]);
    std::memcpy(line.style, cursor->style, sizeof(line.style));
    if (cursor->emphasis != 0) line.style[2] = 1;
    line.font = cursor->font;
    line.layer = cursor->layer;
    line.anchor = cursor->anchor;
    line.outline = cursor->outline;
    line.emphasis = cursor->emphasis;
    std::snprintf(line.text, sizeof(line.text), "%s", text);
    if ((cursor->flags & kWorldText) != 0) {
        DebugDraw::WorldText(line);
    } else {
        DebugDraw::ScreenText(line);
    }
    // Advances after line.x was taken, so the next piece starts where this one ends.
    cursor->column += DebugDraw::TextWidth(DebugDraw::kDefaultFont, text, cursor->scale);
    DebugDraw::TextEnd(DebugDraw::kDefaultFont, text, cursor->scale);
}
