#pragma once

// CharacterBase: the class between the engine's entity root and Character. It adds the base
// flags, the spawn options, the linked entity, the spawn stamp, the contact state the world
// walk keeps, and three owned objects (aim helper, layout object, agent); the base stage of
// the spawn, the first stage of message handling, relocation, the component table's factory,
// and the character interface with its default bodies.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class PlacedObject;
struct AttachRecord;
struct LockedKeyVector;

class AimHelperEntity;
class AuxObject;
class CharacterAgent;
class FocusSource;
class StepAttachment;
class StepDriver;
struct NavTargetProvider;
struct Segment;
class CharacterComponentTable;
class ControlObject;
class LayoutObject;
class LayoutHelper;
class ReplicaObject;
struct SettingsRecord;
struct EntityLayout;
struct BlendValue;
struct BlendHandlerRegistry;
struct RateTarget;
class EventMessage;
struct InteractiveEntity;
struct HitThresholdRecord;
struct HitResult;

// Global constants the default bodies return.
constexpr float kDefaultReach = 1.5f;
constexpr float kDefaultNotifyRadius = 10.0f;
constexpr float kDefaultProbeRadius = 0.3f;
constexpr float kDefaultProbeRise = 0.5f;

// Spawn parameters the base stage reads.
constexpr uint64_t kSpawnOptionAKey = 0x7d9dbfa864546e64;
constexpr uint64_t kSpawnOptionBKey = 0x9d212032a4ce8113;

class CharacterBase;
struct PhaseResult;

// What the movement reads of a character's own targeting and stopping: the target record (a
// mode word, 0 for none, and a point relative to the character) and the stop distances.
struct CharacterTargetRecord {
    int32_t mode = 0;
    Vec4 point;
};
// Where the character's feet are for a clip it plays: world positions and velocities of the
// first and second foot.
struct CharacterFootRecord {
    Vec4 positions[2];
    Vec4 velocities[2];
};
struct CharacterStopRecord {
    float preferredDistance = -1.0f;  // < 0: the fallback
    float fallbackDistance = 0.0f;
};

// The equip mode the character is heading for; returns out.
int32_t* GetModeWord(const CharacterBase* character, int32_t* out);

class CharacterBase : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0xcdbb1473370d992e;
    static constexpr uint64_t kParentHash = kWorldEntityAliasHash;
    static constexpr uint32_t kRegistrationWord = 0x10000;
    // Bits of baseFlags.
    static constexpr uint8_t kBaseFlag0 = 0x01;
    static constexpr uint8_t kFullComponentSet = 0x02;  // bit 1
    static constexpr uint8_t kConstructedFlag = 0x20;   // bit 5, set by the constructor

    CharacterBase();
    ~CharacterBase() override;

    static ClassDescriptor* Descriptor();
    static const TypeRecord* StaticType();
    // Abstract: the registry makes no plain CharacterBase.
    static void* CreateFromRegistry(void* argument, void* place);
    static CharacterBase* Cast(WorldEntity* object);
    static CharacterBase* CastAny(WorldEntity* object) { return Cast(object); }

    // The engine's spawn calls this.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The base stage: stamps, agent, the engine's own stage (its failure above 0 returns at
    // once), the aim helper, the two options and the contact radius.
    virtual void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params);
    // The root's activation; once it succeeds, OnActivated.
    void Activate(SpawnResult* out, const SpawnParameterSet* params) override;
    // Offers the message to the agent first; what it does not handle goes to the root.
    void HandleMessage(NamedMessage* message) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // The character's event participant: the aim helper it made at spawn (null before).
    EntityRequestHandler* GetFamilyBEntity() override;
    // Into a CharacterBaseSnapshot: the engaged and state-E tests, the player contact bit and
    // the contact radius; any other state object is left as it is.
    virtual void WriteSnapshot(AttachedState* snapshot) const;

    // A new 32-slot table for the root's component-table member, or null.
    static CharacterComponentTable* CreateComponentTable();
    // A zero-filled auxiliary object from the current heap, built for the character with the
    // settings record and the spawn parameters; null when memory ran out. Deleting it frees it.
    static AuxObject* CreateAuxObject(CharacterBase* character, const void* settings,
                                      const SpawnParameterSet* params);
    // The root's table as the character's table (null when it has none).
    CharacterComponentTable* GetComponentTable() const;
    // Entering the world: out cleared, the engine's enter step, and below code 1 the
    // after-enter notice. Answers out.
    static PhaseResult* EnterStep(CharacterBase* character, PhaseResult* out, const void* placement);
    // The engine's enter step: the entity joins the world; its code, 0 here, is what a class
    // that can be refused entry answers above 0.
    virtual int32_t RunEngineEnterStep(const void* /*placement*/) {
        JoinWorld(nullptr, 0);
        return 0;
    }
    virtual void OnAfterEnter() { ++afterEnterNotices; }
    uint32_t afterEnterNotices = 0;
    // Leaving it: the object in the removal slot is released, then the engine's removal of the
    // entity, whose answer is answered.
    static int32_t Remove(CharacterBase* character);
    // A character whose world position has fallen below kFallLimit has left the level for good:
    // it is named in an error and leaves the world at the engine's next removal.
    static constexpr float kFallLimit = -1000.0f;
    static void PostStep(CharacterBase* character);
    struct RemovalObject {
        virtual ~RemovalObject() = default;
        virtual void Release() {}
    };
    RemovalObject* removalObject = nullptr;  // not owned
    // The aim helper's deactivate, then the root's.
    virtual void Deactivate();
    // The component table's and the agent's refresh.
    virtual void PostSpawnRefresh();
    // Pushes the desired position (in the character's frame, as the movement origin) out of the
    // capsules of the mover registry's neighbours; *touchedAhead (when given) says whether a
    // neighbour ahead of the movement was met. A usable held item leaves both as they were.
    static Vec4* SeparateFromNeighbours(CharacterBase* character, Vec4* out, const Vec4& origin,
                                        const Vec4& desired, const void* unused, uint8_t* touchedAhead,
                                        uint8_t useFullScale, uint8_t includeTypeX);
    // Whether the player touches the handle's character: its snapshot's contact bit, and the
    // player within the snapshot's radii (plus a margin) of its body; *outRadius := those radii.
    static bool TestPlayerContact(const WorldEntity* player, const EntityHandle& handle, float* outRadius);
    // Moves the player out to the contact radius of the handle's character, across the
    // player's movement direction, and tells the character.
    static void PushPlayerOut(WorldEntity* player, const EntityHandle& handle);
    // The two passes the engine runs while it builds the character: every item its layout will
    // have, then those items made, with the character's own objects attached to three of them.
    // Each answers the result of its last step.
    virtual bool DeclareLayout(EntityLayout* layout);
    bool CreateLayoutItems(EntityLayout* layout);

    static void SetLinkedEntity(CharacterBase* character, const WorldEntity* entity);
    // The root's attach with a copy of the record; in a networked session the attached copy
    // is marked replicated. Null when the character has no room for it.
    AttachRecord* AttachObject(const AttachRecord& record);
    // The names of the table's active components in slot order, one space apart, cut to fit
    // the text; the text goes to the debug hook and is answered.
    static constexpr size_t kComponentMaskTextSize = 1024;
    const char* DebugComponentMask(char (&text)[kComponentMaskTextSize]) const;
    static bool GetBaseFlag0(const CharacterBase* c) { return (c->baseFlags & kBaseFlag0) != 0; }
    static bool GetBaseFlag1(const CharacterBase* c) { return (c->baseFlags & kFullComponentSet) != 0; }
    static uint8_t GetContactFlag(const CharacterBase* c) { return c->contactFlag; }
    static void ClearContactFlag(CharacterBase* c) { c->contactFlag = 0; }
    static uint8_t* GetBaseRecord(const CharacterBase* c, uint8_t (&out)[32]);
    // now minus the spawn stamp while the character is idle; the never value otherwise.
    static GameTime* GetTimeSinceSpawnStamp(const CharacterBase* c, GameTime* out);
    // From the aim origin toward the view point, kAimRayLength long; no length when the two
    // points meet.
    static constexpr float kAimRayLength = 100.0f;
    static Segment* GetAimRay(const CharacterBase* c, Segment* out);
    // True when no component of the table carries the flag word {0, 2183}.
    static bool HasNoFlags2183(const CharacterBase* c);
    // Whether the character can act now: a ready table record for its current target lets it;
    // else the table's counted part must be ready with a count, its blocking part and the
    // slot-20 component idle, and the agent ready.
    bool CanAct() const;
    // Any active component, the local player's own character, or the override state.
    bool HasActiveComponents(int32_t a, int32_t b) const;
    // Whether the local player record holds the entity's own handle; false for null.
    static bool IsLocalPlayerCharacter(const WorldEntity* entity);
    // The request flag of module selection, being carried, or the table's mode part enabled
    // and blocking.
    bool IsBlocked() const;
    // The table's targeting part answers; never in the override state or without one.
    bool CanTargetNow(int32_t a, int32_t b, int32_t c) const;
    // Equip mode 3, or a path link object of kind 0 with more than one user.
    bool IsEquipModeThreeOrBusy() const;
    bool IsEquipModeFour() const { return equipMode == 4; }
    // The slot-19 component's value; zero without it.
    Vec4* GetSlot19Value(Vec4* out) const;
    // The table's value part's value; 0 without one.
    uint64_t GetValuePartValue() const;
    // The slot-5 component's action request with the three values; false without it.
    bool CallSlot5Component(int32_t a, int32_t b, int32_t c);
    // Marks the root state for the carrier refresh and keeps the character's relation code.
    static constexpr uint64_t kCarrierRefreshState = 0x10;  // bit 4 of the root state flags
    void RefreshCarrierCode();
    // Back in the world after a pause: the character's activation notice again.
    void Reactivate();
    void SetFloatSetting(float value) { floatSetting = value; }
    float GetFloatSetting() const { return floatSetting; }

    // ---- the character interface, in slot order; the bodies here are the defaults ----
    virtual const char* GetNameText() const { return ""; }
    virtual int32_t GetStateWhenAllowed() const { return 0; }
    virtual uint64_t* GetEndAge(uint64_t* out) const {
        *out = 0;
        return out;
    }
    // The character's keyed values, or null while it keeps none.
    virtual LockedKeyVector* GetKeyedStore() const { return nullptr; }
    // The placed object the character was placed from (its placement record), or null.
    virtual PlacedObject* GetPropertyHolder() const { return nullptr; }
    virtual Transform* GetProbeTransform(Transform* out) const {
        *out = transform;
        return out;
    }
    // The ground object a probe stands the character on (null: none).
    virtual void SetGroundMaterial(const void* ground) { (void)ground; }
    virtual bool IsBlendFrozen() const { return false; }
    virtual int32_t GetSlotStateCode() const { return 0; }
    virtual bool IsStateFlagY() const { return false; }
    virtual void OnNotify() {}
    virtual uint64_t* GetReactionAnimationName(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual bool IsStateFlagX() const { return false; }
    virtual void* GetMovementRecord() const { return nullptr; }
    virtual void* GetCueListener() const { return nullptr; }
    virtual void* GetTeamSettings() const { return nullptr; }
    virtual void* GetContactAnimationHost() const { return nullptr; }
    virtual const BlendHandlerRegistry* GetBlendHandlerRegistry() const { return nullptr; }
    // Told before the character starts an active request of the value and kind.
    virtual void OnStartRequest(uint64_t value, int32_t kind) { (void)value, (void)kind; }
    virtual Vec4* GetRestPoint(Vec4* out) const {
        *out = restPoint;
        return out;
    }
    virtual Vec4* GetRestNormal(Vec4* out) const {
        *out = restNormal;
        return out;
    }
    virtual void* GetSpawnRecord() const { return nullptr; }
    virtual void* GetItemContainer() const { return nullptr; }
    virtual void* GetInventory() const { return nullptr; }
    virtual StepDriver* GetStepDriver() const { return nullptr; }
    virtual void* GetDefaultSurface() const { return nullptr; }
    virtual void OnPlaced() {}
    virtual Vec4* GetMotionVector(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual Vec4* GetProbeVelocity(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    // The cue player's by-mode update takes a moving special subject's cue one further along
    // its mode list; no class is one yet.
    virtual bool IsSpecialSubject() const { return false; }
    virtual bool IsCarried() const { return false; }
    virtual void NotifySpecialPieceLost() {}
    virtual bool IsProbeSuppressed() const { return false; }
    virtual uint64_t* GetHitSurfaceKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual ControlObject* GetControlObject() const { return nullptr; }
    virtual bool IsActionAllowed() const { return true; }
    virtual uint64_t* GetSlotValueKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    // 0 refuses the ground contact the probes found.
    virtual int32_t ApplyGroundContact() { return 1; }
    virtual bool IsStateFlagN() const { return false; }
    virtual bool IsStateFlagH() const { return false; }
    virtual bool IsStateFlagJ() const { return false; }
    virtual bool IsStateBlockG() const { return false; }
    virtual bool IsStateFlagL() const { return false; }
    virtual bool IsStateFlagF() const { return false; }
    virtual bool IsVetoedByLink() const { return false; }
    virtual bool IsStateLocked() const { return false; }
    virtual bool IsStateFlagS() const { return false; }
    // The thresholds and entry definitions of the character's hit responses for the hit.
    virtual const HitThresholdRecord* GetHitThresholdRecord(const EventMessage* event, float before) const {
        (void)event, (void)before;
        return nullptr;
    }
    virtual bool IsActionBlocked() const { return false; }
    virtual bool IsNearbyCandidate() const { return false; }
    virtual EntityHandle* GetHitReportHandle(EntityHandle* out) const {
        *out = EntityHandle{};
        return out;
    }
    virtual void* GetPrimaryItem() const { return nullptr; }
    virtual void* GetSecondaryItem() const { return nullptr; }
    virtual bool IsEngaged() const { return false; }
    virtual bool IsAlerted() const { return false; }
    virtual bool IsStateFlagE() const { return false; }
    virtual bool IsIdle() const { return false; }
    virtual Vec4* GetViewDirection(Vec4* out) const {
        *out = viewDirection;
        return out;
    }
    virtual bool HasTimedEnd() const { return false; }
    virtual void OnGroupMessage(NamedMessage* message) { (void)message; }
    virtual Vec4* GetTargetPointValue(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    // Null while the character keeps no such record.
    virtual const CharacterTargetRecord* GetTargetRecord() const { return nullptr; }
    virtual const CharacterStopRecord* GetStopRecord() const { return nullptr; }
    virtual const CharacterFootRecord* GetFootRecord(uint64_t /*clip*/) const { return nullptr; }
    virtual void* GetUseItem() const { return nullptr; }
    // GetHeldItem: declared on the entity root.
    virtual void* GetBusyWith() const { return nullptr; }
    virtual bool IsUsingItem() const { return false; }
    virtual bool IsHoldingItem() const { return false; }
    // GetCurrentTarget: declared on the entity root.
    // Whether the character holds a claim on the entity that lets it use the entity.
    virtual bool HasInteractiveClaim(const InteractiveEntity* /*entity*/) const { return false; }
    virtual bool IsStateBlockB() const { return false; }
    virtual bool IsStateFlagZ() const { return false; }
    virtual int32_t GetBodyModeFlag() const { return 0; }
    virtual bool IsCarrierOccupant() const { return false; }
    virtual bool IsStateFlagM() const { return false; }
    virtual uint8_t GetTeamIndex() const { return team; }
    virtual void OnVitalsChanged() {}
    virtual bool IsTypeFlagged() const { return false; }
    virtual Vec4* GetAimOrigin(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual bool IsStateBlockA() const { return false; }
    virtual void ApplyPlacementTransform() {}
    virtual bool IsStateBlockD() const { return false; }
    virtual bool IsUseBlocked() const { return false; }
    virtual bool IsGroupReactionBlocked() const { return false; }
    // The entity of the character's item of that name, or null.
    virtual WorldEntity* GetItemByName(uint64_t /*name*/) const { return nullptr; }
    // The key the character names an item by for a 32-bit code of the item (its type or its
    // state): the attach point it holds an item of that type at, the state name of that state.
    virtual uint64_t* GetItemKeyFor(uint64_t* out, int32_t /*code*/) const {
        *out = 0;
        return out;
    }
    virtual void UseAction(uint64_t key, int32_t argument) { (void)key, (void)argument; }
    virtual bool ReactsToEventMessages() const { return true; }
    virtual float GetDefaultReach() const { return kDefaultReach; }
    virtual float GetNotifyRadius() const { return kDefaultNotifyRadius; }
    virtual bool IsAlliedReactionExempt() const { return false; }
    virtual bool IsStateBlockC() const { return false; }
    virtual void* GetDescriptionRecord() const { return nullptr; }
    virtual RateTarget* GetRateTarget() const { return nullptr; }
    virtual uint64_t* GetResourceName(uint64_t* out) const {
        *out = 0;
        return out;
    }
    // Takes the damage off the character's vitals; the class's own rules come on top.
    virtual void ApplyDamage(float amount, bool isArea, int32_t zero, bool isDirect) {
        VitalsComponent::ApplyDamage(&vitals, amount, isArea ? 1 : 0, zero, isDirect);
    }
    virtual void OnBlockedStepA() {}
    virtual void OnStepEnd() {}
    virtual int32_t GetOwnGroupFlags() const { return 0; }
    virtual bool IsKeepClearSuppressed() const { return false; }
    virtual int32_t GetLayoutCountB() const { return 256; }
    virtual int32_t GetLayoutCountA() const { return 8; }
    virtual int32_t GetLayoutCountC() const { return 3; }
    virtual bool UsesTriangleProbes() const { return false; }
    virtual WorldEntity* GetFallbackTrackedEntity() const { return nullptr; }
    virtual WorldEntity* GetFallbackTrackedEntityTouched() const { return nullptr; }
    virtual EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const {
        *out = EntityHandle{};
        return out;
    }
    virtual void OnActivated() {}
    virtual StepAttachment* GetStepAttachment() const { return nullptr; }
    // Told of each neighbour the separation pushed the character out of, with the closest
    // points of the two bodies.
    virtual void OnNeighbourContact(WorldEntity* neighbour, const Vec4& own, const Vec4& other) {
        (void)neighbour, (void)own, (void)other;
    }
    virtual void* GetOwnerRecord() const { return nullptr; }
    virtual int32_t GetStateWhenBlocked() const { return 0; }
    virtual void OnBlockedStepB() {}
    virtual float GetNavParamB() const { return 0.0f; }
    virtual int32_t GetGuardedFlag() const { return 0; }
    virtual int32_t GetStanceEnumValue() const { return -1; }
    virtual float GetStanceValue() const { return 0.0f; }
    virtual float GetProbeRise() const { return kDefaultProbeRise; }
    virtual float GetProbeDepth() const { return 0.0f; }
    virtual float GetProbeRadius() const { return kDefaultProbeRadius; }
    virtual bool IsStateBlockF() const { return false; }
    virtual bool IsStateFlagP() const { return false; }
    virtual bool IsStateFlagQ() const { return false; }
    virtual Transform* GetFacingTransform(Transform* out) const {
        *out = transform;
        return out;
    }
    virtual void OnDownedByPlayer(const EventMessage* event) { (void)event; }
    virtual float GetHitChance() const { return 0.0f; }
    virtual float GetActionFactor() const { return 0.0f; }
    virtual void OnComponentsRegistered() {}
    virtual void StartReaction(WorldEntity* entity, const Vec4& a, const Vec4& b) {
        (void)entity, (void)a, (void)b;
    }
    virtual void OnHitSubType6(WorldEntity* source) { (void)source; }
    virtual void OnHitSubType4(WorldEntity* source) { (void)source; }
    virtual void ApplyBodyKey(uint64_t key, uint64_t parameter) { (void)key, (void)parameter; }
    virtual FocusSource* GetOwnFocusSource() const { return nullptr; }
    virtual Vec4* GetAimPosition(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual bool CanReactToHitKind(int32_t kind) const {
        (void)kind;
        return true;
    }
    virtual bool TestActionValue() const { return false; }
    virtual bool CanBeFocus() const { return true; }
    virtual bool CanPursueTargets() const { return true; }
    virtual EntityHandle* GetPairedHandle(EntityHandle* out) const {
        *out = EntityHandle{};
        return out;
    }
    virtual void* GetActionRecord() const { return nullptr; }
    virtual uint64_t* GetLoadoutKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual void* GetActionItem() const { return nullptr; }
    virtual void* GetUseTargetItem() const { return nullptr; }
    virtual void OnValidatorReady(bool ready) { (void)ready; }
    virtual void ApplyTrackedReaction(WorldEntity* target, const void* extra, bool targetMissing) {
        (void)target, (void)extra, (void)targetMissing;
    }
    virtual void ApplyActionAmount(float amount, int32_t a, void* b, bool flag) {
        (void)amount, (void)a, (void)b, (void)flag;
    }
    virtual bool IsEquipLocked() const { return false; }
    virtual bool IsStateFlagR() const { return false; }
    virtual bool IsBusyState() const { return false; }
    // Whether the character may start an action now: not while a module holds its flag (unless
    // the slot-6 component is active), its table's blocking part is active, it is carried,
    // pressed or held by state block B, or in the override state; a slot-17 component's
    // readiness then decides.
    virtual bool CanStartAction() const;
    // Whether the character takes a request from `requester`: never in a networked session;
    // a player's request not while the teams test hostile or root state bit 6 is set; and
    // the component table, held item and state tests of the request gate.
    virtual bool CanAcceptRequest(const WorldEntity* requester) const;
    virtual bool IsInOverrideState() const { return false; }
    virtual bool WantsModuleReselection() const { return false; }
    virtual bool CanActOnTarget() const { return true; }
    virtual bool CanStartController() const { return true; }
    virtual int32_t GetAttentionPointCount() const { return 0; }
    // Where attention point `index` lies; null lets the aim point stand in.
    virtual const NavTargetProvider* GetAttentionRecord(uint32_t index) const {
        (void)index;
        return nullptr;
    }
    virtual void AbandonAttentionPoint(uint32_t index) { (void)index; }
    virtual void ReachAttentionPoint(uint32_t index, const Vec4& target) { (void)index, (void)target; }
    virtual uint64_t* GetAimTime(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual float GetNavParamA() const { return 0.0f; }
    // May change the value every blend walk of the character starts from.
    virtual void AdjustBlendDefault(BlendValue* start) { (void)start; }
    virtual bool HasOptionA() const { return false; }
    virtual bool HasOptionB() const { return false; }
    // Told when the point lies within the keep-clear radius of the nearest player, with the
    // player's position in the character's frame and the squared distance.
    virtual void OnTooCloseToPlayer(const Vec4& player, float distanceSquared) {
        (void)player, (void)distanceSquared;
    }
    // Applies a processed hit: the character's damage, reactions and the events that tell others.
    virtual void ApplyEventHit(const EventMessage* event, HitResult* result, bool report, bool evaluation) {
        (void)event, (void)result, (void)report, (void)evaluation;
    }

    // The settings byte the character's own settings record gives, else the one of the entity
    // it is linked with; {0, 0} with neither, and while the player's character carries the
    // tag that withholds it and the engine's local-player check fails.
    struct SettingByte {
        uint8_t value = 0;
        uint8_t valid = 0;
    };
    SettingByte* GetSettingByte(SettingByte* out) const;

    uint8_t baseFlags = kConstructedFlag;  // the spawn flag byte (SpawnFlags)
    // What the character brings to a pair: its capability value (0 while the top flag bit is
    // set) and the handle of the pair member it is cross-linked with.
    struct CapabilityRecord {
        static constexpr uint8_t kNoCapability = 0x80;
        uint8_t flags = 0;
        int32_t value = 0;
        EntityHandle linkedHandle;
    };
    CapabilityRecord capability;
    uint64_t baseValue = 0;
    uint8_t optionA = 0;
    uint8_t baseRecord[32] = {};
    EntityHandle linkedHandle;
    GameTime spawnStamp = 0;
    uint16_t spawnWord = 0;  // high byte: the request flag of module selection
    uint8_t optionB = 0;
    uint8_t contactFlag = 0;
    float contactRadius = 0.0f;
    uint8_t carrierCode = 0;
    // The engine's equipping state: the root's equip-mode value, the mode it heads for
    // (GetModeWord) and the item last requested.
    int32_t equipMode = 0;
    int32_t headingEquipMode = 0;
    int32_t requestedItem = 0;
    AimHelperEntity* aimHelper = nullptr;  // owned
    LayoutObject* layoutObject = nullptr;  // owned
    LayoutHelper* layoutHelper = nullptr;  // owned, made by the layout's creation pass
    ReplicaObject* replica = nullptr;      // owned; made only in a networked session
    CharacterAgent* agent = nullptr;       // owned
    // Made from the spawn parameters' settings value, when they carry one.
    SettingsRecord* settingsRecord = nullptr;  // owned

    // Root vectors the default bodies return.
    Vec4 restPoint{};
    Vec4 restNormal{0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 viewDirection{0.0f, 0.0f, 1.0f, 0.0f};
    float floatSetting = 0.0f;
};
