/*
 * Keeps described outlines in a locked table keyed by object address and combines them with the
 * object's current transform on each request, so centre and axis follow its movement. Entries last
 * until Forget or Reset.
 */
#include "engine/spatial/outline_object.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Outline {
    Vec4 centreOffset;
    int32_t partCount;
};

struct OutlineTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Outline> outlines;
};

OutlineTable& T() {
    // Not deleted, so it can still be used during static destruction.
    static OutlineTable* table = new OutlineTable();
    return *table;
}

Outline Find(const WorldEntity* object) {
    std::lock_guard<std::mutex> hold(T().mutex);
    const auto found = T().outlines.find(object);
    // Returns a copy, so callers read it after the lock is gone; an undescribed object gets no
    // offset and one part.
    return found != T().outlines.end() ? found->second : Outline{Vec4{}, 1};
}

}  // namespace

namespace OutlineObject {

void Describe(const WorldEntity* object, const Vec4& centreOffset, int32_t partCount) {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().outlines[object] = Outline{centreOffset, partCount};
}

Vec4 GetCentre(const WorldEntity* object) {
    Vec4 centre =
        object->transform.position + Transform::Rotate(&object->transform, Find(object).centreOffset);
    // Sets w to 1 whatever the sum left there.
    centre.w = 1.0f;
    return centre;
}

Vec4 GetAxis(const WorldEntity* object) {
    return Transform::Forward(&object->transform);
}

int32_t GetPartCount(const WorldEntity* object) {
    return Find(object).partCount;
}

void Forget(const WorldEntity* object) {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().outlines.erase(object);
}

void Reset() {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().outlines.clear();
}

}  // namespace OutlineObject
