#pragma once

// The definition preloaders' end-of-run line read back into their counts, for tests of the
// whole program.

#include <cstdio>
#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "entities/types/definition_preloader.h"

// The counts of the first captured preloader line; empty when the run printed none.
inline std::optional<PreloaderCounts> PreloaderCountsFromRun(const std::vector<LogLine>& lines) {
    for (const LogLine& l : lines) {
        PreloaderCounts counts{};
        if (std::sscanf(l.text.c_str(),
                        "definition preloaders: %d ticks, %d requests, %d loaded, %d applied, %d released",
                        &counts.ticks, &counts.requests, &counts.loaded, &counts.applied,
                        &counts.released) == 5)
            return counts;
    }
    return std::nullopt;
}
