#include "character/class/character.h"

#include <cmath>

#include "character/class/character_world_hooks.h"
#include "engine/core/name_hash.h"
#include "engine/world/held_item.h"
#include "engine/world/world.h"
#include "knowledge/actor_knowledge.h"
#include "navigation/nav_agent.h"
#include "options/frame_state.h"

ClassDescriptor* Character::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        TypeRegistry::Register(&descriptor, nullptr, HashName64("Character"), Create, 0,
                               kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

// Registered from a static initialiser like every class, so the registry knows it at start-up.
static const ClassDescriptor* const kCharacterDescriptor = Character::Descriptor();

const TypeRecord* Character::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

void* Character::Create(void* /*argument*/, void* place) {
    return FactoryCreate<Character>(place);
}

Character::Character() {
    typeRecord = StaticType();
}

Character::~Character() {
    // A destroyed character leaves the world, so that no pool record outlives it.
    if (auto removeEntity = GetCharacterWorldHooks().removeEntity) removeEntity(this);
    delete knowledge;
}

Character* Character::Cast(WorldEntity* object) {
    if (object == nullptr || !IsOfClass(object->typeRecord, Descriptor())) return nullptr;
    return static_cast<Character*>(object);
}

void Character::TickKnowledge(Character* character, Character* self) {
    if (character->knowledge == nullptr) return;
    character->knowledge->Tick(self);
}

void Character::WorldStep(Character* character) {
    character->MovementStep();
    character->activeOrHolding = character->IsActive() || character->GetHeldItem() != nullptr ? 1 : 0;
    NavAgentRecord* agent = character->navAgent;
    if (agent != nullptr && agent->stepRequested != 0)
        NavigationService::StepAgent(agent, character->transform.position, GetFrameTime());
}

Transform* Character::ComputeGoalPointAndFacing(const Character* character, Transform* out, float lookAhead,
                                                uint64_t* outMeshRef, uint64_t* outPolyRef) {
    if (outMeshRef != nullptr) *outMeshRef = 0;
    if (outPolyRef != nullptr) *outPolyRef = 0;
    const Vec4 forward = Transform::Rotate(&character->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    float dx = forward.x;
    float dz = forward.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 1e-6f) {
        dx /= length;
        dz /= length;
    } else {
        // Facing straight up or down: fall back to +z.
        dx = 0.0f;
        dz = 1.0f;
    }
    const Vec4& p = character->transform.position;
    out->position = {p.x + dx * lookAhead, p.y, p.z + dz * lookAhead, p.w};
    const float halfYaw = 0.5f * std::atan2(dx, dz);
    out->rotation = {0.0f, std::sin(halfYaw), 0.0f, std::cos(halfYaw)};
    return out;
}

KnowledgeEntry* Character::GetSecondaryKnowledgeRecord(const Character* character) {
    return character->knowledge == nullptr ? nullptr : character->knowledge->GetSecondaryRecord();
}

bool Character::NavTestPoint(const Character* character, const Vec4& point, int32_t flag) {
    return character->navAgent != nullptr && NavigationService::TestPoint(character->navAgent, point, flag);
}

bool Character::IsEntityKnownWithin(const Character* character, const WorldEntity* other, float seconds) {
    if ((character->behaviourStateFlags & kKnowsAllFlag) != 0 && character->variantSelector != nullptr)
        return true;
    if (character->knowledge == nullptr || other == nullptr) return false;
    const KnowledgeEntry* entry =
        ActorKnowledge::FindNewestByHandle(character->knowledge, other->GetHandle());
    if (entry == nullptr) return false;
    return entry->IsKnownWithin(-1, SecondsToTime(seconds), GetFrameTime());
}

namespace {
// Use progress counts as reaching the threshold within this much.
constexpr float kEngageTolerance = 1.0f / 1024.0f;

bool IsItemEngagedFor(const HeldItem* item, const Character* character) {
    if (item == nullptr || item->definition == nullptr) return false;
    WorldEntity* holder = item->holder.ResolveAndTouch();
    if (holder != character) return false;
    const HeldItemDefinition* definition = item->definition;
    if ((definition->flags & HeldItemDefinition::kEngagesWhenUsed) != 0) {
        if (HeldItem::IsShared(item)) return true;
        float progress = 0.0f;
        const bool hasUse = HeldItem::GetUseProgress(item, character, &progress);
        if ((definition->flags & HeldItemDefinition::kUsesThreshold) != 0 &&
            item->hasEngagementProperty != 0 && hasUse &&
            progress >= HalfToFloat(item->engagementThreshold) - kEngageTolerance)
            return true;
    }
    return definition->category == HeldItemDefinition::kAlwaysEngagedCategory ||
           definition->alwaysEngaged != 0;
}
}  // namespace

bool Character::IsOwnedHeldItemEngaged(const Character* character) {
    if (IsItemEngagedFor(static_cast<const HeldItem*>(character->GetHeldItem()), character)) return true;
    const WorldEntity* distinguished = GetPlayerCharacter();
    return distinguished != nullptr &&
           IsItemEngagedFor(static_cast<const HeldItem*>(distinguished->GetHeldItem()), character);
}

bool Character::IsKnowledgeSetFlag1(const Character* character) {
    return character->knowledge != nullptr && (character->knowledge->flags & 0x02) != 0;
}

void Character::FrameStep(Character* character) {
    character->frameFlags |= 1u;
    character->HoldOffFrames = character->HoldOffFrames > 0 ? character->HoldOffFrames - 1 : 0;
    character->PhaseTwoWork();
}
