/*
 * A single process-wide store where requests merely raise counters and answers come from fields
 * that callers can change through Get.
 */
#include "engine/data/profile_store.h"

namespace {
// In field order, the two 1s are commitAnswer and canPauseAction, so both answer yes at the start.
constexpr ProfileStore kStartState{0, 0, 0, 1, 1, 0, 0};
}

ProfileStore* ProfileStore::Get() {
    static ProfileStore store = kStartState;
    return &store;
}

void ProfileStore::MarkDirty() {
    Get()->dirtyMarks++;
}

bool ProfileStore::RequestCommit() {
    ProfileStore* store = Get();
    store->commitRequests++;
    return store->commitAnswer != 0;
}

bool ProfileStore::CanPauseAction() {
    return Get()->canPauseAction != 0;
}

void ProfileStore::PauseAction() {
    Get()->pauseActions++;
}

void ProfileStore::NotifyProgressChanged() {
    Get()->progressNotifications++;
}

int32_t ProfileStore::GetState() {
    return Get()->state;
}

void ProfileStore::Reset() {
    *Get() = kStartState;
}
