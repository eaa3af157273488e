#pragma once

// What a run did, said when it ends: one line with its frames, wall time and frames per
// second, then one line from each subsystem that added a writer ("characters: ...",
// "tasks: ..."), in the order they were added. A bounded run also says how far it is, every
// few seconds. A subsystem adds its line from its own source file:
//   const RunSummary::Registration kCharacterSummary{"characters", &DescribeCharacters};

#include <cstdint>
#include <string>

namespace RunSummary {

// The subsystem's counts as one line of text, without its name; empty to say nothing.
using Writer = std::string (*)();

struct Registration {
    Registration(const char* subsystem, Writer writer);
};

// Seconds on a clock that only goes forward.
double Now();

// How often a bounded run says how far it is.
constexpr double kProgressSeconds = 5.0;

// The frames begin; frameLimit is the run's bound, 0 for none.
void Begin(int64_t frameLimit, double now);
// A frame ended: counts it, and in a bounded run logs a progress line once kProgressSeconds
// have passed since the frames began or since the last such line.
void NoteFrame(double now);
// Logs the run's line and each subsystem's.
void Write(double now);

int64_t Frames();
// The run's line: "run: N frames in S s, F frames per second".
std::string RunLine(double now);
// Forgets the run (the subsystems' writers stay).
void Reset();

}  // namespace RunSummary
