// The slot-7 component's actions around a mode change: keyed layer pushes with fixed keys,
// carried requests through the carrier, the item clips with their fallbacks, a named
// transition, the pose, placed and special actions of the three plain players, the release
// signal and the cancellation of item actions.

#include <algorithm>
#include <cstdio>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "character/class/item_records.h"
#include "components/character_component15.h"
#include "components/character_component7.h"
#include "components/character_reads.h"
#include "components/ride_pose_state.h"
#include "components/value_set_selection.h"
#include "engine/actors/selection_set.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/layer_stack.h"
#include "engine/animation/target_params.h"
#include "engine/animation/variant_channel.h"
#include "engine/core/name_hash_append.h"
#include "engine/interaction/action_report.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/inventory.h"

namespace {

// Each suffix is fed into a hash that already holds an item's name or key, so a layer or clip key
// is worked out rather than stored. Changing a suffix changes which layer or clip is looked up,
// and a key that no longer matches ends in a fallback clip or in none.
constexpr const char* kModeSuffix = "_mode";
constexpr const char* kItemClipSuffixA = "_item_a";
constexpr const char* kItemClipSuffixB = "_item_b";
constexpr const char* kBoundClipSuffixA = "_bound_a";
constexpr const char* kBoundClipSuffixB = "_bound_b";
constexpr const char* kEquipClipSuffix = "_equip";
constexpr const char* kUseClipSuffix = "_use";
constexpr const char* kAuxClipSuffix = "_aux";
constexpr float kActionBlendIn = 0.2f;
constexpr float kEquipClipScale = 0.5f;

// The clip of the key when the component's clips hold it, else the fallback when they hold that.
uint64_t ClipOr(uint64_t key, uint64_t fallback) {
    if (AnimClips::Find(key) != nullptr) return key;
    // Zero means that neither clip is held; callers test for it before they play anything.
    return AnimClips::Find(fallback) != nullptr ? fallback : 0;
}

// Gives null when there is no character, no component in that slot or no pose state, so the ride
// pose is optional for each caller.
RidePoseState* PoseOf(const Character* character) {
    const auto* ride = character != nullptr ? static_cast<const CharacterComponent15*>(
                                                  OwnerComponentOf(character, CharacterComponent15::kSlot))
                                            : nullptr;
    return ride != nullptr ? ride->GetPoseState() : nullptr;
}

}  // namespace

// The ride pose is tried first and its outcome is dropped: the result tells only whether the layer
// was pushed. Both mode keys, the named mode and PlayNamedTransition share modeRequest, so it
// tracks a mode change whichever of them asked for it.
bool CharacterComponent7::RequestMode0Key(bool fast, const TransitionParams* params) {
    if (RidePoseState* pose = PoseOf(OwnerCharacter())) RidePoseState::TryStart(pose, false);
    return PushLayer(fast ? kMode0FastLayer : kMode0Layer, &modeRequest, params);
}

bool CharacterComponent7::RequestMode1Key(bool fast, const TransitionParams* params) {
    if (RidePoseState* pose = PoseOf(OwnerCharacter())) RidePoseState::TryStart(pose, true);
    return PushLayer(fast ? kMode1FastLayer : kMode1Layer, &modeRequest, params);
}

// Hashes the key as given. Unlike PlayNamedTransition it neither swaps the key for the
// definition's name nor falls back to bound clips when the push is refused.
bool CharacterComponent7::RequestNamedMode(uint64_t key) {
    return PushLayer(ContinueNameHash(key, kModeSuffix), &modeRequest, nullptr);
}

bool CharacterComponent7::RequestUse() {
    return PushLayer(kUseLayer, &useRequest, nullptr);
}

bool CharacterComponent7::RequestAux() {
    return PushLayer(kAuxLayer, &auxRequest, nullptr);
}

// The carried request goes first, and the component's own layer is pushed only when that fails, so
// toggleRequest takes no part when the carried one succeeds. alternateOn is left alone here;
// ToggleAlternateOn is the call that keeps it.
bool CharacterComponent7::RequestAlternateOn() {
    return QueryCarriedRequest(kAlternateOnCarried) || PushLayer(kAlternateOnLayer, &toggleRequest, nullptr);
}

bool CharacterComponent7::RequestAlternateOff() {
    // The pose is calmed before either push is tried, so this happens even when both are refused.
    if (RidePoseState* pose = PoseOf(OwnerCharacter())) RidePoseState::Calm(pose);
    return QueryCarriedRequest(kAlternateOffCarried) ||
           PushLayer(kAlternateOffLayer, &toggleRequest, nullptr);
}

// More than a query: on success it pushes a layer onto the stack of this component's own entity,
// not the carrier's, and counts it in carriedRequests. False means that nothing was pushed, which
// callers take as the cue to try their own layer.
bool CharacterComponent7::QueryCarriedRequest(uint64_t key) {
    const Character* character = OwnerCharacter();
    WorldEntity* ridden = character != nullptr ? CarrierHandleOf(character)->ResolveAndTouch() : nullptr;
    if (ridden == nullptr) return false;
    // The carrier blocks its riders' requests while it takes no action itself.
    const Character* carrierCharacter = CastAnyToCharacter(ridden);
    // A carrier that is not a character skips this test and so cannot block the request.
    if (carrierCharacter != nullptr && IsCharacterActionBlocked(carrierCharacter)) return false;
    LayerStack* stack = Entity::GetLayerStack(entity);
    if (stack == nullptr || !ContactTarget::IsValid(key)) return false;
    LayerRecord record;
    // The new layer's id is one above the current top: with a top of 4 the record gets 5.
    record.id = LayerStack::GetTop(stack) + 1;
    record.modes[0] = 14;
    record.modes[1] = 1;
    record.blendTime = kTransitionBlendTime;
    // The carried layer turns the rider towards what it knows best, when it knows of anything.
    const KnowledgeEntryBase* primary = PrimaryKnowledgeRecordOf(character);
    const WorldEntity* towards = primary != nullptr ? primary->GetSubjectEntity() : nullptr;
    const int32_t pushed = towards != nullptr
                               ? LayerStack::PushTowards(stack, key, 1.0f, 0.0f, record, towards)
                               : LayerStack::Push(stack, key, 1.0f, 0.0f, record);
    // A negative result is a refused push, so the count grows only for layers that went in.
    if (pushed < 0) return false;
    ++carriedRequests;
    return true;
}

void CharacterComponent7::ToggleAlternateOn() {
    // Repeated calls end here, so the layer is not pushed again while the alternate state is on.
    if (alternateOn != 0) return;
    alternateOn = 1;
    if (!QueryCarriedRequest(kAlternateOnCarried) && !PushLayer(kAlternateOnLayer, &toggleRequest, nullptr)) {
        // With both pushes refused, alternateOn stays 1 but blendTarget keeps its old value;
        // blendPending records that the blend is still owed.
        blendPending = 1;
        return;
    }
    blendTarget = 1.0f;
    blendPending = 0;
}

void CharacterComponent7::ToggleAlternateOff() {
    if (alternateOn != 1) return;
    if (RidePoseState* pose = PoseOf(OwnerCharacter())) RidePoseState::Calm(pose);
    // The push result is ignored: the state and the blend target go to zero even when both routes
    // refuse, whereas switching on holds its blend back in that case.
    if (!QueryCarriedRequest(kAlternateOffCarried)) PushLayer(kAlternateOffLayer, &toggleRequest, nullptr);
    alternateOn = 0;
    blendTarget = 0.0f;
}

// The use layer is the first choice and, once pushed, replaces both clips. BeginItemAction later
// reads useRequest to learn which of the two routes was taken.
void CharacterComponent7::PlayItemClips(AnimationComponent* on, uint64_t itemKey) {
    if (PushLayer(kUseLayer, &useRequest, nullptr)) return;
    const uint64_t clipA = ClipOr(ContinueNameHash(itemKey, kItemClipSuffixA), kItemClipFallbackA);
    if (clipA != 0) {
        AnimParameter::SetFloat(AnimationComponent::FindParameter(on, kFirstClipParameter), kUnit,
                                kTransitionBlendTime, 1);
        AnimActionPlayer::PlayBound(&boundPlayerA, on, clipA, 0.0f, kParamResetBlendTime, 2, 0, 0, 3);
    }
    // The second clip is chosen on its own, so it can play when the first had neither an item clip
    // nor a fallback, and the other way round.
    const uint64_t clipB = ClipOr(ContinueNameHash(itemKey, kItemClipSuffixB), kItemClipFallbackB);
    if (clipB == 0) return;
    AnimParameter::SetFloat(AnimationComponent::FindParameter(on, kSecondClipParameter), kUnit,
                            kTransitionBlendTime, 1);
    AnimActionPlayer::PlayBound(&boundPlayerB, on, clipB, 0.0f, kParamResetBlendTime, 2, 0, 0, 3);
}

// Tries a mode layer first and bound clips second. modeRequest is reset before anything can fail,
// so even a call that returns false drops the earlier request. transitionMode is set only on the
// two routes that succeed.
bool CharacterComponent7::PlayNamedTransition(uint64_t key) {
    ContactState::Reset(&modeRequest);
    AnimationComponent* on = Animation();
    if (on == nullptr) return false;
    // A named item's transitions are filed under its name rather than its key.
    const ItemDefinitionRecord* definition = ItemDefinition::FindByKey(key);
    // For an item whose first name is "x", the layer key becomes the hash of "x" continued with
    // "_mode". A key without a definition, or with an empty first name, is used as it came.
    if (definition != nullptr && definition->names[0][0] != '\0') key = HashName64(definition->names[0]);
    if (PushLayer(ContinueNameHash(key, kModeSuffix), &modeRequest, nullptr)) {
        transitionMode = 1;
        return true;
    }
    AnimParameter* first = AnimationComponent::FindParameter(on, kFirstClipParameter);
    AnimParameter* second = AnimationComponent::FindParameter(on, kSecondClipParameter);
    // One of the two parameters is enough to go on; each is tested again before use.
    if (first == nullptr && second == nullptr) return false;
    const uint64_t clipB = ContinueNameHash(key, kBoundClipSuffixB);
    const uint64_t clipA = ContinueNameHash(key, kBoundClipSuffixA);
    const bool hasA = AnimClips::Find(clipA) != nullptr;
    const bool hasB = AnimClips::Find(clipB) != nullptr;
    if (!hasA && !hasB) return false;
    // Cleared only once the clip route is sure to have a clip and a parameter; the layer route
    // above returns with blocked unchanged.
    blocked = 0;
    if (first != nullptr) {
        if (hasA)
            AnimActionPlayer::PlayBound(&boundPlayerA, on, clipA, 0.0f, kTransitionBlendTime, 2, 0, 0, 3);
        // A side without a clip is faded to zero instead of keeping its old value. With only clip
        // B held, the first parameter goes to 0 and the second to kUnit.
        AnimParameter::SetFloat(first, hasA ? kUnit : 0.0f, kActionBlendOut, 1);
    }
    if (second != nullptr) {
        if (hasB)
            AnimActionPlayer::PlayBound(&boundPlayerB, on, clipB, 0.0f, kTransitionBlendTime, 2, 0, 0, 3);
        AnimParameter::SetFloat(second, hasB ? kUnit : 0.0f, kActionBlendOut, 1);
    }
    transitionMode = 1;
    return true;
}

// The result tells whether the equipped item has a use interface, not whether something played: a
// refused layer with no clip to replace it still returns true.
bool CharacterComponent7::BeginEquipClip() {
    InventoryItem* item = EquippedItem();
    const ItemUseInterface* use = Item::GetUseInterface(item);
    if (use == nullptr) return false;
    AnimationComponent* on = Animation();
    AnimParameter* second = AnimationComponent::FindParameter(on, kSecondClipParameter);
    if (!PushLayer(kEquipClipLayer, &equipClipRequest, nullptr) && second != nullptr) {
        const uint64_t clip =
            ClipOr(ContinueNameHash(Item::GetKey(item), kEquipClipSuffix), kEquipClipFallback);
        if (const AnimClip* found = clip != 0 ? AnimClips::Find(clip) : nullptr) {
            AnimParameter::SetFloat(second, kUnit, 0.0f, 1);
            // The blend never takes more than half of the clip. A clip of 0.3 has a cap of 0.15,
            // which applies when kTransitionBlendTime is longer than that.
            const float blend = std::min(kTransitionBlendTime, found->duration * kEquipClipScale);
            AnimActionPlayer::PlayBound(&boundPlayerB, on, clip, 0.0f, blend, 2, 0, 0, 3);
        }
    }
    // A held item stays down after equipping unless the character's trigger may be used.
    const Character* character = OwnerCharacter();
    const HandleRecord* trigger = character != nullptr ? HandleRecordOf(character) : nullptr;
    // A missing trigger counts as one that may not be used. This method only ever sets holdActive;
    // BeginAuxAction clears it.
    if (use->holdFlag != 0 && (trigger == nullptr || !HandleRecord::IsAvailable(trigger))) holdActive = 1;
    return true;
}

// Each step can end the attempt with false, and true needs the selection component to accept the
// result, not just a choice found in valueSet. BeginItemAction relies on this, as true makes it
// skip the item's own use.
bool CharacterComponent7::EvaluateSelection() const {
    const Character* character = OwnerCharacter();
    SelectionComponent* selection =
        character != nullptr ? CharacterComponentTable::GetSelectionComponent(ComponentTableOf(character))
                             : nullptr;
    if (selection == nullptr) return false;
    SelectionRequest request;  // mode 3, both keys the any-key, setting -1
    if (!selection->FillRequest(&request)) return false;
    SelectionResult evaluation;
    // The choice supplies only an action and flags, so the triples are given default values before
    // the result is handed over.
    for (SelectionResult::Triple& triple : evaluation.triples) triple.value = kDefaultBlendTime;
    SelectionChoice choice;
    if (!SelectFromValueSet(valueSet, request, &choice)) return false;
    evaluation.selectedAction = choice.action;
    evaluation.flags = choice.flags;
    return selection->AcceptResult(evaluation);
}

bool CharacterComponent7::BeginItemAction(int32_t a, int32_t b, int32_t c) {
    // A blocked action reports true, just like one that was taken, so callers cannot read true as
    // proof that something started.
    if (IsItemActionBlocked(a, b, c)) return true;
    InventoryItem* item = EquippedItem();
    if (Item::GetUseInterface(item) == nullptr) return false;
    // A choice of the item set's selection takes the place of the item's own use.
    if (EvaluateSelection()) return true;
    PlayItemClips(Animation(), Item::GetKey(item));
    // An active useRequest means the layer carries the use. Only without it is the item given its
    // own use clip, or 0 when the derived clip is not held.
    bool took = ContactState::IsActive(&useRequest);
    if (!took) {
        const uint64_t clip = ContinueNameHash(Item::GetKey(item), kUseClipSuffix);
        took = Item::SetUseClip(item, AnimClips::Find(clip) != nullptr ? clip : 0);
    }
    // Set whether or not the use clip was taken, but not on the blocked or selection routes, which
    // returned earlier.
    itemActionActive = 1;
    return took;
}

bool CharacterComponent7::BeginAuxAction(int32_t a, int32_t b, int32_t c) {
    // The hold ends before the blocked test, so even a blocked auxiliary action releases it.
    holdActive = 0;
    if (IsItemActionBlocked(a, b, c)) return true;
    // Here the layer is a precondition for the item's clip, where BeginItemAction uses the clip in
    // place of a layer.
    if (!PushLayer(kAuxLayer, &auxRequest, nullptr)) return false;
    InventoryItem* item = EquippedItem();
    if (Item::GetUseInterface(item) == nullptr) return false;
    const uint64_t clip = ContinueNameHash(Item::GetKey(item), kAuxClipSuffix);
    return Item::SetUseClip(item, AnimClips::Find(clip) != nullptr ? clip : 0);
}

void CharacterComponent7::SetAuxEnabled(bool on) {
    if (AuxController* controller = AuxControllerHost::Get(auxHost, kAuxController)) {
        // Switching on needs auxEnabled and a controller that is not yet enabled; switching off
        // ignores auxEnabled. Repeating the same request does not enable or stop the controller
        // twice.
        if (on && !AuxController::IsEnabled(controller) && auxEnabled != 0) {
            AuxController::Enable(controller);
            AuxController::Prepare(controller);
        } else if (!on && AuxController::IsEnabled(controller)) {
            AuxController::Stop(controller);
        }
    }
    // Runs on each call, even when there is no controller or its state did not change.
    StopPlainPlayers();
}

bool CharacterComponent7::PlayPoseAction() {
    AnimationComponent* on = Animation();
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(on), 255);
    // The stop comes before Play, so it cannot reach the action started below.
    StopPlainPlayers();
    TargetParams params;
    TargetParams::Init(&params);
    params.blendIn = kActionBlendIn;
    AnimActionPlayer::Play(&playerB, on, kPoseAction, &params, 1);
    eventBFired = 0;
    return true;
}

// Differs from PlayPoseAction in two ways: it does not stop the plain players first, and its
// result is that of the pose key. The action has already been started when the key is applied, so
// false does not mean that nothing plays.
bool CharacterComponent7::PlayPoseActionKeyed() {
    AnimationComponent* on = Animation();
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(on), 255);
    TargetParams params;
    TargetParams::Init(&params);
    params.blendIn = kActionBlendIn;
    AnimActionPlayer::Play(&playerB, on, kPoseAction, &params, 1);
    const bool applied = ApplyCharacterPoseKey(OwnerCharacter(), kPoseActionKey, 0);
    eventBFired = 0;
    return applied;
}

bool CharacterComponent7::PlayPlacedAction(const Transform& transform, bool notify) {
    AnimationComponent* on = Animation();
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(on), 255);
    Character* character = OwnerCharacter();
    // An existing pose override is kept: the key is applied only when notify is set and the
    // character has none. The action itself plays either way.
    if (notify && character != nullptr && !HasCharacterPoseOverride(character)) {
        // The pose key is the first word of the item definition filed for the character's kind.
        const ItemDefinitionRecord* definition = Virtual733DefinitionOf(character);
        ApplyCharacterPoseKey(character, definition != nullptr ? definition->itemId : 0, 0);
    }
    StopPlainPlayers();
    TargetParams params;
    TargetParams::Init(&params);
    params.target = transform;
    // The transform and its flag are set together, after Init has prepared the rest; the pose and
    // special actions leave both as Init made them.
    params.hasTarget() = 1;
    params.blendIn = kActionBlendIn;
    AnimActionPlayer::Play(&playerA, on, kPlacedAction, &params, 1);
    eventAFired = 0;
    return true;
}

// The returned item doubles as the success sign. The item's type is checked before any layer is
// reset, so a null result leaves the current animation as it was.
InventoryItem* CharacterComponent7::PlaySpecialAction(int32_t a, int32_t b) {
    InventoryItem* item = entity != nullptr ? EquippedItem() : nullptr;
    if (item == nullptr || item->typeName != kSpecialItemType) return nullptr;
    AnimationComponent* on = Animation();
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(on), 255);
    TargetParams params;
    TargetParams::Init(&params);
    params.blendIn = kActionBlendOut;
    AnimActionPlayer::Play(&playerC, on, kSpecialAction, &params, 2);
    // The helper gets the same item that is returned, along with the caller's two values; the
    // animation itself does not use them.
    ItemActionHelper::Start(&itemHelper, item, a, b);
    return item;
}

void CharacterComponent7::SignalRelease() {
    // playerA wins when both are playing. playerC is not looked at, so a special action alone
    // gives no signal and returns before the stop at the end.
    AnimActionPlayer* player = AnimActionPlayer::IsPlaying(&playerA)   ? &playerA
                               : AnimActionPlayer::IsPlaying(&playerB) ? &playerB
                                                                       : nullptr;
    if (player == nullptr) return;
    AnimationComponent* on = Animation();
    AnimGraph* graph = AnimationComponent::GetGraph(on);
    // The signal and the report depend on the graph accepting an action, but the players are
    // stopped in either case.
    if (AnimGraph::AcceptsAction(graph)) {
        AnimGraph::ResetLayers(graph, 255);
        AnimActionPlayer::Signal(player, kReleaseSignal, 1, nullptr);
        ActionReport record;
        record.values[0] = record.values[1] = record.values[2] = kDefaultBlendTime;
        record.values[3] = kUnit;
        // The report takes its id from the player that was signalled, which is why it is built and
        // posted before the players are stopped.
        ActionReport::SetAction(&record, player->id, 0);
        Entity::PostActionRecord(entity, record);
    }
    StopPlainPlayers();
}

// Three independent parts: the first clip parameter with its player, the cancel message, and the
// two item layers. A missing parameter, item or stack skips only its own part. modeRequest and
// toggleRequest are not stopped here.
void CharacterComponent7::CancelItemActions() {
    AnimationComponent* on = Animation();
    if (AnimParameter* first = AnimationComponent::FindParameter(on, kFirstClipParameter)) {
        // A transition still running on the parameter is finished before the fade to zero is set.
        if (AnimParamTransition* running = AnimParameter::IsTransitioning(first))
            AnimParamTransition::Finish(running, 1);
        AnimParameter::SetFloat(first, 0.0f, kParamResetBlendTime, 1);
        AnimActionPlayer::Abort(&boundPlayerA);
    }
    if (EquippedItem() != nullptr) {
        // Items are no entities here: the event goes out with the owner as sender.
        PostNamedMessage(EntityHandle::FromEntity(entity), GetGlobalMessageQueue(), kCancelItemEvent,
                         EntityHandle{},
                         TypedValue::MakeHandle(EntityHandle::FromEntity(GetPlayerCharacter())));
    }
    if (LayerStack* stack = Entity::GetLayerStack(entity)) {
        // Both requests are stopped with a default layer record, so no blend settings are chosen
        // here.
        ContactState::Stop(&useRequest, stack, LayerRecord{});
        ContactState::Stop(&auxRequest, stack, LayerRecord{});
    }
}

namespace {

// The first name text of the definition, else its second, else the empty text.
const char* ItemNameOf(const ItemDefinitionRecord* definition) {
    // A missing definition gives empty text rather than null, so the result can go straight into a
    // format string.
    if (definition == nullptr) return "";
    return definition->names[0][0] != '\0' ? definition->names[0] : definition->names[1];
}

}  // namespace

void CharacterComponent7::SetBodyFlagForItem() {
    const Character* character = OwnerCharacter();
    if (character == nullptr) return;
    // The item a live local target names comes first, then the equipped one.
    const WorldEntity* target = LocalTargetHandleOf(character)->Resolve();
    // A resolved target decides alone: if its definition is not found, the item name is empty and
    // the equipped item is not tried.
    const ItemDefinitionRecord* definition = target != nullptr
                                                 ? ItemDefinition::FindByKey(target->definitionName)
                                                 : Item::GetDefinition(EquippedItem());
    char text[128];
    std::snprintf(text, sizeof(text), kBodyFlagFormat, NameTextOf(character), ItemNameOf(definition));
    // The variant key is the hash of the formatted text, so a change to the character's name, the
    // item's name or the format selects a different key.
    VariantChannel::SetVariant(entity, HashName64(text));
}
