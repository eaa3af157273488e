/*
 * Counts notices per object address in one mutex-guarded map, so notices and queries may come from
 * different threads. An address serves only as a key and is not read through, so an entry lasts
 * until Reset even if the object does not.
 */
#include "options/near_object_notices.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Notice {
    uint32_t count = 0;
    EntityHandle last;
};

struct NoticeTable {
    std::mutex mutex;
    std::unordered_map<const void*, Notice> notices;
};

NoticeTable& Table() {
    // Built on first use, and C++ makes that construction happen once across threads.
    static NoticeTable table;
    return table;
}

}  // namespace

namespace NearObjectNotices {

void NotifyKind2(const void* object, const WorldEntity* character) {
    if (object == nullptr) return;
    NoticeTable& table = Table();
    const std::lock_guard guard(table.mutex);
    // A new address gets a default entry, so its first notice counts 1.
    Notice& notice = table.notices[object];
    ++notice.count;
    notice.last = EntityHandle::FromEntity(character);
}

uint32_t GetCount(const void* object) {
    NoticeTable& table = Table();
    const std::lock_guard guard(table.mutex);
    const auto found = table.notices.find(object);
    return found != table.notices.end() ? found->second.count : 0;
}

EntityHandle GetLast(const void* object) {
    NoticeTable& table = Table();
    const std::lock_guard guard(table.mutex);
    const auto found = table.notices.find(object);
    return found != table.notices.end() ? found->second.last : EntityHandle{};
}

void Reset() {
    NoticeTable& table = Table();
    const std::lock_guard guard(table.mutex);
    table.notices.clear();
}

}  // namespace NearObjectNotices
