/*
 * Records each pass in a shared recorder instead of dispatching it; Count, Last and Reset work on
 * that same recorder.
 */
#include "engine/render/screen_passes.h"

#include "engine/render/call_recorder.h"

namespace {

CallRecorder<ScreenPasses::Pass> g_passes;

}  // namespace

namespace ScreenPasses {

void Run(uint32_t x, uint32_t y, uint32_t z, ConstantCallback callback, const void* record) {
    // The constants start as zeros, so a null callback records 64 zero bytes.
    Pass pass = {{x, y, z}, {}};
    if (callback != nullptr) callback(pass.constants, record);
    g_passes.Record(pass);
}

int32_t Count() {
    return g_passes.Count();
}

Pass Last() {
    return g_passes.Last();
}

void Reset() {
    g_passes.Reset();
}

}  // namespace ScreenPasses
