/*
 * Puts a character aboard a carrier, makes it react to points and trajectories close to it, and
 * publishes how noticeable it is. Spawning stores the carrier's id and marks the boarding as
 * pending; entering the world and each update then try to place it until the request is made or
 * dropped. A trajectory is reduced to its nearest point, and that point decides whether a reaction
 * is played. The presence record must be acquired before updates have any effect, and the
 * destructor gives it back. Counters shared by all these characters feed the run's summary.
 */
#include "character/variants/character_variant_c.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component27.h"
#include "engine/actors/presence_pool.h"
#include "engine/actors/selected_record.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/reaction_sources.h"
#include "engine/animation/target_params.h"
#include "engine/bodies/limb_rig_registry.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/value_source.h"
#include "engine/players/controller_link.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

// Shared by all characters of this variant and changed only through atomic operations. The values
// serve the summary; no decision here depends on them.
CharacterVariantC::Counts g_counts;

constexpr uint8_t kMovementBodyFlag = 0x02;
constexpr uint8_t kRecentMarkBit = 0x02;
// The engine's mode in which characters related to the player's team still react.
constexpr int32_t kPlayerSideMode = 3;
// Reactions: the reaction mode (12 while the engine's mode is 0 or 1, else 18), the voice's
// two values, and the floor that keeps a short segment's parameter finite.
constexpr int32_t kReactionModeNear = 12;
constexpr int32_t kReactionModeFar = 18;
constexpr int32_t kVoiceKind = 4;
constexpr float kVoiceValues[2] = {1.0f, 0.5f};
constexpr float kSegmentFloor = 1.0e-6f;
// Presence: the speed factor (modules 13 and 27 take the speed as it is), the alerting
// entity's reach and a variant D's floor.
constexpr float kPresenceSpeedFactor = 0.25f;
constexpr int32_t kPlainSpeedModules[2] = {13, 27};
constexpr float kAlertExtent = 8.0f;
constexpr float kThrowerPresence = 0.3f;
// The slot of the component that says whether a rider keeps reacting.
constexpr int32_t kReactingSlot = 27;
// The presence node and the states in which it keeps the character quiet.
constexpr uint64_t kPresenceNode = 0x9a7ce19baa54c278;
constexpr uint64_t kQuietNodeStates[4] = {0xb5f595f10ecce3ca, 0xb704bedae743d4ad, 0xc75b6f4e226bfddb,
                                          0xfcc1885c7cec32cb};
// Animation parameters: the format of the registered name and the seven parameters' suffixes.
constexpr const char* kParameterFormat = "%s_variant_c";
constexpr size_t kFormattedLength = 128;
constexpr const char* kParameterSuffixes[CharacterVariantC::kAnimationParameterCount] = {
    "_lean", "_aim", "_look", "_brace", "_reach", "_step", "_turn"};
// Matched with the suffixes by index, so both arrays must be changed together. "_turn", the last
// one, starts at 1 and the others at 0.
constexpr float kParameterDefaults[CharacterVariantC::kAnimationParameterCount] = {0.0f, 0.0f, 0.0f, 0.0f,
                                                                                   0.0f, 0.0f, 1.0f};
// Runs on for the whole process and is left out of ResetCounts, so a reset does not hand out old
// numbers again.
std::atomic<uint64_t> g_parameterCounter{0};

void Count(std::atomic<uint64_t>& count) {
    count.fetch_add(1, std::memory_order_relaxed);
}

// The text is written into the caller's buffer and is valid only as long as that buffer. Sixteen
// hex digits and the terminating zero take 17 of its 24 bytes.
const char* AssetName(const Character* c, char (&text)[24]) {
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(c->typeKey));
    return text;
}

// A refused rig check fails the spawn after a warning naming the character and its asset.
bool CheckRigs(CharacterVariantC* c, SpawnResult* out) {
    // Needs the animation driver, so the check has to come after the base spawn.
    const Skeleton* skeleton = c->GetAnimationDriver()->skeleton;
    const char* refusal = nullptr;
    // Presence is asked before validity, so a missing skeleton gets its own message. The chosen
    // text is used as the format string below; any new one must take the display name and then the
    // asset, both as strings.
    if (!LimbRigRegistry::IsPresent(LimbRigRegistry::Get(), skeleton))
        refusal = "%s: asset %s has no skeleton for its limb rig";
    else if (!LimbRigRegistry::Validates(LimbRigRegistry::Get(), skeleton))
        refusal = "%s: the skeleton of asset %s does not validate for a limb rig";
    if (refusal == nullptr) return true;
    Count(g_counts.rigsRefused);
    char asset[24];
    LogWarning(refusal, c->GetDisplayName(), AssetName(c, asset));
    *out = SpawnResult{};
    out->code = CharacterVariantC::kRigRefused;
    return false;
}

// The carrier the id names: at world entry the player's current carrier for the player's id.
WorldEntity* FindCarrier(const CharacterVariantC* c, bool atWorldEntry) {
    // The player's id is special only at world entry, where it leads through the player's
    // controller link to the carrier in use. Without a player or a link the answer is null and the
    // request keeps waiting; later attempts look this id up like any other.
    if (atWorldEntry && c->carrierId == CharacterVariantC::kPlayerCarrierId) {
        const WorldEntity* player = GetPlayerCharacter();
        const ControllerLink* link = player != nullptr ? ControllerLinks::Get(player) : nullptr;
        return link != nullptr ? link->carrier.Resolve() : nullptr;
    }
    return World::FindEntityById(c->carrierId);
}

// The two fields belong together: the flag is what makes updates try again, and the stamp is the
// start of the wait that the attempts measure.
void EndBoarding(CharacterVariantC* c) {
    c->boardingPending = 0;
    c->boardingStamp = kNeverTime;
}

// The state bytes of the assigned object's entity: its controller link's two state answers.
ControllerLink* AssignedLink(const CharacterVariantC* c) {
    WorldEntity* assigned = c->assignedObject.ResolveAndTouch();
    return assigned != nullptr ? ControllerLinks::Get(assigned) : nullptr;
}

const CharacterDefinition* Definition(const CharacterVariantC* c) {
    return Character::GetDefinitionRecord(c);
}

// Whether the reaction flag of the definition lets the character react (no definition does).
bool DefinitionReacts(const CharacterVariantC* c) {
    return !Character::HasDefinitionRecord(c) || Definition(c)->pointReactions != 0;
}

GameTime DrawCooldown(const CharacterVariantC* c, int32_t which) {
    // The value source is sampled on each call, so successive cooldowns may differ. The index
    // picks the cooldown: 0 for the wait between reactions, 1 for the longer-term choice of node.
    return SecondsToTime(ValueSource::Sample(&Definition(c)->pointReactionCooldowns[which]));
}

bool IsAlerting(const WorldEntity* entity, GameTime now) {
    const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(entity->attachedState);
    if (snapshot == nullptr || !snapshot->IsValid()) return false;
    // The alert has to be on and not held. It must also have lasted longer than the alert age, so
    // an alert that has only just begun does not count yet.
    if ((snapshot->flags & CharacterSnapshot::kAlerting) == 0 ||
        (snapshot->flags & CharacterSnapshot::kAlertHeld) != 0)
        return false;
    return now - snapshot->alertSince > CharacterVariantC::kAlertAge;
}

// Carries the question into the entity walk and the answer out of it. The time is taken once, so
// all entities are judged against the same moment.
struct AlertWalk {
    const CharacterVariantC* character;
    GameTime now;
    bool found;
};

// The component table's first blocking query (its action-blocking object) and its second (its
// busy component) hold reactions back.
bool IsHeldBack(const CharacterVariantC* c) {
    const CharacterComponentTable* table = c->GetComponentTable();
    // A character without a component table has nothing to hold it back.
    if (table == nullptr) return false;
    const ActionBlockingObject* blocking = table->GetActionBlockingObject();
    if (blocking != nullptr && blocking->IsBlocked()) return true;
    const CharacterComponentC* busy = CharacterComponentTable::GetBusyComponent(table);
    return busy != nullptr && busy->IsBusy(0);
}

// The node the current target's reaction source names for the reaction (first or later) when
// the animation holds it; the default nodes otherwise.
uint64_t ReactionNode(const CharacterVariantC* c, AnimationComponent* animation, bool first) {
    const uint64_t fallback =
        first ? CharacterVariantC::kFirstReactionNode : CharacterVariantC::kReactionNode;
    // The current target is an engine object; its source is filed for the entity that owns it.
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    const WorldEntity* owner = target != nullptr ? target->owner.Resolve() : nullptr;
    const ReactionSource* source = owner != nullptr ? ReactionSources::Find(owner) : nullptr;
    const uint64_t node = source != nullptr ? ReactionSource::NodeFor(source, first) : 0;
    // A node the source names is used only if this animation really contains it; asking for a node
    // that is absent would leave the character without a visible reaction.
    if (node == 0 || AnimationComponent::FindNode(animation, node) == nullptr) return fallback;
    return node;
}

// The presence node's state (the key of its current value) keeps the character quiet in four
// states.
bool IsPresenceNodeQuiet(CharacterVariantC* c) {
    const AnimGraphNode* node = AnimationComponent::FindNode(Entity::GetAnimationComponent(c), kPresenceNode);
    // An animation without the presence node counts as not quiet, so the level is kept.
    if (node == nullptr) return false;
    const uint64_t state = node->state.value.key;
    return std::find(std::begin(kQuietNodeStates), std::end(kQuietNodeStates), state) !=
           std::end(kQuietNodeStates);
}

// Returning true carries the walk on and false ends it, so the first alerting entity within reach
// is enough. The character itself is skipped, since its own alert must not silence it.
bool VisitForAlert(WorldEntity* entity, void* context) {
    auto* walk = static_cast<AlertWalk*>(context);
    if (entity == walk->character || !IsAlerting(entity, walk->now)) return true;
    const Vec4 d = entity->transform.position - walk->character->transform.position;
    // Squared distances are compared, which saves the square root. The limit is 8 * 8 = 64: an
    // offset of (4, 4, 4) gives 48 and is within reach, while (5, 5, 5) gives 75 and is not.
    if (d.x * d.x + d.y * d.y + d.z * d.z > kAlertExtent * kAlertExtent) return true;
    walk->found = true;
    return false;
}

}  // namespace

CharacterVariantC::Counts& CharacterVariantC::GetCounts() {
    return g_counts;
}

// The counters are listed by hand, so one added to Counts needs its address here too, or it keeps
// its value across a reset.
void CharacterVariantC::ResetCounts() {
    for (std::atomic<uint64_t>* count :
         {&g_counts.spawned, &g_counts.rigsRefused, &g_counts.boardingsRequested, &g_counts.placementAttempts,
          &g_counts.carrierWaitErrors, &g_counts.notCarrierDrops, &g_counts.reactions,
          &g_counts.groupMessages, &g_counts.presenceUpdates, &g_counts.quietUpdates,
          &g_counts.stanceRefreshes, &g_counts.stanceProfilesCopied, &g_counts.slotBindings,
          &g_counts.stateEntries, &g_counts.heldSteps, &g_counts.presenceStamps, &g_counts.requestsPosted})
        count->store(0, std::memory_order_relaxed);
}

CharacterVariantC::CharacterVariantC() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    // The reference starts out as a proper empty one, because spawning assigns to it only when an
    // extra record is named.
    NamedRef::InitEmpty(&extraRecordRef);
}

CharacterVariantC::~CharacterVariantC() {
    // A task's exit may cast its character to its variant, so the tasks end while it is whole.
    if (taskController != nullptr) TaskControllerBase::Clear(taskController);
    // The published pointer is cleared only if it points into this character's own record, and
    // before the record goes back to the pool; afterwards the same memory may belong to another
    // character.
    if (ownPresence != nullptr && presenceRecord == ownPresence->words) presenceRecord = nullptr;
    PresencePool::Give(ownPresence);
}

void* CharacterVariantC::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantC>(memory);
}

void CharacterVariantC::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    Character::InitialiseFromSpawn(out, params);
    // A base result of 1 or more ends the spawn and is handed back untouched.
    if (out->code >= 1) return;
    // Kept so that the caller finally gets the base's own result and not one written by the steps
    // in between.
    const SpawnResult base = *out;
    nearbyAlertStamp = kNeverTime;
    // A refusal returns with the refusal code already in the result, and nothing below is set up,
    // so no boarding is requested.
    if (!CheckRigs(this, out)) return;
    if (GetMovementBody() != nullptr) movementBodyFlags |= kMovementBodyFlag;
    if (SpawnParameterSet::GetBool(params, kOptionalStepKey, false)) ApplyOptionalSpawnStep();
    if (ownedBlockA != nullptr) ownedBlockA->reduced = 0;
    // The base's pair join may have bound the character both ways just now; only that binding
    // outlives the spawn, so a mate is not cut from its head.
    const Character* bound = Character::Cast(boundCharacter.Resolve());
    if (bound == nullptr || Character::GetBoundCharacter(bound) != this) boundCharacter = EntityHandle{};
    assignedObject = EntityHandle{};
    // An id of 0, which is also what a missing key gives, means no carrier: the character spawns
    // on its own and no attempt is made.
    const uint64_t carrier = SpawnParameterSet::GetU64(params, kCarrierIdKey, 0);
    if (carrier != 0) {
        carrierSlot = SpawnParameterSet::GetBool(params, kSecondSlotKey, false) ? 1 : 0;
        carrierId = carrier;
        // The wait for the carrier is measured from the spawn, not from the first attempt.
        boardingStamp = NowOf(this);
        boardingPending = 1;
    }
    const uint64_t extra = SpawnParameterSet::GetU64(params, kExtraRecordKey, 0);
    if (extra != 0) NamedRef::Assign(&extraRecordRef, NamedRef::InitFromId(extra));
    // A missing key counts as true, so the option has to be switched off explicitly.
    spawnOption = SpawnParameterSet::GetBool(params, kSpawnOptionKey, true) ? 1 : 0;
    *out = base;
    Count(g_counts.spawned);
}

void CharacterVariantC::ApplyOptionalSpawnStep() {
    ++optionalSpawnSteps;
}

// There are three outcomes. No entity yet leaves the request pending; an entity of another kind
// drops it; a carrier ends it, whether or not the slot was free.
void CharacterVariantC::AttemptPlacement(CharacterVariantC* character, bool atWorldEntry) {
    Count(g_counts.placementAttempts);
    WorldEntity* found = FindCarrier(character, atWorldEntry);
    if (found == nullptr) {
        // The limit only starts the reporting. The request stays pending and the stamp is not
        // moved, so each later attempt that finds nothing counts and logs again, and a carrier
        // that appears late is still boarded.
        if (NowOf(character) - character->boardingStamp > kCarrierWait) {
            Count(g_counts.carrierWaitErrors);
            LogError("%s: carrier %llu to board does not exist yet", character->GetDisplayName(),
                     static_cast<unsigned long long>(character->carrierId));
        }
        return;
    }
    CharacterVariantB* carrier = CharacterVariantB::Cast(found);
    if (carrier == nullptr) {
        // A request no carrier can take would wait for ever: it is dropped once, said once.
        Count(g_counts.notCarrierDrops);
        LogError("%s: entity %llu named to board is not a carrier; boarding dropped",
                 character->GetDisplayName(), static_cast<unsigned long long>(character->carrierId));
        EndBoarding(character);
        return;
    }
    // A slot that is already taken is not waited for: no request is made, but the boarding ends
    // below all the same.
    if (CharacterVariantB::GetOccupantOfTypeY(carrier, character->carrierSlot) == nullptr) {
        CharacterVariantB::SetPendingOccupant(carrier, character, character->carrierSlot);
        // Only the occupant of slot 0 becomes the carrier's owner; one in the second slot leaves
        // the handle alone.
        if (character->carrierSlot == 0) carrier->ownerHandle = character->GetHandle();
        Count(g_counts.boardingsRequested);
    }
    EndBoarding(character);
}

void CharacterVariantC::RetryPlacement(int32_t /*a*/, int32_t /*b*/) {
    // Passing false means the player's id gets no special treatment here.
    AttemptPlacement(this, false);
}

PhaseResult* CharacterVariantC::OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) {
    Character::OnEnterWorld(out, placement, unused);
    // The attempt follows the base's entry, and it is the only one that can turn the player's id
    // into the player's carrier.
    if (boardingPending != 0) AttemptPlacement(this, true);
    if (ControllerLink* link = AssignedLink(this); link != nullptr && GetPlayerCharacter() != nullptr) {
        link->stateA = 1;
        link->stateB = 1;
    }
    return out;
}

void CharacterVariantC::Update() {
    Character::Update();
    // The pending flag keeps this free for characters that have no carrier to board or whose
    // request has ended.
    if (boardingPending != 0) AttemptPlacement(this, false);
    Character::PostTeamRelationEvents(this, 1, 1);
}

void CharacterVariantC::HandleMessage(NamedMessage* message) {
    // Messages other than the two group ones belong to the base. The two group messages end here
    // and are not passed on, even when no group or link is found.
    if (message->id != kGroupHeldMessage && message->id != kGroupStateMessage) {
        Character::HandleMessage(message);
        return;
    }
    Count(g_counts.groupMessages);
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // Held until the function returns, because the group found below is the registry's own and its
    // state is read after the search.
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, this, CharacterGroup::kPairKind, &group)) return;
    ControllerLink* link = AssignedLink(this);
    if (link == nullptr) return;
    if (message->id == kGroupHeldMessage)
        link->stateB = (group->state & 0x02) == 0 ? 1 : 0;
    else
        link->stateA = group->state;
}

// The tests that change nothing come first. Once the cooldowns have been drawn they stay drawn, so
// a reaction refused after that point still uses up the wait.
bool CharacterVariantC::ReactToPoint(CharacterVariantC* character, const Vec4& point) {
    // Stored before any test, so the last disturbance and its count also cover points that lead to
    // no reaction.
    character->lastDisturbance = point;
    ++character->disturbances;
    ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr || (character->recentMarkFlags & kRecentMarkBit) != 0 ||
        !DefinitionReacts(character))
        return false;
    // Without a player character the team test is skipped and the reaction may go on.
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player != nullptr && TeamRelations::Test(character->team, player->team) &&
        GetGlobalMode() != kPlayerSideMode)
        return false;
    if (IsHeldBack(character)) return false;
    KnowledgeSourceRecord* record = knowledge->GetLastSource();
    const GameTime now = NowOf(character);
    // The stamp holds the time until which the character waits, not the time of its last reaction.
    // A cooldown of 2 seconds drawn at second 10 stores 12, and calls are refused up to and
    // including 12.
    if (record->firstStamp >= now) return false;
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    AnimGraph* graph = animation != nullptr ? AnimationComponent::GetGraph(animation) : nullptr;
    // A character whose graph is already in the default later-reaction node is not started again,
    // and since this comes before the draws, its cooldowns are left alone.
    if (graph != nullptr && AnimSideSource::GetStateName(AnimGraph::GetSideSource(graph)) == kReactionNode)
        return false;
    record->firstStamp = now + DrawCooldown(character, 0);
    bool first = true;
    // The second stamp chooses the node. With a stamp of 15 and a cooldown of 10 seconds, a call
    // at second 20 moves the stamp to 30 and uses the later-reaction node; a call at second 23
    // finds 30 still ahead and uses the first-reaction node.
    if (record->secondStamp < now) {
        record->secondStamp = now + DrawCooldown(character, 1);
        first = false;
    }
    const uint64_t node = ReactionNode(character, animation, first);
    TargetParams request{};
    TargetParams::Init(&request);
    request.target.position = point;
    request.index = GetGlobalMode() <= 1 ? kReactionModeNear : kReactionModeFar;
    if (character->IsReactionVetoed()) return false;
    // A character its ride accepts reacts on a layer above the ride's.
    const auto* ride = dynamic_cast<const CharacterComponent15*>(
        ComponentTable::Get(character->componentTable, CharacterComponent15::kSlot));
    if (graph != nullptr && ride != nullptr && ride->IsRiding(true, true) && !ride->IsDismountPending())
        request.layer() = static_cast<uint8_t>(graph->layerCount + 1);
    // The voice and the counter follow only once the graph has accepted the request, so a refused
    // reaction stays silent and uncounted.
    if (!AnimGraph::SetNodeRecord(graph, node, &request)) return false;
    if (KeyedValueSink* sink = character->GetKeyedValueSink())
        sink->Take(kReactionVoice, kVoiceKind, kVoiceValues[0], kVoiceValues[1], 0.0f);
    Count(g_counts.reactions);
    return true;
}

Vec4 CharacterVariantC::NearestPointOnSegment(const CharacterVariantC* character, const Vec4& from,
                                              const Vec4& to) {
    const Vec4 along = to - from;
    const Vec4 offset = character->transform.position - from;
    const float length2 = along.x * along.x + along.y * along.y + along.z * along.z;
    // The position is projected onto the segment as a fraction of its length. From (0, 0, 0) to
    // (10, 0, 0), a character at (4, 3, 0) gives 40 / 100 = 0.4 and the point (4, 0, 0). If both
    // ends are equal, the floor avoids dividing by zero and the result is the start point.
    const float t =
        (offset.x * along.x + offset.y * along.y + offset.z * along.z) / std::max(length2, kSegmentFloor);
    // Clamping keeps the point on the segment: a fraction of -0.5 yields the start and 1.5 the
    // end, so a character beyond either end reacts to that end.
    return from + along * std::clamp(t, 0.0f, 1.0f);
}

bool CharacterVariantC::ReactToSegment(CharacterVariantC* character, const Vec4& from, const Vec4& to) {
    return ReactToPoint(character, NearestPointOnSegment(character, from, to));
}

// Two separate things happen: the character may react to the path, and a shooter from a team that
// is not allied is noted in its knowledge. The second does not depend on the first, so a shot is
// remembered even if no reaction was allowed.
void CharacterVariantC::ReactToTrajectory(const WorldEntity* source, const Vec4& from, const Vec4& to) {
    if (source == nullptr || source == this) return;
    // A rider reacts only while its slot-27 component keeps reacting.
    const auto* reacting =
        dynamic_cast<const CharacterComponent27*>(ComponentTable::Get(componentTable, kReactingSlot));
    if (DefinitionReacts(this) &&
        (!carrierHandle.IsLive() || reacting == nullptr || reacting->KeepsReacting()))
        ReactToSegment(this, from, to);
    // The const is removed only to suit the cast's parameter; the result is held as const again,
    // and the shooter is only read.
    const Character* shooter = Character::Cast(const_cast<WorldEntity*>(source));
    if (shooter == nullptr || TeamRelations::AreAllied(shooter->team, team) || knowledge == nullptr) return;
    // The record and the signal use the same time, so they can be matched as one event.
    const GameTime now = NowOf(this);
    LastHitRecord* shot = knowledge->GetLastHitRecord();
    shot->stamp = now;
    shot->team = shooter->team;
    knowledge->SignalB(shooter->team, now);
}

void CharacterVariantC::AcquirePresenceRecord(SpawnResult* out) {
    *out = SpawnResult{};
    // A character that already has a record keeps it, so the call may be repeated. An empty pool
    // leaves the pointer null, and the update then does nothing.
    if (ownPresence != nullptr) return;
    ownPresence = PresencePool::Take();
    if (ownPresence == nullptr) return;
    ownPresence->words[1] = scriptId;
    presenceRecord = ownPresence->words;
}

// The level starts as the speed, is scaled, may be raised by two floors and is finally cleared for
// a quiet character. The clearing has to come last: a floor applied after it would make a quiet
// character noticeable again.
void CharacterVariantC::UpdatePresenceRecord() {
    if (ownPresence == nullptr || presenceRecord != ownPresence->words) return;
    Count(g_counts.presenceUpdates);
    Vec4 velocity;
    GetVelocity(&velocity);
    float level = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // Outside the two listed modules the speed counts for a quarter: a speed of 4 gives a level of
    // 1, but stays 4 while module 13 or 27 is active.
    const int32_t active = Character::GetActiveModuleIndex(this);
    if (std::find(std::begin(kPlainSpeedModules), std::end(kPlainSpeedModules), active) ==
        std::end(kPlainSpeedModules))
        level *= kPresenceSpeedFactor;
    const GameTime now = NowOf(this);
    AlertWalk walk{this, now, false};
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        // The shared lock covers just the walk and is released at the end of this block, before
        // the rest of the level is worked out.
        const ScopedSharedLock hold(&manager->worldLock);
        ForEachEntity(&VisitForAlert, &walk);
    }
    // The stamp is renewed while an alerting entity is near and otherwise left alone, so the quiet
    // below goes on for a while after the last one was seen.
    if (walk.found) nearbyAlertStamp = now;
    if (SelectedRecord::HasDefinitionFlags(GetSelectedRecord(), SelectedRecordDefinition::kPresenceFlag))
        level = std::max(level, GetSelectedRecordLevel());
    // A variant D standing still still publishes 0.3, unless it is quiet.
    if (CharacterVariantD::CastAny(this) != nullptr) level = std::max(level, kThrowerPresence);
    if (IsPresenceNodeQuiet(this) || IsOutOfAction() || now - nearbyAlertStamp < kAlertQuiet) {
        level = 0.0f;
        Count(g_counts.quietUpdates);
    }
    // The same level goes to the character and to the published record, so the two agree after
    // each update.
    presenceLevel = level;
    ownPresence->level = level;
    ownPresence->vector = transform.position;
    ownPresence->team = team;
}

void CharacterVariantC::FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) {
    Character::FillRecordSource(record, a, b);
    // Set after the base has filled the record, so this kind is the one that stays.
    if (record != nullptr) record->kind = kRecordSourceKind;
}

void CharacterVariantC::BindAnimationSet(SpawnResult* out) {
    Character::BindAnimationSet(out);
    // Read after the base's binding, so that a type reference changed there is the one recorded.
    profileKey = typeRef.key;
    *out = SpawnResult{};
}

void CharacterVariantC::BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t /*a*/) {
    *out = SpawnResult{};
    const std::string stem = GetParameterNameStem();
    char name[kFormattedLength];
    // A long name is cut to 127 characters here, while the parameter names below are built as
    // strings and keep their full length.
    std::snprintf(name, sizeof(name), kParameterFormat, stem.c_str());
    // Several characters may share a stem, so the name is filed under a running counter.
    AnimationComponent::SetOverrideValue(node, HashName64(name), g_parameterCounter.fetch_add(1) + 1);
    // Without a parameter table the binding fails with its own code, though the name filed above
    // remains.
    if (AnimationComponent::GetParameterBlock(node) == nullptr) {
        out->code = kNoParameterTable;
        return;
    }
    for (int32_t i = 0; i < kAnimationParameterCount; ++i) {
        AnimParameter* parameter =
            AnimationComponent::AddParameter(node, HashName64((stem + kParameterSuffixes[i]).c_str()));
        // A parameter that cannot be added is passed over, and the remaining ones still get their
        // defaults.
        if (parameter != nullptr) AnimParameter::SetFloat(parameter, kParameterDefaults[i], 0.0f, 0);
    }
}

// ---- the run's summary ----

namespace {

uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "variant-C characters: 2 spawned (0 rigs refused); 1 boardings requested in 3 attempts (0
// waits reported, 0 non-carriers dropped); 0 reactions, 0 group messages; 1200 presence updates
// (0 quiet); 2 stance refreshes, 2 slot bindings, 2 state entries (1200 presence stamps)"
std::string DescribeVariantC() {
    // The counters are read one after another, so a summary made while characters are still
    // running may mix values from slightly different moments.
    const CharacterVariantC::Counts& c = g_counts;
    return std::to_string(Read(c.spawned)) + " spawned (" + std::to_string(Read(c.rigsRefused)) +
           " rigs refused); " + std::to_string(Read(c.boardingsRequested)) + " boardings requested in " +
           std::to_string(Read(c.placementAttempts)) + " attempts (" +
           std::to_string(Read(c.carrierWaitErrors)) + " waits reported, " +
           std::to_string(Read(c.notCarrierDrops)) + " non-carriers dropped); " +
           std::to_string(Read(c.reactions)) + " reactions, " + std::to_string(Read(c.groupMessages)) +
           " group messages; " + std::to_string(Read(c.presenceUpdates)) + " presence updates (" +
           std::to_string(Read(c.quietUpdates)) + " quiet); " + std::to_string(Read(c.stanceRefreshes)) +
           " stance refreshes, " + std::to_string(Read(c.slotBindings)) + " slot bindings, " +
           std::to_string(Read(c.stateEntries)) + " state entries (" +
           std::to_string(Read(c.presenceStamps)) + " presence stamps)";
}

// It holds the function and not a finished text, so the numbers are those at the time the summary
// is asked for.
const RunSummary::Registration kVariantCSummary{"variant-C characters", &DescribeVariantC};

}  // namespace
