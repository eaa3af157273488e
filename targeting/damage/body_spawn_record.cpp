#include "targeting/damage/body_spawn_record.h"

#include <cstring>

namespace {

constexpr Quat kDefaultOrientation{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vec4 kDefaultPoint{0.0f, 0.0f, 0.0f, 1.0f};
// The team a body belongs to until its owner's team is copied in.
constexpr uint8_t kNoTeam = 0;

}  // namespace

void BodySpawnRecord::Init(BodySpawnRecord* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->rotation = kDefaultOrientation;
    record->position = Vec4{0.0f, 0.0f, 0.0f, kDefaultPoint.w};
    for (BodyPose& pose : record->poses) pose = BodyPose{Vec4{}, kDefaultOrientation};
    BodyZoneTable::Reset(&record->zones);
    record->team = kNoTeam;
}
