/*
 * Forwards a query to an object's owner, answering 0 without one.
 */
#include "character/class/component_owner.h"

int32_t ComponentOwnerForward(const OwnedObject* object, int32_t a, int32_t b, int32_t c) {
    if (object == nullptr || object->owner == nullptr) return 0;
    return object->owner->OwnerQuery(a, b, c);
}
