/*
 * Tracks the items a character holds, a main and a second one kept as entity handles, and drives
 * the pose, overlay and gesture clips and the controller request that go with them. Taking or
 * dropping an item changes the handles and leaves a pose key pending. FrameWork then runs once
 * through Update, which refreshes the clip players and the overlay, and UpdatePose, which binds
 * the item's sub graph and acts on the pending key. The request word is moved by the item event
 * handlers, read by the tests that allow or refuse an action, and cleared by Update when a
 * character's main item no longer resolves.
 */
#include "components/character_component5.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_type_ref.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/bodies/sub_graph_binding.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/memory.h"
#include "engine/navigation/surface_queries.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "tasks/controller_slots.h"
#include "world/tracker/tracker_queries.h"

// Mind the opposite senses: a non-zero value here turns the item event handlers off, while the two
// switches below turn their work on.
uint8_t HeldItemSwitches::gItemEventsOff = 0;
uint8_t HeldItemSwitches::gSnapshotsOn = 1;
uint8_t HeldItemSwitches::gItemControllerOn = 1;

namespace {

constexpr uint64_t kHoldMessage = 0xbda71a94118a1124;
// Item state A selects overlay action A and state B action B; a change to any other state ends the
// overlay.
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

// Item states filed by archetype key and shared by every component, so each access to the map
// takes the mutex.
struct ItemStateTable {
    std::mutex mutex;
    std::unordered_map<uint64_t, uint64_t> keys;
};
// The table is allocated on first use and not deleted, so it can still be used while other statics
// are destroyed at exit.
ItemStateTable& States() {
    static ItemStateTable* const table = new ItemStateTable;
    return *table;
}

// Without a frame state the answer is 0, so snapshots taken and read in that time all count as the
// same frame.
int64_t FrameNumber() {
    const FrameState* state = GetFrameState();
    return state != nullptr ? static_cast<int64_t>(state->frameCounter) : 0;
}

// A graph that lacks the pose parameter is passed over silently, so callers need not test for it.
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
void Release(CharacterComponent5* c, const EntityHandle& item, int32_t handCode, uint64_t reason) {
    // A handle that does not resolve is neither counted nor released. Because the handle is left
    // alone, a caller that fails to clear it would release the same item again.
    WorldEntity* entity = item.Resolve();
    if (entity == nullptr) return;
    ++c->releases;
    ReleaseItemFromHand(entity, c->entity, handCode, reason);
}

// The record of the item the owner holds, read for the main item while it is held.
const HeldItem* MainItemRecord(const CharacterComponent5* c) {
    // The handle only opens the gate; the record itself comes from the owner's entity. A second
    // item on its own therefore gives null here.
    if (c->mainItem.Resolve() == nullptr) return nullptr;
    const Character* owner = CastAnyToCharacter(c->entity);
    return owner != nullptr ? static_cast<const HeldItem*>(EntityOf(owner)->GetHeldItem()) : nullptr;
}

// The item's use state for the owner is one in which it may not be put away.
bool InLockedUse(const CharacterComponent5* c) {
    const HeldItem* record = MainItemRecord(c);
    // No record or no use state means not locked, so an empty hand passes this test.
    const UseState* use = record != nullptr ? HeldItem::GetUseState(record, c->entity) : nullptr;
    return use != nullptr && (use->phase == 17 || use->phase == 20);
}

bool OwnerActionBlocked(const CharacterComponent5* c) {
    const Character* owner = CastAnyToCharacter(c->entity);
    return owner != nullptr && IsCharacterActionBlocked(owner);
}

// The pose-less answer and the pose answer that holster and draw share.
bool CanChangeItem(const CharacterComponent5* c, bool holding, bool withGesture) {
    // The order decides: a locked use refuses even with a second item in hand, and a second item
    // passes whatever the pose. With poseAllowed at 0, no item held, no gesture playing and
    // requestState 17, holster (withGesture true) is allowed while draw is refused.
    if (InLockedUse(c)) return false;
    if (c->secondItem.Resolve() != nullptr) return true;
    if (c->poseAllowed == 0) {
        if (!withGesture) return holding;
        return AnimActionPlayer::IsPlaying(&c->gesturePlayer) || holding || c->requestState == 17;
    }
    if (!InItemPoseState(c)) return false;
    // A blocked owner stops the change only when nothing is held; an item already in hand can
    // still be changed.
    return holding || !OwnerActionBlocked(c);
}

int32_t TypeCode(const Character* owner) {
    const CharacterTypeRecord* type = TypeRecordOf(owner);
    // The -1 for a missing type record matches none of the codes compared in this code, 16 and 25.
    return type != nullptr ? type->typeCode : -1;
}

// The controller request the held item asks of slot 3, when the owner and its carrier let it.
void ActivateItemController(CharacterComponent5* c) {
    Character* owner = CastAnyToCharacter(c->entity);
    if (HeldItemSwitches::gItemControllerOn == 0 || owner == nullptr || ControllerSlotsOf(owner) == nullptr)
        return;
    ControllerRequest request;
    request.hasParams = 0;
    request.type = CharacterComponent5::kItemController;
    const Character* carrier = CastAnyToCharacter(CarrierHandleOf(owner)->Resolve());
    // With no carrier only the owner's own test applies. A carrier that may not use the slot
    // vetoes the request before the owner is asked.
    if (carrier != nullptr &&
        !CanCharacterUseControllerSlot(carrier, CharacterComponent5::kItemControllerSlot, request))
        return;
    if (!CanCharacterUseControllerSlot(owner, CharacterComponent5::kItemControllerSlot, request)) return;
    ControllerSlots::ActivateInBothBanks(ControllerSlotsOf(owner), CharacterComponent5::kItemControllerSlot,
                                         request, kDefaultControllerDuration);
    // Tells ReleaseMainItem that the slot needs a reset. The early returns above leave the flag as
    // it was.
    c->controllerSet = 1;
}

// A kind-16 owner keeps its gesture for an item linked on the engine side, or while its
// tracked knowledge names the linked entry.
bool KeepsGesture(const CharacterComponent5* c, const WorldEntity* item) {
    const Character* owner = CastAnyToCharacter(c->entity);
    if (owner == nullptr || TypeCode(owner) != 16) return false;
    // A linked item is enough by itself. A null item can still keep the gesture through the
    // tracked knowledge below.
    if (item != nullptr && item->linkRecord != nullptr) return true;
    const KnowledgeEntryBase* tracked = TrackedKnowledgeRecordOf(owner);
    return tracked != nullptr && tracked->Key == CharacterComponent5::kLinkedKnowledgeKey;
}

// The item id an item-pose table is keyed by; 0 for an entity that is no item.
uint64_t ItemIdOf(WorldEntity* item) {
    const ItemEntity* entity = ItemEntity::Cast(item);
    return entity != nullptr ? entity->component.itemId : 0;
}

// State 0 means that no request is open, so events are dropped. OnItemRequest does not use this
// test, which lets it open a request from state 0.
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
// A type that was not filed answers kNoItemState, which Update turns into key 0.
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
    // The order matters: zero the block, construct, then attach. Zeroing after the constructor
    // would wipe the defaults it had set.
    std::memset(block, 0, sizeof(CharacterComponent5));
    auto* component = new (block) CharacterComponent5();
    OnAttach(component, character);
    return component;
}

// The item handles, the clip players and the pose keys are not touched here; they keep what
// construction gave them.
void CharacterComponent5::OnAttach(CharacterComponent5* c, Character* owner) {
    c->entity = EntityOf(owner);
    c->stateKey = 0;
    c->snapshot[0] = 0;
    c->requestState = 0;
    c->requestValue = 0;
    c->readyTime = 0.0f;
    c->controllerSet = 0;
    c->spareWords[0] = 0;
    c->spareWords[1] = 0;
    c->auxiliaryValue[0] = 0;
    c->auxiliaryValue[1] = 0;
    c->markPointA = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
}

// linkC is not counted, although CanHolster does accept it as holding.
bool CharacterComponent5::HoldsAny(const CharacterComponent5* c) {
    return c->mainItem.Resolve() != nullptr || c->secondItem.Resolve() != nullptr;
}

// Swaps the main item: the old items are released first, then the new handle is stored and the
// controller and sub graph follow it. A null item just empties the hands.
void CharacterComponent5::SetHeldItem(CharacterComponent5* c, WorldEntity* item, uint64_t poseKey) {
    c->poseEnabled = poseKey != 0 ? 1 : 0;
    c->readyTime = 0.0f;
    if (poseKey != 0) {
        // The key is only left pending. UpdatePose adopts it on its next run if the item pose is
        // allowed then, and replaces it with kNoPoseKey if not.
        c->pendingPoseKey = poseKey;
    } else {
        c->poseStateKey = kDefaultPoseKey;
    }
    if (HoldsAny(c)) {
        // linkB names the incoming item only while the two releases run and is cleared straight
        // after them.
        c->linkB = item != nullptr ? item->GetHandle() : EntityHandle{};
        Release(c, c->mainItem, 0, kReleaseReason);
        Release(c, c->secondItem, 1, kReleaseReason);
        c->mainItem = EntityHandle{};
        c->secondItem = EntityHandle{};
        c->linkB = EntityHandle{};
    }
    // Must come before BindItemSubGraph, which resolves mainItem to find the sub graph.
    c->mainItem = item != nullptr ? item->GetHandle() : EntityHandle{};
    c->poseAllowed = 0;
    ActivateItemController(c);
    BindItemSubGraph(c);
    // Returning here leaves the gesture player, stateKey and the auxiliary values as they are.
    if (KeepsGesture(c, item)) return;
    AnimActionPlayer::Abort(&c->gesturePlayer);
    c->stateKey = 0;
    c->spareWords[1] = 0;
    c->auxiliaryValue[0] = 0;
    c->auxiliaryValue[1] = 0;
}

void CharacterComponent5::ReleaseMainItem(CharacterComponent5* c, bool keep) {
    Release(c, c->mainItem, keep ? 2 : 1, kKeepReleaseReason);
    c->mainItem = EntityHandle{};
    c->releaseStamp = NowOf(c->entity);
    // The slot is reset only when the flag says it was set and the caller does not keep it.
    if (c->controllerSet != 0 && !keep) {
        if (Character* owner = CastAnyToCharacter(c->entity))
            ResetControllerSlotOf(owner, kItemControllerSlot);
    }
    // With keep the flag becomes 1 whatever it was, so a later release without keep resets the
    // slot.
    c->controllerSet = keep ? 1 : 0;
    c->releaseWord = 0;
    // Decided once, from the graph's state at the release. CanChangeItem reads the result until
    // the next release or until SetHeldItem clears it.
    c->poseAllowed = PoseNotBlocked(c) ? 1 : 0;
}

void CharacterComponent5::DropItems(CharacterComponent5* c, bool fromHand, bool keepPose) {
    // fromHand wins over keepPose: the main item gets code 2 with fromHand, else 0 with keepPose,
    // else 1. The second item gets code 1 in every case.
    Release(c, c->mainItem, fromHand ? 2 : (keepPose ? 0 : 1), kReleaseReason);
    Release(c, c->secondItem, 1, kReleaseReason);
    c->mainItem = EntityHandle{};
    c->secondItem = EntityHandle{};
    if (!keepPose) SetPoseParameter(c, 0.0f);
}

void CharacterComponent5::DropAll(CharacterComponent5* c) {
    // Runs with empty hands too; nothing is released then, but the pose parameter still blends to
    // 0.
    DropItems(c, true, false);
}

void CharacterComponent5::DropIfHolding(CharacterComponent5* c) {
    // With nothing held, the pose parameter is left alone, unlike in DropAll.
    if (HoldsAny(c)) DropItems(c, false, false);
}

void CharacterComponent5::Update(CharacterComponent5* c) {
    const bool playing = AnimActionPlayer::IsPlaying(&c->gesturePlayer);
    // The edge takes the previous playingNow, so it must be set before that is overwritten. Over
    // four updates with playing 1, 1, 0, 0 the edge reads 0, 0, 1, 0: it is 1 only in the update
    // that first finds the gesture stopped.
    c->playingEdge = playing ? 0 : c->playingNow;
    c->playingNow = playing ? 1 : 0;
    TypedValue answer;
    if (c->secondItem.Resolve() != nullptr)
        SendNamedMessage(&answer, EntityHandle{}, kHoldMessage, c->secondItem);
    const Character* owner = CastAnyToCharacter(c->entity);
    uint64_t key = owner != nullptr ? ItemStates::Get(ArchetypeKeyOf(owner)) : kNoItemState;
    if (key == kNoItemState) key = 0;
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    // The overlay is touched only when the key changes. Going from state A to state B plays action
    // B at once; going to 0 aborts the player and blends the parameter out.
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
        // Stored even when the graph has no overlay parameter, so the lookup is not repeated until
        // the key changes again.
        c->overlayKey = key;
    }
    // The players are updated after the overlay is chosen, so an overlay started above gets its
    // first update in this same call.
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
    const Character* owner = CastAnyToCharacter(c->entity);
    if (c->poseEnabled != 0 && InItemPoseState(c) && owner != nullptr && DoesCharacterAllowItemPose(owner)) {
        BindItemSubGraph(c);
    } else {
        // Overwrites a key that SetHeldItem left pending, so a pose that is not allowed now does
        // not start from that key later.
        c->pendingPoseKey = kNoPoseKey;
        Entity::UnbindSubGraph(c->entity, kPoseParameter);
    }
    // A pending key of 0 asks for no change. The slot is emptied below, so each pending key is
    // used at most once.
    if (c->pendingPoseKey != 0 && c->pendingPoseKey != c->poseStateKey) c->poseStateKey = c->pendingPoseKey;
    c->pendingPoseKey = 0;
    if (c->poseStateKey == c->resolvedPoseKey) return;
    // Recorded before the play is tried, so a key that fails to play is not retried every frame.
    c->resolvedPoseKey = c->poseStateKey;
    // The none and default keys stop the test before Play is called. They and a failed play blend
    // the parameter to 0, while a successful play blends it to the full value.
    const bool plays = c->poseStateKey != kNoPoseKey && c->poseStateKey != kDefaultPoseKey &&
                       AnimActionPlayer::Play(&c->posePlayer, Entity::GetAnimationComponent(c->entity),
                                              c->poseStateKey, nullptr, 2);
    SetPoseParameter(c, plays ? kParamFullValue : 0.0f);
}

void CharacterComponent5::FormatSubGraphTableName(FixedString256* out, const char* ownerName) {
    // This text is hashed to find the table, so its wording and spacing are part of the key: an
    // owner named "guard" gives "guard item poses".
    out->Format("%s item poses", ownerName != nullptr ? ownerName : "");
}

uint64_t CharacterComponent5::HashSubGraphTableName(const char* text) {
    // FNV-1a continued from the table seed, each byte widened as a signed value.
    uint64_t hash = kSubGraphTableSeed;
    for (const char* p = text; *p != 0; ++p) {
        // The sign matters only for bytes above 0x7F: 0xE9 widens to 0xFFFFFFFFFFFFFFE9 and flips
        // the upper bits of the hash as well. Plain ASCII text hashes as in ordinary FNV-1a.
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*p)));
        hash *= kNameHashPrime;
    }
    return hash;
}

void CharacterComponent5::BindItemSubGraph(CharacterComponent5* c) {
    const Character* owner = CastAnyToCharacter(c->entity);
    WorldEntity* item = c->mainItem.Resolve();
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    // Any step that finds nothing falls through to the unbind at the end, so the sub graph of an
    // earlier item does not stay bound.
    if (owner != nullptr && item != nullptr && AnimationComponent::FindParameter(animation, kPoseParameter)) {
        FixedString256 name;
        FormatSubGraphTableName(&name, NameTextOf(owner));
        // Two lookups: the owner's name picks the table, then the item id picks the sub graph in
        // it.
        const NameKeyTable* table = NameRegistry::Find(HashSubGraphTableName(name.Text()));
        const uint64_t itemId = ItemIdOf(item);
        const auto* subGraph = table != nullptr && itemId != 0
                                   ? static_cast<const uint64_t*>(NameRegistry::Get(table, itemId))
                                   : nullptr;
        if (subGraph != nullptr) {
            Entity::BindSubGraph(c->entity, kPoseParameter, *subGraph);
            return;
        }
    }
    Entity::UnbindSubGraph(c->entity, kPoseParameter);
}

int32_t CharacterComponent5::ItemActionIndex(int32_t hand, int32_t action) {
    // The -1 keeps a bad hand or action from indexing the type's table; CanPlayItemAction turns it
    // into a refusal.
    if ((hand != 0 && hand != 1) || action < 0 || action > 3) return -1;
    // Each hand owns four consecutive entries, and within them the two pairs of actions are
    // swapped. Hand 0 with action 1 gives 3; hand 1 with action 2 gives 4 + 0 = 4.
    static constexpr int32_t kEntryOfAction[4] = {2, 3, 0, 1};
    return hand * 4 + kEntryOfAction[action];
}

bool CharacterComponent5::CanPlayItemAction(const CharacterComponent5* c, int32_t hand, int32_t action) {
    const Character* owner = CastAnyToCharacter(c->entity);
    if (owner == nullptr || IsCharacterInAction(owner)) return false;
    const CharacterTypeRecord* type = TypeRecordOf(owner);
    const int32_t index = ItemActionIndex(hand, action);
    const ItemActionDefinition* definition =
        type != nullptr && index >= 0 ? type->itemActions[index].definition : nullptr;
    if (definition == nullptr) return false;
    ClipHandle handle;
    // The handle is resolved only when the clip was found. A clip that is found but does not
    // resolve is refused, since its root motion is sampled below.
    const AnimClip* clip = AnimationComponent::FindClip(Entity::GetAnimationComponent(c->entity), &handle,
                                                        definition->clip) != nullptr
                               ? ResourceHandle::Resolve(&handle)
                               : nullptr;
    if (clip == nullptr) return false;
    const ActivityComponent* activity =
        CharacterComponentTable::GetActivityComponent(ComponentTableOf(owner));
    // An active activity refuses the action only if its alternate test agrees.
    if (activity != nullptr && activity->IsActive() && activity->IsActiveAlt(0)) return false;
    if (TestCharacterMotionGate(owner, kItemActionGateWord, 1)) return false;
    // The clip's motion from where the owner stands, facing what it knows first.
    Vec4 probe = EntityOf(owner)->transform.position;
    ProbePositionOf(owner, &probe);
    Transform start{probe, EntityOf(owner)->transform.rotation};
    const KnowledgeEntryBase* primary = PrimaryKnowledgeRecordOf(owner);
    const WorldEntity* faced = primary != nullptr ? primary->GetSubjectEntity() : nullptr;
    if (faced != nullptr) {
        const Vec4& to = faced->transform.position;
        // The height is dropped so that the owner turns about the up axis without tilting. From a
        // probe at (1, 0, 1) to an entity at (4, 5, 5) the direction is (3, 0, 4). With nothing to
        // face, the owner's own rotation stays.
        Quat::FromDirection(&start.rotation, Vec4{to.x - probe.x, 0.0f, to.z - probe.z, 0.0f},
                            Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    }
    const Transform end = AnimClip::SampleRootMotionEnd(clip, 1.0f, start);
    // The second argument is the displacement from the probe, not the end point.
    return Navigation::CheckClipPath(probe, end.position - probe);
}

// The threshold counts only for an active held record and an owner that is not blocked; every
// other case is ready whatever x is. An x equal to the threshold passes.
bool CharacterComponent5::IsReady(const CharacterComponent5* c, float x) {
    if (OwnerActionBlocked(c)) return true;
    const HeldItem* record = MainItemRecord(c);
    if (record != nullptr && HeldItem::IsActive(record)) return x >= ReadinessThreshold(c);
    return true;
}

bool CharacterComponent5::CanHolster(const CharacterComponent5* c) {
    const bool holding = c->mainItem.Resolve() != nullptr || c->linkC.Resolve() != nullptr;
    return CanChangeItem(c, holding, true);
}

bool CharacterComponent5::CanDraw(const CharacterComponent5* c) {
    return CanChangeItem(c, c->mainItem.Resolve() != nullptr, false);
}

bool CharacterComponent5::CanAct(const CharacterComponent5* c) {
    const Character* owner = CastAnyToCharacter(c->entity);
    if (owner == nullptr) return false;
    // Accepts before the refusals below are looked at, so an owner in an action that is ready to
    // act passes even when busy or marked.
    if (IsCharacterInAction(owner) && IsCharacterReadyToAct(owner)) return true;
    const auto* held = static_cast<const HeldItem*>(EntityOf(owner)->GetHeldItem());
    if ((held != nullptr && IsDescriptorKind20(held)) || IsCharacterBusy(owner) ||
        WorldEntity::IsMarked(EntityOf(owner)))
        return false;
    const int32_t pending = PendingModuleIndexOf(owner);
    if (pending == 16 || pending == 34) return false;
    // Empty hands pass. An owner that is user A of the held item is refused unless its type code
    // is 25.
    return held == nullptr || HeldItem::GetUserA(held) != EntityOf(owner) || TypeCode(owner) == 25;
}

bool CharacterComponent5::IsHoldingFor(const CharacterComponent5* c) {
    // The gesture must be playing; holding the item is not enough for a yes.
    if (!AnimActionPlayer::IsPlaying(&c->gesturePlayer)) return false;
    const HeldItem* record = MainItemRecord(c);
    return record != nullptr &&
           (HeldItem::GetUserA(record) == c->entity || HeldItem::GetHolder(record) == c->entity);
}

void CharacterComponent5::FrameWork() {
    ComponentFrameWork::Note(5);
    // Update comes first, so a pose that UpdatePose starts gets its first player update on the
    // next run.
    Update(this);
    UpdatePose(this);
}

bool CharacterComponent5::IsInItemPoseState(const CharacterComponent5* c) {
    return InItemPoseState(c);
}

namespace {

bool BlocksPose(const AnimState* state) {
    static constexpr uint64_t kBlockingStates[2] = {0x28874edbe610815, 0xfc71d484cf33fc6};
    return state != nullptr &&
           (state->nameHash == kBlockingStates[0] || state->nameHash == kBlockingStates[1]);
}

}  // namespace

bool CharacterComponent5::PoseNotBlocked(const CharacterComponent5* c) {
    static constexpr int32_t kPoseRecordKind = 4;
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity));
    // Both the active state and the top record are checked, but the record counts only when its
    // kind is 4. A null state does not block.
    if (BlocksPose(AnimGraph::GetActiveState(graph))) return false;
    const AnimGraphRecord* top = AnimGraph::GetTopRecord(graph);
    return top == nullptr || top->kind != kPoseRecordKind || !BlocksPose(top->state);
}

bool CharacterComponent5::BusyOrPlaying(const CharacterComponent5* c) {
    if (AnimActionPlayer::IsPlaying(&c->gesturePlayer)) return true;
    const Character* owner = CastAnyToCharacter(c->entity);
    return owner != nullptr && IsCharacterBusy(owner);
}

bool CharacterComponent5::RequestAction(int32_t mode, int32_t index, int32_t value) {
    // Only mode 0 can be refused; any other mode replaces the last action even while the owner is
    // busy. No clip is started here, the request is just recorded and counted.
    if (mode == 0 && BusyOrPlaying(this)) return false;
    lastActionIndex = index;
    lastActionValue = value;
    ++actionsStarted;
    return true;
}

bool CharacterComponent5::RequestDone(const CharacterComponent5* c) {
    const int32_t s = c->requestState;
    // These states are still in progress whatever the gesture does. State 8, set by OnItemEventA,
    // answers false.
    if ((s >= 1 && s <= 4) || (s >= 7 && s <= 14) || s == 17) return false;
    if (s == 15) return true;
    // For the remaining states only a gesture that plays with no time elapsed holds the answer
    // back. In state 5, a gesture at 0.2 is done and one at exactly 0 is not.
    return !(AnimActionPlayer::IsPlaying(&c->gesturePlayer) &&
             AnimActionPlayer::GetElapsed(&c->gesturePlayer) == 0.0f);
}

void CharacterComponent5::Mark(CharacterComponent5* c, uint64_t value, const Vec4& pointA,
                               const Vec4& pointB) {
    // There is one mark at a time: a new one replaces the value, points and stamp of the last.
    c->markValue = value;
    c->markPointA = pointA;
    c->markPointB = pointB;
    c->markStamp = NowOf(c->entity);
    c->markActive = 1;
}

bool CharacterComponent5::IsMarked(const CharacterComponent5* c, uint64_t value, GameTime maxAge) {
    // The age test is strict, so a mark whose age equals maxAge no longer counts.
    return c->markActive != 0 && c->markValue == value && NowOf(c->entity) - c->markStamp < maxAge;
}

void CharacterComponent5::TakeSnapshot(CharacterComponent5* c, uint64_t word, uint64_t linked,
                                       uint64_t value) {
    // With the switch off, the earlier words and their frame number stay as they were.
    if (HeldItemSwitches::gSnapshotsOn == 0) return;
    c->snapshot[0] = word;
    c->snapshot[1] = linked;
    c->snapshot[2] = value;
    c->snapshotFrame = FrameNumber();
}

bool CharacterComponent5::ReadSnapshot(CharacterComponent5* c, uint64_t out[3]) {
    // A snapshot can be read only in the frame that took it, and a negative frame number means
    // none. On false the out array is not written.
    if (c->snapshotFrame < 0 || c->snapshotFrame != FrameNumber()) return false;
    for (int32_t i = 0; i < 3; ++i) out[i] = c->snapshot[i];
    return true;
}

void CharacterComponent5::AddToCounter(CharacterComponent5* c, int32_t n) {
    // The counter stops at 0 instead of going negative: 2 with n = -5 gives 0, and 2 with n = 3
    // gives 5.
    c->counter = c->counter + n < 0 ? 0 : c->counter + n;
}

void CharacterComponent5::OnItemEventA(CharacterComponent5* c) {
    // Taken from any state but 0, whereas the other two events need state 5 or 16.
    if (EventsApply(c)) c->requestState = 8;
}

void CharacterComponent5::OnItemEventB(CharacterComponent5* c) {
    if (EventsApply(c) && Ready(c)) c->requestState = 7;
}

void CharacterComponent5::OnItemEventVector(CharacterComponent5* c, bool second, const Vec4& vector) {
    if (!EventsApply(c) || !Ready(c)) return;
    // Leaves the ready states, so a second vector event is ignored until the state is 5 or 16
    // again. The vector is stored only when the event is taken.
    c->requestState = second ? 10 : 9;
    c->requestVector = vector;
}

void CharacterComponent5::OnItemRequest(CharacterComponent5* c, int64_t value) {
    // State 5 is the one state that refuses a request; a request in any other state is
    // overwritten. For a character owner the new state outlasts the next Update only while the
    // main item resolves.
    if (HeldItemSwitches::gItemEventsOff != 0 || c->requestState == 5) return;
    c->requestState = 2;
    c->requestValue = value;
}
