#include "engine/spatial/attachment_queries.h"

#include <mutex>

namespace {

std::mutex g_mutex;
AttachmentQueryRecord g_kept[AttachmentQueries::kKept];
int32_t g_next = 0;  // the ring slot the next post takes
int32_t g_filled = 0;
int32_t g_count = 0;

}  // namespace

namespace AttachmentQueries {

void Post(const AttachmentQueryRecord& record) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_kept[g_next] = record;
    g_next = (g_next + 1) % kKept;
    if (g_filled < kKept) ++g_filled;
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
    if (back < 0 || back >= g_filled) return AttachmentQueryRecord{};
    return g_kept[(g_next - 1 - back + kKept) % kKept];
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_mutex);
    for (AttachmentQueryRecord& record : g_kept) record = AttachmentQueryRecord{};
    g_next = 0;
    g_filled = 0;
    g_count = 0;
}

}  // namespace AttachmentQueries
