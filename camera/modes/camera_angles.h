#pragma once

// Angle routines the camera classes share.

// out := angle in degrees wrapped into [-180, 180]: fmodf by 360, then one turn added below
// -180 or taken off above 180.
float* WrapDegrees(float* out, float angle);

// out := the angle `t` of the way from `from` to `to` (degrees) along the shorter way round,
// wrapped as by WrapDegrees; a difference of exactly half a turn goes the negative way.
float* LerpDegrees(float* out, float from, float to, float t);
