#include "engine/render/loading_progress.h"

#include <atomic>

namespace {
// Written by the loading states, read by the display's thread.
std::atomic<float> g_last{0.0f};
std::atomic<int32_t> g_count{0};
}  // namespace

namespace LoadingProgress {

void Report(float value) {
    g_last.store(value);
    g_count.fetch_add(1);
}

float LastReported() {
    return g_last.load();
}

int32_t ReportCount() {
    return g_count.load();
}

}  // namespace LoadingProgress
