#pragma once

// The engine's output options and what it derives from them, as the frame hand-over reads them
// to configure each next frame's output, and the apply steps of a configuration that must be
// applied.

#include <cstdint>

struct FrameRecord;

struct OutputOptions {
    uint8_t firstOption;  // the output mode is 101 while set, else 29
    uint32_t outputValues[2];
    uint32_t optionWords[3];  // the option state words; the second option's state is [1]
    int32_t options[3];       // O1, O2 and O3
    uint8_t testAnswer;       // the output test, after its update step
    int32_t testObjectValue;
    int32_t testUpdates;
    uint8_t applyAnswer;  // whether a configuration must be applied (besides reconfigure)
    int32_t applies;
    int64_t lastAppliedFrame;
};
OutputOptions* GetOutputOptions();

// The output record the engine derives from the two output values.
uint64_t DeriveOutputRecord(uint32_t first, uint32_t second);
// The engine's value for (O1, 6).
int32_t OutputEngineValue(int32_t o1, int32_t six);
// Runs the test's update step, then the test.
bool UpdateAndTestOutput(OutputOptions* options);
// Whether the record's configuration must be applied: it asked to reconfigure, or the engine says so.
bool OutputMustApply(const OutputOptions* options, const FrameRecord* record);
void ApplyOutputConfiguration(OutputOptions* options, FrameRecord* record);

void ResetOutputOptionsForTests();
