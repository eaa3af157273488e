/*
 * Fills a use result once its inputs pass, taking the placement from the object and the rest from
 * the record.
 */
#include "engine/interaction/use_service.h"

#include "engine/world/entity_targets.h"

bool UseService::Query(const WorldEntity* owner, const EngineObject* object, const ObjectUseRecord* record,
                       UseServiceResult* out) {
    // The owner is only tested for null; nothing is read from it.
    if (owner == nullptr || object == nullptr || object->kind != EngineObject::kUseKind || record == nullptr)
        return false;
    out->placement = object->useTransform;
    out->special = record->special;
    out->hasSource = record->hasSource;
    out->source = record->source;
    out->time = record->time;
    return true;
}
