#pragma once

// Action-node components, slots 27 to 31: character-side companions of the engine's graph
// action component, which plays one action node of the owner's graph. They answer the engine's
// questions about the owner, report each node's end with an action record, do what the node's
// kind asks at its end and drive a two-limb pass while prepared nodes blend in. The table holds
// them through their second interface (the component part), not through their start.

#include <cstdint>
#include <string>

#include "character/class/character_component_table.h"
#include "engine/animation/graph_action.h"

class Character;

// What an action node asks of its owner beyond the engine. The default set is the character's
// own operations; tests put a recording set in its place. The base answers: no interaction
// point or object used, no item for follow-ups.
class ActionNodeOwnerOps {
public:
    virtual ~ActionNodeOwnerOps() = default;
    virtual bool UseNearestInteractionPoint(Character* /*owner*/, float /*blend*/, int32_t /*mode*/) {
        return false;
    }
    virtual bool UseNearestObjectOfKind(Character* /*owner*/, int32_t /*kind*/, float /*blend*/) {
        return false;
    }
    virtual void SetPlacementLink(Character* /*owner*/, const void* /*object*/) {}
    virtual void OnInstantStart(Character* /*owner*/) {}
    // The integer the owner's entity-state component reports, and the level it applies.
    virtual int32_t GetStateLevel(const Character* /*owner*/) { return 0; }
    virtual void ApplyStateLevel(Character* /*owner*/, float /*level*/) {}
    // Starts the follow-up action on the owner's item holder; false without a holder.
    virtual bool StartItemAction(Character* /*owner*/, uint32_t* /*playerId*/, float /*blendIn*/,
                                 float /*blendOut*/, uint8_t /*mode*/) {
        return false;
    }
    virtual int32_t GetActionPriority(const Character* /*owner*/) { return 3; }
    // Whether the owner has a motion record for the mode (the six modes of the enumeration).
    virtual bool HasMotionRecord(const Character* /*owner*/, int32_t mode) { return mode >= 0 && mode < 6; }
    virtual void ApplyControlMode(Character* /*owner*/, int32_t /*mode*/) {}
    virtual void NotifyUsePointNodeEnd(Character* /*owner*/) {}
};
void SetActionNodeOwnerOps(ActionNodeOwnerOps* ops);
ActionNodeOwnerOps* GetActionNodeOwnerOps();

// What the action nodes did in this run: "N node updates, N nodes started, N ends reported,
// N limb passes", the run's "action nodes" line.
namespace ActionNodeRunCounts {
std::string Describe();
void Reset();
}  // namespace ActionNodeRunCounts

class ActionNodeComponent : public GraphActionComponent, public TableComponent {
public:
    static constexpr uint64_t kDefaultGraph = 0x9a7ce19baa54c278;
    static constexpr uint64_t kBlendParameter = 0xe176e46d7db9034f;
    static constexpr uint64_t kIgnoredScriptId = 0x6bb5afd3d1d945fa;
    static constexpr float kMinClipSpan = 0.05f;
    static constexpr float kDefaultBlendTime = 0.2f;
    static constexpr float kUnit = 1.0f;
    static constexpr int32_t kKindCount = 40;
    static constexpr uint64_t kFollowUpAction = 0x3d1a6c0be2f15a77;

    ActionNodeComponent(Character* owner, uint64_t graphName, uint8_t side, uint8_t mode);
    using TableComponent::Start;
    ~ActionNodeComponent() override;

    // Back from the table's interface to the component.
    static ActionNodeComponent* FromTableInterface(LogicComponent* component);
    static TableComponent* TableInterface(ActionNodeComponent* component) { return component; }
    // The key the paired lookup compares: the name of the graph it drives.
    uint64_t GetKey() const { return graphName; }

    // The owner as a character; an owner that is not one is a fatal failed check.
    Character* GetOwnerCharacter() const;
    // What a carrier's channel plays for the component: the clip's rate and priority, and the
    // rate change's; bit 1 of channelFlags keeps the rate.
    float channelClipRate = 1.0f;
    uint8_t channelClipPriority = 1;
    uint8_t channelFlags = 0;
    float channelSecondRate = 1.0f;
    uint8_t channelSecondPriority = 1;
    bool Start(const ActionNodeRecord* record, int32_t a, int32_t b, const ActionNodePlacement* placement,
               int32_t p) override;
    void Prepare(const ActionNodeRecord* record, const uint8_t value[16]) override;
    void Finish() override;
    uint64_t* GetActionKey(uint64_t* out, const ActionNodeRecord* record, bool flag) const;
    bool Engage();
    void SetEngaged(bool engaged);
    void UpdateControl();
    bool IsOwnerBlocked() const;
    bool IsRunningOrPending() const { return IsRunning() || pending != 0; }
    uint64_t* GetAttachTail() const;
    bool GetBaseFlag() const { return (baseFlags & 0x02) != 0; }
    int32_t GetOwnerSlot() const { return ownerSlot; }
    // What the ride's hand contact asks of slots 27 to 31: a running node keeps the hands busy.
    virtual bool IsBusy() const { return active != 0; }
    // The display text of a kind; every kind outside 0 to 39 shares the common text.
    static const char* KindText(int32_t kind);

    // ---- the component-table interface ----
    bool IsActive() const override { return active != 0 && (enableFlags & 1) != 0; }
    bool Update(int32_t a, int32_t b, int32_t c);
    bool RefreshNode();
    void Activate();
    void Cancel();
    void UpdateLimbIk();
    // The engine step the character's post-world step runs for slots 27 to 31: the node's
    // step, then the limb pass; its refresh follows the node's running state.
    void Tick() override;
    void Refresh() override { RefreshNode(); }

    // Whether any of the character's slots 27 to 31 is busy.
    static bool AnyBusy(const Character* character);

    uint64_t reservedA = 0;
    uint64_t reservedB = 0;
    uint8_t active = 0;
    uint8_t carryFlag = 0;
    uint32_t reports = 0;  // end reports posted
};

class CharacterComponent27 : public ActionNodeComponent {
public:
    explicit CharacterComponent27(Character* character);
    // Allocates, zero-fills and builds one from the current heap; null when memory ran out.
    static CharacterComponent27* Create(Character* character);
    // Back from the table's interface of slot 27 to the object.
    static CharacterComponent27* FromTableInterface(LogicComponent* component);

    // While it keeps its owner reacting, a busy owner still reacts to hits.
    bool KeepsReacting() const { return (stateA & kStateAHolds) != 0 || (stateB & kStateBReacting) != 0; }

    static constexpr uint8_t kStateAHolds = 0x01;
    static constexpr uint8_t kStateBIncapacitatedReacts = 0x04;
    static constexpr uint8_t kStateBReacting = 0x10;

    uint8_t stateA = 0;
    uint8_t stateB = 0;
};

class CharacterComponent28 : public ActionNodeComponent {
public:
    CharacterComponent28(Character* character, uint64_t graphName, uint8_t side);
    // The component of slot 28 + index (0 to 3); null when memory ran out or for another index.
    static CharacterComponent28* Create(Character* character, int32_t index);
};

// The third class of the design; nothing creates it here, its caller names graph, side and mode.
class ActionNodeComponentC : public ActionNodeComponent {
public:
    ActionNodeComponentC(Character* character, uint64_t graphName, uint8_t side, uint8_t mode)
        : ActionNodeComponent(character, graphName, side, mode) {}
};
