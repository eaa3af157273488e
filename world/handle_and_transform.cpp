/*
 * Resets a record in place so it names no entity.
 */
#include "world/handle_and_transform.h"

void HandleAndTransform::Init(HandleAndTransform* record) {
    record->handle.Clear();
    Transform::InitIdentity(&record->transform);
}
