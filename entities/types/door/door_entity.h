#pragma once

// The swing door: a door leaf that swings about a hinge either way. The leaf is a physics part
// of the entity, joined to the frame by a hinge; the door measures its angle from the hinge
// bone, opens and closes on requests, senses who is about to pass, keeps its navigation links
// and side volumes in step, raises open and close events and tells those in its swing path to
// move. DoorEntityBase is the abstract door every door class derives from.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/interaction/object_registry.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/door_casts.h"
#include "entities/types/body_drive_entity.h"
#include "entities/types/door/door_use_point.h"

struct AnimPlayer;
struct AnimPlayRequest;
struct SideVolume;
struct LinkObject;
class DoorProperties;
struct BodyPart;

// The door's second interface: objects lying in the door are attached to it and move with it.
class DoorAttachInterface {
public:
    virtual ~DoorAttachInterface() = default;
    virtual bool AttachObject(RegistryObject* object) = 0;
    virtual void DetachObject(RegistryObject* object) = 0;
    virtual bool AnswersAttach() const { return true; }
};

// What keeps a group member from using an object the door owns while it is busy.
class UseBarrier {
public:
    virtual ~UseBarrier() = default;
    virtual bool IsBusy() const { return busy != 0; }
    uint8_t busy = 0;
};

class DoorEntityBase : public BodyDriveEntity, public DoorAttachInterface {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = kDoorEntityBaseType;

    DoorEntityBase();

    static DoorEntityBase* Cast(WorldEntity* object) {
        return CastByClass<DoorEntityBase>(object, &descriptor);
    }
    static DoorEntityBase* CastAny(void* object) { return Cast(static_cast<WorldEntity*>(object)); }
    static ClassDescriptor* Descriptor() { return &descriptor; }
    void* StaticLookup(void* argument) override;

    // The door's operations; a door class gives them.
    virtual float GetSwingSpeed() const { return 0.0f; }
    virtual void Open(bool /*reverse*/, uint64_t /*animation*/, bool /*authority*/) {}
    virtual void Close(bool /*immediate*/, bool /*reset*/) {}
    virtual void StopSwing(float /*limit*/, bool /*close*/) {}
    virtual bool IsAutomatic() const { return false; }
    virtual bool IsAnimated() const { return false; }
    virtual bool IsClosedForToggle() const { return false; }
    virtual bool GetUserSide() { return false; }
    virtual void UpdateAnimationDriven() {}
    virtual void OnAngleChanged() {}
    virtual void OnUserBound() {}
    virtual void SetPartMask(uint64_t /*mask*/) {}
    virtual bool ApplyMessage(const NamedMessage* /*message*/) { return false; }
    virtual void SetState(WorldEntity* /*entity*/, const void* /*record40*/) {}
    virtual void HandleUse(WorldEntity* /*user*/, WorldEntity* /*second*/) {}
    virtual bool Vetoes(const WorldEntity* /*user*/) const { return false; }
    virtual bool IsTwoWay() const { return false; }
    virtual void Apply(float /*x*/, float /*y*/, uint64_t /*a*/) {}
    // Hands the leaf a swing speed beside its own (the engine's door operation).
    virtual void ApplySpeed(float /*a*/, float /*speed*/) {}
    virtual Transform* GetAnimBaseTransform(Transform* out) const;
    // Whether a user holds the door by its raised handle; the pose a use point hands out.
    virtual bool UsesRaisedHandle(bool /*asked*/) const { return false; }
    virtual Transform* GetUsePose(Transform* out, const uint64_t pair[2]) const;
    // The centre of the door's bounds; w is the caller's.
    virtual Vec4 GetBoundingCentre() const { return transform.position; }
    // What a member sent to use an object the door owns asks of it: whether the door is
    // available to it now, and what bars the use while busy (null for nothing).
    virtual bool IsAvailableForUse() const { return false; }
    // A link driver a character set up at one of the door's link objects: the door keeps it,
    // and whether the door's frame is turned about (which flips the sides of its links).
    virtual void AcceptLinkDriver(const EntityHandle& driver) { linkDriver = driver; }
    virtual bool IsReversed() const { return reversed != 0; }
    EntityHandle linkDriver;
    uint8_t reversed = 0;
    virtual const UseBarrier* GetUseBarrier() const { return nullptr; }

    // The door attachment interface's operations; a door class gives them.
    bool AttachObject(RegistryObject* /*object*/) override { return false; }
    void DetachObject(RegistryObject* /*object*/) override {}

    uint64_t reservedWords[3] = {};
};

// Values of SwingDoorEntity::stateFlags.
constexpr uint8_t kDoorOpen = 0x01;
constexpr uint8_t kDoorClosedSideA = 0x02;
constexpr uint8_t kDoorClosedSideB = 0x04;
constexpr uint8_t kDoorHold = 0x08;
constexpr uint8_t kDoorKeepOpen = 0x10;

// The four sensing bytes as one 32-bit value: after a reset, and when a path crosses the leaf.
constexpr uint32_t kSensingReset = 0x01000000;
constexpr uint32_t kSensingPathCrosses = 0x00010101;

class SwingDoorEntity : public DoorEntityBase {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = kSwingDoorEntityType;

    // The hinge: a physics part and a bone of this name.
    static constexpr uint64_t kHingeName = 0x4636b355fed16a18;
    static constexpr uint64_t kHingePositiveBone = 0x4636b655fed16f31;
    static constexpr uint64_t kHandleBone = 0xb45b6cbd15f67d33;
    static constexpr int32_t kHingeMode = 37;
    static constexpr uint8_t kHingeBodyFlag = 0x20;
    static constexpr uint8_t kAutomaticFlag = 0x20;  // of the first flag byte
    static constexpr int32_t kRefusedCode = 0xcf10000;
    static constexpr int32_t kPendingTicks = 2;
    static constexpr int32_t kTextLength = 32;

    // Spawn parameters.
    static constexpr uint64_t kInterfaceIdKey = 0x7eeb46492b84cba3;
    static constexpr uint64_t kSideAKey = 0x258f6f9552e3332e;
    static constexpr uint64_t kSideBKey = 0x825184227fd41c56;
    static constexpr uint64_t kAlternativeModeKey = 0x77cdf070e0def9c3;
    static constexpr uint64_t kClosedSideAKey = 0xd56e922b6d9a8fa7;
    static constexpr uint64_t kClosedSideBKey = 0x2cda8627768f8493;
    static constexpr uint64_t kNeverKeepOpenKey = 0xb5b21641a846841d;
    static constexpr uint64_t kBothPairsKey = 0xf22cadda9796e5f2;
    static constexpr uint64_t kPropertyKindKey = 0x57b803122bc57ee9;
    static constexpr uint64_t kDefaultPropertyKind = 0x653603f8aed7adf3;
    static constexpr uint64_t kFollowSourceKey = 0x1b635d1fb5bb620d;
    static constexpr uint64_t kKeepOpenKey = 0x071d9b9e112a5ed6;
    static constexpr uint64_t kDisabledKey = 0xf17cae399a98d558;
    static constexpr uint64_t kSecondOptionKey = 0x0728cd1a3cbe011b;
    static constexpr uint64_t kNavigationLinkKey = 0x0deb2edb70bcfc93;
    static constexpr uint64_t kPrimaryTextKey = 0xa493268b7b75d711;
    static constexpr uint64_t kSecondaryTextKey = 0xb76413151ebad6ad;
    static constexpr uint64_t kSideVolumeAKey = 0xdb6b1904e03a100f;
    static constexpr uint64_t kSideVolumeBKey = 0xd7be37044d328fdf;

    // The animation parameter name pairs.
    static constexpr uint64_t kOpenPairFirst = 0xa471d10f8feb1a5a;
    static constexpr uint64_t kOpenPairSecond = 0x15424d72e30a284f;
    static constexpr uint64_t kClosedPairFirst = 0xdab0be9ff7ca5b34;
    static constexpr uint64_t kClosedPairSecond = 0xc4d9c26336d1ae03;

    // Messages sent at spawn and when the first real tick comes.
    static constexpr uint64_t kPartMessage = 0xd94be760d3c69c2f;
    static constexpr uint64_t kPartMessageFirst = 0x54adcd287c47f598;
    static constexpr uint64_t kPartMessageSecond = 0x54add0287c47fab1;
    static constexpr uint64_t kSwingStartMessage = 0x0e4502a1f7509eb7;
    static constexpr uint64_t kReadyMessage = 0x2ef1301e75cb9551;
    static constexpr uint64_t kDoorGoneEvent = 0x306b2211c19fd86f;

    // Class constants.
    static constexpr float kFullOpenAngle = 1.4f;
    static constexpr float kClosedAngle = 0.05f;

    SwingDoorEntity();
    ~SwingDoorEntity() override;

    static SwingDoorEntity* Cast(WorldEntity* object) {
        return CastByClass<SwingDoorEntity>(object, &descriptor);
    }
    static SwingDoorEntity* CastAny(void* object) { return Cast(static_cast<WorldEntity*>(object)); }
    static ClassDescriptor* Descriptor() { return &descriptor; }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void Remove() override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void* StaticLookup(void* argument) override;
    Vec4 GetBoundingCentre() const override;

    // Objects lying in the door move with it; a fourth one spawns one overflow entity.
    bool AttachObject(RegistryObject* object) override;
    void DetachObject(RegistryObject* object) override;
    static constexpr uint64_t kOverflowType = 0xe5f20e7499e02bdb;
    static constexpr uint8_t kAttachedOpenBit = 0x04;  // of an attached object's flag byte
    static constexpr uint32_t kAttachableBit = 0x40;   // of a registry object's flag word

    // ---- opening, closing and the swing ----
    static constexpr uint64_t kOpenTowardsPositive = 0x9aeb8e2c170deb69;
    static constexpr uint64_t kOpenTowardsNegative = 0x7fca9716707198de;
    static constexpr uint64_t kCloseFromPositive = 0xd50a36a823a33536;
    static constexpr uint64_t kCloseFromNegative = 0x19e8a75c7be49617;
    static constexpr uint64_t kSnapClosed = 0x754b05e63b61f7a1;
    static constexpr uint64_t kClipParameter = 0x9a7ce19baa54c278;
    static constexpr uint64_t kOpeningEvent = 0x7f3462abed5bcfbd;
    static constexpr uint64_t kClosingEvent = 0x4d10eb8e8c64d17c;
    static constexpr uint64_t kNetworkEcho = 0x035f42977cb45da7;
    static constexpr uint64_t kImpactMessage = 0x118de5aa8a51b44e;
    static constexpr uint64_t kStaysBlockingTag = 0x05073d2537b45d1a;
    static constexpr uint64_t kPartMaskRootBone = 0xc28611d23e966a72;
    static constexpr int32_t kLongStayModule = 56;
    static constexpr int64_t kLongStay = 0x5dc00000000;  // 1500 s
    static constexpr uint32_t kPlayFlags = 0x10 | 0x2;
    static constexpr uint32_t kHingeReleasedBit = 0x4000000;
    static constexpr float kLowSideAngle = -0.05f;
    static constexpr float kSideBOpenAngle = -0.3f;
    static constexpr float kPositiveAngleLimit = 1.6f;
    static constexpr float kNegativeAngleLimit = -1.6f;
    static constexpr float kDefaultSwingLimit = 1.5f;
    static constexpr float kReleaseAngle = 1.0f;
    static constexpr float kNotificationSpeed = 0.5f;
    static constexpr float kSwingStartSpeed = 0.2f;

    float GetSwingSpeed() const override;
    void Open(bool reverse, uint64_t animation, bool authority) override;
    void Close(bool immediate, bool reset) override;
    void StopSwing(float limit, bool close) override;
    bool IsAutomatic() const override { return (flags & kAutomaticFlag) != 0; }
    // Without a hinge part the physics swings, the door moves by its animation requests.
    bool IsAnimated() const override;
    bool IsClosedForToggle() const override { return (stateFlags & kDoorOpen) == 0; }
    void FrameUpdate() override;
    void UpdateStep() override;
    void HandleMessage(NamedMessage* message) override;
    // Creates the main ticker; the follow ticker is the second component.
    LogicComponent* CreateLogicComponent(void* argument) override;
    LogicComponent* CreateSecondLogicComponent(void* argument) override;
    virtual void BindUser(WorldEntity* user, const NamedRef& record);
    virtual void SetAngle(float x);
    virtual void SetSideTracking(bool on);

    void BeginOpening(uint64_t animation, bool reverse);
    void StartSwing(float limit);
    void SetHingePivots(bool positive);
    void UpdateSwingDirection();
    // Hands the request to the system entity, which plays it on the door.
    void SendPlayRequest(const AnimPlayRequest& request) const;
    void PlayNamed(uint64_t name, bool backwards) const;
    // The name played.
    uint64_t PlayOpeningRequest(bool reverse, uint64_t animation);
    uint64_t PlayClosingRequest(bool immediate);
    void UpdateLinkMode();
    void RecomputePartMask();
    bool AutomaticSwingTest() const;
    // The entity the opening and closing events name as opener, by script id (0: none).
    uint64_t FindOpener(WorldEntity* linkUser) const;

    // Using the door: the user is recorded and told apart by message, then bound.
    void HandleUse(WorldEntity* user, WorldEntity* second) override;
    static constexpr uint64_t kUserSetMessage = 0xf1281a1de16b36d9;
    static constexpr uint64_t kUserClearedMessage = 0xf0f282b4632c760d;
    void SetUser(WorldEntity* entity);

    // ---- sensing and queries ----
    void SensingPass();
    void NotifySwingPath();
    void PostStimulusNearPlayer(bool opening);
    bool GetUserSide() override;
    bool UserSideAlternative(const WorldEntity* user) const;
    bool UserTest() const;
    bool IsInApproachZone(const Vec4& point) const;
    Vec4 GetContactPoint() const;

    // Setters.
    virtual void SetHoldOn();
    virtual void SetUseLatch() { useLatch = 1; }
    virtual void SetPresence() { presenceThisFrame = 1; }
    virtual void SetLinkedEntity(const EntityHandle& handle);
    virtual void SetModeSource(const WorldEntity* entity);
    virtual int32_t UpdateOpenness();
    virtual void ApplyToModel(float value);

    // The hinge part, or null.
    BodyPart* FindHingePart() const;
    // Sends the state byte to the replication service (under its mutex when `lock`).
    void PublishState(bool lock);
    // The door's navigation links enabled as its state and users allow.
    void UpdateNavigationLinks();
    // The side, keep-open and enabled settings again, from the property component's values.
    void ReadSettingsFromProperties();
    // The primary and secondary texts from the property component (the last spawn step).
    void ReadTexts();
    // The text of index 1 (primary) or 0 (secondary).
    const char* GetText(int32_t index) const { return index == 1 ? primaryText : secondaryText; }

    DoorAttachInterface* attachInterface = this;
    int64_t lastUseTime;
    uint8_t team = 255;
    uint8_t stateFlags = 0;
    uint8_t forcedKeepOpen = 0;
    NamedRef followTable{};
    EntityHandle boundUser;
    uint8_t useLatch = 0;
    uint8_t presenceThisFrame = 0;
    uint8_t sideAAllowed = 0;
    uint8_t sideBAllowed = 0;
    uint8_t initialSideA = 0;
    uint8_t initialSideB = 0;
    uint8_t usableInAlternativeMode = 0;
    float angle = 0.0f;
    float angleCopy = 0.0f;
    float openness = 0.0f;
    EntityHandle user;
    uint8_t userSide = 0;
    uint8_t sideTracking = 0;
    uint8_t angleHold = 0;
    uint8_t animationDriven = 0;
    uint8_t heldByMessage = 0;
    Quat restRotation;
    uint8_t hasClosedSide = 0;
    int16_t hingeBone = 0;
    uint32_t navigationLink = UINT32_MAX;
    EntityHandle linkedEntity;
    Vec4 boundsMin;
    Vec4 boundsMax;
    Vec4 corners[4];
    // The sensing bytes, written together as one 32-bit value.
    uint8_t pathCrossing = 0;
    uint8_t secondCrossing = 0;
    uint8_t someoneNear = 0;
    uint8_t approachClear = 1;
    SideVolume* sideVolumeA = nullptr;
    SideVolume* sideVolumeB = nullptr;
    static constexpr int32_t kAttachedCapacity = 3;
    uint32_t attachedObjects[kAttachedCapacity];
    uint32_t attachedCount = 0;
    uint8_t attachOverflow = 0;
    int64_t openUntil = 0;
    float previousAngle = 0.0f;
    uint8_t enabled = 1;
    uint8_t secondOption = 0;
    uint8_t swinging = 0;
    uint8_t swingPositive = 0;
    uint8_t pathNotificationArmed = 0;
    uint8_t neverKeepOpen = 0;
    uint8_t followSourceMode = 0;
    uint8_t swingStarted = 0;
    EntityHandle modeSource;
    uint64_t animationNames[4] = {};
    AnimPlayer* animationPlayer = nullptr;
    int32_t pendingCounter = 0;
    int32_t countdown = 0;
    char primaryText[kTextLength] = {};
    char secondaryText[kTextLength] = {};

    // Characters use the door through it.
    DoorUsePoint usePoint;

    // What the door allocated for the engine's parts: released with it.
    DoorProperties* properties = nullptr;
    uint64_t* poseBlock = nullptr;
    void* poseBinding = nullptr;

    // The sensing bytes as one value, and set from one.
    uint32_t SensingBytes() const;
    void SetSensingBytes(uint32_t value);

private:
    void ReadSideSettings(const SpawnParameterSet* params);
    void ChooseAnimationNames(const SpawnParameterSet* params);
    void MakeProperties(const SpawnParameterSet* params);
    void FindNavigationLink(const SpawnParameterSet* params);
    void BuildCorners();
    void CreateSideVolumes(const SpawnParameterSet* params);
    void AttachObjectsInBox();
    void RegisterReplication();
    void SendSpawnMessages();
    void MakeAnimationPlayer();
};

// The public checked operations: each does nothing, answering false, 0 or zero, unless the
// entity is a swing door.
namespace SwingDoor {
void Close(WorldEntity* door, bool immediate);
void CloseNow(WorldEntity* door);
void Apply(WorldEntity* door, float x, float y, uint64_t a);
void SetEnabled(WorldEntity* door, bool enabled);
bool IsEnabled(WorldEntity* door);
void SetHold(WorldEntity* door, bool hold);
void SetSideClosed(WorldEntity* door, bool closed, bool sideA);
void KeepOpen(WorldEntity* door);
void Open(WorldEntity* door, bool reverse);
void ReadSettings(WorldEntity* door);
bool IsHeld(WorldEntity* door);
float GetSwingSpeed(WorldEntity* door);
bool IsSideClosed(WorldEntity* door, bool sideA);
bool IsFullyOpen(WorldEntity* door);
}  // namespace SwingDoor

// The animation a door plays when none is named: the empty animation.
constexpr uint64_t kDefaultDoorAnimation = 0;
