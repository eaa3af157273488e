#pragma once

// The run's reports: a document per measured location (the run's identity, the statistics
// collected there, memory figures, frame timings per category and the tuning settings), and
// quick reports gathered as one array in a summary file. Reports go to files under the run's
// base path, or to the upload endpoint when service 0 says so. Names from scripts and the
// progress file reach file names only through a safe set of characters.

#include <cstddef>
#include <cstdint>

#include "app/memory/heap_startup.h"  // the report scale of every memory figure

class TextStream;

// Report buffers, taken from the zone's temporary memory for the report's life.
constexpr size_t kRunReportBytes = 0x80000;
constexpr size_t kQuickReportBytes = 65536;
constexpr size_t kResumeReportBytes = 6144;
// The timing categories a report lists, in its order.
constexpr int32_t kReportCategoryOrder[12] = {1, 2, 3, 4, 7, 10, 12, 11, 13, 14, 8, 9};
constexpr int32_t kSettingsMemberCount = 54;
constexpr const char* kSummaryFileName = "summary.json";
constexpr const char* kReportsFolder = "reports";

// The handlers of the two report commands (a location by two names and by three).
const char* MemoryReport2Command(const char* text);
const char* MemoryReport3Command(const char* text);
const char* MemoryReportCommand(const char* text, bool threeNames);

// Writes the run report as one JSON object; false (one error line) when the engine's
// figures are not sound, and the report must not be delivered.
bool BuildRunReport(TextStream* stream, bool threeNames, bool overBudget);
// The report of a resume point: identity and settings, no measurements.
void BuildResumeReport(TextStream* stream, const char* a, const char* b, const char* c);
void WriteSettingsSection(TextStream* stream);
// Delivers a report (nothing while reports are off); a is null for the summary file. Answers
// whether it was delivered.
bool ReportSink(const char* text, const char* a, const char* b, const char* c);
bool SaveReportFile(const char* text, const char* a, const char* b, const char* c);
bool UploadReport(const char* text);
void WriteQuickReport();

// Copies a name into a file-name component: letters, digits, '-', '_' and '.' are kept,
// anything else becomes '_', and no "." or ".." component results. Never empty.
void SafeFileComponent(const char* name, char* out, size_t capacity);

struct RunReportCounts {
    int64_t built;
    int64_t filesWritten;
    int64_t uploads;
    int64_t failed;
    int64_t summaryAppends;
};
RunReportCounts GetRunReportCounts();
void ResetRunReportCounts();
