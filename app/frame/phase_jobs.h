#pragma once

// The frame's phase jobs, run by the frame job in this order with the phase word at 0, 2, 3,
// 4, 5, 6 and 7. Each phase starts its work early and waits for it as late as the frame-loop
// counters allow.

#include <cstdint>

void FramePhase1Job(uint64_t argument);
void FramePhase2Job(uint64_t argument);
void FramePhase3Job(uint64_t argument);
void FramePhase4Job(uint64_t argument);
void FramePhase5Job(uint64_t argument);
// Phase 6 runs on the frame job's own thread: it hands the frame over to the render side.
void FramePhase6();
void FramePhase7Job(uint64_t argument);

// One stage of the staged world simulation with the game layer's additions.
void RunSimulationStage(int32_t stage);
// The late engine work: started by phase 4, or by the frame's asynchronous job.
void LateEngineWork(uint64_t argument);

// The six value slots of service 1 get these four keys each frame, with the first or the
// alternate set of values.
constexpr uint64_t kSlotValueKeys[4] = {0xbc9cb3c066b09942, 0x4cf1e838768d1f03, 0x379c7003c7a8c0d2,
                                        0x28311c8a589d7d8e};
constexpr uint64_t kSlotValues[4] = {0x6d3c6efd4d36d69a, 0xbe238a3b48e83ed1, 0x316c73cca09de54a,
                                     0x74c38a433e33f456};
constexpr uint64_t kAlternateSlotValues[4] = {0x34c475f87faa27f9, 0xcd18772c40194bb8, 0xc9c54080c55e9d89,
                                              0x4e7f1255ad8c6b35};
struct FrameValueSlot;
void BindSlotValues(FrameValueSlot* slot);
