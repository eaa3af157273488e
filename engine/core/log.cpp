/*
 * Formats each message into a string on the calling thread, then hands it to Emit, which counts
 * it, prints it to stderr unless quiet, and adds it to the capture. One mutex guards the counters,
 * the quiet flag and the capture buffer. The level set by Begin belongs to the calling thread, so
 * Begin and its Printf must run on the same thread.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<LogLine>* g_capture = nullptr;
// Nested captures share one buffer: the outermost creates it and the last one destroyed frees it,
// so an inner capture also sees lines written before it began.
int g_captureDepth = 0;
bool g_quiet = false;
// Printf does not clear this, so later Printf calls on the thread keep the level until the next
// Begin.
thread_local int32_t t_level = 0;
constexpr int32_t kCountedChannels = 32;
int64_t g_channelLines[kCountedChannels] = {};

std::string Format(const char* format, va_list args) {
    // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
    // pass that writes.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty result (0) and a formatting error (negative) both give an empty string.
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// What each channel carries, shown in place of its number.
const char* ChannelName(int32_t channel) {
    switch (channel) {
        case 0:
            return "log";
        case 1:
            return "main";
        case 2:
            return "status";
        case 3:
            return "characters";
        case 7:
            return "tasks";
        case 8:
            return "log categories";
        case 23:
            return "trails";
        case 24:
            return "script";
        default:
            return nullptr;
    }
}

// Console lines and log lines share standard error, so they read in the order they were written.
void Emit(int32_t channel, int32_t level, std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Held over the count, the print and the capture, so captured lines keep the order they have
    // on stderr.
    std::lock_guard<std::mutex> lock(g_mutex);
    // The markers -1 and -2 are not counted, nor are channels from 32 up, though those still print
    // with their number.
    if (channel >= 0 && channel < kCountedChannels) ++g_channelLines[channel];
    if (!g_quiet) {
        const char* name = channel >= 0 ? ChannelName(channel) : nullptr;
        if (name != nullptr) {
            std::fprintf(stderr, "[%s] %s\n", name, text.c_str());
        } else if (channel >= 0) {
            std::fprintf(stderr, "[channel %d] %s\n", channel, text.c_str());
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
    if (g_capture) g_capture->push_back(LogLine{channel, level, std::move(text)});
}

}  // namespace

namespace Log {

void Begin(int32_t level) {
    t_level = level;
}

void Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    Emit(-1, t_level, std::move(text));
}

}  // namespace Log

void LogToChannel(int32_t channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    // A negative channel becomes 0, so it cannot pass for the -1 and -2 markers: -5 prints as
    // "[log]" and is counted there.
    Emit(channel < 0 ? 0 : channel, 0, std::move(text));
}

void LogWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = "warning: " + Format(format, args);
    va_end(args);
    Emit(-1, kWarningLevel, std::move(text));
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = "error: " + Format(format, args);
    va_end(args);
    Emit(-1, kErrorLevel, std::move(text));
}

void ConsolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    Emit(-2, 0, std::move(text));
}

ScopedLogCapture::ScopedLogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_captureDepth++ == 0) g_capture = new std::vector<LogLine>();
}

ScopedLogCapture::~ScopedLogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (--g_captureDepth == 0) {
        delete g_capture;
        g_capture = nullptr;
    }
}

std::vector<LogLine> ScopedLogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_capture ? *g_capture : std::vector<LogLine>();
}

bool ScopedLogCapture::Contains(const std::string& text) const {
    // Lines returns a copy, so the search holds no lock; text split across two lines is not found.
    for (const LogLine& line : Lines()) {
        if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

void SetLogQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_quiet = quiet;
}

int64_t LogChannelLineCount(int32_t channel) {
    if (channel < 0 || channel >= kCountedChannels) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_channelLines[channel];
}
