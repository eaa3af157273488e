// The objects attached to a swing door: those lying in its box at spawn, up to three.

#include <cmath>

#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "entities/types/door/door_entity.h"

namespace {

// The attach box in the door's frame, both bounds inclusive.
const Vec4 kAttachBoxMin{-0.3f, 0.0f, -0.1f, 0.0f};
const Vec4 kAttachBoxMax{0.3f, 2.2f, 1.1f, 0.0f};

// Carries the door and its transform through the registry's untyped context pointer. It sits on
// the stack of AttachObjectsInBox and is valid only during that walk.
struct AttachContext {
    SwingDoorEntity* door;
    const Transform* transform;
};

bool InsideAttachBox(const Vec4& p) {
    return p.x >= kAttachBoxMin.x && p.x <= kAttachBoxMax.x && p.y >= kAttachBoxMin.y &&
           p.y <= kAttachBoxMax.y && p.z >= kAttachBoxMin.z && p.z <= kAttachBoxMax.z;
}

bool AttachIfInside(RegistryObject* object, void* context, bool stop) {
    if (stop || (object->flagWord & SwingDoorEntity::kAttachableBit) == 0) return true;
    const auto* attach = static_cast<const AttachContext*>(context);
    // Turning the offset back into the door's frame lets one fixed box serve a door at any angle.
    // A local point of (0, 1, 1) is inside, (0, 1, 1.2) is not.
    const Vec4 local =
        Transform::InverseRotate(attach->transform, object->position - attach->transform->position);
    if (InsideAttachBox(local)) attach->door->attachInterface->AttachObject(object);
    return true;
}

}  // namespace

void SwingDoorEntity::AttachObjectsInBox() {
    AttachContext context{this, &transform};
    ObjectRegistry::ForEach(ObjectRegistry::kAllKinds, &AttachIfInside, &context);
}

// True means the object is attached, whether now or earlier, so repeated calls add no duplicate.
// False means the list is full.
bool SwingDoorEntity::AttachObject(RegistryObject* object) {
    for (uint32_t i = 0; i < attachedCount; ++i)
        if (attachedObjects[i] == object->id) return true;
    if (attachedCount >= kAttachedCapacity) {
        // The flag limits the overflow entity to one spawn; later refusals just return false.
        if (attachOverflow != 0) return false;
        SpawnParams params;
        SpawnParams::ConstructAt(&params, kOverflowType, nullptr, transform);
        SpawnParams::Init(&params);
        params.parameters.ownerRecord = this;
        SpawnEntity(&params);
        attachOverflow = 1;
        return false;
    }
    attachedObjects[attachedCount++] = object->id;
    Object::SetOwnerEntity(object, this);
    // The bit is set while the door is short of kFullOpenAngle in either direction and cleared
    // from there on.
    const bool closed = std::fabs(angle) < kFullOpenAngle;
    object->flagByte = closed ? static_cast<uint8_t>(object->flagByte | kAttachedOpenBit)
                              : static_cast<uint8_t>(object->flagByte & ~kAttachedOpenBit);
    return true;
}

void SwingDoorEntity::DetachObject(RegistryObject* object) {
    for (uint32_t i = 0; i < attachedCount; ++i) {
        if (attachedObjects[i] != object->id) continue;
        Object::SetOwnerEntity(object, nullptr);
        // The last entry fills the gap, so the order is not kept: removing a from a, b, c leaves
        // c, b and an empty slot. An object that is not listed keeps its owner.
        attachedObjects[i] = attachedObjects[attachedCount - 1];
        attachedObjects[attachedCount - 1] = ObjectId::kNone;
        --attachedCount;
        return;
    }
}
