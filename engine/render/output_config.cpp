/*
 * Keeps one global set of output options and the small steps that test and apply them. The apply
 * step marks the frame record and remembers its index.
 */
#include "engine/render/output_config.h"

#include "engine/render/frame.h"

namespace {

OutputOptions MakeStart() {
    OutputOptions options{};
    options.outputValues[0] = 1920;
    options.outputValues[1] = 1080;
    // No frame has been applied yet; 0 could be mistaken for a real frame index.
    options.lastAppliedFrame = -1;
    return options;
}

OutputOptions g_options = MakeStart();

}  // namespace

OutputOptions* GetOutputOptions() {
    return &g_options;
}

uint64_t DeriveOutputRecord(uint32_t first, uint32_t second) {
    // Widened before the shift, which would be undefined on 32 bits. 1920 and 1080 give
    // 0x0000043800000780.
    return (static_cast<uint64_t>(second) << 32) | first;
}

int32_t OutputEngineValue(int32_t o1, int32_t six) {
    return o1 != 0 ? six : 0;
}

bool UpdateAndTestOutput(OutputOptions* options) {
    options->testUpdates++;
    return options->testAnswer != 0;
}

bool OutputMustApply(const OutputOptions* options, const FrameRecord* record) {
    return options->applyAnswer != 0 || (record != nullptr && record->output.reconfigure != 0);
}

void ApplyOutputConfiguration(OutputOptions* options, FrameRecord* record) {
    options->applies++;
    // An apply without a record is still counted, but marks no frame.
    if (record == nullptr) return;
    options->lastAppliedFrame = record->frameIndex;
    record->output.applied = 1;
}

void ResetOutputOptionsForTests() {
    g_options = MakeStart();
}
