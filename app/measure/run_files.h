#pragma once

// The run's files under its base path: the progress file (the last location visited, so an
// interrupted run can resume after it), the status file, and the run script the run starts
// with. Each holds one line; what they hold is outside input, read with widths.

#include <cstdint>

class MeasurementRun;

// Every run file holds at most one line of this many characters; a larger file is ignored.
constexpr uint32_t kRunFileLineCapacity = 1023;
// The run script a run starts with, under the base path, and its largest size.
constexpr const char* kRunScriptFileName = "run-script.txt";
constexpr uint32_t kRunScriptMaxSize = 1u << 20;
// The second run file's suffix (the progress file has none).
constexpr const char* kSecondRunFileSuffix = "-second";

void ReadProgressFile(MeasurementRun* run);
void ReadStatusFile(MeasurementRun* run);
// c may be null (a location named by two names).
void WriteProgressFile(MeasurementRun* run, const char* a, const char* b, const char* c);
void WriteStatusFile(MeasurementRun* run, const char* text);
// Leaves the run file of this suffix empty.
void ResetRunFile(MeasurementRun* run, const char* suffix);

// Parses a progress line into the run: the resume location, and the run name when it names
// one. Answers the number of fields read.
int32_t ParseProgressLine(MeasurementRun* run, const char* line);

// The run script from its file as a buffer of the run's allocator (terminated; size without
// the terminator), or null (logged) when there is none or it is too large.
char* ReadRunScript(MeasurementRun* run, uint32_t* size);

// The whole file as a terminated buffer of the run's allocator when it holds at most
// `limit` bytes; null when it is missing (quietly) or larger (one error line).
char* ReadRunFile(MeasurementRun* run, const char* name, uint32_t limit, uint32_t* size);
