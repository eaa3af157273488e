#include "behaviour/follow_record.h"

#include <algorithm>

#include "engine/data/named_records.h"

const FollowRecord* FollowRecord::Find(uint64_t name) {
    NamedEntry entry{};
    if (name == 0 || !NameRegistry::FindNamed(kNamedRecordNamespace, name, &entry)) return nullptr;
    return static_cast<const FollowRecord*>(entry.record);
}

FollowChoice FollowRecord::Choose(const FollowRecord* record, float distance) {
    FollowChoice choice;
    choice.stand = distance <= record->standDistance;
    choice.gait = distance > record->runDistance ? 2 : distance > record->fastDistance ? 1 : 0;
    const float span = record->runDistance - record->standDistance;
    const float t = span > 0.0f ? std::clamp((distance - record->standDistance) / span, 0.0f, 1.0f) : 1.0f;
    choice.poseScale = record->nearPoseScale + (record->farPoseScale - record->nearPoseScale) * t;
    return choice;
}
