#include "engine/platform/milestone_progress.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/platform/session.h"

namespace {

struct Progress {
    std::mutex lock;
    std::map<std::pair<const SessionPlayer*, uint64_t>, int32_t> times;
    LocalMilestoneList local{};
    int32_t reports = 0;
    bool ready = true;
    bool localSide = true;
};

Progress& TheProgress() {
    static auto* progress = new Progress;
    return *progress;
}

MilestoneListEntry* LocalEntry(LocalMilestoneList* list, uint64_t id) {
    for (int32_t i = 0; i < list->count; ++i)
        if (list->entries[i].id == id) return &list->entries[i];
    if (list->count >= LocalMilestoneList::kCapacity) return nullptr;
    MilestoneListEntry* entry = &list->entries[list->count++];
    *entry = MilestoneListEntry{id, 0};
    return entry;
}

}  // namespace

namespace MilestoneProgress {

int32_t TimesReached(const SessionPlayer* player, uint64_t id) {
    Progress& p = TheProgress();
    const std::lock_guard hold(p.lock);
    const auto found = p.times.find({player, id});
    return found != p.times.end() ? found->second : 0;
}

void MarkReached(const SessionPlayer* player, uint64_t id, bool local) {
    Progress& p = TheProgress();
    const std::lock_guard hold(p.lock);
    ++p.times[{player, id}];
    if (local) LocalEntry(&p.local, id);
}

void ReportProgress(const SessionPlayer* /*player*/, uint64_t id, uint64_t /*key*/, int32_t value,
                    bool local) {
    Progress& p = TheProgress();
    const std::lock_guard hold(p.lock);
    ++p.reports;
    if (!local) return;
    if (MilestoneListEntry* entry = LocalEntry(&p.local, id)) entry->value = static_cast<uint16_t>(value);
}

const LocalMilestoneList* ListForLocalPlayer() {
    return &TheProgress().local;
}

int32_t ReportCount() {
    Progress& p = TheProgress();
    const std::lock_guard hold(p.lock);
    return p.reports;
}

void Reset() {
    Progress& p = TheProgress();
    const std::lock_guard hold(p.lock);
    p.times.clear();
    p.local = LocalMilestoneList{};
    p.reports = 0;
    p.ready = true;
    p.localSide = true;
}

}  // namespace MilestoneProgress

namespace Session {

bool IsReady() {
    return TheProgress().ready;
}

void SetReady(bool ready) {
    TheProgress().ready = ready;
}

bool IsLocal() {
    return TheProgress().localSide;
}

void SetLocal(bool local) {
    TheProgress().localSide = local;
}

int32_t GetMode() {
    return GetSessionMode();
}

}  // namespace Session
