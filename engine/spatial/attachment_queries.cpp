#include "engine/spatial/attachment_queries.h"

#include <mutex>

namespace {

std::mutex g_mutex;
// The last posts in a ring: the count of posts names the slot the next one takes.
AttachmentQueryRecord g_kept[AttachmentQueries::kKept];
int32_t g_count = 0;

}  // namespace

namespace AttachmentQueries {

void Post(const AttachmentQueryRecord& record) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_kept[g_count % kKept] = record;
    ++g_count;
}

int32_t Count() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_count;
}

AttachmentQueryRecord Last() {
    return Posted(0);
}

AttachmentQueryRecord Posted(int32_t back) {
    std::lock_guard<std::mutex> hold(g_mutex);
    if (back < 0 || back >= kKept || back >= g_count) return AttachmentQueryRecord{};
    return g_kept[(g_count - 1 - back) % kKept];
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_mutex);
    for (AttachmentQueryRecord& record : g_kept) record = AttachmentQueryRecord{};
    g_count = 0;
}

}  // namespace AttachmentQueries
