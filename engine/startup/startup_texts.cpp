/*
 * Holds one process-wide text source; the release store pairs with Get's acquire load, so data
 * written before SetSource is visible to the source when called.
 */
#include "engine/startup/startup_texts.h"

#include <atomic>

namespace {

std::atomic<StartupTexts::Source> g_source{nullptr};

}  // namespace

namespace StartupTexts {

bool SetSource(Source source) {
    g_source.store(source, std::memory_order_release);
    return true;
}

const char* Get(int32_t index) {
    const Source source = g_source.load(std::memory_order_acquire);
    return source != nullptr ? source(index) : "";
}

}  // namespace StartupTexts
