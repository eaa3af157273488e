#pragma once

// The memory report: the page managers' grouped bytes against the frame's record of them,
// then the frame's memory categories, written to a text writer.

#include <cstdint>

struct FrameRecord;
class PageManager;

// A writer with one formatted-print operation; each call writes one line.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};
// A writer that formats each line into a buffer (cut at 511 characters) and hands it on whole.
class LineReportWriter : public ReportWriter {
public:
    void Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));

protected:
    virtual void WriteLine(const char* line) = 0;
};
// Writes each line to the console.
ReportWriter* GetConsoleReportWriter();

// The report of the current frame (the latest ended one between frames) over the main and
// second page managers. When `wait` is set, the frame's job counter is waited for first.
void WriteMemoryReport(bool wait, ReportWriter* writer);
// The same for a given record and managers (the second may be null): nothing for a null
// record or one with a negative index.
void WriteMemoryReport(bool wait, ReportWriter* writer, FrameRecord* record, const PageManager* main,
                       const PageManager* second);
