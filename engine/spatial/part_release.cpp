/*
 * Marks a part as released through two bits in its body's partState; both must be set, so a part
 * with just one of them does not count as released.
 */
#include "engine/spatial/part_release.h"

#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"

namespace EntityPart {

void ApplyOption(BodyPart* part) {
    if (part != nullptr && part->physics != nullptr)
        part->physics->partState |= kPartFollowBitA | kPartFollowBitB;
}

bool IsReleased(const BodyPart* part) {
    constexpr uint32_t kBoth = kPartFollowBitA | kPartFollowBitB;
    return part != nullptr && part->physics != nullptr && (part->physics->partState & kBoth) == kBoth;
}

}  // namespace EntityPart
