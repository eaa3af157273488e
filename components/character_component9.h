#pragma once

// The object operation component of table slot 9: its owner operates an object of use mode 3.
// The owner is placed at the object, an operating action plays on the owner's graph, the owner
// becomes the user of the object's operated entity and puts its item away; every frame the
// entity gets the operator's aim and the owner's aim follows the entity. It also turns the
// owner's aim by fixed angles, aims at an entity and ends the operation with a stop action.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/animation/target_params.h"
#include "engine/world/transform.h"
#include "entities/aim_follow.h"

class Character;
struct OperatedEntity;

// What DescribeUse fills for a use-mode-3 object: where it is, the key of its operating node,
// where the owner stands and how it is turned there relative to the object.
struct OperationDescription {
    Transform transform{};
    uint64_t key = 0;
    Transform approach{};
    Quat rotation{};
    uint32_t objectId = 0;
};

class CharacterComponent9 : public TableComponent {
public:
    static constexpr uint64_t kOperatingClip = 0x5f2b7b902530ade9;
    static constexpr uint64_t kOperatingGraph = 0x9a7ce19baa54c278;
    static constexpr uint64_t kDefaultOperatingAction = 0x415edb1693f41c3e;
    static constexpr uint64_t kStopSignal = 0x9e9b04c54923ae13;
    static constexpr uint64_t kAimSignal = 0xe7f9484da4b873ac;
    static constexpr uint64_t kTurnSignalA = 0x6b75680c420161fa;
    static constexpr uint64_t kTurnSignalB = 0xaaace08bbea70c67;
    static constexpr uint64_t kReleaseState = 0x97c93417865288c1;
    static constexpr uint64_t kGripParameter = 0x932f90f311514ea0;
    static constexpr uint64_t kGripTransition = 0xceabd9631f2e3b92;
    static constexpr uint64_t kDescribedKey = 0x5969c3bcc2bb80b0;
    static constexpr uint64_t kOperatingNodes[6] = {0x2816b9bd946502b8, 0x415edb1693f41c3e,
                                                    0x42083f4440562be9, 0x5969c3bcc2bb80b0,
                                                    0x715f2c98b5801559, 0xb48e5919d2cab7bc};
    static constexpr float kDefaultBlendTime = 0.2f;
    static constexpr float kTransitionBlendTime = 0.4f;
    static constexpr float kUnit = 1.0f;
    // The fixed turns of the owner's aim, in radians about the height axis.
    static constexpr float kTurnAngleA = 0.3926991f;
    static constexpr float kTurnAngleB = -0.3926991f;

    CharacterComponent9() = default;

    // A new component for the character from the current heap, cleared, or null when memory
    // ran out.
    static CharacterComponent9* Create(Character* character);
    static CharacterComponent9* Of(const Character* character);
    // Clears the run's counts of the summary line.
    static void ResetRunCounts();

    // Starts operating the object: false unless its use mode is 3. With outTransform, where the
    // owner stands: the operating clip's root-motion placement from the object, else the
    // object's own transform.
    bool BeginOperation(const WorldEntity* object, Transform* outTransform);
    // Takes the request, plays the operating action, links the owner to the operated entity
    // and puts its item away.
    using TableComponent::Start;
    virtual void Start(const WorldEntity* object, const TargetParamsPair& operation);
    // Ends the operation: unlinked, the item mode restored unless the owner may act, and the
    // stop action (or the engine's end of operation when the graph refuses it).
    virtual void Stop();
    // The per-frame step: the players, then while operating the entity's aim and the owner's
    // aim following it.
    void Update();
    void FrameWork() override;
    void AimAt(const WorldEntity* target);
    void SetAimYaw(float angle);
    void TurnA();
    void TurnB();
    bool Release();
    bool SetGripParameter();
    void SetAimValues(const Vec4& vector, const float (&values)[2]);
    bool DescribeUse(const WorldEntity* object, OperationDescription* out) const;
    void StopPlayers();
    bool IsPlaying() const;
    // The owner's second graph is in one of the six operating nodes.
    bool IsInOperatingNode() const;
    // The component's operating test: the owner's second graph is in an operating node.
    virtual bool IsOperating() const { return IsInOperatingNode(); }
    // The live object in operation and its operated entity's record (null when either is gone).
    const WorldEntity* OperatedObject() const { return object.Resolve(); }
    OperatedEntity* OperatedRecord() const;

    EntityHandle object;  // the object of the last BeginOperation
    AnimActionPlayer playerA;
    AnimActionPlayer playerB;
    TargetParamsPair request{};
    Transform aimTransform{};
    int32_t active = 0;
    AimFollowState followState;
    Vec4 aimVector{};
    float aimValues[2] = {};
};
