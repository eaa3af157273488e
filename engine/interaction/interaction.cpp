/*
 * Keeps the world's interaction points in one process-wide table and answers lookups, searches,
 * claims and group questions on it. Points, users and groups sit in three maps keyed by point id,
 * so a claim or a group can exist for an id that was never placed. One non-recursive mutex covers
 * all three: code that holds it must not call another function here that takes it. Placing fills
 * the table, RecordOf turns an entry into the small record callers keep, and the record's own
 * methods look the point up again by id.
 */
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_query.h"
#include "engine/interaction/point_table_query.h"
#include "engine/interaction/point_type_codes.h"

#include <map>
#include <mutex>
#include <vector>

#include "engine/interaction/nearest_point.h"
#include "engine/world/entity_targets.h"

void InteractionRecord::Init(InteractionRecord* record) {
    *record = InteractionRecord{};
}

bool InteractionRecord::IsValid(const InteractionRecord* record) {
    return record->pointId != kNoPoint;
}

// Only the ids count: records that differ in weight or owner are still equal, and so are two empty
// ones.
bool InteractionRecord::Equals(const InteractionRecord* a, const InteractionRecord* b) {
    return a->pointId == b->pointId;
}

uint8_t InteractionRecord::GetType(const InteractionRecord* record) {
    return record->type;
}

InteractionRecord InteractionRecord::FromPoint(uint16_t pointId, float weight) {
    InteractionRecord record;
    Init(&record);
    // Find leaves its output alone when the point is not placed, so the record returned here is
    // still the empty one and does not carry the weight.
    if (!InteractionPoints::Find(pointId, &record)) return record;
    // Replaces the point's score, which Find has just put in the weight.
    record.weight = weight;
    return record;
}

namespace {

struct PlacedPoint {
    Transform transform;
    uint8_t kind = 0;
    uint8_t type = 0;      // the type code its records carry
    uint32_t ownerId = 0;  // 0: on no object
    uint32_t flags = 0;
    float score = 0.0f;
};

// The user holding each point, guarded by g_pointLock like the two maps below. Users are told
// apart by address only and are not dereferenced here.
std::map<uint16_t, const void*> g_users;

std::mutex g_pointLock;
// Ordered by point id, so searches visit points in id order.
std::map<uint16_t, PlacedPoint> g_points;
// Each point's groups in joining order.
std::map<uint16_t, std::vector<uint64_t>> g_groups;

// Takes no lock itself: the point is a reference into the table, so the caller must hold
// g_pointLock. The record gets the type code, not the kind, and the two differ when a point was
// placed with a type of its own.
InteractionRecord RecordOf(uint16_t pointId, const PlacedPoint& point) {
    InteractionRecord record;
    record.pointId = pointId;
    record.type = point.type;
    record.objectId = point.ownerId;
    record.weight = point.score;
    return record;
}

}  // namespace

bool InteractionRecord::GetPoint(const InteractionRecord* record, Vec4* out) {
    if (record == nullptr || !IsValid(record)) return false;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(record->pointId);
    if (found == g_points.end()) return false;
    *out = found->second.transform.position;
    return true;
}

Transform* InteractionRecord::GetTransform(const InteractionRecord* record, Transform* out) {
    // The identity is written first so that both the early return and a failed lookup leave a
    // usable transform in out.
    Transform::InitIdentity(out);
    if (record == nullptr || !IsValid(record)) return out;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(record->pointId);
    if (found != g_points.end()) *out = found->second.transform;
    return out;
}

uint32_t InteractionRecord::GetFlags(const InteractionRecord* record) {
    if (record == nullptr || !IsValid(record)) return 0;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(record->pointId);
    return found != g_points.end() ? found->second.flags : 0;
}

EngineObject* InteractionRecord::GetObject(const InteractionRecord* record) {
    // The owner comes from the record, not from the table, so a record made earlier keeps naming
    // its old owner after the point is placed again on another object.
    if (record == nullptr || !IsValid(record) || record->objectId == 0) return nullptr;
    return ObjectId::Resolve(record->objectId);
}

InteractionRecord* InteractionRecord::InitForObject(InteractionRecord* out, const EngineObject* object,
                                                    uint8_t kind, float radius) {
    Init(out);
    if (object == nullptr || object->id == 0) return out;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    // Stops at the first match in id order, which need not be the nearest one: if points 4 and 9
    // both qualify, 4 is taken even when 9 is closer.
    for (const auto& [id, point] : g_points) {
        if (point.ownerId != object->id || point.kind != kind) continue;
        // A point exactly at the radius passes. A negative radius skips the distance test.
        if (radius >= 0.0f && DistanceSquared3(point.transform.position, object->position) > radius * radius)
            continue;
        *out = RecordOf(id, point);
        return out;
    }
    return out;
}

EngineObject* InteractionQuery::FindNearest(int32_t /*mode*/, const Vec4& around, float radius,
                                            int32_t /*flags*/, const Vec4& offset) {
    const Vec4 centre{around.x + offset.x, around.y + offset.y, around.z + offset.z, around.w};
    uint32_t owner = 0;
    {
        // The lock covers the search only; the owner's id is copied out and resolved after it is
        // released.
        const std::lock_guard<std::mutex> hold(g_pointLock);
        float best = radius * radius;
        for (const auto& [id, point] : g_points) {
            if (id == InteractionRecord::kNoPoint || point.ownerId == 0) continue;
            const float squared = DistanceSquared3(point.transform.position, centre);
            // The limit starts at the squared radius and shrinks with each hit. With radius 5 it
            // is 25: point 3 at squared distance 25 is taken because there is no owner yet, point
            // 7 at 25 is then skipped as a tie, and point 9 at 16 replaces point 3.
            if (squared > best || (owner != 0 && squared == best)) continue;
            best = squared;
            owner = point.ownerId;
        }
    }
    return owner != 0 ? ObjectId::Resolve(owner) : nullptr;
}

namespace InteractionPoints {

void Place(uint16_t pointId, const Vec4& position) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    // Moving a placed point resets its facing to the identity but keeps its kind, type, owner,
    // flags and score. A new id starts with the defaults, on no object.
    PlacedPoint& point = g_points[pointId];
    Transform::InitIdentity(&point.transform);
    point.transform.position = position;
}

bool Claim(uint16_t pointId, const void* user) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    // The lookup adds a null entry for an id that has no user yet, which reads as free. Claiming
    // again with the same user succeeds and changes nothing, so claims are not counted and one
    // Release ends them.
    const void*& holder = g_users[pointId];
    if (holder != nullptr && holder != user) return false;
    holder = user;
    return true;
}

void Release(uint16_t pointId, const void* user) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_users.find(pointId);
    // A caller that does not hold the point changes nothing, so a late release cannot end the
    // claim of the next user.
    if (found != g_users.end() && found->second == user) g_users.erase(found);
}

const void* GetUser(uint16_t pointId) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_users.find(pointId);
    return found != g_users.end() ? found->second : nullptr;
}

bool Find(uint16_t pointId, InteractionRecord* out) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(pointId);
    if (found == g_points.end()) return false;
    *out = RecordOf(pointId, found->second);
    return true;
}

void PlaceOnObject(uint16_t pointId, const Transform& transform, uint8_t kind, uint32_t ownerId) {
    PlaceOnObjectWithType(pointId, transform, kind, ownerId, -1);
}

void PlaceOnObjectWithType(uint16_t pointId, const Transform& transform, uint8_t kind, uint32_t ownerId,
                           int32_t typeCode) {
    // A code outside 0 to 255 falls back to the kind. For kind 12, a code of -1 or 300 gives type
    // 12, while a code of 3 gives type 3 and the point is still found by kind 12.
    const uint8_t type = typeCode >= 0 && typeCode <= 0xff ? static_cast<uint8_t>(typeCode) : kind;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    // Replaces the whole entry, so flags and score return to 0; SetFlags and SetScore have to come
    // after this call. Claims and groups live in other maps and stay.
    g_points[pointId] = PlacedPoint{transform, kind, type, ownerId};
}

void SetFlags(uint16_t pointId, uint32_t flags) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(pointId);
    if (found != g_points.end()) found->second.flags = flags;
}

void SetScore(uint16_t pointId, float score) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(pointId);
    if (found != g_points.end()) found->second.score = score;
}

namespace {

// The nearest placed point that `take` accepts, within the radius (the lower id on a tie).
template <typename Take>
uint16_t FindNearestWhere(const Vec4& around, float radius, InteractionRecord* out, Take take) {
    // The lock is held while take runs, so take must judge by the point it is given and not call
    // back into the table.
    const std::lock_guard<std::mutex> hold(g_pointLock);
    uint16_t nearest = InteractionRecord::kNoPoint;
    float best = radius * radius;
    for (const auto& [id, point] : g_points) {
        // kNoPoint also means "nothing found yet" below, so a point stored under that id could not
        // be told from a miss.
        if (id == InteractionRecord::kNoPoint || !take(point)) continue;
        const Vec4 d = point.transform.position - around;
        const float squared = Dot3(d, d);
        // Ids rise through the loop, so refusing an equal distance keeps the lower id. The first
        // hit is exempt, which lets a point exactly at the radius count.
        if (squared > best || (nearest != InteractionRecord::kNoPoint && squared == best)) continue;
        best = squared;
        nearest = id;
        *out = RecordOf(id, point);
    }
    return nearest;
}

}  // namespace

uint16_t FindNearest(const Vec4& around, float radius, InteractionRecord* out) {
    return FindNearestWhere(around, radius, out, [](const auto&) { return true; });
}

uint16_t FindNearestOfKind(uint8_t kind, const Vec4& around, float radius, InteractionRecord* out) {
    return FindNearestWhere(around, radius, out, [kind](const auto& point) { return point.kind == kind; });
}

int32_t CollectOfKind(uint8_t kind, InteractionRecord* out, int32_t maximum) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    int32_t count = 0;
    for (const auto& [id, point] : g_points) {
        // Tested before the write, so a maximum of 0 or less leaves out untouched.
        if (count >= maximum) break;
        if (point.kind == kind && id != InteractionRecord::kNoPoint) out[count++] = RecordOf(id, point);
    }
    return count;
}

int32_t MarkOfKind(uint8_t kind, uint64_t* set) {
    constexpr uint32_t kSetPoints = 8640;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    int32_t count = 0;
    for (const auto& [id, point] : g_points) {
        // The set is 135 words of 64 bits, and an id of 8640 or more would write past its end.
        // Such points are neither marked nor counted.
        if (point.kind != kind || id >= kSetPoints) continue;
        // Point 130 sets bit 2 of word 2 (130 / 64 = 2, remainder 2). Bits already in the set
        // stay, so the marks of several kinds can be gathered in one set that the caller cleared
        // first.
        set[id / 64] |= uint64_t{1} << (id % 64);
        ++count;
    }
    return count;
}

void JoinGroup(uint16_t pointId, uint64_t groupKey) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    std::vector<uint64_t>& groups = g_groups[pointId];
    // Joining twice must not add a second entry, and the first group has to stay in front because
    // GetGroupKey answers with it.
    for (const uint64_t key : groups)
        if (key == groupKey) return;
    groups.push_back(groupKey);
}

uint64_t GetGroupKey(uint16_t pointId) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_groups.find(pointId);
    return found != g_groups.end() && !found->second.empty() ? found->second.front() : 0;
}

int32_t ListGroups(uint16_t pointId, uint64_t* out, int32_t capacity) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_groups.find(pointId);
    if (found == g_groups.end()) return 0;
    int32_t count = 0;
    for (const uint64_t key : found->second) {
        if (count >= capacity) break;
        out[count++] = key;
    }
    return count;
}

int32_t ListGroupMembers(uint64_t groupKey, uint16_t* out, int32_t capacity) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    int32_t count = 0;
    for (const auto& [id, groups] : g_groups) {
        if (count >= capacity) break;
        for (const uint64_t key : groups) {
            if (key != groupKey) continue;
            out[count++] = id;
            // One match is enough for a point; the next id follows.
            break;
        }
    }
    return count;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    g_points.clear();
    g_users.clear();
    g_groups.clear();
}

}  // namespace InteractionPoints

LocationRef* InteractionRecord::GetLocation(const InteractionRecord* record, LocationRef* out) {
    // GetPoint takes the lock and gives it back before the location is built. When it answers
    // false, point was not filled in and is not read.
    Vec4 point;
    *out = GetPoint(record, &point) ? LocationRef::FromPoint(point) : LocationRef{};
    return out;
}

// ---- the table's box query ----

bool InteractionPointTable::PreFilterRejects(const InteractionPointQuery& query, uint16_t pointId) {
    // A query without flags accepts any point, even an id that is not placed, and needs no lock.
    if (query.flags == 0) return false;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(pointId);
    // One shared bit is enough: query flags 6 keep a point with flags 4 and reject one with flags
    // 1.
    return found == g_points.end() || (found->second.flags & query.flags) == 0;
}

int32_t InteractionPointTable::Query(const InteractionPointQuery& query, InteractionPointAnswer* out,
                                     int32_t capacity) {
    struct Candidate {
        uint16_t id;
        PlacedPoint point;
    };
    // Holds copies, not references: once the lock is dropped another thread may move or clear the
    // entries, and the answers are built from these copies.
    std::vector<Candidate> inside;
    {
        const std::lock_guard<std::mutex> hold(g_pointLock);
        for (const auto& [id, point] : g_points) {
            const Vec4& p = point.transform.position;
            // The box includes its faces, so a point lying exactly on min or max is inside.
            if (p.x < query.min.x || p.y < query.min.y || p.z < query.min.z || p.x > query.max.x ||
                p.y > query.max.y || p.z > query.max.z)
                continue;
            inside.push_back({id, point});
        }
    }
    // The filter may ask the table itself, so it runs without the table's lock.
    int32_t count = 0;
    for (const Candidate& c : inside) {
        if (count == capacity) break;
        // True from the filter leaves the point out, and such a point uses no capacity: with room
        // for 2 and points 3, 5 and 8 inside, dropping 3 still yields 5 and 8.
        if (query.filter != nullptr && query.filter(query, c.id)) continue;
        out[count++] =
            InteractionPointAnswer{static_cast<uint8_t>((c.point.flags & kSetApartFlag) != 0 ? 1 : 0), c.id,
                                   c.point.ownerId, c.point.transform.position};
    }
    return count;
}
