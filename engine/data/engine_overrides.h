#pragma once

// The engine settings scripts switch for the running game, each an override variable. They
// carry the letters the script natives name them by; the camera reads A (a flag it copies
// each update) and C (a float it compares with a threshold), the record serialisation and a
// character routine read N, and the animation reads P to choose between two flag sets. The
// engine reads the others. Variable M is a member of service 0.

#include "engine/data/override_var.h"

struct EngineOverrides {
    OverrideVar a, b, c, d, e, f, g, h, i, j, k, l, n, o, p, q, r, s, t, u, v;
};

EngineOverrides* GetEngineOverrides();
// Expires every variable of the set at `now`.
void ExpireEngineOverrides(GameTime now);

// The fixed float scripts push onto C, and the default keys of T and V.
constexpr float kOverrideCValue = 0.5f;
constexpr uint64_t kOverrideTDefaultKey = 0x9d3a6f0c51e2b847;
constexpr uint64_t kOverrideVDefaultKey = 0x2f81c4d9e07a5b36;
