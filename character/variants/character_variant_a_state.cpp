// The state a variant-A character's animation stands in, and whether it is ready for what the
// engine asks of it.

#include "character/class/cue_binding.h"
#include "character/variants/character_variants.h"
#include "components/character_component5.h"
#include "engine/actors/entity_attachment.h"
#include "engine/core/global_mode.h"
#include "engine/data/data_ref.h"
#include "engine/data/keyed_vector.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// The states by what the character knows and does.
constexpr uint64_t kEngagedState = 0xc88c88f15b3a0028;
constexpr uint64_t kFollowState = 0x47b6f7f03d25ea6;
constexpr uint64_t kEscortState = 0x17cff00edee11d3c;
constexpr uint64_t kHeldState = 0xb7f997f07547c8a;
constexpr uint64_t kIdleState = 0x1c592b47e4bd162b;
constexpr uint64_t kAlertSeenState = 0xa1033c5e8cc2860;
constexpr uint64_t kAlertState = 0xffd458fe07e92abe;
constexpr uint64_t kSeenState = 0x77b62fe0bf57392;
// The global mode in which the player-team escort stays in its follow state.
constexpr int32_t kFollowMode = 3;
// Within this of its bound character, a character heading for module 50 follows it.
constexpr float kFollowDistanceSq = 25.0f;
constexpr int32_t kNoModule = 63;
// The placement kinds that hold a character at a post.
constexpr int32_t kPostKindA = 2;
constexpr int32_t kPostKindB = 3;
constexpr int32_t kTransitionCueLevel = 2;

// The readiness: the reference bone must lie this far along the character's forward axis.
constexpr float kReadyBoneLead = 0.0f;
// A gated character tagged for retirement is not ready once it has been this long in its state.
constexpr uint64_t kRetiringTag = 0xd049237343c44e47;
constexpr GameTime kRetiringSpan = GameTime{600} << 32;
// While the slot-5 component reports this kind the character answers its readiness itself.
constexpr int32_t kMessageReadyKind = 3;
constexpr uint64_t kReadyQueryMessage = 0xfb9eec331db83cc;

bool HasSecondary(const Character* c) {
    return c != nullptr && Character::GetSecondaryKnowledgeRecord(c) != nullptr;
}

// Whether the character's knowledge holds a newest record about the player's character that it
// has seen.
bool SeesPlayer(const Character* c) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || c->knowledge == nullptr) return false;
    const KnowledgeEntryBase* record = ActorKnowledge::FindNewestByHandle(c->knowledge, player->GetHandle());
    return record != nullptr && record->IsSeen();
}

uint64_t PrimaryState(const CharacterVariantA* c, const Character* bound) {
    uint64_t hash = kEngagedState;
    if ((c->worldFlags & Character::kPlayerTeamFlag) != 0) {
        if (GetGlobalMode() != kFollowMode) return kEscortState;
        hash = kFollowState;
    }
    if (bound != nullptr && c->pendingModuleIndex == 50 &&
        DistanceSquared3(bound->transform.position, c->transform.position) < kFollowDistanceSq)
        return kFollowState;
    if (c->GetSelectedRecord() != nullptr) return kEngagedState;
    // A character placed at a post while its cue player's flag is up is held there.
    const PlacementRecord* placement = Character::GetIndexedRecord(c);
    if (placement != nullptr && c->cuePlayer != nullptr && c->cuePlayer->moduleStampFlag != 0 &&
        (placement->kind == kPostKindA || placement->kind == kPostKindB))
        return kHeldState;
    return hash;
}

uint64_t OtherState(const CharacterVariantA* c, const Character* bound, int32_t kind) {
    const int32_t p = c->pendingModuleIndex;
    const int32_t q = bound != nullptr ? bound->pendingModuleIndex : kNoModule;
    if (!(((p != 13 && p != 24 && q != 13) || kind <= 4) && kind != 4)) return kIdleState;
    if (p == 56)
        return c->cueBinding != nullptr && c->cueBinding->value != 0 ? c->cueBinding->value : kIdleState;
    if ((c->worldFlags & Character::kPlayerTeamFlag) != 0) return kIdleState;
    const bool secondary = HasSecondary(c) || HasSecondary(bound);
    const bool seen = SeesPlayer(c);
    if (secondary || p == 57) return seen ? kAlertSeenState : kAlertState;
    return seen ? kSeenState : kIdleState;
}

// The reference bone's world place against the character's forward axis.
bool IsBoneAhead(const CharacterVariantA* c) {
    Transform bone;
    if (!Skeleton::GetBoneTransform(c->animationDriver.skeleton, c->referenceBoneIndex, &bone)) return true;
    const Vec4 forward = Transform::Rotate(&c->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 lead{bone.position.x - c->transform.position.x, bone.position.y - c->transform.position.y,
                    bone.position.z - c->transform.position.z, 0.0f};
    return lead.x * forward.x + lead.y * forward.y + lead.z * forward.z > kReadyBoneLead;
}

bool IsGatedReady(const CharacterVariantA* c) {
    if (GlobalModeFlag != 0) return false;
    if (HasTag(c, kRetiringTag) && c->GetElapsedTime() > kRetiringSpan) return false;
    if (Entity::IsStateSwitchPending(c)) return false;
    if (c->referenceBoneIndex == -1) return true;
    return IsBoneAhead(c);
}

// The character asks itself whether it is ready; without an answer the engine's action test
// decides.
bool IsReadyByMessage(CharacterVariantA* c) {
    TypedValue reply;
    SendNamedMessage(&reply, c->GetHandle(), kReadyQueryMessage, EntityHandle{});
    if (!reply.IsEmpty() && reply.LowByte() != 0) return true;
    return Entity::AcceptsAction(c);
}

bool SlotFiveReportsKind(const CharacterVariantA* c, int32_t kind) {
    const auto* component =
        dynamic_cast<const CharacterComponent5*>(ComponentTable::Get(c->componentTable, 5));
    return component != nullptr && component->lastRecordKind == kind;
}

bool IsReady(CharacterVariantA* c) {
    if (Character::IsInBlockingState(c)) return false;
    const EntityComponent* primary = Entity::GetMainComponent(c);
    if (primary != nullptr && EntityComponent::QueryState(primary, 0) == EntityComponent::kStateTriggered)
        return false;
    if (Entity::IsHeldByEngine(c)) return false;
    if (c->ActionGate()) return IsGatedReady(c);
    if (SlotFiveReportsKind(c, kMessageReadyKind)) return IsReadyByMessage(c);
    // The keyed store is read under its own lock: other jobs write it.
    TypedValue value;
    const uint64_t key = CharacterVariantA::kNotReadyKey;
    if (LockedKeyVector::TryGetValue(c->GetKeyedStore(), &key, &value) && value.GetInt() == 1) return false;
    Entity::CheckPose(c);
    return true;
}

}  // namespace

Character::StateHash* CharacterVariantA::SelectStateHash(StateHash* out, int32_t kind) {
    *out = StateHash{};
    const Character* bound = Character::Cast(boundCharacter.ResolveAndTouch());
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(this);
    const bool primary =
        (record != nullptr && !IsNotKnownOrStale(record->GetSubjectEntity()) && kind > 4) || kind == 3;
    out->hash = primary ? PrimaryState(this, bound) : OtherState(this, bound, kind);
    if (out->hash == kEngagedState && cueBinding != nullptr && cueBinding->value == kHeldState &&
        cuePlayer != nullptr && cuePlayer->cueTable != nullptr)
        CuePlayer::Play(cuePlayer, cuePlayer->cueTable->words[CueTableRecord::kTransitionCue], 0,
                        kTransitionCueLevel);
    GetCounts().stateHashes.fetch_add(1, std::memory_order_relaxed);
    return out;
}

bool CharacterVariantA::CheckReadiness() {
    const bool ready = IsReady(this);
    if (ready) GetCounts().readyAnswers.fetch_add(1, std::memory_order_relaxed);
    return ready;
}

void CharacterVariantA::CreateKeyedAttachments(SpawnResult* out) {
    Character::CreateKeyedAttachments(out);
    if (out->code != 0) return;
    if (EntityAttachment* second = EntityAttachment::Create()) {
        EntityAttachment::Bind(second, this, kSecondAttachmentKey);
        AddAttachment(second);
    }
    *out = SpawnResult{};
}
