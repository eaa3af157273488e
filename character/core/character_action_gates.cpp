// Whether a character may start an action, and whether it takes a request: the gates every
// character class shares before its own rules come on top.

#include "character/core/character_base.h"
#include "components/character_component17.h"
#include "components/character_component6.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/platform/session.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/world.h"
#include "navigation/character/module_list.h"
#include "options/local_player_team.h"

namespace {

constexpr uint64_t kPlayerRequesterType = 0x333dc56ddffd8ea0;
constexpr uint64_t kRootStateRequestBlock = 0x40;  // bit 6 of the root state flags
constexpr ComponentFlagWord kRequestGateFlags{0, 0x8000000};

// The slot-6 component is active while it plays its idle action.
bool IsSlot6Active(const ComponentTable* table) {
    const auto* idle = dynamic_cast<const CharacterComponent6*>(ComponentTable::Get(table, 6));
    return idle != nullptr && CharacterComponent6::IsPlaying(idle);
}

bool RefusesPlayer(const CharacterBase* c) {
    uint8_t playerTeam = 0;
    return TeamRelations::Test(c->team, *GetLocalPlayerTeam(&playerTeam)) ||
           (c->stateFlags & kRootStateRequestBlock) != 0;
}

}  // namespace

// Each test can only refuse, and the table comes first because the module list, the blocking part
// and the step component are all read from it.
bool CharacterBase::CanStartAction() const {
    const ComponentTable* table = componentTable;
    if (table == nullptr) return false;
    const bool idleActive = IsSlot6Active(table);
    const ModuleList modules = ModuleList::FromTable(table);
    // Playing the idle action lifts only the refusal by a flagged module; the tests below still
    // apply.
    if (ModuleList::AnyFlag(&modules) && !idleActive) return false;
    if (table->blockingPart.active != 0) return false;
    if (IsCarried() || IsStateFlagF() || IsStateBlockB() || IsInOverrideState()) return false;
    const auto* step = dynamic_cast<const CharacterComponent17*>(ComponentTable::Get(table, 17));
    // A character without component 17 passes, while one that has it must also be ready to step.
    return step == nullptr || step->IsReadyToStep(this);
}

bool CharacterBase::CanAcceptRequest(const WorldEntity* requester) const {
    if (IsNetworkedSession()) return false;
    // A null requester, or one of another type, skips the player test but not the rest.
    if (requester != nullptr && GetEntityTypeHash(requester) == kPlayerRequesterType && RefusesPlayer(this))
        return false;
    const ComponentTable* table = componentTable;
    if (table == nullptr || IsStateBlockC()) return false;
    const auto* item = static_cast<const HeldItem*>(GetHeldItem());
    // A single item not in use passes here and then counts as busy below.
    if (item != nullptr && (HeldItem::IsInUse(item) || item->count > 1)) return false;
    const bool flagged = ComponentTable::HasFlags(table, kRequestGateFlags);
    const bool busy = table->primaryPart.active != 0 || IsSlot6Active(table) || item != nullptr;
    // With the gate flags set, a request is taken only while the primary part, the slot-6
    // component or a held item occupies the character.
    if (flagged && !busy) return false;
    if (IsStateBlockB()) return false;
    // optionA overrides only the override state; the blocks tested above still refuse.
    return optionA != 0 || !IsInOverrideState();
}
