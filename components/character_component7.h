#pragma once

// The item mode component of slot 7: it keeps the character's equipped item in mode 0 or 1
// (2 before the first change), plays the two clips of a mode transition on two players bound
// to graph parameters, pushes keyed layers for the change, holds mode and selection requests
// back behind a countdown, commits inventory selections around a mode-0 transition, keeps
// the item's animation key current and drives the alternate pose weight with a spring.

#include <cstddef>
#include <cstdint>
#include <string>

#include "character/class/character_component_table.h"
#include "engine/actors/aux_controller.h"
#include "engine/animation/anim_action_player.h"
#include "engine/animation/anim_asset_ref.h"
#include "engine/animation/contact_state.h"
#include "engine/animation/item_action_helper.h"
#include "engine/animation/keyed_value_set.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class Character;
class InventoryItem;
struct AnimationComponent;
struct AnimParameter;

// The blend, a value carried along and the variant of a mode change; any of them may be null.
struct TransitionParams {
    float blend = 0.0f;
    float secondValue = -1.0f;
    uint8_t variant = 2;
};

class CharacterComponent7 : public TableComponent {
public:
    static constexpr int32_t kSlot = 7;
    static constexpr int32_t kNoMode = 2;
    // Bit 1 of the owner's aux flag byte: the item ignores its character being busy.
    static constexpr uint8_t kIgnoreBusyFlag = 0x02;

    static constexpr uint64_t kFirstClipParameter = 0x076add18493720b5;
    static constexpr uint64_t kSecondClipParameter = 0x932f90f311514ea0;
    static constexpr uint64_t kGraphAssetParameterA = 0x81b46a69304ee2c9;
    static constexpr uint64_t kGraphAssetParameterB = 0x86ce74d3eb334cc0;
    static constexpr uint64_t kAssetTableKey = 0x651fd0626121c90f;
    // An item of this key never returns to mode 0 by request.
    static constexpr uint64_t kNoMode0Item = 0x6373f07d73160f61;

    static constexpr uint64_t kMode0Layer = 0x829098cb09cba1ee;
    static constexpr uint64_t kMode0FastLayer = 0x0c9ed8db901ca5e4;
    static constexpr uint64_t kMode1Layer = 0xa7ac56d40e064193;
    static constexpr uint64_t kMode1FastLayer = 0x4e65566c1cc7c30b;
    static constexpr uint64_t kAlternateOnLayer = 0xe827c0bce3254d67;
    static constexpr uint64_t kAlternateOnCarried = 0x54d02c19bc107160;
    static constexpr uint64_t kAlternateOffLayer = 0x249346719d2aab76;
    static constexpr uint64_t kAlternateOffCarried = 0x06479893f2882d1a;
    static constexpr uint64_t kUseLayer = 0x82d9eb321baabd92;
    static constexpr uint64_t kAuxLayer = 0x31901a99a362ee2c;
    static constexpr uint64_t kEquipClipLayer = 0x605038c733066004;
    static constexpr uint64_t kItemKeyInactive = 0xa24f943206a15406;
    static constexpr uint64_t kItemKeyActive = 0x7bbe049f111adc09;
    static constexpr GameTime kItemKeyOverrideSpan = 0xf00000000;  // 15 clock units

    static constexpr float kTransitionBlendTime = 0.2f;
    static constexpr float kParamResetBlendTime = 0.15f;
    static constexpr float kActionBlendOut = 0.2f;
    static constexpr float kDefaultBlendTime = 0.2f;
    static constexpr float kUnit = 1.0f;
    static constexpr float kHoldEndTime = 0.5f;
    static constexpr float kAlternateRateOn = 8.0f;
    static constexpr float kAlternateRateOff = 8.0f;
    static constexpr float kBlendFlipThreshold = 0.5f;
    static constexpr float kAlternateRefreshWeight = 0.95f;
    static constexpr uint64_t kAlternateRefresh = 0x6667b86290b8e262;
    static constexpr float kBusyRetry = 0.033333335f;  // 1/30 s

    // The eight transition clips of an item kind, and the ones every other kind takes.
    struct ItemAssetEntry {
        uint32_t kindMask;
        uint64_t mode0Second, mode0First, mode1Second, mode1First;
        uint64_t fastMode0Second, fastMode0First, fastMode1Second, fastMode1First;
    };
    struct ItemAssetTable {
        const ItemAssetEntry* entries;
        int32_t count;
    };
    static const ItemAssetEntry kDefaultAssets;

    CharacterComponent7();
    ~CharacterComponent7() override;

    // A zero-filled component built for the character; null when memory ran out.
    static CharacterComponent7* Create(Character* character);
    // After the engine moved the component's block: the value set's storage moves with it.
    void Relocate(ptrdiff_t delta, const void* oldLow, const void* oldHigh) override;
    // The character's item set changed: the plain players stop, the set's item value is the
    // record's (none without one) and the transition clips follow the item again.
    struct ItemSetRecord {
        uint64_t value;
    };
    void OnItemSetChanged(const ItemSetRecord* record);
    static constexpr uint64_t kItemSetValueKey = 0xe7f9484da4b873ac;
    static constexpr int32_t kValueSetCapacity = 8;

    // Attach: the players stop, the clips follow the item and every request is cleared.
    void Start(WorldEntity* owner, int32_t argument) override;
    void FrameWork() override;
    void LateFrameWork() override;
    void Update();
    void LateUpdate();

    // ---- modes ----
    void SetMode(int32_t newMode, bool force, bool resetTransition, float blendTime, bool keepFlag);
    void RequestMode(int32_t newMode, bool fast, const TransitionParams* params);
    bool BeginMode0Transition(bool fast, const TransitionParams* params) {
        return BeginTransition(0, fast, params);
    }
    bool BeginMode1Transition(bool fast, const TransitionParams* params) {
        return BeginTransition(1, fast, params);
    }
    void ResetTransition(bool immediate);
    void ResetTransitionAndRefresh(bool immediate);
    bool Block();
    bool Unblock();
    int32_t GetEffectiveMode() const { return transitionMode != kNoMode ? transitionMode : mode; }
    int32_t GetActiveMode() const;
    bool IsModeSettled(int32_t which) const;
    void ApplyItemKey(InventoryItem* item, bool active) const;
    void RefreshItemKey();
    void SetItemKeyOverride(uint64_t key) {
        overrideKey = key;
        overrideTime = kItemKeyOverrideSpan;
    }
    void SetAllowMode1(bool flag) { allowMode1 = flag ? 1 : 0; }
    void SetAuxEnabledFlag(bool flag) { auxEnabled = flag ? 1 : 0; }
    void SetCountdown(float seconds) { countdown = seconds; }
    bool ExtendCountdown(float seconds);
    // The item and the owner's presets follow the new mode: put away by its type's preset in
    // mode 0, held by its kind's in mode 1 (then the in-hand notices go out); force applies a
    // preset that is current already.
    void NotifyItemChange(InventoryItem* item, int32_t newMode, bool keepFlag, float blendTime, bool force);
    // Whether the item sits by the preset of mode `which` (0 or 1) already, or that mode has none.
    bool IsItemPresetCurrent(const InventoryItem* item, int32_t which) const;
    static constexpr float kPresetBlendThreshold = 0.01f;
    static constexpr Vec4 kPresetVector{0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr uint64_t kItemInHandMessage = 0x0d9712643894e84d;
    static constexpr uint64_t kItemModeKeyMessage = 0x951d73b4477f1ca0;

    // ---- selection ----
    bool RequestSelectItem(uint64_t itemKey);
    bool SelectItemNow(uint64_t itemKey);
    void CommitPendingSelection();
    void CommitSwapSelection();
    InventoryItem* GetPendingItem() const;
    InventoryItem* GetSelectedItemRecord() const;
    // The item of the swap under way; else, asked with a, the alternative item; else null.
    InventoryItem* GetSwapItemOr(int32_t a, int32_t b, int32_t c) const;
    // The item the swap question falls back to; the slot-7 component itself offers none.
    virtual InventoryItem* GetAlternativeItem(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const {
        return nullptr;
    }
    bool IsSelectionIdle() const { return pendingSlotId == 0; }
    bool IsCommitted() const { return committed != 0; }

    // ---- tests ----
    void StopPlainPlayers();
    bool IsBusy() const;
    bool IsDeferring() const { return blocked != 0 || countdown > 0.0f; }
    bool IsItemActionRunning() const;
    bool MayRunDeferred(const Character* character) const;
    bool IsPlacedActionPlaying() const { return AnimActionPlayer::IsPlaying(&playerA); }
    bool IsPoseOrPlacedActionPlaying() const {
        return AnimActionPlayer::IsPlaying(&playerA) || AnimActionPlayer::IsPlaying(&playerB);
    }
    uint64_t ActionFlags() const { return AnimActionPlayer::IsPlaying(&playerA) ? 0x400000000 : 0; }
    float GetActionElapsed() const;
    const ItemAssetEntry* FindItemAssetEntry() const;
    void GetAssetTableKey(uint64_t* out) const { *out = assetTableKey; }
    void SetAssetTableKey(uint64_t key) { assetTableKey = key; }
    // Files the item asset table under its key for every slot-7 component; null removes it.
    static void FileItemAssetTable(uint64_t key, const ItemAssetTable* table);

    // ---- the alternate pose and its blend ----
    // The movement gives the current aim value and its input each frame.
    void SetBlendFactor(float a, float b);
    // Whether the movement may change the owner's motion or action mode now: the item
    // component itself never holds a change back.
    virtual bool AllowsMovementModeChange() const { return true; }
    bool IsAlternateOn() const { return alternateOn != 0; }
    void ToggleAlternateOn();
    void ToggleAlternateOff();
    bool PushLayer(uint64_t key, ContactState* stateOut, const TransitionParams* params);
    // Keeps the parameter's clip on the reference's asset; true when a new clip started.
    bool BindGraphAsset(AnimationComponent* on, uint64_t parameterKey, AnimAssetRef* ref);

    // ---- keyed requests and item actions ----
    bool RequestMode0Key(bool fast, const TransitionParams* params);
    bool RequestMode1Key(bool fast, const TransitionParams* params);
    bool RequestNamedMode(uint64_t key);
    bool RequestUse();
    bool RequestAux();
    bool RequestAlternateOn();
    bool RequestAlternateOff();
    // A request through the carrier the character rides; false without a live carrier, while
    // it is blocked, or when the key names no layer.
    bool QueryCarriedRequest(uint64_t key);
    void PlayItemClips(AnimationComponent* on, uint64_t itemKey);
    bool PlayNamedTransition(uint64_t key);
    bool BeginEquipClip();
    // The selection evaluation over the component's value set, through the table's selection
    // component: true when a choice was made and the component accepted it.
    bool EvaluateSelection() const;
    // The item's use: a selection choice, else its clips play and its use clip is set; the
    // answer says whether the use took (nothing without the item's use interface).
    bool BeginItemAction(int32_t a, int32_t b, int32_t c);
    // The auxiliary layer, then the item's auxiliary use clip; false when the layer cannot start.
    bool BeginAuxAction(int32_t a, int32_t b, int32_t c);
    // The character's auxiliary controller 2 on or off; the plain players stop either way.
    void SetAuxEnabled(bool on);
    // The action-blocking test the item actions ask first: nothing blocks them here.
    virtual bool IsItemActionBlocked(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const { return false; }
    static constexpr int32_t kAuxController = 2;
    bool PlayPoseAction();
    // The pose action without stopping the other players, then the owner's keyed pose.
    bool PlayPoseActionKeyed();
    static constexpr uint64_t kPoseActionKey = 0xa37e161ff0e79754;
    static constexpr uint64_t kEventBKey = 0xc8a2fc9ae2f48740;
    static constexpr uint64_t kEventAKey = 0x94244d2d5ca8b3ec;
    static constexpr float kEventADefaultTime = 0.5f;
    static constexpr float kEventBDefaultTime = 0.5f;
    bool PlayPlacedAction(const Transform& transform, bool notify);
    // The equipped item when it is of the special type and its action started; else null.
    InventoryItem* PlaySpecialAction(int32_t a, int32_t b);
    // Signals whichever plain player plays (the placed one first); nothing while neither does.
    void SignalRelease();
    void CancelItemActions();
    // The body variant named after the owner and its item: the item a live local target
    // names, else the equipped one, by its definition's first name text, else its second.
    void SetBodyFlagForItem();
    static constexpr const char* kBodyFlagFormat = "%s_body_%s";
    // A move sequence of the owner reached its event B while the owner knew a target; the
    // component keeps how many times it heard so.
    void NotifyEventB() { ++eventBNotices; }

    static constexpr uint64_t kItemClipFallbackA = 0x4fd78184888ea520;
    static constexpr uint64_t kItemClipFallbackB = 0x46267f2b45eb821f;
    static constexpr uint64_t kEquipClipFallback = 0xc247c04403589a5a;
    static constexpr uint64_t kPoseAction = 0x760d8aadf067d686;
    static constexpr uint64_t kPlacedAction = 0x65901d10a23ccbf2;
    static constexpr uint64_t kSpecialAction = 0xd4d7480fbce6cd59;
    static constexpr uint64_t kSpecialItemType = 0x197a6bbf56b32d7a;
    static constexpr uint64_t kReleaseSignal = 0x3f7f062d618bda39;
    static constexpr uint64_t kCancelItemEvent = 0x26404faf7de59eae;

    Character* OwnerCharacter() const;
    AnimationComponent* Animation() const;
    InventoryItem* EquippedItem() const;

    AnimActionPlayer playerA;
    AnimActionPlayer playerB;
    AnimActionPlayer playerC;
    AnimActionPlayer boundPlayerA;
    AnimActionPlayer boundPlayerB;
    ContactState modeRequest;
    ContactState toggleRequest;
    ContactState useRequest;
    ContactState auxRequest;
    ContactState equipClipRequest;
    ItemActionHelper itemHelper;  // follows playerC's special action
    int32_t mode = kNoMode;
    int32_t transitionMode = kNoMode;
    KeyedValueSet valueSet;
    AnimAssetRef graphAssetA;
    AnimAssetRef graphAssetB;
    AnimAssetRef mode0First, mode1First, mode0Second, mode1Second;
    AnimAssetRef fastMode0First, fastMode1First, fastMode0Second, fastMode1Second;
    uint64_t assetTableKey = kAssetTableKey;
    float countdown = -1.0f;
    int32_t ignoreBusy = 0;
    int32_t deferredMode = kNoMode;
    TransitionParams deferredParams{0.0f, -1.0f, 2};
    uint8_t deferredHasParams = 0;
    uint8_t deferredFast = 0;
    uint64_t deferredItemKey = 0;
    float blendTarget = 0.0f;
    float blendInput = 0.0f;
    float springVelocity = 0.0f;
    uint64_t pendingItemKey = 0;
    int32_t pendingSlotId = 0;
    uint64_t swapItemKey = 0;
    int32_t swapSlotId = 0;
    int32_t pendingSavedMode = kNoMode;
    uint64_t overrideKey = 0;
    GameTime overrideTime = kNeverTime;
    uint8_t itemActionActive = 0;
    uint8_t holdActive = 0;
    uint8_t boundAPositive = 0;
    uint8_t auxEnabled = 1;
    AuxControllerHost* auxHost = nullptr;  // the owner's, taken at attach
    uint8_t blocked = 0;
    uint8_t blendPending = 0;
    uint8_t alternateOn = 0;
    uint8_t allowMode1 = 1;
    uint8_t committed = 0;
    uint8_t pendingFast = 0;
    uint8_t eventBFired = 0;
    uint8_t eventAFired = 0;
    uint8_t spare = 0;
    uint8_t attached = 0;
    uint32_t carriedRequests = 0;
    uint32_t eventBNotices = 0;
    AnimationComponent* animation = nullptr;  // the owner's, taken at attach

private:
    bool BeginTransition(int32_t target, bool fast, const TransitionParams* params);
    // The update's hold step: once the equip clip and its layer have run long enough, the
    // auxiliary action starts.
    void EndHold();
    // LateUpdate's event steps: once the player's node has played up to the clip's event time
    // (the default time when its clip names none), the owner hears of it, once per action.
    void FireClipEvent(const AnimActionPlayer* player, uint8_t* fired, uint64_t event, float defaultTime,
                       bool eventB);
    // The update's step for the owner's auxiliary controller: on while an item is equipped.
    void FollowAuxController();
    void ResetDeferredMode();
    void CancelCountdown();
    // False when the expired countdown was pushed back: nothing else happens that frame.
    bool RunCountdown(float dt);
    bool BoundPlayerDone(AnimActionPlayer* player, uint64_t parameterName);
    void RunPendingSelection();
    void StepAlternateSpring(float dt);
    void ApplyItemAssetSet();
    bool SelectionSlot(uint64_t itemKey, int32_t* slotId, int32_t* index) const;
    bool CharacterIsBusy(const Character* character) const;
};

// What the slot-7 components did in this run; the run's "item modes" line says it.
namespace ItemModeRunCounts {
std::string Describe();
void Reset();
uint64_t Updates();
}  // namespace ItemModeRunCounts
