/*
 * Logs a report, then keeps its text in a fixed buffer and raises the count under one lock, so a
 * Reset falls wholly before or after that update.
 */
#include "engine/render/debug_report.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/core/log.h"
#include "engine/world/transform.h"

namespace {

// The channel developer reports print on.
constexpr int32_t kReportChannel = 9;

std::mutex lastMutex;
char lastText[256] = {};
std::atomic<uint32_t> count{0};

}  // namespace

namespace DebugReport {

void Post(const Vec4& position, const char* text) {
    LogToChannel(kReportChannel, "%s at (%.2f, %.2f, %.2f)", text, position.x, position.y, position.z);
    std::lock_guard<std::mutex> hold(lastMutex);
    // Passing the text through "%s" keeps percent signs in it literal; text beyond 255 characters
    // is cut.
    std::snprintf(lastText, sizeof lastText, "%s", text);
    count.fetch_add(1, std::memory_order_relaxed);
}

uint32_t GetCount() {
    return count.load(std::memory_order_relaxed);
}

const char* GetLastText() {
    return lastText;
}

void Reset() {
    std::lock_guard<std::mutex> hold(lastMutex);
    lastText[0] = '\0';
    count.store(0, std::memory_order_relaxed);
}

}  // namespace DebugReport
