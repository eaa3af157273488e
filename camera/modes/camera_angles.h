#pragma once

// Angle routines the camera classes share.

// out := angle in degrees wrapped into [-180, 180]: fmodf by 360, then one turn added below
// -180 or taken off above 180.
float* WrapDegrees(float* out, float angle);
