#pragma once

// The paired interaction component in slot 23 of a variant-A character's table. Each frame it
// keeps up to three candidate interactions its group offers (an object of kind 6 used together
// with a partner) and tests a line of sight for each; once one is selected and begun it walks
// its owner to the object, plays the use actions aligned with the object and the partner, and
// returns to idle. Its states are run by its own runner: S0 idle, S1 approach, S2 use, S3 the
// second use action, S4 partner lost.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/tick/state_runner.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"
#include "knowledge/interaction_candidate.h"

class Character;

// What an approach begins with: the object and where the owner must stand to use it.
struct PairedUseParams {
    uint32_t objectId = ObjectId::kNone;
    // The placement query's two vectors: the object's use position and the search extent
    // (radius code in w).
    Vec4 queryPoints[2] = {};
    Quat rotation{};
    uint32_t clipWord = 0;
    Transform placement;
    Transform objectTransform;
    uint8_t ready = 0;
    // 1: the owner already stands at the object; the approach ends at once when the pair holds.
    uint8_t useFlag = 0;
    uint8_t mode = 0;
    uint64_t clip = 0;
};

namespace PairedInteraction {
constexpr uint64_t kApproachAction = 0x7c778ea3b7f4c78e;
constexpr uint64_t kUseAction = 0xdfa6e904d205d2b6;
constexpr uint64_t kSecondAction = 0x3cb5729e7e2e2498;
constexpr uint64_t kOwnerSocket = 0x9b17a0fbdf1c4dbf;
constexpr uint64_t kPartnerSocket = 0x3038fdc282501d73;
constexpr uint64_t kObjectKey = 0xeafad3c25b1bda21;
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
// The two parameter keys whose vector is the point the sight is taken to.
constexpr uint64_t kSightKeyA = 0xe5986422566daccf;
constexpr uint64_t kSightKeyB = 0x48372f989dc9d75a;
constexpr uint64_t kSightFlags = 0x110000002;
constexpr uint32_t kSightCapacity = 1024;
constexpr int32_t kPairedObjectKind = EngineObject::kPairedKind;
constexpr int32_t kNoRecord = 3;
constexpr uint8_t kRadiusCode = 127;
constexpr size_t kStateBlockSize = 240;
// How far the partner may turn the use and stand from it, as shares of the clip's own reach.
extern float gPartnerMaxTurn;  // degrees
extern float gPartnerDistMin;
extern float gPartnerDistMax;
constexpr float kDegreesToRadians = 0.0174532925f;
// Where the sight leaves the object and meets an entity without sight parameters.
constexpr Vec4 kSightStartOffset{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kSightTargetOffset{0.0f, 1.6f, 0.0f, 0.0f};
constexpr float kInvalidMarker = 3.0e38f;
}  // namespace PairedInteraction

// What the run did with slot 23, for its summary line.
namespace PairedCounts {
void Reset();
uint64_t Attached();
uint64_t Ticks();
uint64_t IdleTicks();
uint64_t Refreshes();
uint64_t Candidates();
uint64_t Begun();
}  // namespace PairedCounts

class CharacterComponent23 : public TableComponent {
public:
    static constexpr int32_t kSlot = 23;
    static constexpr int32_t kRecordCount = 3;
    static constexpr uint32_t kAllRecords = 0x7;
    // The same mask under the name the take-spot task uses.
    static constexpr uint32_t kAllSpots = kAllRecords;

    CharacterComponent23();
    ~CharacterComponent23() override;

    // A new component for the character from the current heap, attached and idle; null when
    // memory ran out.
    static CharacterComponent23* Create(Character* character);
    static CharacterComponent23* Of(const Character* character);

    static void OnAttach(CharacterComponent23* component, WorldEntity* owner);
    static void Reset(CharacterComponent23* component);
    // Reset, and every record forgotten.
    static void ResetAll(CharacterComponent23* component);

    static void Begin(CharacterComponent23* component, uint32_t objectId, const PairedUseParams& params);
    static void BeginWith(CharacterComponent23* component, const PairedUseParams& params);
    static void GoUse(CharacterComponent23* component);
    static void GoSecond(CharacterComponent23* component);
    static void GoS4(CharacterComponent23* component);
    static void GoIdle(CharacterComponent23* component);

    // The first valid record whose bit the mask sets becomes the selection; false (the
    // selection kept) when none does or without a character owner.
    static bool SelectRecord(CharacterComponent23* component, uint32_t mask);
    static bool IsLinkedObjectCurrent(const CharacterComponent23* component);
    // The owner and a live partner pass the engine's pair check under the record's key.
    static bool CanUse(const CharacterComponent23* component);
    static bool FillUseParams(const CharacterComponent23* component, const EngineObject* object,
                              PairedUseParams* out);
    static bool GetPartnerAlignment(const CharacterComponent23* component, uint64_t clip, Transform* out);
    static Transform ObjectPlacement(const EngineObject* object);
    static Transform ObjectTransform(const EngineObject* object);
    // The linked object when it resolves and is of kind 6, else null.
    static EngineObject* PairedObject(const CharacterComponent23* component);

    static void Tick(CharacterComponent23* component);
    static void TickSecond(CharacterComponent23* component);
    void FrameWork() override { Tick(this); }
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    static void RefreshRecords(CharacterComponent23* component);
    // Sends the record's line of sight from the object to the tracked entity; false while it
    // runs or without either end.
    static bool ConfigureQuery(InteractionCandidate* record, const WorldEntity* tracked,
                               const EngineObject* object);

    static const StateDescriptor* StateDescriptorByKind(int32_t kind);
    static size_t StateBlockSize() { return PairedInteraction::kStateBlockSize; }
    static bool QueryState(const CharacterComponent23* component, uint64_t a, uint64_t b, uint64_t c);
    // The current state's action player, or null for a state that plays nothing.
    static const AnimActionPlayer* CurrentPlayer(const CharacterComponent23* component);

    // The approach state's argument record; null, reported without a stop, when it is missing or
    // short, and the component then returns to idle.
    static const PairedUseParams* GetParams(CharacterComponent23* component);
    // The state's entry time from the owner's clock; false, reported, without a clock.
    static bool StampStart(CharacterComponent23* component, RunnerState* state);
    static bool IsPlaying(const AnimActionPlayer* player) {
        return player->state == AnimActionPlayer::kPlaying;
    }
    // Lowers `inout` to the visited object's limit byte when that is smaller.
    static void MinObjectByte(uint32_t visitedObjectId, uint8_t* inout);

    // The names the take-spot task calls the same operations by.
    static bool ChooseSpot(CharacterComponent23* component, uint32_t mask) {
        return SelectRecord(component, mask);
    }
    static bool IsSpotHeld(const CharacterComponent23* component) { return IsLinkedObjectCurrent(component); }
    // Gives up the selection and returns to idle.
    virtual void ReleaseSpot();
    // Where the selected object stands, for a walk to it (no location without one).
    static LocationRef SelectedLocation(const CharacterComponent23* component);

    uint32_t objectId = ObjectId::kNone;  // the linked object
    StateRunner runner;
    EntityHandle partner;
    int64_t selectedIndex = PairedInteraction::kNoRecord;
    uint64_t placementClip = 0;
    uint64_t useClip = 0;
    uint64_t secondClip = 0;
    uint64_t recordKey = 0;
    uint64_t spare = 0;
    InteractionCandidate records[kRecordCount];
};
