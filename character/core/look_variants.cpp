/*
 * Picks the look table that fits a character's company, builds a look from that table and the
 * character's reaction animation name, and applies it to its animation record. ApplyOwnLookVariant
 * works out the company itself and hands it to ApplyLookVariant, which also takes a company chosen
 * by the caller.
 */
#include "character/core/look_variants.h"

#include "character/class/character.h"
#include "engine/actors/actor_capsule.h"
#include "engine/actors/held_item.h"
#include "engine/actors/player_focus.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/world/entity_state.h"
#include "engine/world/registered_class.h"
#include "engine/world/special_mark.h"
#include "engine/world/world.h"

namespace {

struct SelfDescribedClass {};

const char* PickTable(WorldEntity* other) {
    const WorldEntity* distinguished = GetPlayerCharacter();
    const char* table = distinguished != nullptr && distinguished->engineState != 0
                            ? LookVariants::kSecondTable
                            : LookVariants::kFirstTable;
    // The first match wins, so a character that is both marked special and of type code 16 gets
    // kTableA. No company, or company that is neither self-described nor a character, keeps the
    // table chosen from the distinguished character's engineState.
    if (other == nullptr) return table;
    if (LookVariants::IsSelfDescribed(other)) return LookVariants::kOwnTable;
    const Character* character = Character::Cast(other);
    if (character == nullptr) return table;
    if (Entity::IsMarkedSpecial(character)) return LookVariants::kTableA;
    if (Character::IsTypeCode16(character)) return LookVariants::kTableB;
    if (character->IsOfLookVariantClass()) return LookVariants::kTableC;
    return LookVariants::kTableD;
}

// Who the character is with: the distinguished character looking at it, else the other side
// of a carried item it shares, else the actor it tracks.
WorldEntity* ChooseCompany(Character* character) {
    WorldEntity* distinguished = GetPlayerCharacter();
    if (distinguished != nullptr && PlayerFocus::GetFocusEntity(distinguished) == character)
        return distinguished;
    if (const auto* item = static_cast<const HeldItem*>(character->GetHeldItem())) {
        WorldEntity* primary = HeldItem::GetUserA(item);
        WorldEntity* holder = HeldItem::GetHolder(item);
        // Both sides must be present and one of them must be this character; otherwise the tracked
        // entity decides.
        if (primary != nullptr && holder != nullptr) {
            if (primary == character) return holder;
            if (holder == character) return primary;
        }
    }
    return Entity::CastToActor(Character::GetTrackedEntity(character));
}

}  // namespace

ClassDescriptor* LookVariants::SelfDescribedDescriptor() {
    return FiledDescriptor<SelfDescribedClass, WorldEntity>(
        {kSelfDescribedTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

// Runs SelfDescribedDescriptor during static initialisation instead of leaving it to the first
// IsSelfDescribed call.
static const ClassDescriptor* const kSelfDescribedDescriptor = LookVariants::SelfDescribedDescriptor();

bool LookVariants::IsSelfDescribed(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, SelfDescribedDescriptor());
}

void Character::ApplyLookVariant(Character* character, WorldEntity* other) {
    AnimationRecord* record =
        AnimationComponent::GetAnimationRecord(Entity::GetAnimationComponent(character));
    // Without an animation record there is nothing to wear the look, so no name or table is worked
    // out.
    if (record == nullptr) return;
    uint64_t name = 0;
    character->GetReactionAnimationName(&name);
    AnimationRecord::ApplyLook(record, Look::Build(name, LookVariants::kFormat, PickTable(other)), 1);
}

void Character::ApplyOwnLookVariant(Character* character) {
    ApplyLookVariant(character, ChooseCompany(character));
}
