/*
 * Clones by copy construction, so the base message's fields come along; the caller gets a new heap
 * object.
 */
#include "targeting/target_event_record.h"

TargetEventRecord* TargetEventRecord::Clone() const {
    return new TargetEventRecord(*this);
}
