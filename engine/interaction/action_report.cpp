/*
 * Keeps each entity's last posted action record, with a running count and the time of posting, in
 * one mutex-guarded table keyed by the entity's address. Posting overwrites the record, and the
 * getters copy out under the lock. Because the key is a bare address, an entry has to be forgotten
 * before another entity can live there, or the newcomer inherits it.
 */
#include "engine/interaction/action_report.h"

#include "engine/animation/anim_request.h"
#include "engine/world/entity_now.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Posted {
    ActionReport last;
    uint32_t count = 0;
    GameTime stamp = kNeverTime;
};

struct PostedTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Posted> records;
};

// Never destroyed: entities destroyed while the program exits may still post.
PostedTable& Table() {
    static PostedTable* const table = new PostedTable;
    return *table;
}

}  // namespace

// Only the player id and action change, so a priority and values set earlier survive; a null node
// leaves the whole record as it was.
void ActionReport::SetFromGraphNode(ActionReport* record, const AnimState* node) {
    if (node == nullptr) return;
    record->playerId = static_cast<uint32_t>(node->value);
    record->action = node->nameHash;
}

namespace Entity {

int32_t GetActionPriority(const WorldEntity* entity) {
    ActionReport last;
    // The mutex is not recursive and GetLastActionRecord takes it, so it must not be held here.
    return GetLastActionRecord(entity, &last) ? last.priority : 3;
}

void PostActionRecord(const WorldEntity* entity, const ActionReport& record, std::source_location /*loc*/) {
    if (entity == nullptr) return;
    const std::lock_guard guard(Table().mutex);
    // The first post creates a default entry here, so its count goes from 0 to 1.
    Posted& posted = Table().records[entity];
    posted.last = record;
    ++posted.count;
    posted.stamp = NowOf(entity);
}

// *out is written only when a record was found; on false the caller's value is untouched.
bool GetLastActionRecord(const WorldEntity* entity, ActionReport* out) {
    const std::lock_guard guard(Table().mutex);
    const auto found = Table().records.find(entity);
    if (found == Table().records.end()) return false;
    *out = found->second.last;
    return true;
}

GameTime GetLastActionTime(const WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    const auto found = Table().records.find(entity);
    return found != Table().records.end() ? found->second.stamp : kNeverTime;
}

bool CheckActionRecord(const WorldEntity* entity, int32_t* kind) {
    ActionReport last;
    if (!GetLastActionRecord(entity, &last)) return false;
    *kind = last.priority;
    return true;
}

uint32_t GetActionRecordCount(const WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    const auto found = Table().records.find(entity);
    return found != Table().records.end() ? found->second.count : 0;
}

void ForgetActionRecords(const WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    Table().records.erase(entity);
}

}  // namespace Entity
