/*
 * Gives a character an occupant and finds it an entity to ride by script id. AttachFromSpawn reads
 * the id and mode from the spawn data and puts a holder in the component table. Start then creates
 * the occupant, and FrameWork searches the entities while that occupant has no target. While the
 * occupant pointer is null, before Start or after a failed creation, frames and messages do not
 * reach it.
 */
#include "components/occupant_holder.h"

#include <algorithm>
#include <iterator>

#include "character/character_fwd.h"
#include "components/component_frame_work.h"
#include "engine/actors/carrier_seating.h"
#include "engine/actors/component_table.h"
#include "engine/world/world.h"

namespace {

struct ScriptIdSearch {
    uint64_t scriptId;
    WorldEntity* found;
};

bool MatchScriptId(WorldEntity* entity, void* context) {
    auto* search = static_cast<ScriptIdSearch*>(context);
    if (entity->scriptId != search->scriptId) return true;
    search->found = entity;
    return false;
}

}  // namespace

OccupantHolder* OccupantHolder::Create(Character* owner, uint64_t targetScriptId, int32_t mode) {
    OccupantHolder* holder = ComponentBase::Create<OccupantHolder>(owner);
    if (holder == nullptr) return nullptr;
    holder->targetScriptId = targetScriptId;
    holder->mode = mode;
    return holder;
}

void OccupantHolder::AttachFromSpawn(Character* owner, const SpawnParameterSet* params) {
    // Zero stands for no target, so a character without the key gets no holder.
    const uint64_t target = SpawnParameterSet::GetU64(params, kTargetKey, 0);
    if (target == 0 || EntityOf(owner)->componentTable == nullptr) return;
    const int32_t mode = SpawnParameterSet::GetInt(params, kModeKey, 1);
    ComponentTable::Set(EntityOf(owner)->componentTable, kSlot, Create(owner, target, mode));
}

OccupantHolder::~OccupantHolder() {
    // The occupant was given a pointer to the policy member, which is still alive here because
    // members are destroyed after this body.
    OccupantComponent::Destroy(occupant);
}

void OccupantHolder::Start(WorldEntity* owner, int32_t /*b*/) {
    // A repeated start keeps the existing occupant and its target.
    if (occupant != nullptr) return;
    occupant = OccupantComponent::Create();
    if (occupant != nullptr) occupant->Init(owner, &policy);
}

void OccupantHolder::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    if (occupant == nullptr) return;
    // The search runs again each frame without a target, so an entity that appears later is still
    // found.
    if (!occupant->HasTarget() && targetScriptId != 0) {
        ScriptIdSearch search{targetScriptId, nullptr};
        ForEachEntity(MatchScriptId, &search);
        if (search.found != nullptr) {
            OccupantTargetRequest request;
            request.handle = search.found->GetHandle();
            // The mode is passed unchanged: the default 1 requests seat index 1.
            request.seatIndex = mode;
            occupant->SetTarget(&request, 0, 0);
            // The seat capabilities the occupant reads are what its target's seats offer.
            if (const SeatedEntity* seated = SeatedEntity::Cast(search.found))
                std::copy(std::begin(seated->offers), std::end(seated->offers), occupant->capabilities.bytes);
            // From here the policy's IsOccupying answers true, including during the entry calls
            // below.
            policy.state.occupied = 1;
            // A carrier is ridden from one of its entry points: the entry begins once the
            // occupant says it may enter.
            if (OccupantComponent::HandleToTaggedEntity(occupant->target) != nullptr && occupant->CanEnter())
                occupant->BeginEntry(0);
        }
    }
    occupant->Update();
}

void OccupantHolder::HandleOwnerMessage(NamedMessage* message) {
    if (occupant != nullptr) occupant->HandleMessage(message);
}
