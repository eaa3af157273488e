#include "components/character_component7.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "components/character_component15.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "components/ride_pose_state.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/layer_stack.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "navigation/inventory.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

const CharacterComponent7::ItemAssetEntry CharacterComponent7::kDefaultAssets = {
    0,
    0xbb320ecfd94b3377,
    0x3d318bd022f20d07,
    0xc667d9f870e6e0d8,
    0x5a7198f8c4f9433c,
    0x506bdf74f9624bd5,
    0xd26b40754308f5d1,
    0x0cd0c99c05e0b74c,
    0xa0f5909c5a09ef00,
};

namespace {

constexpr double kClockToSeconds = 1.0 / 4294967296.0;

std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_modeChanges{0};
std::atomic<uint64_t> g_transitions{0};

// The asset tables are filed at start-up or by tests and read on attach and on item changes,
// never on the frame's path.
struct AssetTables {
    std::mutex mutex;
    std::unordered_map<uint64_t, const CharacterComponent7::ItemAssetTable*> tables;
};

AssetTables& Tables() {
    static AssetTables* const tables = new AssetTables;
    return *tables;
}

const RunSummary::Registration kItemModeSummary{"item modes", &ItemModeRunCounts::Describe};

Inventory* InventoryOf(const Character* character) {
    return character != nullptr ? CharacterInventoryOf(character) : nullptr;
}

float FrameStepSeconds() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? static_cast<float>(static_cast<double>(clock->timeStep) * kClockToSeconds)
                            : 0.0f;
}

GameTime FrameStep() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? clock->timeStep : 0;
}

float CurrentValue(AnimationComponent* animation, uint64_t name) {
    const AnimParameter* parameter = AnimationComponent::FindParameter(animation, name);
    return parameter != nullptr ? parameter->current : 0.0f;
}

}  // namespace

namespace ItemModeRunCounts {

std::string Describe() {
    return std::to_string(g_updates.load(std::memory_order_relaxed)) + " updates, " +
           std::to_string(g_modeChanges.load(std::memory_order_relaxed)) + " mode changes, " +
           std::to_string(g_transitions.load(std::memory_order_relaxed)) + " transitions";
}

void Reset() {
    g_updates.store(0, std::memory_order_relaxed);
    g_modeChanges.store(0, std::memory_order_relaxed);
    g_transitions.store(0, std::memory_order_relaxed);
}

uint64_t Updates() {
    return g_updates.load(std::memory_order_relaxed);
}

}  // namespace ItemModeRunCounts

CharacterComponent7::CharacterComponent7() {
    AnimActionPlayer::ConstructPlain(&playerA);
    AnimActionPlayer::ConstructPlain(&playerB);
    AnimActionPlayer::ConstructPlain(&playerC);
    AnimActionPlayer::ConstructBound(&boundPlayerA, kFirstClipParameter);
    AnimActionPlayer::ConstructBound(&boundPlayerB, kSecondClipParameter);
    AnimAssetRef::SetKey(&graphAssetA, 0xeed0be9177357068);
    AnimAssetRef::SetKey(&graphAssetB, 0x86ce74d3eb334cc0);
}

CharacterComponent7::~CharacterComponent7() {
    KeyedValueSet::Release(&valueSet);
}

void CharacterComponent7::Relocate(ptrdiff_t delta, const void* oldLow, const void* oldHigh) {
    KeyedValueSet::Relocate(&valueSet, delta, oldLow, oldHigh);
}

void CharacterComponent7::OnItemSetChanged(const ItemSetRecord* record) {
    StopPlainPlayers();
    AnimationComponent* on = Animation();
    KeyedValueSet::Remove(&valueSet, on, kItemSetValueKey);
    if (record != nullptr && record->value != 0)
        KeyedValueSet::SetWord(&valueSet, kItemSetValueKey, record->value);
    ApplyItemAssetSet();
}

CharacterComponent7* CharacterComponent7::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent7));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent7));
    auto* component = new (block) CharacterComponent7();
    component->argument = character;
    component->entity = EntityOf(character);
    return component;
}

void CharacterComponent7::FileItemAssetTable(uint64_t key, const ItemAssetTable* table) {
    AssetTables& tables = Tables();
    const std::lock_guard<std::mutex> hold(tables.mutex);
    if (table == nullptr)
        tables.tables.erase(key);
    else
        tables.tables[key] = table;
}

Character* CharacterComponent7::OwnerCharacter() const {
    return CastAnyToCharacter(entity);
}

AnimationComponent* CharacterComponent7::Animation() const {
    if (animation != nullptr) return animation;
    return entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
}

InventoryItem* CharacterComponent7::EquippedItem() const {
    const Character* character = OwnerCharacter();
    return character != nullptr ? EquippedPrimaryItemOf(character) : nullptr;
}

void CharacterComponent7::Start(WorldEntity* owner, int32_t /*argument*/) {
    if (owner != nullptr) entity = owner;
    attached = 1;
    animation = entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
    for (AnimActionPlayer* player : {&playerA, &playerB, &playerC, &boundPlayerA, &boundPlayerB})
        AnimActionPlayer::Abort(player);
    ApplyItemAssetSet();
    KeyedValueSet::Init(&valueSet, kValueSetCapacity);
    auxHost = Entity::GetAuxControllerHost(entity);
    pendingSavedMode = kNoMode;
    pendingItemKey = 0;
    deferredMode = kNoMode;
    deferredParams = TransitionParams{0.0f, kDefaultBlendTime, 2};
    deferredHasParams = 0;
    deferredFast = 0;
    pendingSlotId = 0;
    swapItemKey = 0;
    swapSlotId = 0;
    committed = pendingFast = eventBFired = eventAFired = spare = 0;
    countdown = -1.0f;
    deferredItemKey = 0;
    const Character* character = OwnerCharacter();
    ignoreBusy = character != nullptr && (AuxFlagsOf(character) & kIgnoreBusyFlag) != 0 ? 1 : 0;
}

void CharacterComponent7::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    Update();
}

void CharacterComponent7::LateFrameWork() {
    ComponentFrameWork::NoteLate(kSlot);
    LateUpdate();
}

// ---- modes ----

int32_t CharacterComponent7::GetActiveMode() const {
    if (attached == 0 || blocked != 0 || EquippedItem() == nullptr) return 0;
    return mode;
}

bool CharacterComponent7::IsModeSettled(int32_t which) const {
    return (which == 0 || which == 1) && which == GetEffectiveMode() && which != GetActiveMode();
}

void CharacterComponent7::ResetDeferredMode() {
    deferredMode = kNoMode;
    deferredParams = TransitionParams{0.0f, kDefaultBlendTime, 2};
    deferredHasParams = 0;
    deferredFast = 0;
}

void CharacterComponent7::CancelCountdown() {
    ResetDeferredMode();
    countdown = -1.0f;
    deferredItemKey = 0;
}

void CharacterComponent7::SetMode(int32_t newMode, bool force, bool resetTransition, float blendTime,
                                  bool keepFlag) {
    if (countdown > 0.0f) CancelCountdown();
    if (resetTransition && (newMode != transitionMode || force)) ResetTransition(true);
    InventoryItem* item = EquippedItem();
    if (newMode == 1 && item == nullptr) newMode = 0;
    if (newMode == mode && !force) {
        if (IsBusy()) return;
    } else {
        mode = newMode;
        transitionMode = kNoMode;
        g_modeChanges.fetch_add(1, std::memory_order_relaxed);
        if (item != nullptr) {
            ApplyItemKey(item, newMode == 1);
            NotifyItemChange(item, newMode, resetTransition || keepFlag, blendTime, false);
        }
        if (committed != 0 && newMode == 0) return;
    }
    if (Character* character = OwnerCharacter()) RefreshEquipStateOf(character);
}

void CharacterComponent7::RequestMode(int32_t newMode, bool fast, const TransitionParams* params) {
    if (countdown > 0.0f) {
        if (newMode == deferredMode) return;
        deferredMode = newMode;
        deferredFast = fast ? 1 : 0;
        deferredHasParams = params != nullptr ? 1 : 0;
        if (params != nullptr) deferredParams = *params;
        return;
    }
    if (pendingItemKey != 0 || newMode == transitionMode || newMode == mode) return;
    const InventoryItem* item = EquippedItem();
    if (item == nullptr) {
        // Mode 1 needs an item: without one every request settles on mode 0.
        if (mode != 0) {
            mode = 0;
            g_modeChanges.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }
    if (newMode == 0) {
        if (Item::GetKey(item) == kNoMode0Item || BeginMode0Transition(fast, params)) return;
        SetMode(0, false, false, 0.0f, false);
    } else if (newMode == 1) {
        if (allowMode1 == 0 || BeginMode1Transition(fast, params)) return;
        SetMode(1, false, false, 0.0f, false);
    }
}

bool CharacterComponent7::BeginTransition(int32_t target, bool fast, const TransitionParams* params) {
    AnimationComponent* animation = Animation();
    AnimParameter* first = AnimationComponent::FindParameter(animation, kFirstClipParameter);
    AnimParameter* second = AnimationComponent::FindParameter(animation, kSecondClipParameter);
    blocked = 0;
    const Character* character = OwnerCharacter();
    const auto* ride = character != nullptr ? static_cast<const CharacterComponent15*>(
                                                  OwnerComponentOf(character, CharacterComponent15::kSlot))
                                            : nullptr;
    if (RidePoseState* pose = ride != nullptr ? ride->GetPoseState() : nullptr)
        RidePoseState::TryStart(pose, target == 1);
    const uint64_t layer =
        target == 0 ? (fast ? kMode0FastLayer : kMode0Layer) : (fast ? kMode1FastLayer : kMode1Layer);
    if (!PushLayer(layer, &modeRequest, params)) {
        AnimAssetRef* firstRef =
            target == 0 ? (fast ? &fastMode0First : &mode0First) : (fast ? &fastMode1First : &mode1First);
        AnimAssetRef* secondRef =
            target == 0 ? (fast ? &fastMode0Second : &mode0Second) : (fast ? &fastMode1Second : &mode1Second);
        *firstRef = AnimAssets::Resolve(animation, *firstRef);
        *secondRef = AnimAssets::Resolve(animation, *secondRef);
        if (firstRef->asset == nullptr) {
            if (!fast) return false;
            // A fast clip that is missing falls back to the normal pair.
            *firstRef = AnimAssets::Resolve(animation, target == 0 ? mode0First : mode1First);
            *secondRef = AnimAssets::Resolve(animation, target == 0 ? mode0Second : mode1Second);
            if (firstRef->asset == nullptr) return false;
        }
        const AnimParamTransition* running = AnimParameter::IsTransitioning(first);
        const void* bound = running != nullptr ? running->asset : nullptr;
        if (firstRef->asset != bound) {
            const float blend =
                params != nullptr && params->blend >= 0.0f ? params->blend : kTransitionBlendTime;
            const int32_t variant = params != nullptr && params->variant != 0 ? params->variant : 2;
            AnimActionPlayer::PlayBound(&boundPlayerA, animation, firstRef->requestedKey, 0.0f, blend,
                                        variant, 0, 0, 3);
            AnimParameter::SetFloat(first, kUnit, kActionBlendOut, 1);
            AnimActionPlayer::PlayBound(&boundPlayerB, animation, secondRef->requestedKey, 0.0f, blend,
                                        variant, 0, 0, 3);
            AnimParameter::SetFloat(second, kUnit, kActionBlendOut, 1);
        }
    }
    transitionMode = target;
    g_transitions.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void CharacterComponent7::ResetTransition(bool immediate) {
    const float blend = immediate ? 0.0f : kParamResetBlendTime;
    AnimationComponent* animation = Animation();
    const std::pair<uint64_t, AnimActionPlayer*> bound[2] = {{kFirstClipParameter, &boundPlayerA},
                                                             {kSecondClipParameter, &boundPlayerB}};
    for (const auto& [name, player] : bound) {
        AnimParameter* parameter = AnimationComponent::FindParameter(animation, name);
        if (parameter == nullptr) continue;
        if (AnimParamTransition* running = AnimParameter::IsTransitioning(parameter))
            AnimParamTransition::Finish(running, 1);
        AnimParameter::SetFloat(parameter, 0.0f, blend, 1);
        AnimActionPlayer::Abort(player);
    }
    if (LayerStack* stack = Entity::GetLayerStack(entity)) {
        LayerRecord stop;
        if (immediate) stop.blends[0] = stop.blends[1] = stop.blendTime = 0.0f;
        for (ContactState* state :
             {&modeRequest, &toggleRequest, &useRequest, &auxRequest, &equipClipRequest})
            ContactState::Stop(state, stack, stop);
    }
    transitionMode = kNoMode;
    pendingItemKey = 0;
    pendingSlotId = 0;
    swapItemKey = 0;
    swapSlotId = 0;
    pendingSavedMode = kNoMode;
    committed = holdActive = boundAPositive = itemActionActive = 0;
}

void CharacterComponent7::ResetTransitionAndRefresh(bool immediate) {
    const bool wasCommitted = committed != 0;
    ResetTransition(immediate);
    Character* character = OwnerCharacter();
    if (wasCommitted && character != nullptr) RefreshEquipStateOf(character);
}

bool CharacterComponent7::Block() {
    if (mode != 1) return false;
    if (blocked != 0) return true;
    if (!BeginMode0Transition(false, nullptr)) SetMode(0, false, false, 0.0f, false);
    blocked = 1;
    return true;
}

bool CharacterComponent7::Unblock() {
    if (blocked == 0) return false;
    if (allowMode1 != 0 && GetEffectiveMode() == 1 && !BeginMode1Transition(false, nullptr))
        SetMode(1, false, false, 0.0f, false);
    blocked = 0;
    return true;
}

void CharacterComponent7::ApplyItemKey(InventoryItem* item, bool active) const {
    if (item == nullptr) return;
    const uint64_t key = overrideTime > 0 ? overrideKey : active ? kItemKeyActive : kItemKeyInactive;
    if (key != item->animationKey) {
        item->animationKey = key;
        item->animationKeyCopy = key;
        item->resolvedAnimationKey = 0;
    }
    Item::ApplyAnimationKey(item);
}

void CharacterComponent7::RefreshItemKey() {
    if (entity == nullptr) return;
    InventoryItem* item = EquippedItem();
    const bool active = GetActiveMode() != 0;
    if (item != nullptr) ApplyItemKey(item, active);
    overrideTime -= FrameStep();
}

namespace {

// The index of the key's entry in the set, or the not-found index for key 0 or a key not filed.
uint8_t PresetIndexOf(const ParameterSet* set, uint64_t key) {
    uint8_t index = InventoryItem::kNoPreset;
    if (key != 0 && !ParameterSet::TryGet(set, key, &index)) index = InventoryItem::kNoPreset;
    return index;
}

uint64_t KindPresetKey(const Character* character, const InventoryItem* item) {
    uint64_t key = 0;
    if (character != nullptr) ItemKindPresetKeyOf(character, &key, Item::GetKind(item));
    return key;
}

}  // namespace

void CharacterComponent7::NotifyItemChange(InventoryItem* item, int32_t newMode, bool keepFlag,
                                           float blendTime, bool force) {
    const ParameterSet* set = entity != nullptr ? Entity::GetPresetSet(entity) : nullptr;
    if (item == nullptr || set == nullptr) return;
    const uint8_t current = item->presetIndex;
    if (newMode == 0) {
        if (Item::UsesModeKey(item)) ApplyItemKey(item, false);
        ItemPreset preset;
        GetItemPresetByType(&preset, Item::GetDefinition(item));
        if (preset.presetKey == 0) return;
        const uint8_t found = PresetIndexOf(set, preset.presetKey);
        if ((found != current && found != InventoryItem::kNoPreset) || force)
            Item::ApplyPreset(item, preset, found, blendTime);
        return;
    }
    if (newMode != 1) return;
    const uint64_t key = KindPresetKey(OwnerCharacter(), item);
    if (key == 0) return;
    const uint8_t found = PresetIndexOf(set, key);
    if ((found == current || found == InventoryItem::kNoPreset) && !force) return;
    const ItemPresetRecord record{0, 0, {kPresetVector.x, kPresetVector.y, kPresetVector.z, kPresetVector.w}};
    if (blendTime > kPresetBlendThreshold)
        Item::ApplyPresetBlended(item, key, record, found, blendTime);
    else
        Item::ApplyPresetKey(item, key, record, found);
    // Items are no entities here: the notices go to the listeners of their ids, unsent by one.
    TypedValue answer;
    SendNamedMessage(&answer, EntityHandle{}, kItemInHandMessage, EntityHandle{},
                     TypedValue::MakeBool(keepFlag && blendTime <= 0.0f));
    if (Item::UsesModeKey(item))
        SendNamedMessage(&answer, EntityHandle{}, kItemModeKeyMessage, EntityHandle{});
}

bool CharacterComponent7::IsItemPresetCurrent(const InventoryItem* item, int32_t which) const {
    const ParameterSet* set = entity != nullptr ? Entity::GetPresetSet(entity) : nullptr;
    if (set == nullptr || item == nullptr) return true;
    const uint8_t inHand = PresetIndexOf(set, KindPresetKey(OwnerCharacter(), item));
    ItemPreset preset;
    GetItemPresetByType(&preset, Item::GetDefinition(item));
    const uint8_t putAway = PresetIndexOf(set, preset.presetKey);
    const uint8_t current = item->presetIndex;
    if (which == 0) return current == putAway || putAway == InventoryItem::kNoPreset;
    if (which == 1) return !(current != inHand && inHand != InventoryItem::kNoPreset);
    return true;
}

bool CharacterComponent7::ExtendCountdown(float seconds) {
    if (countdown <= 0.0f) return false;
    countdown = std::max(countdown, seconds);
    return true;
}

// ---- selection ----

bool CharacterComponent7::SelectionSlot(uint64_t itemKey, int32_t* slotId, int32_t* index) const {
    const Inventory* inventory = InventoryOf(OwnerCharacter());
    if (inventory == nullptr) return false;
    *index = Inventory::IndexOfItem(inventory, itemKey);
    if (*index < 0) return false;
    *slotId = Inventory::GetSlotId(inventory, *index);
    return true;
}

bool CharacterComponent7::RequestSelectItem(uint64_t itemKey) {
    if (countdown > 0.0f) {
        deferredItemKey = itemKey;
        return false;
    }
    int32_t slot = 0;
    int32_t index = -1;
    if (!SelectionSlot(itemKey, &slot, &index)) return false;
    const Inventory* inventory = InventoryOf(OwnerCharacter());
    if (slot == Inventory::GetSelectedId(inventory) && IsBusy()) return true;
    if (pendingSlotId != 0 && pendingSlotId == slot) return true;
    if (pendingItemKey != 0) {
        if (mode == 0 || committed != 0) {
            ResetTransition(true);
            return true;
        }
        RequestMode(0, false, nullptr);
    } else {
        pendingSavedMode = mode;
    }
    pendingSlotId = slot;
    committed = 0;
    pendingItemKey = itemKey;
    return true;
}

bool CharacterComponent7::SelectItemNow(uint64_t itemKey) {
    int32_t slot = 0;
    int32_t index = -1;
    if (!SelectionSlot(itemKey, &slot, &index)) return false;
    const Inventory* inventory = InventoryOf(OwnerCharacter());
    if (slot == Inventory::GetSelectedId(inventory) && (pendingSlotId == slot || IsBusy())) return true;
    if (countdown > 0.0f) CancelCountdown();
    if (pendingItemKey != 0) ResetTransition(true);
    const int32_t saved = GetEffectiveMode();
    if (mode != 0) {
        if (InventoryItem* item = EquippedItem()) {
            ApplyItemKey(item, false);
            NotifyItemChange(item, 0, false, 0.0f, false);
            mode = 0;
        }
    }
    pendingSlotId = slot;
    pendingItemKey = itemKey;
    CommitPendingSelection();
    committed = 0;
    pendingItemKey = 0;
    pendingSlotId = 0;
    SetMode(saved, false, false, 0.0f, true);
    return true;
}

void CharacterComponent7::CommitPendingSelection() {
    Inventory* inventory = InventoryOf(OwnerCharacter());
    if (pendingItemKey == 0 || inventory == nullptr) return;
    if (pendingSlotId == Inventory::GetSelectedId(inventory)) return;
    if (mode != 0) SetMode(0, false, false, 0.0f, false);
    const int32_t index = Inventory::FindSlot(inventory, pendingSlotId);
    if (index < 0) return;
    Inventory::SelectItem(inventory, index);
    StopPlainPlayers();
}

void CharacterComponent7::CommitSwapSelection() {
    Inventory* inventory = InventoryOf(OwnerCharacter());
    if (swapItemKey != 0 && inventory != nullptr && swapSlotId != Inventory::GetSelectedId(inventory)) {
        if (mode != 0) SetMode(0, false, false, 0.0f, false);
        const int32_t index = Inventory::FindSlot(inventory, swapSlotId);
        if (index >= 0) Inventory::SelectItem(inventory, index);
    }
    swapSlotId = 0;
    swapItemKey = 0;
}

InventoryItem* CharacterComponent7::GetPendingItem() const {
    if (IsBusy()) return nullptr;
    const Inventory* inventory = InventoryOf(OwnerCharacter());
    if (inventory == nullptr) return nullptr;
    return Inventory::GetItem(inventory, Inventory::FindSlot(inventory, pendingSlotId));
}

InventoryItem* CharacterComponent7::GetSwapItemOr(int32_t a, int32_t b, int32_t c) const {
    if (swapSlotId != 0) {
        const Inventory* inventory = InventoryOf(OwnerCharacter());
        return inventory != nullptr
                   ? Inventory::GetItem(inventory, Inventory::FindSlot(inventory, swapSlotId))
                   : nullptr;
    }
    return a != 0 ? GetAlternativeItem(a, b, c) : nullptr;
}

InventoryItem* CharacterComponent7::GetSelectedItemRecord() const {
    const Inventory* inventory = InventoryOf(OwnerCharacter());
    return inventory != nullptr ? Inventory::GetSelectedItem(inventory) : nullptr;
}

// ---- tests ----

void CharacterComponent7::StopPlainPlayers() {
    AnimActionPlayer::Abort(&playerA);
    AnimActionPlayer::Abort(&playerB);
    AnimActionPlayer::Abort(&playerC);
    eventBFired = 0;
}

bool CharacterComponent7::IsItemActionRunning() const {
    LayerStack* stack = Entity::GetLayerStack(entity);
    return ContactState::IsOnStack(&useRequest, stack) || ContactState::IsOnStack(&auxRequest, stack) ||
           itemActionActive != 0 || boundAPositive != 0;
}

bool CharacterComponent7::IsBusy() const {
    for (const AnimActionPlayer* player : {&playerA, &playerB, &playerC, &boundPlayerA})
        if (AnimActionPlayer::IsPlaying(player)) return true;
    return IsItemActionRunning() || ContactState::IsOnStack(&modeRequest, Entity::GetLayerStack(entity));
}

bool CharacterComponent7::CharacterIsBusy(const Character* character) const {
    if (character == nullptr) return false;
    const WorldEntity* entity = EntityOf(character);
    return Entity::IsActionLocked(entity) || entity->GetCurrentTarget() != nullptr ||
           entity->GetHeldItem() != nullptr;
}

bool CharacterComponent7::MayRunDeferred(const Character* character) const {
    return ignoreBusy == 1 || !CharacterIsBusy(character);
}

float CharacterComponent7::GetActionElapsed() const {
    if (entity == nullptr) return kDefaultBlendTime;
    const float special = AnimActionPlayer::GetElapsed(&playerC);
    return special < 0.0f ? AnimActionPlayer::GetElapsed(&playerA) : special;
}

const CharacterComponent7::ItemAssetEntry* CharacterComponent7::FindItemAssetEntry() const {
    const ItemAssetTable* table = nullptr;
    {
        AssetTables& tables = Tables();
        const std::lock_guard<std::mutex> hold(tables.mutex);
        const auto found = tables.tables.find(assetTableKey);
        if (found != tables.tables.end()) table = found->second;
    }
    if (table == nullptr) return nullptr;
    const InventoryItem* item = EquippedItem();
    const uint32_t bit =
        uint32_t{1} << (static_cast<uint32_t>(item != nullptr ? Item::GetKind(item) : 0) % 32);
    for (int32_t i = 0; i < table->count; ++i)
        if ((table->entries[i].kindMask & bit) != 0) return &table->entries[i];
    return nullptr;
}

void CharacterComponent7::ApplyItemAssetSet() {
    const ItemAssetEntry* entry = FindItemAssetEntry();
    const ItemAssetEntry& use = entry != nullptr ? *entry : kDefaultAssets;
    AnimAssetRef::SetKey(&mode0First, use.mode0First);
    AnimAssetRef::SetKey(&mode1First, use.mode1First);
    AnimAssetRef::SetKey(&mode0Second, use.mode0Second);
    AnimAssetRef::SetKey(&mode1Second, use.mode1Second);
    AnimAssetRef::SetKey(&fastMode0First, use.fastMode0First);
    AnimAssetRef::SetKey(&fastMode1First, use.fastMode1First);
    AnimAssetRef::SetKey(&fastMode0Second, use.fastMode0Second);
    AnimAssetRef::SetKey(&fastMode1Second, use.fastMode1Second);
}

// ---- layers and the alternate pose ----

bool CharacterComponent7::PushLayer(uint64_t key, ContactState* stateOut, const TransitionParams* params) {
    if (stateOut != nullptr) ContactState::Reset(stateOut);
    LayerStack* stack = Animation() != nullptr ? Entity::GetLayerStack(entity) : nullptr;
    if (stack == nullptr || !ContactTarget::IsValid(key)) return false;
    LayerRecord record;
    if (params != nullptr) {
        record.blends[0] = record.blends[1] = params->blend;
        record.modes[0] = record.modes[1] = params->variant;
    }
    ContactState scratch{};
    return PushKeyedLayer(stack, stateOut != nullptr ? stateOut : &scratch, key, record);
}

void CharacterComponent7::SetBlendFactor(float a, float b) {
    blendInput = b;
    blendPending = 0;
    if (b < kBlendFlipThreshold) a = kUnit - a;
    blendTarget = a;
}

void CharacterComponent7::StepAlternateSpring(float dt) {
    AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(Animation());
    if (pose == nullptr) return;
    const float target = alternateOn != 0 ? kUnit : 0.0f;
    const float rate = alternateOn != 0 ? kAlternateRateOn : kAlternateRateOff;
    // The exact step of a critically damped spring, so no frame step can overshoot it.
    pose->alternateWeight = SpringDamperStep(&springVelocity, &pose->alternateWeight, &target, dt, rate);
}

// ---- the frame ----

bool CharacterComponent7::RunCountdown(float dt) {
    if (countdown <= 0.0f) return true;
    countdown -= dt;
    if (countdown > 0.0f) return true;
    const Character* character = OwnerCharacter();
    if (ignoreBusy != 1 && CharacterIsBusy(character)) {
        countdown = kBusyRetry;
        return false;
    }
    if (ignoreBusy != 0 && !(character != nullptr && HasCharacterNoEnabledModules(character))) return true;
    if (deferredItemKey != 0) {
        if (RequestSelectItem(deferredItemKey)) CommitPendingSelection();
        committed = 0;
        pendingItemKey = 0;
        pendingSlotId = 0;
        deferredItemKey = 0;
    }
    if (deferredMode != kNoMode) {
        const TransitionParams params = deferredParams;
        const int32_t deferred = deferredMode;
        const bool fast = deferredFast != 0;
        const bool hasParams = deferredHasParams != 0;
        ResetDeferredMode();
        RequestMode(deferred, fast, hasParams ? &params : nullptr);
    }
    return true;
}

bool CharacterComponent7::BoundPlayerDone(AnimActionPlayer* player, uint64_t parameterName) {
    if (player->state == 0) return true;
    if (player->state == AnimActionPlayer::kPlaying) return false;
    AnimParameter* parameter = AnimationComponent::FindParameter(Animation(), parameterName);
    if (parameter == nullptr) {
        AnimActionPlayer::Abort(player);
        return true;
    }
    if (parameter->value > 0.0f) AnimParameter::SetFloat(parameter, 0.0f, kTransitionBlendTime, 2);
    if (parameter->current > 0.0f) return false;
    AnimActionPlayer::Abort(player);
    return true;
}

void CharacterComponent7::RunPendingSelection() {
    if (mode == 0) {
        if (committed == 0) CommitPendingSelection();
        if (pendingSavedMode == 1) {
            if (!BeginMode1Transition(pendingFast != 0, nullptr)) SetMode(1, false, false, 0.0f, false);
            committed = 1;
            return;
        }
        pendingItemKey = 0;
        pendingSlotId = 0;
        pendingSavedMode = kNoMode;
        pendingFast = committed = 0;
        return;
    }
    if (committed != 0) {
        InventoryItem* item = EquippedItem();
        if (item != nullptr && (pendingSavedMode == 0 || pendingSavedMode == 1) &&
            !IsItemPresetCurrent(item, pendingSavedMode))
            SetMode(pendingSavedMode, true, true, 0.0f, false);
        pendingItemKey = 0;
        pendingSlotId = 0;
        pendingSavedMode = kNoMode;
        committed = pendingFast = 0;
        return;
    }
    if (PlayNamedTransition(pendingItemKey)) {
        swapSlotId = pendingSlotId;
        committed = 1;
        swapItemKey = pendingItemKey;
        return;
    }
    if (pendingItemKey != 0 && !BeginMode0Transition(pendingFast != 0, nullptr))
        SetMode(0, false, false, 0.0f, false);
}

void CharacterComponent7::Update() {
    if (entity == nullptr) return;
    g_updates.fetch_add(1, std::memory_order_relaxed);
    const float dt = FrameStepSeconds();
    // A busy character pushes the expired countdown back, and the frame's update ends there.
    if (!RunCountdown(dt)) return;
    // The stack is looked up only while a mode layer was pushed: most frames have none.
    const bool layerDone = !ContactState::IsActive(&modeRequest) ||
                           !ContactState::IsOnStack(&modeRequest, Entity::GetLayerStack(entity));
    const bool firstDone = BoundPlayerDone(&boundPlayerA, kFirstClipParameter);
    const bool secondDone = BoundPlayerDone(&boundPlayerB, kSecondClipParameter);
    const bool allDone = layerDone && firstDone && secondDone;
    EndHold();
    if (allDone) {
        if (swapItemKey != 0) CommitSwapSelection();
        if (transitionMode != kNoMode) {
            const int32_t reached = transitionMode;
            SetMode(reached, false, false, 0.0f, false);
            transitionMode = kNoMode;
        }
        itemActionActive = 0;
    }
    if (allDone && pendingSlotId != 0 && !Entity::IsSuppressed(entity)) RunPendingSelection();
    boundAPositive =
        mode == 1 && itemActionActive != 0 && CurrentValue(Animation(), kFirstClipParameter) > 0.0f ? 1 : 0;
    BindGraphAsset(Animation(), kGraphAssetParameterA, &graphAssetA);
    BindGraphAsset(Animation(), kGraphAssetParameterB, &graphAssetB);
    FollowAuxController();
    StepAlternateSpring(dt);
    RefreshItemKey();
}

void CharacterComponent7::EndHold() {
    if (holdActive == 0) return;
    const bool playerDone =
        boundPlayerB.state == 0 || AnimActionPlayer::GetElapsed(&boundPlayerB) >= kHoldEndTime;
    const bool layerDone = !ContactState::IsActive(&equipClipRequest) ||
                           ContactState::GetTime(&equipClipRequest) >= kHoldEndTime;
    if (!playerDone || !layerDone) return;
    BeginAuxAction(0, 0, 0);
    holdActive = 0;
}

void CharacterComponent7::FollowAuxController() {
    AuxController* controller = AuxControllerHost::Get(auxHost, kAuxController);
    if (controller == nullptr) return;
    const bool want = auxEnabled != 0 && EquippedItem() != nullptr;
    if (want == AuxController::IsEnabled(controller)) return;
    if (!want) {
        AuxController::Disable(controller);
        return;
    }
    AuxController::Prepare(controller);
    AuxController::Enable(controller);
}

void CharacterComponent7::FireClipEvent(const AnimActionPlayer* player, uint8_t* fired, uint64_t event,
                                        float defaultTime, bool eventB) {
    if (!AnimActionPlayer::IsPlaying(player) || *fired != 0) return;
    const AnimState* node = AnimActionPlayer::GetActiveNode(player);
    if (node == nullptr) return;
    const AnimClip* clip = node->clipKey != 0 ? AnimClips::Find(node->clipKey) : nullptr;
    bool found = true;
    const float threshold = AnimClip::FindEventTime(clip, event, defaultTime, &found);
    if (AnimState::GetTime(node) < threshold) return;
    if (Character* character = OwnerCharacter()) {
        if (eventB)
            OnCharacterItemEventB(character, !found);
        else
            OnCharacterItemEventA(character, !found);
    }
    *fired = 1;
}

void CharacterComponent7::LateUpdate() {
    for (AnimActionPlayer* player : {&playerA, &playerB, &playerC, &boundPlayerA, &boundPlayerB})
        AnimActionPlayer::Update(player);
    FireClipEvent(&playerB, &eventBFired, kEventBKey, kEventBDefaultTime, true);
    FireClipEvent(&playerA, &eventAFired, kEventAKey, kEventADefaultTime, false);
    ItemActionHelper::Update(&itemHelper, &playerC);
    if (alternateOn == 0) return;
    // While riding with the alternate pose on, the carried layer is asked for again once it has
    // faded out or fully in.
    const Character* character = OwnerCharacter();
    if (character == nullptr || CarrierHandleOf(character)->ResolveAndTouch() == nullptr) return;
    LayerStack* stack = Entity::GetLayerStack(entity);
    if (stack == nullptr || LayerStack::FindLayer(stack, kAlternateRefresh) != nullptr) return;
    const AnimLayer* carried = LayerStack::FindLayer(stack, kAlternateOnCarried);
    const float weight = carried != nullptr ? carried->weight : -1.0f;
    if (weight < 0.0f || weight > kAlternateRefreshWeight) QueryCarriedRequest(kAlternateRefresh);
}

bool CharacterComponent7::BindGraphAsset(AnimationComponent* on, uint64_t parameterKey, AnimAssetRef* ref) {
    AnimParameter* parameter = AnimationComponent::FindParameter(on, parameterKey);
    if (parameter == nullptr) return false;
    const AnimAssetRef fresh = AnimAssets::Resolve(on, *ref);
    const AnimParamTransition* running = AnimParameter::IsTransitioning(parameter);
    const void* current = running != nullptr ? running->asset : nullptr;
    bool started = false;
    if (ref->appliedKey == fresh.appliedKey && fresh.asset == ref->asset && current == fresh.asset) {
        if (fresh.asset != nullptr && parameter->value < 0.0f)
            AnimParameter::SetFloat(parameter, kUnit, kParamResetBlendTime, 1);
    } else if (fresh.asset != nullptr) {
        const bool began = AnimParameter::StartTransition(parameter, fresh.appliedKey, fresh.asset);
        AnimParameter::SetFloat(parameter, began ? kUnit : 0.0f, kParamResetBlendTime, 1);
        started = true;
    } else {
        AnimParameter::SetFloat(parameter, 0.0f, kParamResetBlendTime, 1);
    }
    *ref = fresh;
    return started;
}
