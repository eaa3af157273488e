#pragma once

// Small pieces of the application shell that the entity types use: the current view record
// (engine/render/frame_view.h) and a bounded formatter.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/render/frame_view.h"
#include "entities/appstate/app_state.h"

// Formats at most `size` characters; -1 on an error or when the text did not fit.
inline int FormatBounded(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (written < 0 || static_cast<size_t>(written) >= size) return -1;
    return written;
}
