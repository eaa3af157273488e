// The held item's reactions and the concern test: when the character's item answers a player
// closing in or the tracked entity's own item use, and which known entities the character
// must heed now. Each test stops at its first deciding condition, in the written order.

#include <cmath>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "components/character_component3.h"
#include "components/hit_reaction_component.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/interaction/item_definitions.h"
#include "engine/players/player_entities.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/hits/hit_reactions.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

uint8_t g_itemReactionSwitch = 0;

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr GameTime kFreshRecord = 30 * kUnit;
// The category of a carried item that leaves the reactions free to run.
constexpr uint8_t kReactingCategory = 18;
// The player's current item must be ready (definition flag 0x400) and slow and short enough.
constexpr uint32_t kReadyItemFlag = 0x400;
constexpr float kUseThreshold = 6.0f;
// Both the player's facing and its motion must point at the character at least this much.
constexpr float kApproachThreshold = 0.7f;
// The tracked entity must stand within this distance for reaction B.
constexpr float kReactionDistance = 5.0f;
constexpr ComponentFlagWord kBlocksReactionA{0, 0x9b};
constexpr ComponentFlagWord kBlocksReactionB{0, 0x9f};
constexpr uint64_t kReactionAEvent = 0x6c694c54cd588152;
constexpr uint64_t kReactionBEvent = 0x5a19721fefa0b66f;
constexpr uint64_t kReactionBRecord = 0x48372f989dc9d75a;
constexpr int32_t kReactionAKind = 4;
constexpr int32_t kReactionAFlags = 512;
constexpr int32_t kReactionBKind = 2;
constexpr int32_t kReactionBFlags = 0x800000;

// Concern: the item flags that keep a shared item's other user in view, the item category and
// kind that need no one heeded, and the record kinds and ages the test reads.
constexpr uint32_t kSharedUseBit = 51;
constexpr uint32_t kEngagingItemFlag = 0x10;
constexpr uint8_t kUnheededCategory = 37;
constexpr uint8_t kUnheededKind = 20;
constexpr int32_t kSightedKind = 2;
constexpr int32_t kHeardKind = 3;
constexpr GameTime kCarrierAgeLimit = 10 * kUnit;
constexpr GameTime kReactionWindow = 600 * kUnit;
constexpr GameTime kHeardAge = 300 * kUnit;

GameTime AgeOf(const Character* c, const KnowledgeEntryBase* record) {
    GameTime stamp = kNeverTime;
    record->GetNewestStamp(&stamp);
    return stamp <= kNeverThreshold ? kFarFuture : NowOf(c) - stamp;
}

CharacterComponent3* ReactionComponentOf(const Character* c) {
    return dynamic_cast<CharacterComponent3*>(Character::GetComponentOfOwner(c, 3));
}

// Whether a component of the character's table carries every bit of `flags`; none does
// without a table.
bool ComponentsCarry(const Character* c, ComponentFlagWord flags) {
    return c->componentTable != nullptr && ComponentTable::HasFlags(c->componentTable, flags);
}

// The carried item is absent or of the category that lets reactions run.
bool CarriedItemAllows(const Character* c) {
    const auto* carried = static_cast<const WorldEntity*>(c->GetUseItem());
    return carried == nullptr || ItemDefinitions::Get(carried).category == kReactingCategory;
}

void TellCarriedItem(const Character* c, uint64_t event, const TypedValue& a1 = EmptyTypedValue(),
                     const TypedValue& a2 = EmptyTypedValue()) {
    const auto* carried = static_cast<const WorldEntity*>(c->GetUseItem());
    if (carried == nullptr) return;
    PostNamedMessage(c->GetHandle(), GetGlobalMessageQueue(), event, carried->GetHandle(), a1, a2);
}

HitReactionRequest ReactionRequest(const Character* c, int32_t kind, int32_t flags) {
    HitReactionRequest request{};
    request.source = c->GetHandle();
    request.reactionKind = flags;
    request.strength = kind;
    request.rate = 1.0f;
    request.sourceDistance = -1.0f;
    request.playerDistance = -1.0f;
    return request;
}

Vec4 LevelUnit(const Vec4& v) {
    Vec4 level{v.x, 0.0f, v.z, 0.0f};
    const float length = std::sqrt(Dot3(level, level));
    return length > 0.0f ? level * (1.0f / length) : Vec4{};
}

// The distinguished character closes in with a ready item: its controller is valid, its record
// fresh, its item ready and slow enough, and it faces and moves toward the character.
bool PlayerClosesIn(const Character* c) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || !PlayerEntities::HasPlayerClass(player)) return false;
    const PlayerController* controller = PlayerEntities::GetController(player);
    if (controller == nullptr || controller->valid == 0) return false;
    const KnowledgeEntryBase* record = ActorKnowledge::FindNewestByHandle(c->knowledge, player->GetHandle());
    if (record == nullptr || !record->IsKnown() || AgeOf(c, record) > kFreshRecord) return false;
    const HeldItem* item = controller->currentItem;
    if (item == nullptr || item->definition == nullptr || (item->definition->flags & kReadyItemFlag) == 0 ||
        item->hasUseState == 0 || item->useState.recordRadius * item->useState.speed > kUseThreshold)
        return false;
    if (ComponentsCarry(c, kBlocksReactionA)) return false;
    const Vec4 toCharacter = LevelUnit(c->transform.position - player->transform.position);
    return Dot3(LevelUnit(controller->facing), toCharacter) >= kApproachThreshold &&
           Dot3(LevelUnit(controller->motion), toCharacter) >= kApproachThreshold;
}

// The tracked entity, seen at most 30 units ago, starts a use of its own item that the
// character meets within the use's window.
const WorldEntity* TrackedUseToMeet(const Character* c) {
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(c);
    if (record == nullptr || AgeOf(c, record) > kFreshRecord) return nullptr;
    const WorldEntity* entity = record->GetSubjectEntity();
    if (entity == nullptr) return nullptr;
    const auto* item = static_cast<const HeldItem*>(entity->GetHeldItem());
    if (item == nullptr || item->definition == nullptr || HeldItem::GetUserA(item) != entity) return nullptr;
    const HeldItemDefinition* definition = item->definition;
    if (definition->useStates == nullptr || definition->useStateCount < 1) return nullptr;
    const Vec4 toCharacter = c->transform.position - entity->transform.position;
    if (Dot3(toCharacter, toCharacter) > kReactionDistance * kReactionDistance) return nullptr;
    const Vec4 facing = LevelUnit(Transform::Rotate(&entity->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
    return Dot3(facing, LevelUnit(toCharacter)) >= definition->useStates[0].windowCos ? entity : nullptr;
}

float DistanceBetween(const WorldEntity* a, const WorldEntity* b) {
    const Vec4 d = a->transform.position - b->transform.position;
    return std::sqrt(Dot3(d, d));
}

// Whether the held item leaves the entity out of the character's concern.
bool ItemMakesIrrelevant(const Character* c, const WorldEntity* entity) {
    const auto* item = static_cast<const HeldItem*>(c->GetHeldItem());
    if (item == nullptr) return false;
    if (item->kind == kUnheededKind) return true;
    const HeldItemDefinition* definition = item->definition;
    if (definition == nullptr) return false;
    if (definition->category == kUnheededCategory) return true;
    return HeldItem::GetUserA(item) == entity && HeldItem::GetUserB(item) == c &&
           (definition->flagWord >> kSharedUseBit & 1) == 0 && (definition->flags & kEngagingItemFlag) == 0;
}

// The kind-2 record's steps (a) to (e); false for a record the character may let go.
bool SightingConcerns(const Character* c, WorldEntity* entity, const KnowledgeEntryBase* record) {
    const GameTime age = AgeOf(c, record);
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    CarrierView carrier;
    if (Entity::AsCarrier(entity, &carrier)) {
        if (age < carrier.reactionDelay || age < SecondsToTime(definition->reactionDelays[0]) ||
            age < SecondsToTime(definition->reactionDelays[1]))
            return false;
        if (carrier.carrier != c->GetFallbackTrackedEntity() && age > kCarrierAgeLimit) return true;
    }
    if (definition->lookDelay >= 0.0f && age > SecondsToTime(definition->lookDelay)) return false;
    if (const CharacterComponent3* reactions = ReactionComponentOf(c);
        reactions != nullptr && HitReactionComponent::GetState(reactions) != nullptr) {
        GameTime last = kNeverTime;
        HitReactionComponent::GetLastStamp(reactions, &last);
        const GameTime known = record->IsKnown() ? NowOf(c) - age : NowOf(c) - kReactionWindow;
        if (last != kNeverTime && last - kReactionWindow < known) return true;
    }
    if (const WorldEntity* player = GetPlayerCharacter()) {
        uint8_t team = 0;
        record->GetSubjectTeam(&team);
        const KnowledgeEntryBase* own = ActorKnowledge::FindNewestByHandle(c->knowledge, player->GetHandle());
        if (TeamRelations::AreAllied(team, player->team) && own != nullptr && own->IsValid()) return true;
    }
    return record->Key != 0 && record->IsKnown() && age < kFreshRecord;
}

}  // namespace

void Character::TryItemReactionA(Character* c) {
    if (g_itemReactionSwitch != 0 || !HasDefinitionRecord(c)) return;
    const CharacterDefinition* definition = GetDefinitionRecord(c);
    if (!c->IsIdle() || c->IsVetoedByLink()) return;
    if (c->GetCurrentTarget() != nullptr || definition->reactionAForbidden != 0) return;
    CharacterComponent3* reactions = ReactionComponentOf(c);
    if (reactions == nullptr) return;
    const GameTime now = NowOf(c);
    if (c->reactionStampA != kNeverTime &&
        now - c->reactionStampA < SecondsToTime(definition->reactionADelay))
        return;
    if (!CharacterComponent3::CanBeInterrupted(reactions) || !CarriedItemAllows(c)) return;
    if (!PlayerClosesIn(c)) return;
    TellCarriedItem(c, kReactionAEvent);
    const HitReactionRequest request = ReactionRequest(c, kReactionAKind, kReactionAFlags);
    if (HitReactionComponent::TryStart(reactions, &request)) c->reactionStampA = now;
}

void Character::TryItemReactionB(Character* c) {
    if (GetDefinitionRecord(c)->reactionB == 0) return;
    if (ComponentsCarry(c, kBlocksReactionB)) return;
    CharacterComponent3* reactions = ReactionComponentOf(c);
    if (reactions == nullptr || !CharacterComponent3::CanBeInterrupted(reactions) || !CarriedItemAllows(c))
        return;
    const WorldEntity* entity = TrackedUseToMeet(c);
    if (entity == nullptr) return;
    TellCarriedItem(c, kReactionBEvent, TypedValue::MakeHandle(c->GetHandle()), TypedValue::MakeInt(1));
    HitReactionRequest request = ReactionRequest(c, kReactionBKind, kReactionBFlags);
    request.reactionName = kReactionBRecord;
    request.sourceDistance = DistanceBetween(entity, c);
    if (const WorldEntity* player = GetPlayerCharacter()) request.playerDistance = DistanceBetween(player, c);
    HitReactionComponent::TryStart(reactions, &request);
}

bool Character::IsEntityOfConcern(const WorldEntity* entity) const {
    if (entity == nullptr || ItemMakesIrrelevant(this, entity)) return false;
    if (carrierHandle.Resolve() != nullptr) return false;
    const KnowledgeEntryBase* record = ActorKnowledge::FindNewestByHandle(knowledge, entity->GetHandle());
    if (record == nullptr || IsBehindEntity(entity, this)) return true;
    if (record->Kind == kSightedKind) return SightingConcerns(this, const_cast<WorldEntity*>(entity), record);
    if (record->Kind == kHeardKind) return AgeOf(this, record) >= kHeardAge;
    return true;
}
