// The gates of a character's knowledge container: which perceived descriptors it takes, and the
// two owner gates its tick keeps as Flags bits 1 and 2.

#include "behaviour/behaviour_module.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "engine/actors/held_item.h"
#include "engine/players/player_index.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/tracked_record.h"

namespace {

// Item data property bits the first gate reads: a participant's item without its ready bit
// held by the owner, and the items that hold their owner back.
constexpr uint64_t kReadyBit = uint64_t{1} << 55;
constexpr uint64_t kHoldsOwnerBits = (uint64_t{1} << 32) | (uint64_t{1} << 51);
// The team the first gate asks the owner's relation to.
constexpr uint8_t kGateTeam = 2;

const HeldItem* HeldItemOf(const WorldEntity* entity) {
    return entity != nullptr ? static_cast<const HeldItem*>(entity->GetHeldItem()) : nullptr;
}

// An item without a definition reads as having no property bits, so the first gate treats it as
// not ready but also as not holding its owner back.
uint64_t PropertyWord(const HeldItem* item) {
    const HeldItemDefinition* definition = HeldItem::GetDefinition(item);
    return definition != nullptr ? definition->flagWord : 0;
}

// Closed may-act gate, the held behaviour state, or a shut permission gate under the switch.
bool CommonGateShut(const Character* owner) {
    // The owner is used without a null test, so both gates check it before calling here.
    if (EntityOf(owner)->IsOutOfAction()) return true;
    const BehaviourStateRecord* state = BehaviourStateOf(owner);
    // A character without a behaviour state record passes this test.
    if (state != nullptr && (state->flags & CharacterKnowledge::kGatesHeldStateFlag) != 0) return true;
    return KnowledgeSwitches::permissionSwitch != 0 && !IsCharacterActionAllowed(owner);
}

// A missing owner counts as stopped. Accepts relies on this, because a forced record gets past its
// owner test with a null owner.
bool ClockStopped(const WorldEntity* owner) {
    return owner == nullptr || ClockOf(owner)->rate == 0.0f;
}

}  // namespace

// The order of the tests decides what a record can bypass. One that matches nothing is taken
// before the owner or the flags are looked at, while a resync record skips only the owner test and
// is still refused under the external override.
bool CharacterKnowledge::Accepts(const TrackedRecord* d) {
    bool forced = false;
    const uint64_t type = d != nullptr ? d->TypeHash() : 0;
    if (type == kTrackedRecordBTypeHash) {
        const auto* b = static_cast<const TrackedRecordB*>(d);
        if ((b->flags2 & TrackedRecordB::kMatchesNothing) != 0) return true;
        forced = (b->flags & TrackedRecordB::kResync) != 0;
    }
    const Character* owner = CastToCharacter(Owner.Resolve());
    if (!forced && (owner == nullptr || !CanCharacterActNow(owner))) return false;
    if ((Flags & kExternalOverride) != 0) return false;
    const bool paused = ClockStopped(EntityOf(owner));
    // A null record has met the owner and override tests by now, so passing null asks whether the
    // container takes records at all.
    if (d == nullptr) return true;
    switch (type) {
        case kTrackedRecordATypeHash: {
            if (owner != nullptr && (EntityOf(owner)->flags & kRefusesEventsFlag) != 0) return false;
            EntityHandle subject;
            // A character takes no type A record about itself.
            if (*d->GetSubjectHandle(&subject) == Owner) return false;
            return !paused;
        }
        // These two types wait only for a running clock; the event refusal flag and the subject
        // test apply to type A alone.
        case kTrackedRecordDTypeHash:
        case kTrackedRecordETypeHash:
            return !paused;
        default:
            return true;
    }
}

bool CharacterKnowledge::OwnerGateB() const {
    const Character* owner = CastToCharacter(Owner.ResolveAndTouch());
    return owner != nullptr && !CommonGateShut(owner);
}

// Opens with the same tests as OwnerGateB, and each later test can only shut the gate, so for the
// same state this gate is never open while the other is shut.
bool CharacterKnowledge::OwnerGateA() const {
    Character* owner = CastToCharacter(Owner.ResolveAndTouch());
    if (owner == nullptr || CommonGateShut(owner) || IsCharacterBusy(owner) || IsCharacterCarried(owner))
        return false;
    if (BehaviourModule* module = ActiveModuleOf(owner); module != nullptr && !module->PermitsAction())
        return false;
    // A participant's item that is not ready, used by the owner.
    for (int32_t i = 0; const WorldEntity* participant = GetPlayerCharacterByIndex(i, 0); ++i) {
        // The loop ends at the first index without a player character, so higher indices are not
        // visited.
        const HeldItem* item = HeldItemOf(participant);
        if (item == nullptr || (PropertyWord(item) & kReadyBit) != 0) continue;
        if (item->user.ResolveAndTouch() == EntityOf(owner)) return false;
    }
    if (TeamRelations::Test(EntityOf(owner)->team, kGateTeam)) {
        bool held = false;
        VisitActiveEntries([&](KnowledgeEntryBase* entry) {
            // The flag is rewritten for each entry, so the visit has to end on the first match or
            // a later entry would overwrite it.
            held = entry->QueryA() != -1 && entry->GetMode() == 3 && entry->StateTestH();
            return !held;
        });
        if (held) return false;
    }
    const HeldItem* item = HeldItemOf(EntityOf(owner));
    const bool usedByOwner = item != nullptr && HeldItem::GetUserA(item) == EntityOf(owner);
    // A holding bit shuts the gate whoever uses the item, while an item in use shuts it only when
    // the owner is its user.
    if (item != nullptr &&
        ((PropertyWord(item) & kHoldsOwnerBits) != 0 || (HeldItem::IsInUse(item) && usedByOwner)))
        return false;
    const auto* table = static_cast<const CharacterComponentTable*>(EntityOf(owner)->componentTable);
    if (table == nullptr) return true;
    const ActivityComponent* activity = CharacterComponentTable::GetActivityComponent(table);
    // An active activity is not enough by itself: the owner must also be the held item's user. An
    // item that is both used by the owner and in use has already returned above, so this catches
    // one that is not in use.
    return !(activity != nullptr && activity->IsActive() && usedByOwner);
}
