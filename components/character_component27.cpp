/*
 * Plays action nodes on a character and handles what follows when they end. Start hands the record
 * to GraphActionComponent and prepares the character, Tick steps the node and bends the arms to
 * its targets, and Finish acts on the node's kind and posts a report. The fields active and
 * runningNode carry the node's state between these calls. Many effects on the character go through
 * g_ops, which can be replaced. CharacterComponent27 and CharacterComponent28 add only a graph, a
 * side, a mode and a slot number.
 */
#include "components/character_component27.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component19.h"
#include "components/table_parts.h"
#include "engine/actors/action_control.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/animation/ik_chain.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/run_summary.h"
#include "engine/interaction/action_report.h"
#include "engine/memory/memory.h"
#include "engine/motion/entity_placement.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "navigation/slot_enumeration.h"

namespace {

// The range AnyBusy scans: 27 for CharacterComponent27, and 28 to 31 for the four indices
// CharacterComponent28::Create accepts.
constexpr int32_t kFirstSlot = 27;
constexpr int32_t kLastSlot = 31;
constexpr const char* kKeySuffix = "_alt";
// Bones of the two limbs a prepared node reaches with: shoulder, elbow, hand.
constexpr uint64_t kLimbBonesA[3] = {HashName64("bone_arm_l_upper"), HashName64("bone_arm_l_lower"),
                                     HashName64("bone_hand_l")};
constexpr uint64_t kLimbBonesB[3] = {HashName64("bone_arm_r_upper"), HashName64("bone_arm_r_lower"),
                                     HashName64("bone_hand_r")};
constexpr uint8_t kCarryFlagBit = 0x40;   // record flag byte A
constexpr uint8_t kRootMotionBit = 0x01;  // record flag byte A: the sample is mirrored
constexpr uint64_t kRootMotionTrack = 0x5fed8d7a1d8cf89;
// Makes a successful Start hold the ride action on the owner's rider component, if it has one.
constexpr uint8_t kRiderNodeBit = 0x10;  // record flag byte B
// Makes GetActionKey return the record's own key and bypass the table below.
constexpr uint8_t kOwnKeyBit = 0x08;     // record flag byte C
constexpr uint8_t kNodeFlagBit = 0x20;   // record flag byte C
constexpr uint8_t kRiderFlagBit = 0x02;  // the owner's entity flags
constexpr uint64_t kLevelFlag = 0x10;    // the owner's state flags, cleared by kind 37
constexpr uint64_t kSpecialNodeBit = uint64_t{1} << 42;
constexpr uint32_t kFollowUpStateFlag = 1u << 26;  // the active state's flag word
const Vec4 kInvalidVector{0.0f, 0.0f, 0.0f, -1.0f};
const Vec4 kLimbTargetVector{0.0f, 0.0f, 1.0f, 0.0f};

// The keys of GetActionKey, by (flag, placement kind 2 or 5, alternate).
constexpr uint64_t kActionKeys[2][2][2] = {
    {{0x13e420bbbec2635d, 0xa48db5a2c437eea9}, {0x7c5f7f8a3744ebfe, 0xcd51cd098bea15ba}},
    {{0xe97078d9301ece0e, 0xef9f38d641973da8}, {0x6dc7f11a215f7aa1, 0x7da7b6f4a0e447e3}},
};

constexpr const char* kKindTexts[ActionNodeComponent::kKindCount] = {
    "idle",        "follow-up", "prioritised", "kind 3",      "kind 4",       "kind 5",      "motion four",
    "kind 7",      "kind 8",    "mount front", "mount back",  "kind 11",      "kind 12",     "kind 13",
    "active node", "kind 15",   "active node", "kind 17",     "motion three", "point near",  "point far",
    "point near",  "point far", "object",      "kind 24",     "kind 25",      "kind 26",     "kind 27",
    "kind 28",     "use point", "kind 30",     "kind 31",     "kind 32",      "motion four", "kind 34",
    "kind 35",     "kind 36",   "level",       "no dismount", "kind 39",
};
constexpr const char* kCommonKindText = "other";
constexpr int32_t kErrorLevel = 1;
constexpr const char* kRiderFoundMessage =
    "action node: %s without a carrier; seating the rider on the player's carrier";
constexpr const char* kRiderMissingMessage = "action node: %s without a carrier and none to take";

// The character's own operations: the interaction points and objects it may use, what a
// node's start and end hand it, its item holder, the priority its actions run at and its use
// point component's pause.
class CharacterActionNodeOps : public ActionNodeOwnerOps {
public:
    bool UseNearestInteractionPoint(Character* owner, float blend, int32_t mode) override {
        return Character::UseNearestInteractionPoint(owner, blend, mode);
    }
    bool UseNearestObjectOfKind(Character* owner, int32_t kind, float blend) override {
        // A negative kind is refused before the cast, which would turn -1 into 4294967295.
        return kind >= 0 && Character::UseNearbyObjectOfKind(owner, static_cast<uint32_t>(kind), blend);
    }
    void SetPlacementLink(Character* owner, const void* object) override { owner->SetPlacementLink(object); }
    void OnInstantStart(Character* owner) override { owner->OnInstantStart(); }
    int32_t GetStateLevel(const Character* owner) override { return Entity::QueryStateLevel(owner); }
    void ApplyStateLevel(Character* owner, float level) override { owner->ApplyStateLevel(level, 1, 0, 0); }
    bool StartItemAction(Character* owner, uint32_t* playerId, float blendIn, float blendOut,
                         uint8_t mode) override {
        return EquipmentComponent::StartAction(Character::GetItemHolder(owner), playerId,
                                               EquipmentComponent::ActionBlend{blendIn, blendOut, mode});
    }
    int32_t GetActionPriority(const Character* owner) override { return Entity::GetActionPriority(owner); }
    void ApplyControlMode(Character* owner, int32_t mode) override { Entity::ApplyControlMode(owner, mode); }
    void NotifyUsePointNodeEnd(Character* owner) override {
        auto* usePoint = static_cast<CharacterComponent19*>(Character::GetComponentOfOwner(owner, 19));
        if (usePoint != nullptr) usePoint->StopEngage();
    }
};

CharacterActionNodeOps g_defaultOps;
ActionNodeOwnerOps* g_ops = &g_defaultOps;

// These counters serve the summary text only. No other data depends on their order, so relaxed
// increments are enough.
std::atomic<uint64_t> g_starts{0};
std::atomic<uint64_t> g_reports{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_limbPasses{0};

}  // namespace

// The four counters are loaded one after another, so while other threads are counting, the numbers
// may come from slightly different moments.
std::string ActionNodeRunCounts::Describe() {
    return std::to_string(g_updates.load()) + " node updates, " + std::to_string(g_starts.load()) +
           " nodes started, " + std::to_string(g_reports.load()) + " ends reported, " +
           std::to_string(g_limbPasses.load()) + " limb passes";
}
void ActionNodeRunCounts::Reset() {
    for (std::atomic<uint64_t>* count : {&g_starts, &g_reports, &g_updates, &g_limbPasses}) count->store(0);
}

namespace {

const RunSummary::Registration kActionNodeSummary{"action nodes", &ActionNodeRunCounts::Describe};

// An error line: "error: " and the text.
void LogError(const char* format, const char* text) {
    // The format must take exactly one string. A longer result is cut to 255 characters and stays
    // terminated.
    char line[256];
    std::snprintf(line, sizeof(line), format, text);
    Log::Begin(kErrorLevel);
    Log::Printf("error: %s", line);
}

// Null when the slot is empty or holds a component of another type, so callers check the result
// before use.
CharacterComponent15* RiderOf(const Character* owner) {
    return dynamic_cast<CharacterComponent15*>(
        Character::GetComponentOfOwner(owner, CharacterComponent15::kSlot));
}

// The node evaluation counts prepared nodes fully and others not at all.
class PreparedNodeEvaluator : public LayeredValueEvaluator {
public:
    bool Accept(const GraphNode* node, float* value) override {
        // The mark is the byte Activate sets, so a node without data or not yet marked adds
        // nothing to the limb weight.
        const uint8_t* data = GraphNode::GetData(node);
        *value = data != nullptr && data[GraphNode::kPreparedMark] != 0 ? ActionNodeComponent::kUnit : 0.0f;
        return true;
    }
    // A plain linear blend. Taking kUnit as 1, a prepared node at weight 0.25 over 0 gives 0.25;
    // an unprepared one blended over that at weight 0.5 brings it down to 0.125.
    float Combine(float accumulated, float value, float weight) override {
        return (ActionNodeComponent::kUnit - weight) * accumulated + weight * value;
    }
};

// Solves one limb towards a pair of vectors. The slots and targets in the initialiser are
// placeholders that are all overwritten before the solve; the blend time, the weight and the last
// field are used as given.
void SolveLimbOf(IkChain* chain, const Vec4 targets[2], const uint64_t (&bones)[3], float weight) {
    LimbRequest request{
        {-1, 0, 0}, {kInvalidVector, kLimbTargetVector}, ActionNodeComponent::kDefaultBlendTime, weight, 1};
    request.targets[0] = targets[0];
    request.targets[1] = targets[1];
    for (int32_t i = 0; i < 3; ++i) request.slots[i] = IkChain::FindSlot(chain, bones[i]);
    IkChain::SolveLimb(chain, request);
}

}  // namespace

// Null restores the default operations, so g_ops is never null and is used unchecked. The object
// is not owned here and must outlive its use as the current operations.
void SetActionNodeOwnerOps(ActionNodeOwnerOps* ops) {
    g_ops = ops != nullptr ? ops : &g_defaultOps;
}

ActionNodeOwnerOps* GetActionNodeOwnerOps() {
    return g_ops;
}

// GraphActionComponent is set up by its static Construct, which the destructor pairs with Destroy.
// The TableComponent part has an entity field of its own, so the owner is stored there as well.
ActionNodeComponent::ActionNodeComponent(Character* character, uint64_t name, uint8_t sideByte,
                                         uint8_t mode) {
    GraphActionComponent::Construct(this, EntityOf(character), name, sideByte, mode);
    TableComponent::entity = EntityOf(character);
}

ActionNodeComponent::~ActionNodeComponent() {
    GraphActionComponent::Destroy(this);
}

// Goes down in two steps, through TableComponent to the whole object, so that the compiler can
// adjust the address for the base. The casts are unchecked: the component must really be an
// ActionNodeComponent.
ActionNodeComponent* ActionNodeComponent::FromTableInterface(LogicComponent* component) {
    return static_cast<ActionNodeComponent*>(static_cast<TableComponent*>(component));
}

const char* ActionNodeComponent::KindText(int32_t kind) {
    return kind >= 0 && kind < kKindCount ? kKindTexts[kind] : kCommonKindText;
}

Character* ActionNodeComponent::GetOwnerCharacter() const {
    Character* character = Character::Cast(GetOwnerEntity());
    // A non-character owner is reported without a stop, and the step that needed it skipped.
    if (character == nullptr)
        AssertReport("character != nullptr", "an action node's owner is not a character");
    return character;
}

namespace {

// The owner stands where the record's clip, played from the placement, has moved its root by
// the record's sample time; false, the owner left where it is, without that clip or track.
bool PlaceByRootMotion(Character* character, AnimationComponent* animation, const ActionNodeRecord* record,
                       const ActionNodePlacement* placement) {
    ClipHandle handle{};
    // FindClip's result only tells whether the clip exists; the clip itself comes from resolving
    // the handle that the call filled.
    const AnimClip* clip = AnimationComponent::FindClip(animation, &handle, record->key) != nullptr
                               ? ResourceHandle::Resolve(&handle)
                               : nullptr;
    if (clip == nullptr) return false;
    Transform world;
    Transform::GetWorld(&placement->transform, &world);
    Transform placed;
    if (!AnimClip::SampleRootMotion(AnimationComponent::GetRigId(animation), clip, record->sampleTime, world,
                                    kRootMotionTrack, &placed, (record->flagsA & kRootMotionBit) != 0))
        return false;
    Entity::PlaceAt(character, placed);
    return true;
}

}  // namespace

// Without a character owner or a record, nothing is changed. After that, a failed base start does
// not stop the rest: the placement link, the instant-start call, the navigation bit and the node
// flag are handled either way. Only the blend parameter, the ride hold and the snap reset depend
// on a successful start. The record's blendTime is read in both cases.
bool ActionNodeComponent::Start(const ActionNodeRecord* record, int32_t a, int32_t b,
                                const ActionNodePlacement* placement, int32_t p) {
    Character* character = GetOwnerCharacter();
    if (character == nullptr || record == nullptr) return false;
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    const bool started = GraphActionComponent::Start(record, a, b, placement, p);
    AnimParameter* parameter =
        animation != nullptr ? AnimationComponent::FindParameter(animation, kBlendParameter) : nullptr;
    if (started) {
        g_starts.fetch_add(1, std::memory_order_relaxed);
        if (parameter != nullptr) AnimParameter::SetFloat(parameter, 0.0f, record->blendTime, 1);
        if ((record->flagsB & kRiderNodeBit) != 0) {
            if (CharacterComponent15* rider = RiderOf(character)) rider->HoldRideAction();
        }
    }
    if (placement != nullptr) g_ops->SetPlacementLink(character, placement->linkObject);
    // A blend this short leaves no time to ease into the pose, so the owner is put in its place at
    // once.
    if (record->blendTime < kMinClipSpan) {
        g_ops->OnInstantStart(character);
        const bool snapKind = record->placementKind >= 2 && record->placementKind <= 4;
        if (started && (character->snapFlags & Character::kSnapEnabled) != 0) {
            character->snapWord = 0;
            character->snapKey = 0;
            character->snapVector = Vec4{};
            if (snapKind) character->snapState |= Character::kSnapActive;
        }
        // Settles the snap set up just above. With placement kind 3, snapping enabled and a
        // started node, kSnapActive is set first; if the clip's root motion then places the owner,
        // the bit is cleared again. It stays set only when that placement was not possible. Kind 5
        // is also placed by root motion but leaves the bit alone.
        if (placement != nullptr && PlaceByRootMotion(character, animation, record, placement) && snapKind)
            character->snapState &= ~Character::kSnapActive;
    }
    if (Character::IsNavAgentRegistered(character)) character->navAgent.state &= ~NavAgent::kNodeDrivenBit;
    if ((record->flagsC & kNodeFlagBit) != 0) Entity::ApplyNodeFlag(character);
    active = started ? 1 : 0;
    return started;
}

// A null record clears carryFlag. The base receives a local copy, so the caller's 16 bytes cannot
// be altered by it.
void ActionNodeComponent::Prepare(const ActionNodeRecord* record, const uint8_t value[16]) {
    carryFlag = record != nullptr && (record->flagsA & kCarryFlagBit) != 0 ? 1 : 0;
    uint8_t copy[16];
    std::memcpy(copy, value, sizeof(copy));
    GraphActionComponent::Prepare(record, copy);
}

// Several exits post no report. A blocked owner returns with active and runningNode kept, so the
// node still counts as current; an active state that is not special clears both. Otherwise the
// kind picks the side effects, one report is posted and both fields are cleared.
void ActionNodeComponent::Finish() {
    Character* character = GetOwnerCharacter();
    if (character == nullptr || character->IsActionBlocked()) return;
    AnimGraph* graph = GetGraph();
    const AnimState* node = AnimGraph::GetActiveState(graph);
    const uint64_t name = node != nullptr ? node->nameHash : 0;
    if (!AnimStateNames::IsSpecial(name)) {
        runningNode = 0;
        active = 0;
        return;
    }
    const int32_t controlMode = character->GetControlMode();
    if ((character->controlFlags & 1) != 0 && controlMode < 3)
        g_ops->ApplyControlMode(character, controlMode);
    ActionReport report;
    report.action = name;
    report.values[0] = kDefaultBlendTime;
    report.values[3] = 0.0f;
    if (Character::IsNavAgentRegistered(character))
        NavAgent::ResyncPosition(&character->navAgent, character->transform.position);
    if (hasMotionMode != 0) {
        int32_t m = 0;
        EnumToIndexOrCount(&m, motionMode);
        if (g_ops->HasMotionRecord(character, m)) Entity::SetMotionMode(character, m, -1.0f);
    }
    bool followUp = false;
    CharacterComponent15* rider = RiderOf(character);
    // In this switch followUp means that nothing else has taken over the character, so the item
    // action further down may be tried.
    switch (kind) {
        case 0:
            // Leaves without a report and with active and runningNode kept, although the control
            // mode, navigation position and motion mode above have already been handled.
            if (character->scriptId == kIgnoredScriptId) return;
            followUp = true;
            break;
        case 1:
            followUp = true;
            break;
        case 2: {
            const int32_t priority = g_ops->GetActionPriority(character);
            // Priorities from 3 up are reported as 0: a 2 stays 2, a 3 becomes 0. The value 3 is
            // what a started follow-up action reports below.
            report.priority = priority >= 3 ? 0 : priority;
            break;
        }
        case 6:
        case 33:
            if (g_ops->HasMotionRecord(character, 4)) Entity::SetMotionMode(character, 4, -1.0f);
            followUp = true;
            break;
        case 9:
        case 10: {
            // A mount node has ended. With a carrier already set there is nothing to do. Otherwise
            // the rider is seated on the carrier the player rides, provided the owner has the
            // rider flag and that carrier is a variant B character. The comparison with 10 tells
            // mounting at the back from mounting at the front, kind 9.
            if (rider == nullptr || rider->GetCarrier() != nullptr) break;
            Character* player = Character::CastAny(GetPlayerCharacter());
            CharacterComponent15* playerRide = RiderOf(player);
            auto* carrier =
                playerRide != nullptr ? CharacterVariantB::CastAny(playerRide->GetCarrier()) : nullptr;
            if ((character->flags & kRiderFlagBit) != 0 && carrier != nullptr) {
                LogError(kRiderFoundMessage, KindText(kind));
                rider->SetCarrier(carrier, kind == 10, true, false, RideSide{0, 0});
            } else {
                LogError(kRiderMissingMessage, KindText(kind));
            }
            break;
        }
        case 14:
        case 16:
            if (node != nullptr)
                report.priority = g_ops->GetActionPriority(character);
            else
                followUp = true;
            break;
        case 18:
            if (g_ops->HasMotionRecord(character, 3)) Entity::SetMotionMode(character, 3, -1.0f);
            followUp = true;
            break;
        case 19:
        case 21:
            // When a point is found, using it is the next action, so the follow-up is wanted only
            // on false. The cases for 20, 22 and 23 work the same way.
            followUp = !g_ops->UseNearestInteractionPoint(character, blendIn, 1);
            break;
        case 20:
        case 22:
            followUp = !g_ops->UseNearestInteractionPoint(character, blendIn, 2);
            break;
        case 23:
            followUp = !g_ops->UseNearestObjectOfKind(character, 2, blendIn);
            break;
        case 29:
            g_ops->NotifyUsePointNodeEnd(character);
            break;
        case 37:
            // The flag is cleared before the level is read, so the level applied is the one the
            // character has without it.
            character->stateFlags &= ~kLevelFlag;
            g_ops->ApplyStateLevel(character, static_cast<float>(g_ops->GetStateLevel(character)));
            break;
        default:
            followUp = true;
            break;
    }
    // The carrier handle is resolved first: a live carrier is marked touched even when the
    // rider component holds its own.
    if (kind != 9 && kind != 10 && kind != 38 && rider != nullptr &&
        (character->carrierHandle.ResolveAndTouch() != nullptr || rider->GetCarrier() != nullptr))
        rider->RequestDismount(true);
    // A state that is still active must carry the follow-up bit; with no active state the action
    // is tried regardless. A blendMode of 0 is passed as 2. Only if the action starts does the
    // report take its player id and priority 3.
    if (followUp && graph != nullptr && (node == nullptr || (node->flags & kFollowUpStateFlag) != 0)) {
        uint32_t playerId = 0;
        if (g_ops->StartItemAction(character, &playerId, blendIn, transitionBlendOut,
                                   blendMode != 0 ? blendMode : 2)) {
            ActionReport::SetAction(&report, playerId, kFollowUpAction);
            report.priority = 3;
        }
    }
    Entity::PostActionRecord(character, report);
    ++reports;
    g_reports.fetch_add(1, std::memory_order_relaxed);
    runningNode = 0;
    active = 0;
}

// Picks a key by three yes-or-no questions. For example, flag false, placement kind 5 and no
// alternate give kActionKeys[0][1][0], which is 0x7c5f7f8a3744ebfe. A nonzero suffixRef then
// continues that hash with the suffix. A record that uses its own key returns early and never gets
// the suffix.
uint64_t* ActionNodeComponent::GetActionKey(uint64_t* out, const ActionNodeRecord* record, bool flag) const {
    if ((record->flagsC & kOwnKeyBit) != 0) {
        *out = record->key;
        return out;
    }
    const bool alternate = ActionNodeRecord::UsesAlternateKey(record, GetOwnerEntity());
    const bool placed = record->placementKind == 2 || record->placementKind == 5;
    *out = kActionKeys[flag ? 1 : 0][placed ? 1 : 0][alternate ? 1 : 0];
    if (record->suffixRef != 0) *out = ContinueNameHash(*out, kKeySuffix);
    return out;
}

// Returns true even when the owner is not a character and no control was acquired.
bool ActionNodeComponent::Engage() {
    if (Character* character = GetOwnerCharacter()) Entity::AcquireActionControl(character);
    return true;
}

// Engaging only sets the mark; control is acquired in Engage. Disengaging also withdraws
// activation request B from behaviour module 0, releases the action control and forgets the
// running node, without posting a report.
void ActionNodeComponent::SetEngaged(bool engaged) {
    Character* character = GetOwnerCharacter();
    if (character == nullptr) return;
    character->nodeEngaged = engaged ? 1 : 0;
    if (engaged) return;
    if (BehaviourModule* module = BehaviourModuleTable::GetModule(character->behaviourModules, 0))
        BehaviourModule::SetActivationRequestB(module, false);
    Entity::ReleaseActionControl(character);
    runningNode = 0;
    active = 0;
}

void ActionNodeComponent::UpdateControl() {
    if (Character* character = GetOwnerCharacter()) Entity::UpdateActionControl(character);
}

bool ActionNodeComponent::IsOwnerBlocked() const {
    return Entity::IsInBlockingState(GetOwnerEntity());
}

uint64_t* ActionNodeComponent::GetAttachTail() const {
    AttachRecord* record = Entity::GetAttachRecord(GetOwnerEntity());
    return record != nullptr ? record->attachTail : nullptr;
}

bool ActionNodeComponent::Update(int32_t a, int32_t b, int32_t c) {
    g_updates.fetch_add(1, std::memory_order_relaxed);
    active = Step(a, b, c) ? 1 : 0;
    return active != 0;
}

// Takes active from IsRunning and does not step the node, unlike Update.
bool ActionNodeComponent::RefreshNode() {
    active = IsRunning() ? 1 : 0;
    return active != 0;
}

void ActionNodeComponent::Activate() {
    AnimGraph* graph = GetGraph();
    GraphNode* node = graph != nullptr ? ActionGraph::FindNodeById(graph, nodeId) : nullptr;
    if (node != nullptr) {
        // Kind 2 has the special bit removed and every other kind has it set. The comparison below
        // avoids a SetFlags call when nothing changes.
        const uint64_t flags = kind != 2 ? (node->flags | kSpecialNodeBit) : (node->flags & ~kSpecialNodeBit);
        if (flags != node->flags) GraphNode::SetFlags(node, flags);
    }
    active = Step(0, 0, 0) ? 1 : 0;
    if (active == 0) return;
    // Only sub-kinds 2 to 4 get the prepared mark, and only once their step succeeded. The mark
    // gives the node its weight in PreparedNodeEvaluator, so without it UpdateLimbIk finds nothing
    // to reach for.
    if (subKind < 2 || subKind > 4 || node == nullptr) return;
    const uint8_t* data = GraphNode::GetData(node);
    if (data == nullptr || data[GraphNode::kPreparedMark] != 0) return;
    uint8_t copy[GraphNode::kDataSize];
    // The node's data is read-only here, so the mark is set in a copy and the whole block written
    // back. Data already marked is not written again.
    std::memcpy(copy, data, sizeof(copy));
    copy[GraphNode::kPreparedMark] = 1;
    GraphNode::SetData(node, copy);
}

// Drops the node without the report or side effects of Finish. Does nothing when no node is
// active.
void ActionNodeComponent::Cancel() {
    if (active == 0) return;
    GetOwnerCharacter();
    runningNode = 0;
    active = 0;
}

void ActionNodeComponent::UpdateLimbIk() {
    const WorldEntity* owner = GetOwnerEntity();
    AnimGraph* graph = GetGraph();
    if (owner == nullptr || graph == nullptr) return;
    PreparedNodeEvaluator evaluator;
    const float weight = EvaluateLayeredValue(&evaluator, graph, 0.0f);
    // Written as a negated comparison so that a NaN weight returns here too.
    if (!(weight > 0.0f)) return;
    IkChain* chain = Entity::GetLimbChain(owner);
    const GraphNode* node = ActionGraph::FindTargetNodeById(graph, nodeId);
    if (chain == nullptr || node == nullptr) return;
    Vec4 targets[2][2] = {{kInvalidVector, kLimbTargetVector}, {kInvalidVector, kLimbTargetVector}};
    // Bit 0 of the mask stands for the left arm and bit 1 for the right, each with its own pair of
    // vectors: a mask of 2 solves the right arm alone. A mask of 0 returns before Begin, so each
    // Begin is followed by its CommitWeighted.
    const uint32_t mask = GraphNode::GetLimbTargets(node, limbQuery, 2, targets);
    if (mask == 0) return;
    IkChain::Begin(chain);
    if ((mask & 1u) != 0) SolveLimbOf(chain, targets[0], kLimbBonesA, weight);
    if ((mask & 2u) != 0) SolveLimbOf(chain, targets[1], kLimbBonesB, weight);
    IkChain::CommitWeighted(chain, weight, 1);
    g_limbPasses.fetch_add(1, std::memory_order_relaxed);
}

// The node is stepped first, so the arms follow its state of this frame. The limb pass does not
// depend on Update's result; the layered weight decides whether it does anything.
void ActionNodeComponent::Tick() {
    Update(0, 0, 0);
    UpdateLimbIk();
}

bool ActionNodeComponent::AnyBusy(const Character* character) {
    for (int32_t slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        LogicComponent* component = Character::GetComponentOfOwner(character, slot);
        // Empty slots are skipped. The conversion is unchecked, so slots 27 to 31 must hold
        // nothing but action node components.
        if (component != nullptr && FromTableInterface(component)->IsBusy()) return true;
    }
    return false;
}

CharacterComponent27::CharacterComponent27(Character* character)
    : ActionNodeComponent(character, kDefaultGraph, 0, 0) {
    ownerSlot = 27;
}

CharacterComponent27* CharacterComponent27::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent27));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent27));
    return new (block) CharacterComponent27(character);
}

CharacterComponent27* CharacterComponent27::FromTableInterface(LogicComponent* component) {
    return static_cast<CharacterComponent27*>(ActionNodeComponent::FromTableInterface(component));
}

namespace {

struct PairedGraph {
    uint64_t name;
    uint8_t side;
};
// The order is fixed by Create, where entry n belongs to slot 28 + n. Index 2, for example, gives
// the third name, side 0 and slot 30.
constexpr PairedGraph kPairedGraphs[4] = {
    {0x90ecf02e93e65dca, 0},
    {0xcfa272c0a6fb2a81, 1},
    {0x90ecf12e93e65f7d, 0},
    {0xcfa271c0a6fb28ce, 1},
};

}  // namespace

// Passes mode 1 to the base, where CharacterComponent27 passes 0.
CharacterComponent28::CharacterComponent28(Character* character, uint64_t name, uint8_t sideByte)
    : ActionNodeComponent(character, name, sideByte, 1) {}

// An index outside 0 to 3 is refused before memory is taken, which keeps the table read in range.
// The constructor is not given the slot, so ownerSlot is set afterwards and is not yet valid while
// it runs.
CharacterComponent28* CharacterComponent28::Create(Character* character, int32_t index) {
    if (index < 0 || index > 3) return nullptr;
    void* block = MemAlloc(sizeof(CharacterComponent28));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent28));
    auto* component =
        new (block) CharacterComponent28(character, kPairedGraphs[index].name, kPairedGraphs[index].side);
    component->ownerSlot = 28 + index;
    return component;
}
