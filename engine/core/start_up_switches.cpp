/*
 * Keeps two process-wide flags, the first starting true and the second false; they are plain
 * bools, so writes must not overlap reads on other threads.
 */
#include "engine/core/start_up_switches.h"

namespace {
bool g_service13Flag = true;
bool g_singleEntrySetting = false;
}  // namespace

bool IsService13FlagSet() {
    return g_service13Flag;
}

void SetService13FlagForTests(bool set) {
    g_service13Flag = set;
}

bool IsSingleEntrySettingOn() {
    return g_singleEntrySetting;
}

void SetSingleEntrySetting(bool on) {
    g_singleEntrySetting = on;
}

void SetSingleEntrySettingForTests(bool on) {
    g_singleEntrySetting = on;
}
