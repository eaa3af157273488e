#pragma once

// How much of a frame an object may take: the engine compares a frame's spent time with it.

struct FrameAllowance {
    float seconds = 0.0f;

    // Whether `spent` seconds fit within the allowance (exactly the allowance fits).
    static bool Fits(const FrameAllowance* allowance, float spent) { return spent <= allowance->seconds; }
};
