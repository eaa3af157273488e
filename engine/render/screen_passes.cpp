#include "engine/render/screen_passes.h"

#include <mutex>

namespace {

std::mutex g_mutex;
int32_t g_count = 0;
ScreenPasses::Pass g_last = {};

}  // namespace

namespace ScreenPasses {

void Run(uint32_t x, uint32_t y, uint32_t z, ConstantCallback callback, const void* record) {
    Pass pass = {{x, y, z}, {}};
    if (callback != nullptr) callback(pass.constants, record);
    std::lock_guard lock(g_mutex);
    ++g_count;
    g_last = pass;
}

int32_t Count() {
    std::lock_guard lock(g_mutex);
    return g_count;
}

Pass Last() {
    std::lock_guard lock(g_mutex);
    return g_last;
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_count = 0;
    g_last = {};
}

}  // namespace ScreenPasses
