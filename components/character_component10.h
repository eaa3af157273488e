#pragma once

// The object use component of table slot 10: its owner uses an object of kind 4 (a
// `UseObject`: an object with a use placement, a key and a transform). It approaches and aligns on its
// approach player, plays the use on its use player, reports each started action to the owner, plays short
// gestures on a third player and binds animation sub-graphs to the owner by key. The command task's slot-10
// commands are its three gestures.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/action_blend_record.h"
#include "engine/animation/anim_action_player.h"
#include "engine/animation/target_params.h"
#include "engine/interaction/action_report.h"
#include "engine/world/transform.h"

class Character;
struct EngineObject;
struct ObjectUseRecord;

// The limits an approach's blends follow: the blend-in over the angle to turn and the
// blend-out over the distance to walk.
struct ObjectUseLimits {
    float angle[2];
    float blendIn[2];
    float distance[2];
    float blendOut[2];
};

// What an approach is given: where to stand and what to face, the approach clip (0: none) with
// its optional limits and blend, the direction and point the owner turns and walks to, the
// motion direction its rate follows, the mode byte and the flags (bit 0: align the clip's
// start, bit 5: announce the clip with the flag).
struct ObjectUseParams {
    static constexpr uint8_t kAlignStart = 0x01;
    static constexpr uint8_t kAnnounce = 0x20;

    Transform stand{};
    Transform face{};
    uint64_t approachClip = 0;
    const ObjectUseLimits* limits = nullptr;
    const ActionBlendRecord* blendRecord = nullptr;
    Vec4 direction{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 point{};
    Vec4 motionDirection{};
    uint8_t mode = 0;
    uint8_t flags = 0;
};

class CharacterComponent10 : public TableComponent {
public:
    static constexpr uint64_t kNeutralAction = 0x028874edbe610815;
    static constexpr uint64_t kApproachAction = 0x5d42d84528e136a2;
    static constexpr uint64_t kUseAction = 0xdcdfe959dca66fa;
    static constexpr uint64_t kSpecialUseAction = 0xa862e743624f4e67;
    static constexpr uint64_t kPlainUseAction = 0x70086e703def5ad3;
    static constexpr uint64_t kHandOverSignal = 0x9e9b04c54923ae13;
    static constexpr uint64_t kGestures[3] = {0x9db9621c1390bf4d, 0x365bc589528054ec, 0x6759a22234018e47};
    static constexpr uint64_t kDefaultSubGraphKey = 0x65aeb41f1e25a56d;
    static constexpr uint64_t kGraphEventParameter = 0xd6d893fde9e2a791;
    static constexpr uint32_t kCategoryMask = 0x8000000;
    // The node flags of the use action: waiting for its end, and done.
    static constexpr uint32_t kWaitingFlag = 0x200;
    static constexpr uint32_t kDoneFlag = 0x40000;

    CharacterComponent10() = default;

    // A new component for the character from the current heap, cleared, or null when memory
    // ran out.
    static CharacterComponent10* Create(Character* character);
    static CharacterComponent10* Of(const Character* character);

    // The command task's slot-10 commands: the three gestures, counted when refused.
    static bool CommandB(CharacterComponent10* component);
    static bool CommandC(CharacterComponent10* component);
    static bool CommandF(CharacterComponent10* component);
    static bool GetCommandProgress(const CharacterComponent10* component);

    // Remembers the object and the parameters, and starts the approach on the approach player.
    void BeginApproach(EngineObject* object, const ObjectUseParams& params);
    // Starts the use action on the use player (the neutral action for a gone or wrong object).
    void BeginUse(EngineObject* object);
    // out := the placement of the use of a kind-4 object; false for other kinds.
    bool GetUsePlacement(const EngineObject* object, Transform* out) const;
    // The per-frame step: the players, the use node's done flag and the end of a timed use.
    void Update();
    void FrameWork() override;
    // A gesture (0 to 2) while idle, at a kind-4 target, during the use action; false else.
    bool PlayGesture(int32_t gesture);
    bool IsUsing() const;
    bool IsGesturing() const { return AnimActionPlayer::IsPlaying(&gesturePlayer); }
    bool IsInUseAction() const;
    // The use record the owner's type files for the key (null: none), and the value it files
    // for the object's key (0: none).
    const ObjectUseRecord* LookupUseRecord(uint64_t key) const;
    int32_t LookupUseValue(const EngineObject* object) const;
    // Binds the sub-graph the owner's table files for the object's key (the default key's for
    // the default form) to the owner's graph; false when nothing is filed.
    bool BindSubGraph();
    bool BindDefaultSubGraph();
    void FillQueryLimits(float (&limits)[3]) const;
    // Fires the graph's event parameter unless the graph is locked; false without it.
    bool TriggerGraphEvent();
    void SetIndex(int32_t value) { index = value; }
    static uint32_t CategoryMask() { return kCategoryMask; }
    // Whether the object is the record owner's: false without one.
    bool AcceptsOwner(const EngineObject* object, const EntityHandle& recordOwner) const;
    // Clears the run's counts of the summary line.
    static void ResetRunCounts();

    AnimActionPlayer usePlayer;
    uint8_t active = 0;
    uint64_t objectKey = 0;
    int32_t index = -1;
    TargetParamsPair approach{};
    ObjectUseParams useParams;
    AnimActionPlayer approachPlayer;
    AnimActionPlayer gesturePlayer;
    ActionReport actionRecord;
    float useTime = -1.0f;
    uint32_t objectId = UINT32_MAX;
    uint32_t refusedCommands = 0;

private:
    bool BindSubGraphFor(uint64_t key);
    void PostAction(uint64_t action);
    void Reset() { active = 0; }
};
