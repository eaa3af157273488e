/*
 * Writes the memory report line by line to a ReportWriter: page managers, frame categories, engine
 * counters, then the late categories. The short WriteMemoryReport picks the frame and the managers
 * and hands them to the full one. Lines for the console are formatted by LineReportWriter and
 * passed on whole to WriteLine.
 */
#include "app/memory/memory_report.h"

#include <cstdarg>
#include <cstdio>

#include "app/memory/heap_startup.h"
#include "engine/core/log.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/page_manager.h"
#include "engine/render/frame.h"

namespace {

// The categories of the first block, then of the last; the report's order.
constexpr int32_t kFirstCategories[] = {1, 2, 3, 4, 5, 6, 8};
// Printed after the engine's line. With the first list they cover categories 1 to 9 once each;
// category 0 is not reported.
constexpr int32_t kLastCategories[] = {7, 9};
constexpr int32_t kCountWidth = 5;

class ConsoleReportWriter final : public LineReportWriter {
protected:
    // The line goes in as an argument, not as the format, so a percent sign in a category name
    // prints as it is.
    void WriteLine(const char* line) override { ConsolePrintf("%s", line); }
};

ConsoleReportWriter g_console;

// The first figure is the change since the frame's record. Each side becomes a double before the
// subtraction, so a drop shows as negative: 296 MB now against 300 MB recorded prints -4.00, where
// subtracting the unsigned byte counts would wrap. The peak is printed in units, not MB.
void ManagerLine(ReportWriter* writer, const char* label, const PageManager* manager, uint64_t frameBytes) {
    const PageManagerCounters counters = manager->Counters();
    const uint64_t grouped = GroupedBytes(counters);
    writer->Printf("%-14s %10.2f %10.2f %10llu %10.2f", label,
                   ReportMegabytes(grouped) - ReportMegabytes(frameBytes), ReportMegabytes(grouped),
                   static_cast<unsigned long long>(counters.peakUnits),
                   ReportMegabytes(counters.reservedBytes));
}

void CategoryLine(ReportWriter* writer, const FrameMemoryCategory& category) {
    // The width of both counts comes from kCountWidth and must match the %5s of the heading line.
    writer->Printf("%-14s %10.2f %10.2f %10.2f %*u %*u", category.name != nullptr ? category.name : "",
                   ReportMegabytes(category.bytes[0]), ReportMegabytes(category.bytes[1]),
                   ReportMegabytes(category.bytes[2]), kCountWidth, category.counts[0], kCountWidth,
                   category.counts[1]);
}

FrameRecord* ReportedFrame() {
    if (FrameRecord* current = GetCurrentFrameRecord()) return current;
    // Between frames the latest ended one is the frame number less one: 120 gives 119. At frame
    // number 0 this is -1, and the null record makes the report write nothing.
    const int64_t latest = GetFrameNumber() - 1;
    return latest >= 0 ? GetFrameRecord(latest) : nullptr;
}

}  // namespace

void LineReportWriter::Printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    WriteLine(text);
}

ReportWriter* GetConsoleReportWriter() {
    return &g_console;
}

void WriteMemoryReport(bool wait, ReportWriter* writer) {
    WriteMemoryReport(wait, writer, ReportedFrame(), GetMainPageManager(), GetSecondPageManager());
}

void WriteMemoryReport(bool wait, ReportWriter* writer, FrameRecord* record, const PageManager* main,
                       const PageManager* second) {
    if (record == nullptr || record->frameIndex < 0 || writer == nullptr) return;
    // Comes before the first figure is read, so that the jobs behind the counter are done with the
    // record.
    if (wait) WaitForCounter(&record->jobCounter, 0);
    writer->Printf("Memory report of frame %lld", static_cast<long long>(record->frameIndex));
    if (main != nullptr) ManagerLine(writer, "main pages", main, record->pageManagerBytes[0]);
    if (second != nullptr) ManagerLine(writer, "second pages", second, record->pageManagerBytes[1]);
    writer->Printf("%-14s %10s %10s %10s %5s %5s", "category", "in use", "reserved", "peak", "heaps", "kept");
    writer->Printf("%s", "(MB)");
    for (int32_t index : kFirstCategories) CategoryLine(writer, record->memoryCategories[index]);
    // Taken at the moment of the report, unlike the categories around it, which come from the
    // frame's record.
    const MemoryStats stats = GetMemoryStats();
    writer->Printf("%-14s %10.2f %10.2f %10.2f", "engine", ReportMegabytes(stats.counters[0]),
                   ReportMegabytes(stats.counters[1]), ReportMegabytes(stats.counters[2]));
    writer->Printf("%s", "late categories");
    writer->Printf("%s", "(MB)");
    for (int32_t index : kLastCategories) CategoryLine(writer, record->memoryCategories[index]);
}
