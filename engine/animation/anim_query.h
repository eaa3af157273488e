#pragma once

// The standing animation queries of an animation component. A user hands the object a query
// record of eight words and keeps the ticket it answers; the ticket names that query until it
// is released, and a released ticket names nothing, even once its place is taken again. What
// the words ask is the animation system's business: the object keeps them as given.

#include <cstdint>

// A ticket: the place's index in the low half of the word and the place's use count in the
// high half. The empty ticket has all bits of the low half set.
struct AnimQueryTicket {
    static constexpr uint64_t kNone = 0xffffffff;
    uint64_t word = kNone;
    int32_t value = 0;
};

// What the object answers for a held ticket: the query as it was handed over.
struct AnimQueryResult {
    static constexpr int32_t kWords = 8;
    uint64_t words[kWords];
};

struct AnimQueryObject {
    static constexpr int32_t kMaxQueries = 8;

    struct Place {
        AnimQueryResult query;
        uint32_t uses;  // how often the place was taken; odd while it holds a query
    };
    Place places[kMaxQueries];

    // Holds a copy of the query; the empty ticket when every place is taken.
    static AnimQueryTicket Submit(AnimQueryObject* object, const uint64_t query[AnimQueryResult::kWords]);
    // Lets the query go; false for a ticket the object does not hold (the empty one too).
    static bool Release(AnimQueryObject* object, const AnimQueryTicket& ticket);
    // The query the ticket names, or null for one the object does not hold.
    static const AnimQueryResult* GetResult(const AnimQueryObject* object, const AnimQueryTicket& ticket);
    static int32_t Count(const AnimQueryObject* object);
};

class WorldEntity;

namespace Entity {
// The entity's animation query object, made on the first ask for an entity that has an
// animation component; null for one without.
AnimQueryObject* GetAnimQueryObject(const WorldEntity* entity);
// Drops the entity's object with its queries (Entity::ForgetState calls it).
void ForgetAnimQueries(const WorldEntity* entity);
}  // namespace Entity
