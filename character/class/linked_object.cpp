/*
 * Measures how near a character's linked entities are to a point, and keeps a count and last
 * subject of the notices given to each object. Notices live in a fixed program-wide table keyed by
 * the object's address, and a row stays taken until ResetNotices.
 */
#include "character/class/linked_object.h"

#include <cmath>
#include <mutex>

#include "character/class/character.h"

namespace {

struct Notices {
    const CharacterLinkedObject* object = nullptr;
    int32_t count = 0;
    EntityHandle about;
};

// The objects that took notices; a notice to one more object than the rows hold is not kept.
constexpr int32_t kNoticeRows = 32;
// Guards all rows. A std::mutex cannot be locked twice by one thread, so RowOf leaves the locking
// to its callers.
std::mutex g_lock;
Notices g_notices[kNoticeRows];

// Under the lock; with `add`, a free row is taken for an object not listed. Null when there
// is none.
Notices* RowOf(const CharacterLinkedObject* object, bool add) {
    if (object == nullptr) return nullptr;
    // The whole table is searched before a free row is claimed, so an object does not get two
    // rows.
    for (Notices& row : g_notices)
        if (row.object == object) return &row;
    if (!add) return nullptr;
    for (Notices& row : g_notices) {
        if (row.object != nullptr) continue;
        row.object = object;
        return &row;
    }
    return nullptr;
}

}  // namespace

namespace LinkedObject {

float DistanceTo(const CharacterLinkedObject* object, const Vec4& point) {
    if (object == nullptr) return kNoDistance;
    float nearest = kNoDistance;
    for (const EntityHandle& handle : object->linked) {
        const WorldEntity* entity = handle.Resolve();
        if (entity == nullptr) continue;
        const Vec4 d = entity->transform.position - point;
        const float distance = std::sqrt(Dot3(d, d));
        // A negative value means nothing was measured yet: distances 5 and then 3 take it from -1
        // to 5 to 3.
        if (nearest < 0.0f || distance < nearest) nearest = distance;
    }
    return nearest;
}

void Notify(const CharacterLinkedObject* object, const WorldEntity* about) {
    const std::lock_guard<std::mutex> hold(g_lock);
    Notices* row = RowOf(object, true);
    if (row == nullptr) return;
    ++row->count;
    // A handle is kept, not the pointer, so the entity may go away before LastNoticeAbout resolves
    // it.
    row->about = about != nullptr ? about->GetHandle() : EntityHandle{};
}

int32_t NoticeCount(const CharacterLinkedObject* object) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const Notices* row = RowOf(object, false);
    return row != nullptr ? row->count : 0;
}

const WorldEntity* LastNoticeAbout(const CharacterLinkedObject* object) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const Notices* row = RowOf(object, false);
    return row != nullptr ? row->about.Resolve() : nullptr;
}

void ResetNotices() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (Notices& row : g_notices) row = Notices{};
}

}  // namespace LinkedObject
