/*
 * Creates facing objects through MakeZeroed and releases them through FreeMade, so the two calls
 * must be paired.
 */
#include "engine/motion/facing_object.h"

#include "engine/memory/made_object.h"

FacingObject* FacingObject::Create() {
    return MakeZeroed<FacingObject>();
}

void FacingObject::Destroy(FacingObject* object) {
    FreeMade(object);
}
