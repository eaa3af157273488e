#include "engine/interaction/use_service.h"

#include "engine/interaction/use_object.h"

bool UseService::Query(const WorldEntity* owner, const EngineObject* object, const ObjectUseRecord* record,
                       UseServiceResult* out) {
    const UseObject* used = UseObject::Cast(object);
    if (owner == nullptr || used == nullptr || record == nullptr) return false;
    out->placement = used->useTransform;
    out->special = record->special;
    out->hasSource = record->hasSource;
    out->source = record->source;
    out->time = record->time;
    return true;
}
