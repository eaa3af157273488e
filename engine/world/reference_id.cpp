/*
 * Converts between an object and its engine key, with 0 and null standing for each other.
 */
#include "engine/world/reference_id.h"

#include "engine/world/entity.h"
#include "engine/world/world.h"

namespace ReferenceId {

uint64_t Of(const WorldEntity* object) {
    return object != nullptr ? object->engineKey : 0;
}

WorldEntity* Resolve(uint64_t id) {
    return id != 0 ? World::FindEntityByKey(id) : nullptr;
}

}  // namespace ReferenceId
