#pragma once

// How scripts name a mover's speed and mode: a script speed value becomes a speed class
// (walk, run, sprint; 3 and above is not supported) and a script mode value a mode class.

#include <cstdint>

namespace MoveSpeed {

constexpr int32_t kWalk = 0;
constexpr int32_t kRun = 1;
constexpr int32_t kSprint = 2;
// Every script value the locomotion cannot carry out maps here.
constexpr int32_t kUnsupported = 3;

// Values 0 to 2 are the classes themselves; any other value is unsupported.
int32_t FromScript(int32_t value);
// The name of a script speed value: "walk", "run", "sprint", "unsupported" for 0 to 3, and a
// generic text for the rest.
const char* GetName(int32_t value);

}  // namespace MoveSpeed

namespace MoveMode {

// Values 0 to 3 are the classes themselves; any other value is the default class 0.
int32_t FromScript(int32_t value);

}  // namespace MoveMode
