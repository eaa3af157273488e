/*
 * Keeps up to eight standing queries per entity and hands out tickets that stop matching once
 * their query is released. Submit, Release and GetResult rest on one use count per place, which
 * goes up on taking and again on letting go. The objects live in a process-wide table keyed by
 * entity, made on demand and dropped by ForgetAnimQueries.
 */
#include "engine/animation/anim_query.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/world/entity_state.h"

namespace {

bool IsHeld(const AnimQueryObject::Place& place) {
    return (place.uses & 1u) != 0;
}

// The place a ticket names while it still holds that ticket's query; null otherwise.
const AnimQueryObject::Place* PlaceOf(const AnimQueryObject* object, const AnimQueryTicket& ticket) {
    if (object == nullptr) return nullptr;
    const auto index = static_cast<uint32_t>(ticket.word);
    // Also turns away the empty ticket, whose low half is 0xffffffff.
    if (index >= static_cast<uint32_t>(AnimQueryObject::kMaxQueries)) return nullptr;
    const AnimQueryObject::Place& place = object->places[index];
    // The parity test is needed beside the count: a ticket word of 0 would otherwise match place 0
    // before its first use, when its count is 0 too.
    if (!IsHeld(place) || place.uses != static_cast<uint32_t>(ticket.word >> 32)) return nullptr;
    return &place;
}

struct QueryTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, std::unique_ptr<AnimQueryObject>> objects;
};

// Never destroyed: an entity destroyed during the program's exit still forgets its object.
QueryTable& Table() {
    static QueryTable* const table = new QueryTable;
    return *table;
}

}  // namespace

AnimQueryTicket AnimQueryObject::Submit(AnimQueryObject* object,
                                        const uint64_t query[AnimQueryResult::kWords]) {
    if (object == nullptr) return {};
    for (uint32_t i = 0; i < static_cast<uint32_t>(kMaxQueries); ++i) {
        Place& place = object->places[i];
        if (IsHeld(place)) continue;
        std::memcpy(place.query.words, query, sizeof(place.query.words));
        // The count turns odd here. The first use of place 2 gives count 1 and the word
        // 0x100000002; after a release (2) the next use gives 3, so the old ticket no longer
        // matches.
        ++place.uses;
        return {(static_cast<uint64_t>(place.uses) << 32) | i, 0};
    }
    return {};
}

bool AnimQueryObject::Release(AnimQueryObject* object, const AnimQueryTicket& ticket) {
    const Place* held = PlaceOf(object, ticket);
    if (held == nullptr) return false;
    // Turns the count even, which frees the place and outdates the ticket in one step; the words
    // stay until a later Submit overwrites them.
    ++object->places[static_cast<uint32_t>(ticket.word)].uses;
    return true;
}

const AnimQueryResult* AnimQueryObject::GetResult(const AnimQueryObject* object,
                                                  const AnimQueryTicket& ticket) {
    const Place* held = PlaceOf(object, ticket);
    return held != nullptr ? &held->query : nullptr;
}

int32_t AnimQueryObject::Count(const AnimQueryObject* object) {
    int32_t count = 0;
    if (object == nullptr) return 0;
    for (const Place& place : object->places) count += IsHeld(place) ? 1 : 0;
    return count;
}

namespace Entity {

AnimQueryObject* GetAnimQueryObject(const WorldEntity* entity) {
    if (entity == nullptr || GetAnimationComponent(entity) == nullptr) return nullptr;
    const std::lock_guard hold(Table().mutex);
    std::unique_ptr<AnimQueryObject>& object = Table().objects[entity];
    // make_unique zeroes the object, so its places start free with count 0. The returned pointer
    // survives a rehash, since the map holds just the owning pointer, and is valid until
    // ForgetAnimQueries.
    if (object == nullptr) object = std::make_unique<AnimQueryObject>();
    return object.get();
}

void ForgetAnimQueries(const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    Table().objects.erase(entity);
}

}  // namespace Entity
