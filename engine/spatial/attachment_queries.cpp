#include "engine/spatial/attachment_queries.h"

#include <mutex>

namespace {

std::mutex g_mutex;
AttachmentQueryRecord g_last;
int32_t g_count = 0;

}  // namespace

namespace AttachmentQueries {

void Post(const AttachmentQueryRecord& record) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_last = record;
    ++g_count;
}

int32_t Count() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_count;
}

AttachmentQueryRecord Last() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_last;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_last = AttachmentQueryRecord{};
    g_count = 0;
}

}  // namespace AttachmentQueries
