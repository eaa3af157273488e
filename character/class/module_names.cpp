/*
 * Turns a behaviour module index into display text. The results are string literals, so they stay
 * valid for the whole run and callers do not free them.
 */
#include "character/class/module_names.h"

namespace {

// An entry's place is its index, so the order must not change.
const char* const kModuleNames[64] = {
    "module 0",  "module 1",  "module 2",  "module 3",  "module 4",  "module 5",  "module 6",  "module 7",
    "module 8",  "module 9",  "module 10", "module 11", "module 12", "module 13", "module 14", "module 15",
    "module 16", "module 17", "module 18", "module 19", "module 20", "module 21", "module 22", "module 23",
    "module 24", "module 25", "module 26", "module 27", "module 28", "module 29", "module 30", "module 31",
    "module 32", "module 33", "module 34", "module 35", "module 36", "module 37", "module 38", "module 39",
    "module 40", "module 41", "module 42", "module 43", "module 44", "module 45", "module 46", "module 47",
    "module 48", "module 49", "module 50", "module 51", "module 52", "module 53", "module 54", "module 55",
    "module 56", "module 57", "module 58", "module 59", "module 60", "module 61", "module 62", "module 63",
};

}  // namespace

const char* GetBehaviourModuleName(int32_t index) {
    // Tested ahead of the range check, which would otherwise give -1 the shared text that 64 or -2
    // gets.
    if (index == -1) return "no module";
    if (index < 0 || index >= 64) return "unknown module";
    return kModuleNames[index];
}
