#include "engine/core/call_stack.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdio>

int32_t CallStack::Capture(void** frames, int32_t maximum) {
    const int32_t count = maximum > 0 ? backtrace(frames, maximum) : 0;
    // The system gives the innermost first.
    std::reverse(frames, frames + count);
    return count;
}

size_t CallStack::Format(void* const* frames, int32_t count, char* out, size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    size_t used = 0;
    for (int32_t i = 0; i < count && used + 1 < size; ++i) {
        const int written = std::snprintf(out + used, size - used, "#%d %p\n", i, frames[i]);
        used = std::min(size - 1, used + static_cast<size_t>(std::max(written, 0)));
    }
    return used;
}
