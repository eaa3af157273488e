/*
 * Fills a caller-owned state object from its programs and description, numbers it from an atomic
 * counter and adds its pointer to a fixed log. The log holds pointers, not copies, so a created
 * object must outlive later uses of what Created returns. One mutex guards the log and its count.
 */
#include "engine/render/render_state.h"

#include <atomic>
#include <mutex>

namespace {

// Constant-initialised, so creations made before main find the log ready.
constinit std::mutex g_mutex;
constinit const RenderStateObject* g_created[RenderStates::kLogCapacity] = {};
constinit int32_t g_createdCount = 0;
constinit std::atomic<uint64_t> g_nextId{1};

}  // namespace

namespace RenderStates {

bool Create(RenderStateObject* object, const ProgramIdList& programs, const RenderStateDesc& desc, int32_t,
            uint8_t kind, int32_t) {
    if (object == nullptr || programs.count <= 0) return false;
    object->programs = programs;
    // A count of 11 becomes 8, so loops over the kept ids stay inside the array.
    if (object->programs.count > ProgramIdList::kCapacity) object->programs.count = ProgramIdList::kCapacity;
    object->desc = desc;
    object->kind = kind;
    object->id = g_nextId.fetch_add(1);
    std::lock_guard lock(g_mutex);
    // A full log still means success: the 129th object gets its id but no entry.
    if (g_createdCount < kLogCapacity) g_created[g_createdCount++] = object;
    return true;
}

int32_t CreatedCount() {
    std::lock_guard lock(g_mutex);
    return g_createdCount;
}

const RenderStateObject* Created(int32_t index) {
    std::lock_guard lock(g_mutex);
    if (index < 0 || index >= g_createdCount) return nullptr;
    return g_created[index];
}

}  // namespace RenderStates
