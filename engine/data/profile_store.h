#pragma once

// The player's stored data as the game marks and commits it. Headless, the store counts each
// request and keeps its state word (3: the store is busy and play may not change options).

#include <cstdint>

struct ProfileStore {
    int32_t state;
    int32_t dirtyMarks;
    int32_t commitRequests;
    uint8_t commitAnswer;  // what RequestCommit answers
    uint8_t canPauseAction;
    int32_t pauseActions;
    int32_t progressNotifications;

    static ProfileStore* Get();
    static void MarkDirty();
    // Asks for the stored data to be written; answers whether the request was taken.
    static bool RequestCommit();
    static bool CanPauseAction();
    static void PauseAction();
    static void NotifyProgressChanged();
    static int32_t GetState();
    static void Reset();
};
