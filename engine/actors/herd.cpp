/*
 * Keeps two fixed tables of borrowed pointers, herd records and regions, and does the vector maths
 * of steering and sweeping. Records enter through HerdRegistry::Add; the steering terms then walk
 * the live array from GetAll, skip the asking record and inactive ones, and return horizontal
 * vectors. ResolveVelocity and SweepSphereTest work from their arguments alone. The tables take no
 * lock, so a call that changes one must not overlap a call that reads it.
 */
#include "engine/actors/herd.h"

#include <cmath>

namespace {

struct Registry {
    HerdMemberRecord* records[HerdRegistry::kCapacity] = {};
    int32_t count = 0;
};

// The table is built on the first call, so static initialisers in other files can register before
// this file's own globals are set up.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

struct Regions {
    static constexpr int32_t kCapacity = 32;
    const Region* regions[kCapacity] = {};
    int32_t count = 0;
};

Regions& TheRegions() {
    static Regions regions;
    return regions;
}

Vec4 Flat(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

Vec4 Scaled(const Vec4& v, float s) {
    return Vec4{v.x * s, v.y * s, v.z * s, 0.0f};
}

float Length(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The asking record is told apart by address, so it need not be registered or active itself to get
// an answer.
bool IsOtherActive(const HerdMemberRecord* other, const HerdMemberRecord* record) {
    return other != record && other->active != 0;
}

}  // namespace

namespace {

// The horizontal sum of one vector field over the other active records, and their count.
Vec4 SumOverOthers(const HerdMemberRecord* record, Vec4 HerdMemberRecord::*field, int32_t* others) {
    int32_t count = 0;
    HerdMemberRecord* const* all = HerdRegistry::GetAll(&count);
    Vec4 sum{};
    *others = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsOtherActive(all[i], record)) continue;
        const Vec4& v = all[i]->*field;
        sum = Vec4{sum.x + v.x, 0.0f, sum.z + v.z, 0.0f};
        ++*others;
    }
    return sum;
}

}  // namespace

Vec4 HerdMemberRecord::SteerTermA(const HerdMemberRecord* record, const Vec4& /*direction*/,
                                  const Vec4& weights) {
    int32_t others = 0;
    const Vec4 sum = SumOverOthers(record, &HerdMemberRecord::position, &others);
    // Leaves before the mean is taken, which would divide by zero.
    if (others == 0) return Vec4{};
    // The mean position less the record's own: others at x 2 and 6 with the record at x 1 give 4 -
    // 1 = 3.
    const Vec4 toward =
        Flat(Vec4{sum.x / others - record->position.x, 0.0f, sum.z / others - record->position.z, 0.0f});
    const float length = Length(toward);
    // Dividing by the length makes the pull equally strong at any distance; a record exactly on
    // the centre has no direction and gets zero.
    return length > 0.0f ? Scaled(toward, weights.x / length) : Vec4{};
}

Vec4 HerdMemberRecord::SteerTermB(const HerdMemberRecord* record, const Vec4& /*direction*/,
                                  const Vec4& weights) {
    int32_t others = 0;
    const Vec4 sum = SumOverOthers(record, &HerdMemberRecord::velocity, &others);
    // One factor both averages and weights, and the speed is kept, unlike in SteerTermA:
    // velocities of x 2 and 4 with weights.y 0.5 give 6 * 0.25 = 1.5.
    return others == 0 ? Vec4{} : Scaled(sum, weights.y / static_cast<float>(others));
}

Vec4 HerdMemberRecord::SeparationTerm(const HerdMemberRecord* record, float radius, const Vec4& weights) {
    int32_t count = 0;
    HerdMemberRecord* const* all = HerdRegistry::GetAll(&count);
    Vec4 sum{};
    for (int32_t i = 0; i < count; ++i) {
        if (!IsOtherActive(all[i], record)) continue;
        const Vec4 away = Flat(Vec4{record->position.x - all[i]->position.x, 0.0f,
                                    record->position.z - all[i]->position.z, 0.0f});
        const float d = Length(away);
        // A mate on the same spot gives no direction and would divide by zero; from the radius
        // outwards the push would be zero or turn into a pull.
        if (d <= 0.0f || d >= radius) continue;
        // Nearer mates push harder: the unit away direction times (1 - d / radius).
        const float push = (1.0f - d / radius) / d;
        // With radius 4, a mate 2 away has push 0.25, which times the away length of 2 adds 0.5; a
        // mate 1 away adds 0.75.
        sum = Vec4{sum.x + away.x * push, 0.0f, sum.z + away.z * push, 0.0f};
    }
    // The sum is not averaged, so the term grows with the number of mates inside the radius.
    return Scaled(sum, weights.z);
}

Vec4 HerdMemberRecord::ResolveVelocity(const HerdMemberRecord* record, const Vec4& desired, int32_t mode) {
    // Any mode other than 0 takes the halfway blend: desired x 4 and current x 2 give 3.
    if (mode == 0) return desired;
    return Vec4{(desired.x + record->velocity.x) * 0.5f, (desired.y + record->velocity.y) * 0.5f,
                (desired.z + record->velocity.z) * 0.5f, 0.0f};
}

namespace HerdRegistry {

bool Add(HerdMemberRecord* record) {
    Registry& registry = TheRegistry();
    if (registry.count >= kCapacity) return false;
    for (int32_t i = 0; i < registry.count; ++i)
        if (registry.records[i] == record) return false;
    // Only the pointer is kept, so the record must be removed before its memory goes away.
    registry.records[registry.count++] = record;
    return true;
}

void Remove(HerdMemberRecord* record) {
    Registry& registry = TheRegistry();
    for (int32_t i = 0; i < registry.count; ++i) {
        if (registry.records[i] != record) continue;
        // The last record fills the gap, which keeps the array dense but changes its order. A
        // forward walk that removes its current record must look at the same index again.
        registry.records[i] = registry.records[--registry.count];
        return;
    }
}

void Reset() {
    // Old pointers stay in the array, but lookups stop at the count and later adds overwrite them.
    TheRegistry().count = 0;
}

HerdMemberRecord* const* GetAll(int32_t* count) {
    *count = TheRegistry().count;
    // This is the table itself, not a copy: after an Add or Remove the caller's count may no
    // longer match it.
    return TheRegistry().records;
}

}  // namespace HerdRegistry

const Region* Region::FindByKey(uint64_t key) {
    const Regions& regions = TheRegions();
    for (int32_t i = 0; i < regions.count; ++i)
        if (regions.regions[i]->key == key) return regions.regions[i];
    return nullptr;
}

bool Region::Register(const Region* region) {
    Regions& regions = TheRegions();
    if (regions.count >= Regions::kCapacity) return false;
    // Keys are not compared here, so of two regions with one key FindByKey returns the one
    // registered first.
    regions.regions[regions.count++] = region;
    return true;
}

void Region::ResetRegistry() {
    TheRegions().count = 0;
}

bool Region::Contains(const Region* region, const Vec4& point, float margin) {
    // Height is ignored and the edges count as inside: sides at 0 and 10 with margin 2 accept 2 to
    // 8. A margin above half the width accepts nothing.
    return point.x >= region->minimum.x + margin && point.x <= region->maximum.x - margin &&
           point.z >= region->minimum.z + margin && point.z <= region->maximum.z - margin;
}

void Region::GetBounds(const Region* region, Vec4* minimum, Vec4* maximum) {
    *minimum = region->minimum;
    *maximum = region->maximum;
}

float SweepSphereTest(const Vec4& start, const Vec4& direction, float length, const Vec4& centre,
                      float radius) {
    // Solves t * t + 2 * b * t + c = 0 for the distance t; the leading factor is 1 only because
    // the direction is a unit vector.
    const Vec4 m{start.x - centre.x, start.y - centre.y, start.z - centre.z, 0.0f};
    const float b = m.x * direction.x + m.y * direction.y + m.z * direction.z;
    const float c = m.x * m.x + m.y * m.y + m.z * m.z - radius * radius;
    if (c <= 0.0f) return 0.0f;  // starts inside: an immediate contact
    // The start is outside and the path leads away from the centre, so both roots would lie behind
    // the start.
    if (b > 0.0f) return -1.0f;
    const float discriminant = b * b - c;
    if (discriminant < 0.0f) return -1.0f;
    // The smaller root is the entry point. From x 0 along +x to a sphere at x 5 with radius 1: b =
    // -5, c = 24, the discriminant is 1 and t = 5 - 1 = 4.
    const float t = -b - std::sqrt(discriminant);
    return t <= length ? t : -1.0f;
}
