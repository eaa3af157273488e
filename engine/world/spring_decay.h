#pragma once

// The decay of a critically damped spring's step x = rate dt: 1 / (1 + x + 0.48 x^2 + 0.235 x^3),
// the cheap rational stand-in for exp(-x) that per-frame smoothing of points and turns uses.
inline float CubicSpringDecay(float x) {
    constexpr float kSquare = 0.48f;
    constexpr float kCube = 0.235f;
    return 1.0f / (1.0f + x + kSquare * x * x + kCube * x * x * x);
}
