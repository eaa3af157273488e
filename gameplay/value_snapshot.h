#pragma once

// The value save and restore unit: commits a snapshot of saved values into the application
// state (service 0) and copies it back while the snapshot is valid.

#include <cstdint>

class AppState;

struct ValueSnapshot {
    static constexpr int32_t kRecordCount = 16;

    int32_t count;
    int32_t records[kRecordCount][4];
    uint8_t bytes[kRecordCount];

    // Writes the snapshot into the state and marks it valid.
    static void Commit(AppState* state, const ValueSnapshot& snapshot);
    // Copies the state's snapshot into `out` when it is valid; false (out untouched) otherwise.
    static bool Restore(const AppState* state, ValueSnapshot* out);
};
