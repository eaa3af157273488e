// Questions modules and the per-frame update ask a character about its state: option bits,
// its type, its animation, how long to wait by how many of its group hold the delay key,
// whether a coordinated member can reach its target, and whether its action block still holds.

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/animation/animation.h"
#include "engine/core/game_time.h"
#include "engine/core/random.h"
#include "engine/world/blocked_state.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

constexpr uint8_t kOptionFlag7 = 0x80;  // busyFlags2
constexpr uint64_t kClosingStates[] = {0x153a1d81ae0725e, 0x4014f925a08db18c, 0x65901d10a23ccbf2,
                                       0xdfe364d210123a3b};
constexpr float kProgressLimit = 0.9f;
// Without a state object the graph counts as all the way through.
constexpr float kFullProgress = 1.0f;

constexpr uint64_t kDelayKey = 0xd75af9d2df7c4ed8;
constexpr float kDefaultDelay = 2.0f;
struct DelayBand {
    int32_t upTo;  // the last holder count of the band
    float span;
    float base;
};
constexpr DelayBand kDelayBands[] = {
    {2, 1.0f, 1.0f}, {5, 2.0f, 2.0f}, {8, 2.0f, 4.0f}, {INT32_MAX, 4.0f, 6.0f}};

constexpr uint64_t kReachModuleId = 0xf7ca8952742d0638;

constexpr GameTime kBlockHeldFor = GameTime{150} << 32;
constexpr GameTime kBlockGoneAfter = GameTime{450} << 32;
constexpr int32_t kBlockLevelWithoutType4 = 3;

}  // namespace

bool Character::IsOptionFlag7Set(const Character* character) {
    return (BusyFlags2(character) & kOptionFlag7) != 0;
}

bool Character::IsTypeKind4578(const Character* character) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    if (record == nullptr) return false;
    const int32_t type = record->typeCode;
    return type == 4 || type == 5 || type == 7 || type == 8;
}

bool Character::IsGraphStateProgressed(const Character* character) {
    const AnimationComponent* animation = Entity::GetAnimationComponent(character);
    const uint64_t state = AnimationComponent::GetGraphBStateId(animation);
    bool closing = false;
    for (const uint64_t id : kClosingStates) closing = closing || id == state;
    if (!closing) return false;
    const AnimationState* current = AnimationComponent::GetGraphBCurrentState(animation);
    const float progress = current != nullptr ? current->GetTime() : kFullProgress;
    return progress > kProgressLimit;
}

GameTime* Character::RandomDelayByLevel(const Character* character, GameTime* out) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    const int32_t holders =
        coordinator != nullptr ? ActorCoordinator::CountRoleHolders(coordinator, kDelayKey) : 0;
    if (holders == 0) {
        *out = SecondsToTime(kDefaultDelay);
        return out;
    }
    const DelayBand* band = kDelayBands;
    while (holders > band->upTo) ++band;
    *out = SecondsToTime(RandomFloat01() * band->span + band->base);
    return out;
}

bool Character::AnyCoordinatedMemberCanReach(const Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    if (coordinator == nullptr) return false;
    for (const EntityHandle* h = MemberHandleSet::Begin(&coordinator->members);
         h != MemberHandleSet::End(&coordinator->members); ++h) {
        const Character* member = Cast(h->ResolveAndTouch());
        if (member == nullptr) continue;
        uint64_t module = 0;
        if (*GetActiveModuleId(member, &module) != kReachModuleId) continue;
        if (CharacterVariantA::CastAny(const_cast<Character*>(member)) == nullptr) return true;
        const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(member);
        if (record == nullptr || !record->HasPosition()) continue;
        HandleAndTransform known;
        HandleAndTransform::Init(&known);
        if (NavTestPoint(member, record->GetPosition(&known)->transform.position, 0)) return true;
    }
    return false;
}

bool Character::TestBlockedWindow(const Character* character, int32_t level, int32_t type,
                                  int32_t /*extra*/) {
    if (!character->IsActionBlocked()) return false;
    if (type >= 0 && type <= 2 && level < character->blockedLevel) return false;
    if (type == 3) return false;
    if (type == 4 && character->blockedLevel == kBlockLevelWithoutType4) return false;
    if (character->blockedStamp == kNeverTime) return true;
    const GameTime age = NowOf(character) - character->blockedStamp;
    if (age > kBlockGoneAfter) return false;
    if (age < kBlockHeldFor) return true;
    return BlockedState::IsActive(character->blockedState);
}
