#pragma once

// The usable object an entity is (a lever, a lid, a tool left in the world): who uses it and
// with what value, its flag and named state, who holds it and where it was put down. The world files an
// entity's item object under the entity; Entity::AsItemObject finds it. A few dozen are filed
// at a time. An item entity carries one as its part in the world (placed, released, bound).

#include <cstdint>
#include <source_location>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class ItemEntity;

struct ItemObject {
    static constexpr int32_t kFiledCapacity = 64;

    EntityHandle entity;  // the entity it is
    EntityHandle user;
    float useValue = 0.0f;
    uint32_t uses = 0;
    uint8_t flags = 0;
    EntityHandle holder;
    Vec4 storedPosition{};
    uint32_t releases = 0;
    std::source_location lastUseSite{};
    // The named state it was put in last, how long that state holds (seconds; 0: until the
    // next), and how many states it was put in.
    uint64_t stateName = 0;
    float stateSeconds = 0.0f;
    uint32_t stateChanges = 0;
    std::source_location lastStateSite{};
    uint8_t placed = 0;    // set in the world by its placer (not carried)
    uint8_t released = 0;  // let go into the world
    float releaseValue = 0.0f;
    EntityHandle binding;  // the object it is bound to

    // A use by the user with the value; false (and out 0) for an empty user. Out: the use count.
    static bool StartUse(ItemObject* item, std::source_location site, const EntityHandle& user, float value,
                         uint64_t* out);
    // Puts the object in the named state, for good or for the seconds given. Out: the state
    // changes so far.
    static void SetState(ItemObject* item, std::source_location site, uint64_t name, uint64_t* out);
    static void SetStateTimed(ItemObject* item, std::source_location site, uint64_t name, uint64_t* out,
                              float seconds);
    static void SetFlag(ItemObject* item, int32_t flag);
    static EntityHandle GetHolderHandle(const ItemObject* item);
    // Lets go of the object: the holder gives it up at the position; it has no user after.
    static void Release(ItemObject* item, int32_t zero, const EntityHandle& holder, const Vec4& position,
                        bool thrown, bool quiet);

    static bool IsPlaced(const ItemObject* object) { return object->placed != 0; }
    // The binding when it names a bound object, else null.
    static const EntityHandle* GetBinding(const ItemObject* object) {
        return object->binding.IsSet() ? &object->binding : nullptr;
    }
    // The live holder entity, or null.
    static WorldEntity* GetHolder(const ItemObject* object) { return object->holder.Resolve(); }
    // Lets the item go into the world: it is no longer held; `value` is the push it leaves with.
    static void Release(ItemEntity* item, float value);
};

namespace Entity {
// The entity's filed item object, or null (also for null).
ItemObject* AsItemObject(const WorldEntity* entity);
// Files the object under its entity; false when the filing is full or the entity empty.
bool FileItemObject(ItemObject* item);
void ForgetItemObject(const ItemObject* item);
void ForgetItemObjects();
}  // namespace Entity
