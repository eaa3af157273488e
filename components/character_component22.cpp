/*
 * Plays the actions of one entity type on two players, a main one and a layered one, using a
 * variant drawn at creation. The variant plays set a bit in runFlags, and the frame's update
 * clears it once the player has left its playing state, so the bits can trail the players until
 * that update runs. The block mask reads the main bit after asking the owner's module and held
 * item. Begun actions are tracked by id, apart from the players.
 */
#include "components/character_component22.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "character/class/character_type_ref.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/core/random.h"
#include "engine/interaction/action_report.h"
#include "engine/memory/memory.h"
#include "engine/motion/motion_mode.h"
#include "engine/world/entity_state.h"
#include "world/tracker/tracker_queries.h"

CharacterComponent22* CharacterComponent22::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent22));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent22));
    auto* component = new (block) CharacterComponent22();
    component->entity = EntityOf(character);
    component->runFlags &= static_cast<uint8_t>(~(kMainRunning | kLayerRunning));
    Reroll(component);
    return component;
}

void CharacterComponent22::Reroll(CharacterComponent22* c) {
    // Only the low two bits change, and the draw modulo 3 keeps them inside the three entries of
    // kVariantActions. With variant 7 and a draw of 5, the kept part is 4 and 5 % 3 is 2, so the
    // result is 6 and the index 2.
    c->variant = static_cast<uint8_t>((c->variant & ~3) | (RandomUInt() % 3));
}

bool CharacterComponent22::PlayAction(CharacterComponent22* c, uint64_t clip, uint64_t action, int32_t kind) {
    const Character* owner = CastAnyToCharacter(c->entity);
    if (owner == nullptr || ArchetypeKeyOf(owner) != kOwnerType) return false;
    Entity::PrepareAnimation(c->entity, clip, 0);
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &c->entity->transform);
    AnimActionPlayer::ClearTarget(&c->mainPlayer);
    AnimActionPlayer::Play(&c->mainPlayer, Entity::GetAnimationComponent(c->entity), action, &params, kind);
    // The record comes after Play because it carries the id the main player holds once this action
    // was requested.
    ActionReport record;
    ActionReport::SetAction(&record, c->mainPlayer.id, action);
    Entity::PostActionRecord(c->entity, record);
    return true;
}

bool CharacterComponent22::PlayVariant(CharacterComponent22* c) {
    if (!PlayAction(c, GetVariantAction(c), kVariantPlayAction, 3)) return false;
    c->runFlags |= kMainRunning;
    return true;
}

// Unlike PlayVariant, this hands the variant action itself to the player, with no owner type test
// and no action record.
bool CharacterComponent22::PlayLayerVariant(CharacterComponent22* c) {
    TargetParams params;
    TargetParams::Init(&params);
    params.mode() = 2;
    AnimActionPlayer::Play(&c->layerPlayer, Entity::GetAnimationComponent(c->entity), GetVariantAction(c),
                           &params, 258);
    c->runFlags |= kLayerRunning;
    return true;
}

uint64_t CharacterComponent22::GetMappedVariantClip(const CharacterComponent22* c) {
    // The first column repeats kVariantActions, so a change there needs one here. The search goes
    // by the mapped key, not by the variant: a graph that maps variant 0's action to variant 1's
    // key yields the clip of the second row.
    static constexpr uint64_t kClipOf[3][2] = {{0x52d4707d5395d822, 0xe99829cd82c8f00a},
                                               {0xd2354b6afbc89080, 0xed22e397d516f55c},
                                               {0x3504bdecc3b463bf, 0x7ab3e909564d7451}};
    const AnimationComponent* animation =
        c->entity != nullptr ? Entity::GetAnimationComponent(c->entity) : nullptr;
    if (animation == nullptr) return 0;
    const uint64_t mapped = AnimationComponent::MapKey(animation, GetVariantAction(c));
    for (const auto& [key, clip] : kClipOf)
        if (key == mapped) return clip;
    return 0;
}

// Leaves kMainRunning alone, so this play does not by itself make BlockMask report a running main
// action.
bool CharacterComponent22::PlayRandomStart(CharacterComponent22* c) {
    if (Entity::GetMotionMode(c->entity) != 0) Entity::SetMotionMode(c->entity, 0, -1);
    TargetParams params;
    TargetParams::Init(&params);
    params.startTime = RandomFloat01();
    AnimActionPlayer::Play(&c->mainPlayer, Entity::GetAnimationComponent(c->entity), kRandomStartAction,
                           &params, 0);
    return true;
}

// The run bits stay as they are here; a later Update drops them once the players no longer play.
void CharacterComponent22::StopAll(CharacterComponent22* c) {
    AnimActionPlayer::Stop(&c->mainPlayer);
    AnimActionPlayer::Abort(&c->layerPlayer);
}

void CharacterComponent22::Update(CharacterComponent22* c) {
    AnimActionPlayer::Update(&c->mainPlayer);
    AnimActionPlayer::Update(&c->layerPlayer);
    if (c->mainPlayer.state != AnimActionPlayer::kPlaying) c->runFlags &= static_cast<uint8_t>(~kMainRunning);
    if (c->layerPlayer.state != AnimActionPlayer::kPlaying)
        c->runFlags &= static_cast<uint8_t>(~kLayerRunning);
}

void CharacterComponent22::FrameWork() {
    ComponentFrameWork::Note(22);
    Update(this);
}

uint64_t CharacterComponent22::BlockMask(const CharacterComponent22* c) {
    Character* owner = CastAnyToCharacter(c->entity);
    if (owner == nullptr) return 0;
    if (SendToCharacterModule(owner, kBlockQueryMessage)) return 0x400000;
    if (const auto* item = static_cast<const HeldItem*>(EntityOf(owner)->GetHeldItem())) {
        const CharacterTypeRecord* type = TypeRecordOf(owner);
        // A missing type record gives -1, which matches no kind below, so such an owner falls
        // through to the run bit.
        const int32_t kind = type != nullptr ? type->typeCode : -1;
        if (kind == 4 && (IsDescriptorKind20(item) || !HeldItem::IsActive(item))) return 0x100000;
        if ((kind == 7 || kind == 8) && IsDescriptorKind20(item)) return 0x200000;
    }
    return (c->runFlags & kMainRunning) != 0 ? 0x400000000 : 0;
}

bool CharacterComponent22::BeginAction(uint64_t id, uint64_t record) {
    if (id == 0) return false;
    StartAction(id);
    runningAction = id;
    runningRecord = record;
    ++actionsBegun;
    return true;
}

bool CharacterComponent22::EndAction(uint64_t id) {
    // The zero test keeps EndAction(0) from succeeding while nothing runs, and an outdated id
    // leaves the newer action in place.
    if (runningAction == 0 || runningAction != id) return false;
    runningAction = 0;
    runningRecord = 0;
    Reset();
    return true;
}
