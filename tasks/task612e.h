#pragma once

// The partner meeting task: brings together the two members of a pair group. The role-1
// member performs its action and waits for it to progress; the role-2 member lays down its
// item, walks to its partner, waits until the partner stands still and settles there. A use
// state lets a member use the interactive entity beside its partner, with an interaction
// chosen from a named table by the member's state, the group's state and where the partner
// stands.

#include <cstddef>
#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "tasks/state_task.h"

class Character;
class MoveToTask;
struct CharacterGroup;

// Its record holds the type and nothing else.
struct Task612EParams {
    static constexpr uint64_t kTypeId = 0x612e04e473137246;
    uint64_t type = kTypeId;
    static Task612EParams* Init(Task612EParams* params) {
        params->type = kTypeId;
        return params;
    }
};

// An entry of the interaction table: the interaction, the group state it is for, and the
// state codes and angle classes it matches.
struct Task612EInteraction {
    static constexpr uint16_t kAnyCode = 128;
    static constexpr uint8_t kAnyAngle = 16;
    uint64_t key;
    uint32_t groupFlag;
    uint16_t codeMask;
    uint8_t angleMask;
};
static_assert(sizeof(Task612EInteraction) == 16);

// The interaction table as filed under its name: its entry count, then the entries.
struct Task612EInteractionTable {
    uint32_t count;
    const Task612EInteraction* entries;
};

class Task612E : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task612EParams::kTypeId;
    // Results.
    static constexpr uint64_t kPartnerGone = 0x2b38de7386398475;
    static constexpr uint64_t kSettleTimeout = 0x51bd7bc12c0a0a53;
    static constexpr uint64_t kNoActionComponent = 0xc169717872b0d1a3;
    static constexpr uint64_t kNoInteraction = 0x9ce87fa926922011;
    static constexpr uint64_t kNoPartnerEntity = 0x634604fa4f7bba4d;
    static constexpr uint64_t kNoEntityRecord = 0x7eb37916aa872f64;
    static constexpr uint64_t kNoEntityAtPoint = 0xb3b7dd792c191e99;
    static constexpr uint64_t kPointBlocked = 0xd12b5421e8433d50;
    static constexpr uint64_t kNoPlacement = 0xa968e2c8d197e552;
    // The two named tables every node of the type shares.
    static constexpr uint64_t kInteractionTableAId = 0x1e3cb6f75f0900e1;
    static constexpr uint64_t kInteractionTableId = 0x722c560bf3a5cb55;
    // The partner's named point the placement starts from.
    static constexpr uint64_t kPlacementPoint = 0x0d797b967c7d361f;
    // The graph track the action's progress is read from.
    static constexpr uint64_t kProgressTrack = 0x9a7ce19baa54c278;
    // The controller the walk carries and the one aimed at the use point.
    static constexpr uint64_t kWalkController = 0x2118ed24947fa80b;
    static constexpr uint64_t kLookController = 0x91dad8e488ad7ddd;
    static constexpr int32_t kPairGroupKind = 1;
    static constexpr uint8_t kLinkedState = 3;
    // 900 and 1500 clock units.
    static constexpr GameTime kWalkRenewSpan = 0x38400000000;
    static constexpr GameTime kSettleSpan = 0x5dc00000000;

    static constexpr float PerformDone = 0.9f;
    static constexpr float StillSpeedSq = 0.01f;
    static constexpr float StopBlend = 0.2f;
    static constexpr float WalkFloatC = 0.1f;
    static constexpr float WalkLimitA = 1.0f;
    static constexpr float NearDistance = 3.0f;
    static constexpr float ArriveSlack = 0.5f;
    static constexpr float AngleA0 = 45.0f;
    static constexpr float AngleA1 = 135.0f;
    static constexpr float AngleB0 = -45.0f;
    static constexpr float AngleB1 = -135.0f;
    static constexpr float PlacementTurn = 60.0f;
    static constexpr float PlacementStep = 15.0f;
    static constexpr float PlacementMax = 360.0f;
    static constexpr float PlacementReach = 1.0f;
    // How far from a point an interactive entity counts as the one there.
    static constexpr float EntityReach = 2.0f;
    // The texts the action hash continues its seed with, for the role-1 and the role-2 member.
    static constexpr const char* kFirstSeedText = "_lead";
    static constexpr const char* kSecondSeedText = "_partner";

    explicit Task612E(const Task612EParams* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    size_t GetStateBlockSize() const override;
    // Use, move, perform, wait and settle, in that order.
    void EnterState1();
    void EnterState2();
    void EnterState3();
    void EnterState4();
    void EnterState5();
    // While an action is seeded: the goal transform (this member's place, facing the goal
    // rotation) as a sphere and a facing line.
    void DrawDebug() const;
    static bool ReportsNothing() { return false; }
    // The character's motion object's flag: whether its motion comes from its animation.
    bool QueryAnimationFlag() const;

    // The key of the first table entry that matches the character now; 0 without a table or
    // a match.
    uint64_t ChooseInteraction() const;
    // The use point beside the partner and the rotation facing along the chosen direction;
    // false (the node finished) when every direction is blocked.
    bool ComputePlacement(Character* character, const WorldEntity* partnerEntity, bool probe, Transform* out);
    void PushPartnerWalk();

    Character* OwnerCharacter() const;
    MoveToTask* MoveSubTask() const;
    // The character's pair group; the caller holds the group registry's lock.
    CharacterGroup* FindGroup() const;

    Task612EParams params;
    Vec4 approachOffset{};
    Quat goalRotation{};
    uint64_t actionSeed = 0;
    EntityHandle partner;
    uint8_t isFirst = 0;
    Vec4 usePoint{};
};
