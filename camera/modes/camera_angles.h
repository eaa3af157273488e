#pragma once

// Angle routines the camera classes share.

// out := angle in degrees wrapped into [-180, 180]: fmodf by 360, then one turn added below
// -180 or taken off above 180.
float* WrapDegrees(float* out, float angle);

// out := (1 - t) * from + t * to, wrapped as above, with `to` first moved a turn toward `from`
// when they lie half a turn or more apart, so the blend takes the short way round.
float* LerpDegrees(float* out, float from, float to, float t);
