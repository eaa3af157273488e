/*
 * Keeps one mutex-guarded map, keyed by entity address, of the last accepted transform, the number
 * accepted and the part value. Either setter creates the entry on first use and fills its own
 * fields, so an entity can have a part before it has taken any transform. Because the key is an
 * address, ForgetAttachment must run before that address is used again, or a new entity would
 * inherit the old entry.
 */
#include "engine/motion/entity_attachment.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace {

struct Attachment {
    Transform transform;
    // Still 0 in an entry that SetPartReference made by itself, which is how
    // GetAttachmentTransform knows there is no transform to hand out.
    uint32_t count = 0;
    uint64_t part = 0;
};

struct AttachmentTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Attachment> entries;
};

// Never destroyed: an entity destroyed during the program's exit still forgets its entry.
AttachmentTable& Table() {
    static AttachmentTable* const table = new AttachmentTable;
    return *table;
}

bool IsUsable(const Transform& t) {
    const float values[7] = {t.position.x, t.position.y, t.position.z, t.rotation.x,
                             t.rotation.y, t.rotation.z, t.rotation.w};
    // The norm test below would turn away a NaN or infinite rotation by itself, but the position
    // has no other check.
    for (const float v : values)
        if (!std::isfinite(v)) return false;
    const float norm = t.rotation.x * t.rotation.x + t.rotation.y * t.rotation.y +
                       t.rotation.z * t.rotation.z + t.rotation.w * t.rotation.w;
    // This is the squared length, so the tolerance on the length is about half as wide: 1.0004
    // squares to about 1.0008 and passes, 1.0006 to about 1.0012 and fails.
    return std::fabs(norm - 1.0f) < 1.0e-3f;
}

}  // namespace

namespace Entity {

bool SetAttachmentTransform(const WorldEntity* entity, const Transform& transform) {
    // Tested before the map is touched, so a refused transform creates no entry and leaves the
    // count alone.
    if (entity == nullptr || !IsUsable(transform)) return false;
    const std::lock_guard hold(Table().mutex);
    Attachment& entry = Table().entries[entity];
    entry.transform = transform;
    ++entry.count;
    return true;
}

bool GetAttachmentTransform(const WorldEntity* entity, Transform* out) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().entries.find(entity);
    if (found == Table().entries.end() || found->second.count == 0) return false;
    *out = found->second.transform;
    return true;
}

uint32_t GetAttachmentCount(const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().entries.find(entity);
    return found != Table().entries.end() ? found->second.count : 0;
}

void SetPartReference(const WorldEntity* entity, uint64_t part) {
    if (entity == nullptr) return;
    const std::lock_guard hold(Table().mutex);
    Table().entries[entity].part = part;
}

uint64_t GetPartReference(const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().entries.find(entity);
    return found != Table().entries.end() ? found->second.part : 0;
}

void ForgetAttachment(const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    Table().entries.erase(entity);
}

}  // namespace Entity
