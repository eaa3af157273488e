/*
 * Keeps tagged entity handles for animation states in a mutex-guarded table keyed by the state's
 * address. Attach replaces the handle of a known tag or appends a new pair, and Find resolves the
 * stored handle at the time of the lookup. Entries leave the table only through Reset.
 */
#include "engine/animation/state_attachments.h"

#include <mutex>
#include <unordered_map>

#include "engine/world/entity.h"

namespace {

constexpr int32_t kMaxPerState = 4;

// The first count slots are in use, and tags[i] belongs with entities[i].
struct Attachments {
    uint64_t tags[kMaxPerState] = {};
    EntityHandle entities[kMaxPerState];
    int32_t count = 0;
};

struct AttachmentTable {
    std::mutex mutex;
    std::unordered_map<const AnimState*, Attachments> byState;
};

AttachmentTable& Table() {
    static auto* table = new AttachmentTable;
    return *table;
}

}  // namespace

namespace StateAttachments {

bool Attach(const AnimState* state, uint64_t tag, const WorldEntity* entity) {
    AttachmentTable& table = Table();
    const std::lock_guard hold(table.mutex);
    Attachments& list = table.byState[state];
    // Known tags are searched before the capacity check, so a full list of four still accepts a
    // replacement and refuses only a fifth tag.
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.tags[i] != tag) continue;
        list.entities[i] = EntityHandle::FromEntity(entity);
        return true;
    }
    if (list.count >= kMaxPerState) return false;
    list.tags[list.count] = tag;
    list.entities[list.count] = EntityHandle::FromEntity(entity);
    ++list.count;
    return true;
}

WorldEntity* Find(const AnimState* state, uint64_t tag) {
    if (state == nullptr) return nullptr;
    AttachmentTable& table = Table();
    const std::lock_guard hold(table.mutex);
    // Unlike operator[], find adds no empty list for an unknown state.
    const auto found = table.byState.find(state);
    if (found == table.byState.end()) return nullptr;
    for (int32_t i = 0; i < found->second.count; ++i)
        if (found->second.tags[i] == tag) return found->second.entities[i].Resolve();
    return nullptr;
}

void Reset() {
    AttachmentTable& table = Table();
    const std::lock_guard hold(table.mutex);
    table.byState.clear();
}

}  // namespace StateAttachments
