/*
 * Operates on link objects and keeps a table of them by 64-bit id. The single-link calls accept
 * null and work directly on the object, while the table calls share one mutex. The table holds
 * plain pointers and owns nothing, so a link must be unfiled before it is destroyed.
 */
#include "engine/navigation/link_object.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

struct Filed {
    std::mutex mutex;
    std::unordered_map<uint64_t, LinkObject*> links;
};

Filed& Links() {
    static auto* filed = new Filed;
    return *filed;
}

}  // namespace

void NavLink::SetEnabled(LinkObject* link, bool enabled) {
    if (link == nullptr) return;
    link->enabled = enabled ? 1 : 0;
    // Counts every call, including one that leaves the link as it was.
    ++link->enabledSets;
}

void NavLink::Commit(LinkObject* link) {
    if (link != nullptr) ++link->commits;
}

LinkObject* NavLink::GetReverse(const LinkObject* link) {
    return link != nullptr ? link->reverse : nullptr;
}

WorldEntity* NavLink::GetUser(const LinkObject* link) {
    return link != nullptr ? link->user.Resolve() : nullptr;
}

LinkObject* NavLink::FindById(uint64_t id) {
    Filed& filed = Links();
    const std::lock_guard hold(filed.mutex);
    const auto found = filed.links.find(id);
    return found != filed.links.end() ? found->second : nullptr;
}

void NavLink::File(uint64_t id, LinkObject* link) {
    Filed& filed = Links();
    const std::lock_guard hold(filed.mutex);
    // Filing under an id already in use replaces the earlier link.
    filed.links[id] = link;
}

void NavLink::Unfile(uint64_t id) {
    Filed& filed = Links();
    const std::lock_guard hold(filed.mutex);
    filed.links.erase(id);
}

namespace {

float DistanceToSegment(const Vec4& point, const Vec4& from, const Vec4& to) {
    const Vec4 along{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
    const Vec4 offset{point.x - from.x, point.y - from.y, point.z - from.z, 0.0f};
    const float lengthSq = Dot3(along, along);
    // When both ends coincide, t is 0 and the result is the distance to that one point.
    const float t = lengthSq > 0.0f ? std::clamp(Dot3(offset, along) / lengthSq, 0.0f, 1.0f) : 0.0f;
    const Vec4 nearest{from.x + along.x * t, from.y + along.y * t, from.z + along.z * t, 1.0f};
    return Distance3(point, nearest);
}

}  // namespace

uint64_t NavLink::FindOnSegment(const Vec4& from, const Vec4& to) {
    Filed& filed = Links();
    const std::lock_guard hold(filed.mutex);
    uint64_t best = 0;
    float bestDistance = kOnPathDistance;
    for (const auto& [id, link] : filed.links) {
        // The limit itself is excluded: a link exactly 0.5 away does not count while nothing
        // nearer has been found. Since 0 means no link, a filed id should not be 0.
        const float distance = DistanceToSegment(link->position, from, to);
        // Equal distances go to the lower id, so the answer does not hang on the map's order.
        if (distance < bestDistance || (distance == bestDistance && best != 0 && id < best)) {
            best = id;
            bestDistance = distance;
        }
    }
    return best;
}
