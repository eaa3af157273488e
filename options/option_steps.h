#pragma once

// Per-frame steps of the options that the frame phases call.

// Phase 1's options step; it has nothing to do each frame.
void OptionFrameStep(void* globalRecord);
