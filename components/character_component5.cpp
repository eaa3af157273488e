#include "components/character_component5.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "character/class/character.h"
#include "components/component_frame_work.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "options/frame_state.h"

uint8_t HeldItemSwitches::gItemEventsOff = 0;
uint8_t HeldItemSwitches::gSnapshotsOn = 1;

namespace {

constexpr uint64_t kHoldMessage = 0xbda71a94118a1124;
constexpr uint64_t kOverlayKeyA = 0x125083191daf6f61;
constexpr uint64_t kOverlayKeyB = 0x7360eecc9b38343d;
constexpr uint64_t kOverlayActionA = 0x2de936907044745a;
constexpr uint64_t kOverlayActionB = 0xb90ef7503848e274;
// The graph states in which the item pose may play.
constexpr uint64_t kItemPoseStates[] = {
    0x1024e0e2a79e3e56, 0x13a502694dd73bb9, 0x2484ec18b3a1532f, 0x3030050678a0ea2f, 0x43b09df1f5147134,
    0x47b273febc8322d6, 0x589f08aed8fc1c8d, 0x5b307db6716479b4, 0x5e47e4346a261837, 0x7c059a9edce432cb,
    0x84aa14cda7af5eaf, 0x9392eb2c583b741e, 0x9dc3629935912339, 0xd72271400c262898, 0xd829b4a95cdb8756,
    0xe181ecaad3dd6ed0, 0xec90900dab89eb75, 0xf0399f492346c01e};

struct ItemStateTable {
    std::mutex mutex;
    std::unordered_map<uint64_t, uint64_t> keys;
};
ItemStateTable& States() {
    static ItemStateTable* const table = new ItemStateTable;
    return *table;
}

int64_t FrameNumber() {
    const FrameState* state = GetFrameState();
    return state != nullptr ? static_cast<int64_t>(state->frameCounter) : 0;
}

void SetPoseParameter(CharacterComponent5* c, float value) {
    AnimParameter* parameter = AnimationComponent::FindParameter(Entity::GetAnimationComponent(c->entity),
                                                                 CharacterComponent5::kPoseParameter);
    if (parameter != nullptr)
        AnimParameter::SetFloat(parameter, value, CharacterComponent5::kPoseBlendTime, 0);
}

bool InItemPoseState(const CharacterComponent5* c) {
    const AnimState* node =
        AnimGraph::GetActiveState(AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity)));
    if (node == nullptr) return false;
    for (uint64_t state : kItemPoseStates)
        if (state == node->nameHash) return true;
    return false;
}

// Lets the item go from the hand; the handle stays for the caller to clear.
void Release(CharacterComponent5* c, const EntityHandle& item) {
    if (item.Resolve() != nullptr) ++c->releases;
}

bool EventsApply(const CharacterComponent5* c) {
    return HeldItemSwitches::gItemEventsOff == 0 && c->requestState != 0;
}

bool Ready(const CharacterComponent5* c) {
    return c->requestState == 16 || c->requestState == 5;
}

}  // namespace

namespace ItemStates {
void Set(uint64_t typeId, uint64_t key) {
    const std::lock_guard guard(States().mutex);
    States().keys[typeId] = key;
}
uint64_t Get(uint64_t typeId) {
    const std::lock_guard guard(States().mutex);
    const auto found = States().keys.find(typeId);
    return found != States().keys.end() ? found->second : CharacterComponent5::kNoItemState;
}
void Reset() {
    const std::lock_guard guard(States().mutex);
    States().keys.clear();
}
}  // namespace ItemStates

CharacterComponent5* CharacterComponent5::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent5));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent5));
    auto* component = new (block) CharacterComponent5();
    OnAttach(component, character);
    return component;
}

void CharacterComponent5::OnAttach(CharacterComponent5* c, Character* owner) {
    c->entity = owner;
    c->stateKey = 0;
    c->snapshot[0] = 0;
    c->requestState = 0;
    c->requestValue = 0;
    c->readyTime = 0.0f;
    c->markPointA = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
}

bool CharacterComponent5::HoldsAny(const CharacterComponent5* c) {
    return c->mainItem.Resolve() != nullptr || c->secondItem.Resolve() != nullptr;
}

void CharacterComponent5::SetHeldItem(CharacterComponent5* c, WorldEntity* item, uint64_t poseKey) {
    c->poseEnabled = poseKey != 0 ? 1 : 0;
    c->readyTime = 0.0f;
    if (poseKey != 0) {
        c->pendingPoseKey = poseKey;
    } else {
        c->poseStateKey = kDefaultPoseKey;
    }
    if (HoldsAny(c)) {
        c->linkB = item != nullptr ? item->GetHandle() : EntityHandle{};
        Release(c, c->mainItem);
        Release(c, c->secondItem);
        c->mainItem = EntityHandle{};
        c->secondItem = EntityHandle{};
        c->linkB = EntityHandle{};
    }
    c->mainItem = item != nullptr ? item->GetHandle() : EntityHandle{};
    c->poseAllowed = 0;
    AnimActionPlayer::Abort(&c->gesturePlayer);
    c->stateKey = 0;
}

void CharacterComponent5::ReleaseMainItem(CharacterComponent5* c, bool /*keep*/) {
    Release(c, c->mainItem);
    c->mainItem = EntityHandle{};
    c->releaseStamp = NowOf(c->entity);
    c->releaseWord = 0;
    c->poseAllowed = PoseNotBlocked(c) ? 1 : 0;
}

void CharacterComponent5::DropItems(CharacterComponent5* c, bool /*fromHand*/, bool keepPose) {
    Release(c, c->mainItem);
    Release(c, c->secondItem);
    c->mainItem = EntityHandle{};
    c->secondItem = EntityHandle{};
    if (!keepPose) SetPoseParameter(c, 0.0f);
}

void CharacterComponent5::DropAll(CharacterComponent5* c) {
    DropItems(c, true, false);
}

void CharacterComponent5::DropIfHolding(CharacterComponent5* c) {
    if (HoldsAny(c)) DropItems(c, false, false);
}

void CharacterComponent5::Update(CharacterComponent5* c) {
    const bool playing = AnimActionPlayer::IsPlaying(&c->gesturePlayer);
    c->playingEdge = playing ? 0 : c->playingNow;
    c->playingNow = playing ? 1 : 0;
    TypedValue answer;
    if (c->secondItem.Resolve() != nullptr)
        SendNamedMessage(&answer, EntityHandle{}, kHoldMessage, c->secondItem);
    const Character* owner = Character::CastAny(c->entity);
    uint64_t key = owner != nullptr ? ItemStates::Get(owner->typeKey) : kNoItemState;
    if (key == kNoItemState) key = 0;
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    if (key != c->overlayKey) {
        const uint64_t action = key == kOverlayKeyA   ? kOverlayActionA
                                : key == kOverlayKeyB ? kOverlayActionB
                                                      : 0;
        if (AnimParameter* parameter = AnimationComponent::FindParameter(animation, kOverlayParameter)) {
            if (action != 0) {
                TargetParams params;
                TargetParams::Init(&params);
                AnimActionPlayer::Play(&c->overlayPlayer, animation, action, &params, 2);
                AnimParameter::SetFloat(parameter, kParamFullValue, kOverlayBlendTime, 0);
            } else {
                AnimActionPlayer::Abort(&c->overlayPlayer);
                AnimParameter::SetFloat(parameter, 0.0f, kOverlayBlendTime, 0);
            }
        }
        c->overlayKey = key;
    }
    AnimActionPlayer::Update(&c->posePlayer);
    AnimActionPlayer::Update(&c->overlayPlayer);
    AnimActionPlayer::Update(&c->gesturePlayer);
    if (c->mainItem.Resolve() != nullptr) {
        AnimActionPlayer::Abort(&c->gesturePlayer);
    } else if (owner != nullptr) {
        AnimActionPlayer::Abort(&c->gesturePlayer);
        // With no item held the request word starts over.
        c->requestState = 0;
    }
    if (c->linkC.Resolve() != nullptr) SendNamedMessage(&answer, EntityHandle{}, kHoldMessage, c->linkC);
}

void CharacterComponent5::UpdatePose(CharacterComponent5* c) {
    if (!(c->poseEnabled != 0 && InItemPoseState(c))) c->pendingPoseKey = kNoPoseKey;
    if (c->pendingPoseKey != 0 && c->pendingPoseKey != c->poseStateKey) c->poseStateKey = c->pendingPoseKey;
    c->pendingPoseKey = 0;
    if (c->poseStateKey == c->resolvedPoseKey) return;
    c->resolvedPoseKey = c->poseStateKey;
    const bool plays = c->poseStateKey != kNoPoseKey && c->poseStateKey != kDefaultPoseKey &&
                       AnimActionPlayer::Play(&c->posePlayer, Entity::GetAnimationComponent(c->entity),
                                              c->poseStateKey, nullptr, 2);
    SetPoseParameter(c, plays ? kParamFullValue : 0.0f);
}

void CharacterComponent5::FrameWork() {
    ComponentFrameWork::Note(5);
    Update(this);
    UpdatePose(this);
}

bool CharacterComponent5::IsInItemPoseState(const CharacterComponent5* c) {
    return InItemPoseState(c);
}

bool CharacterComponent5::PoseNotBlocked(const CharacterComponent5* c) {
    static constexpr uint64_t kBlockingStates[2] = {0x28874edbe610815, 0xfc71d484cf33fc6};
    const AnimState* node =
        AnimGraph::GetActiveState(AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity)));
    return node == nullptr || (node->nameHash != kBlockingStates[0] && node->nameHash != kBlockingStates[1]);
}

bool CharacterComponent5::BusyOrPlaying(const CharacterComponent5* c) {
    if (AnimActionPlayer::IsPlaying(&c->gesturePlayer)) return true;
    const Character* owner = Character::CastAny(c->entity);
    return owner != nullptr && owner->IsBusy();
}

bool CharacterComponent5::RequestDone(const CharacterComponent5* c) {
    const int32_t s = c->requestState;
    if ((s >= 1 && s <= 4) || (s >= 7 && s <= 14) || s == 17) return false;
    if (s == 15) return true;
    return !(AnimActionPlayer::IsPlaying(&c->gesturePlayer) &&
             AnimActionPlayer::GetElapsed(&c->gesturePlayer) == 0.0f);
}

void CharacterComponent5::Mark(CharacterComponent5* c, uint64_t value, const Vec4& pointA,
                               const Vec4& pointB) {
    c->markValue = value;
    c->markPointA = pointA;
    c->markPointB = pointB;
    c->markStamp = NowOf(c->entity);
    c->markActive = 1;
}

bool CharacterComponent5::IsMarked(const CharacterComponent5* c, uint64_t value, GameTime maxAge) {
    return c->markActive != 0 && c->markValue == value && NowOf(c->entity) - c->markStamp < maxAge;
}

void CharacterComponent5::TakeSnapshot(CharacterComponent5* c, uint64_t word, uint64_t linked,
                                       uint64_t value) {
    if (HeldItemSwitches::gSnapshotsOn == 0) return;
    c->snapshot[0] = word;
    c->snapshot[1] = linked;
    c->snapshot[2] = value;
    c->snapshotFrame = FrameNumber();
}

bool CharacterComponent5::ReadSnapshot(CharacterComponent5* c, uint64_t out[3]) {
    if (c->snapshotFrame < 0 || c->snapshotFrame != FrameNumber()) return false;
    for (int32_t i = 0; i < 3; ++i) out[i] = c->snapshot[i];
    return true;
}

void CharacterComponent5::AddToCounter(CharacterComponent5* c, int32_t n) {
    c->counter = c->counter + n < 0 ? 0 : c->counter + n;
}

void CharacterComponent5::OnItemEventA(CharacterComponent5* c) {
    if (EventsApply(c)) c->requestState = 8;
}

void CharacterComponent5::OnItemEventB(CharacterComponent5* c) {
    if (EventsApply(c) && Ready(c)) c->requestState = 7;
}

void CharacterComponent5::OnItemEventVector(CharacterComponent5* c, bool second, const Vec4& vector) {
    if (!EventsApply(c) || !Ready(c)) return;
    c->requestState = second ? 10 : 9;
    c->requestVector = vector;
}

void CharacterComponent5::OnItemRequest(CharacterComponent5* c, int64_t value) {
    if (HeldItemSwitches::gItemEventsOff != 0 || c->requestState == 5) return;
    c->requestState = 2;
    c->requestValue = value;
}
