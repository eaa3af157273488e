// The end-of-run line on what the characters keep of themselves: their snapshots, the items
// they carry, their navigation agents and their ground probes.

#include <cstdint>
#include <string>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/pool_walks.h"
#include "engine/core/run_summary.h"
#include "engine/interaction/item_entity.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/point_list.h"
#include "engine/spatial/physics_body.h"
#include "navigation/inventory.h"
#include "world/world_entity_manager.h"

namespace {

struct StateCounts {
    uint64_t snapshots = 0;  // snapshots whose rotation is their character's own
    uint64_t onPolygon = 0;  // snapshots naming the polygon their character's body stands on
    uint64_t items = 0;
    uint64_t itemEntities = 0;  // carried items whose entity their character holds
    uint64_t selected = 0;
    uint64_t agents = 0;
    uint64_t grounded = 0;
    uint64_t referenced = 0;  // reference locations on the navigation surface
};

bool SameRotation(const Quat& a, const Quat& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// "8 snapshots with their own rotation, 8 on their polygon; 16 items carried, 16 as entities they
// hold, 8 selected; 8 agents registered, 240 agent updates submitted; 232 ground casts, 8
// characters on the ground; 8 reference locations on the surface, 0 items let go"
std::string DescribeCharacterState() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return "";
    StateCounts n;
    WalkCharacters(manager, &manager->worldLock, [&](Character* c) {
        const CharacterSnapshot* snapshot = CharacterSnapshot::Cast(c->attachedState);
        if (snapshot != nullptr && SameRotation(snapshot->rotation, c->transform.rotation)) ++n.snapshots;
        if (snapshot != nullptr && snapshot->spatialLayer != 0 &&
            snapshot->spatialLayer == PhysicsBody::GetPolygonRef(&c->physicsBody))
            ++n.onPolygon;
        if (c->inventory != nullptr) {
            n.items += static_cast<uint64_t>(Inventory::GetItemCount(c->inventory));
            for (int32_t i = 0; i < Inventory::GetItemCount(c->inventory); ++i) {
                const ItemEntity* entity = Item::GetEntity(Inventory::GetItem(c->inventory, i));
                if (entity != nullptr && ItemObject::GetHolder(&entity->object) == c) ++n.itemEntities;
            }
            if (Inventory::GetSelectedItem(c->inventory) != nullptr) ++n.selected;
        }
        if (c->navAgent.index != NavAgentRecord::kUnbound) ++n.agents;
        if (c->groundHitFlags != 0) ++n.grounded;
        if (LocationRef::GetPolygon(&c->publishedReference, nullptr) != nullptr) ++n.referenced;
    });
    return std::to_string(n.snapshots) + " snapshots with their own rotation, " +
           std::to_string(n.onPolygon) + " on their polygon; " + std::to_string(n.items) +
           " items carried, " + std::to_string(n.itemEntities) + " as entities they hold, " +
           std::to_string(n.selected) + " selected; " + std::to_string(n.agents) + " agents registered, " +
           std::to_string(NavAgentRegistry::SubmissionCount()) + " agent updates submitted; " +
           std::to_string(PointList::GroundCastCount()) + " ground casts, " + std::to_string(n.grounded) +
           " characters on the ground; " + std::to_string(n.referenced) +
           " reference locations on the surface, " + std::to_string(ItemEntity::ReleasedCount()) +
           " items let go";
}

const RunSummary::Registration kCharacterStateSummary{"character state", &DescribeCharacterState};

}  // namespace
