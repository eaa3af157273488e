/*
 * Holds bodies in slots that are reused but never removed, and lists the pairs of live bodies
 * close enough to be worth testing. A slot's index together with its generation identifies one
 * stay in the collection, so a late Update or Remove from an earlier holder fails instead of
 * touching the new one. Step builds the pair list from scratch and lets the installed filter
 * shorten it. BodyMembership wraps this for an owner, which only has to call Place.
 */
#include "engine/spatial/body_collection.h"

#include <cmath>

#include "engine/spatial/collision_filter.h"

namespace {

// Floor matters below zero: -1 / 8 gives cell -1, while a bare cast would give 0 and make cell 0
// twice as wide as the others.
int32_t CellOf(float coordinate) {
    return static_cast<int32_t>(std::floor(coordinate / BodyCollection::kCellSize));
}

// Coordinates 0 and 15 lie in cells 0 and 1 and pass; 7 and 16 lie in cells 0 and 2 and do not,
// though they are nearer.
bool NearCells(float a, float b) {
    const int32_t delta = CellOf(a) - CellOf(b);
    return delta >= -1 && delta <= 1;
}

}  // namespace

int32_t BodyCollection::Add(const Vec4& centre, float radius, uint32_t collisionInfo, uint32_t* generation) {
    const std::lock_guard hold(mutex_);
    uint32_t index = 0;
    if (!freeIndexes_.empty()) {
        index = freeIndexes_.back();
        freeIndexes_.pop_back();
    } else {
        // Reached only with no free index left, so the number of slots equals the number of live
        // bodies here. bodies_ and infos_ grow together and share their indexes.
        if (bodies_.size() >= kCapacity) return -1;
        index = static_cast<uint32_t>(bodies_.size());
        bodies_.emplace_back();
        infos_.push_back(0);
    }
    CollisionBody& body = bodies_[index];
    body.centre = centre;
    body.radius = radius;
    body.collisionInfo = collisionInfo;
    // A slot's first body gets generation 1, the next one 2; this is what outdates the values an
    // earlier holder kept.
    body.generation += 1;
    body.live = 1;
    infos_[index] = collisionInfo;
    *generation = body.generation;
    ++liveCount_;
    if (liveCount_ > totals_.peakBodies) totals_.peakBodies = liveCount_;
    return static_cast<int32_t>(index);
}

bool BodyCollection::Update(int32_t index, uint32_t generation, const Vec4& centre, uint32_t collisionInfo) {
    const std::lock_guard hold(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= bodies_.size()) return false;
    CollisionBody& body = bodies_[static_cast<size_t>(index)];
    if (body.live == 0 || body.generation != generation) return false;
    body.centre = centre;
    body.collisionInfo = collisionInfo;
    infos_[static_cast<size_t>(index)] = collisionInfo;
    return true;
}

void BodyCollection::Remove(int32_t index, uint32_t generation) {
    const std::lock_guard hold(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= bodies_.size()) return;
    CollisionBody& body = bodies_[static_cast<size_t>(index)];
    if (body.live == 0 || body.generation != generation) return;
    body.live = 0;
    infos_[static_cast<size_t>(index)] = 0;
    freeIndexes_.push_back(static_cast<uint32_t>(index));
    --liveCount_;
}

void BodyCollection::Clear() {
    const std::lock_guard hold(mutex_);
    // Emptied first because the loop files each slot again, and an index listed twice would be
    // given to two bodies. The loop runs downwards so that index 0 ends up at the back and is
    // handed out first.
    freeIndexes_.clear();
    // Generations keep counting, so a body that was a member before cannot touch a new one.
    for (uint32_t i = static_cast<uint32_t>(bodies_.size()); i-- > 0;) {
        bodies_[i].live = 0;
        infos_[i] = 0;
        freeIndexes_.push_back(i);
    }
    pairs_.clear();
    liveCount_ = 0;
    totals_ = {};
}

uint32_t BodyCollection::BodyCount() const {
    const std::lock_guard hold(mutex_);
    return liveCount_;
}

bool BodyCollection::Neighbours(const CollisionBody& a, const CollisionBody& b) const {
    return NearCells(a.centre.x, b.centre.x) && NearCells(a.centre.y, b.centre.y) &&
           NearCells(a.centre.z, b.centre.z);
}

// The lock is held while the filter runs, and the mutex is not recursive: a filter may call
// CollisionInfoOf, which takes no lock, but BodyCount or KeptPairs would deadlock.
int32_t BodyCollection::Step() {
    const std::lock_guard hold(mutex_);
    pairs_.clear();
    const uint32_t count = static_cast<uint32_t>(bodies_.size());
    for (uint32_t a = 0; a < count; ++a) {
        if (bodies_[a].live == 0) continue;
        // Starting at a + 1 lists a pair once, lower index first, and never pairs a body with
        // itself.
        for (uint32_t b = a + 1; b < count; ++b) {
            if (bodies_[b].live != 0 && Neighbours(bodies_[a], bodies_[b]))
                pairs_.push_back(CollisionPairs::Make(a, b));
        }
    }
    const int32_t offered = static_cast<int32_t>(pairs_.size());
    int32_t kept = offered;
    if (const CollisionFilter* filter = GetCollisionFilter())
        kept = filter->FilterPairs(this, pairs_.data(), offered);
    // Cuts the list to its first `kept` entries, so the filter has to leave the pairs it keeps at
    // the front.
    pairs_.resize(static_cast<size_t>(kept));
    totals_.steps += 1;
    totals_.pairsOffered += static_cast<uint64_t>(offered);
    totals_.pairsKept += static_cast<uint64_t>(kept);
    return kept;
}

std::vector<uint64_t> BodyCollection::KeptPairs() const {
    const std::lock_guard hold(mutex_);
    return pairs_;
}

BroadPhaseTotals BodyCollection::Totals() const {
    const std::lock_guard hold(mutex_);
    return totals_;
}

BodyCollection* GetBodyCollection() {
    static BodyCollection* const collection = new BodyCollection;
    return collection;
}

BodyMembership::~BodyMembership() {
    if (index >= 0) GetBodyCollection()->Remove(index, generation);
}

void BodyMembership::Place(const Vec4& centre, float radius, uint32_t collisionInfo) {
    BodyCollection* collection = GetBodyCollection();
    if (index >= 0 && collection->Update(index, generation, centre, collisionInfo)) return;
    // If the collection is full, index becomes -1 and the next Place tries to join again.
    index = collection->Add(centre, radius, collisionInfo, &generation);
}
