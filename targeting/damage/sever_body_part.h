#pragma once

// A limb cut off by a heavy damage rule becomes a body of its own: the part is spawned at the
// body's place under a name made from the body's and the zone's, takes the cut mesh parts and
// equipment while the body hides them, gets a zone table of the cut zone and what hangs below
// it (everything else missing) with the inherited rules applied again, and the body lets go of
// the part's bones. In the look-only mode only the body's equipment changes.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/owned_object.h"
#include "navigation/inventory.h"
#include "targeting/damage/body_zone_table.h"
#include "targeting/damage/damage_body.h"

class HitEventMessage;

// A cut-off part is an owner actor (entities/types/owner_actor_entity.h) that owns its damage
// body: the body is filed for the part while the part lives and leaves with it.
class SeveredPartBody : public OwnedObject {
public:
    explicit SeveredPartBody(const WorldEntity* part);
    ~SeveredPartBody() override;
    // The body a severed part owns; null for any other entity.
    static DamageBody* Of(WorldEntity* part);

    DamageBody body;
    const WorldEntity* part;
    // What the part carries off: the items its rules attach to it.
    Inventory inventory;
};

// The sever anchor table: anchor keys paired with the root bone of the part they cut.
struct SeverAnchorEntry {
    uint64_t anchorKey;
    uint64_t boneKey;
};
struct SeverAnchorList {
    int32_t count;
    const SeverAnchorEntry* entries;
};
// A record of lists by ascending key.
struct SeverAnchorRecord {
    int32_t count;
    const uint64_t* keys;
    const SeverAnchorList* const* lists;
};

namespace SeverTables {
constexpr uint64_t kAnchorTable = 0x7274648b214b6c76;
constexpr uint64_t kAnchorListKey = 0x1fc76a2e1806ed1e;
// The root bone paired with `anchorKey`, 0 when none.
uint64_t RootBoneFor(uint64_t anchorKey);
// The name suffix of a severable zone's region key (a default for any other key).
const char* PartSuffix(uint64_t regionKey);
}  // namespace SeverTables

void SeverBodyPart(const DamageCandidate* candidate, WorldEntity* target, DamageResult* result,
                   const HitEventMessage* hit, int32_t mode);
