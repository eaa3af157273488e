/*
 * Keeps each entity's query kinds as bits of one 32-bit mask in a mutex-guarded map. File changes
 * a bit, Answer tests it, and a mask that falls to zero loses its entry.
 */
#include "engine/world/entity_kind_query.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Filed {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, uint32_t> kinds;
};
Filed& AllFiled() {
    static Filed* const filed = new Filed;
    return *filed;
}

// Keeps the shifts below defined: shifting a 32-bit value by a negative count or by 32 and more is
// undefined.
bool InRange(int32_t kind) {
    return kind >= 0 && kind < EntityKindQuery::kKindCount;
}

}  // namespace

namespace EntityKindQuery {

bool Answer(const WorldEntity* entity, int32_t kind) {
    if (entity == nullptr || !InRange(kind)) return false;
    Filed& filed = AllFiled();
    std::lock_guard<std::mutex> lock(filed.mutex);
    auto found = filed.kinds.find(entity);
    return found != filed.kinds.end() && (found->second & (1u << kind)) != 0;
}

void File(const WorldEntity* entity, int32_t kind, bool on) {
    if (entity == nullptr || !InRange(kind)) return;
    Filed& filed = AllFiled();
    std::lock_guard<std::mutex> lock(filed.mutex);
    uint32_t& mask = filed.kinds[entity];
    // From mask 5, filing kind 1 gives 7, and taking back kind 0 gives 4.
    mask = on ? mask | (1u << kind) : mask & ~(1u << kind);
    // Also drops the empty entry the lookup creates when a kind is taken back from an entity with
    // none.
    if (mask == 0) filed.kinds.erase(entity);
}

void Forget(const WorldEntity* entity) {
    Filed& filed = AllFiled();
    std::lock_guard<std::mutex> lock(filed.mutex);
    filed.kinds.erase(entity);
}

void Reset() {
    Filed& filed = AllFiled();
    std::lock_guard<std::mutex> lock(filed.mutex);
    filed.kinds.clear();
}

}  // namespace EntityKindQuery
