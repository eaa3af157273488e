/*
 * Answers the option questions from two global flags and records the hook calls for
 * OptionHookRecord to read back. The two counters and the notification list share one mutex; the
 * flags are plain bytes outside it. Reset puts the flags back to not blocked and commit, and
 * empties the record.
 */
#include "engine/core/option_hooks.h"

#include <mutex>

uint8_t OptionsBlockedFlag = 0;
uint8_t CommitOptionsFlag = 1;

namespace {

struct Record {
    std::mutex mutex;
    int32_t worldApplies = 0;
    int32_t refreshes = 0;
    std::vector<uint64_t> notifications;
};

Record& TheRecord() {
    // Built on first use, so a hook called from another file's static initialiser finds it ready.
    static Record record;
    return record;
}

}  // namespace

bool OptionsBlockedQuery() {
    return OptionsBlockedFlag != 0;
}

bool ShouldCommitOptions() {
    return CommitOptionsFlag != 0;
}

void ApplyWorldOption(int32_t) {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    record.worldApplies++;
}

void NotifyOptionChanged(uint64_t key) {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    // Repeated keys are kept, in call order: notifying 5, 5, 7 leaves three entries.
    record.notifications.push_back(key);
}

void RequestEngineRefresh() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    record.refreshes++;
}

namespace OptionHookRecord {

int32_t EngineRefreshes() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    return record.refreshes;
}

int32_t WorldOptionApplies() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    return record.worldApplies;
}

std::vector<uint64_t> Notifications() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    // The copy is made while the lock is held, so the caller's list does not change with later
    // notifications.
    return record.notifications;
}

void Reset() {
    OptionsBlockedFlag = 0;
    CommitOptionsFlag = 1;
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    record.worldApplies = 0;
    record.refreshes = 0;
    record.notifications.clear();
}

}  // namespace OptionHookRecord
