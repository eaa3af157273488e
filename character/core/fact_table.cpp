// The character's keyed facts about itself, rewritten at most once a frame, and the two world
// queries the refresh asks about a team's armed controllers.

#include <bitset>
#include <cstring>
#include <mutex>

#include "character/class/character.h"
#include "character/class/character_area.h"
#include "character/class/character_component_table.h"
#include "character/core/armed_teams.h"
#include "character/core/hit_run_counts.h"
#include "engine/actors/armed_controller.h"
#include "engine/actors/blocked_state.h"
#include "engine/actors/state_component.h"
#include "engine/actors/step_driver.h"
#include "engine/animation/animation.h"
#include "engine/animation/rate_source.h"
#include "engine/data/named_records.h"
#include "engine/events/shared_request.h"
#include "engine/world/engine_answers.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "events/family_b_entity.h"
#include "events/global_facts.h"
#include "events/participant_lookup.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "options/frame_state.h"
#include "options/team_index.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kScriptIdFactA = 0x2d19e518d40792b7;
constexpr uint64_t kScriptIdFactB = 0xc4bcadba8e631b86;
constexpr uint64_t kStateLockedFact = 0x8a218079bbfdffd8;
constexpr uint64_t kBusyFact = 0xa1b031e76a49ec04;
constexpr uint64_t kEffectiveNameFact = 0x8f01cb73ae66853c;
// The order matters, because WriteAlarmFacts fills the array by index: hostile, allied, either of
// those two, armed B, armed A, either of those two. B comes before A here.
constexpr uint64_t kAlarmFacts[6] = {0x10e92f45c372c1a0, 0x7341ace2745221a3, 0xb4e60ce36db840c7,
                                     0x3980bc06ab8b562b, 0x8ee42e1ddd2ecc92, 0xa0394cb1cc73d9b6};
constexpr uint64_t kPrimaryKind8Fact = 0x4722cffabd1b0bb8;
constexpr uint64_t kTypeKeyFact = 0x5920d140d70abeec;
constexpr uint64_t kLevelFact = 0x7f69d4b5288ba9cf;
constexpr uint64_t kConstantFact = 0xc16bcbb978bdeb62;
constexpr uint64_t kConstantFactValue = 0x47df71a444e20378;
constexpr uint64_t kRecentTargetFact = 0xe5979fca1eaa876b;
constexpr uint64_t kAlarmAgeFact = 0xe8468e31ea3bcc14;
constexpr uint64_t kAlliedCountFact = 0x5b2afdcfd1fcbad3;
constexpr uint64_t kNotifyFact = 0xb999d57bbeb67866;
constexpr uint64_t kSpeedFact = 0x2281498aa0200e40;
constexpr uint64_t kFocusFact = 0x712485513b46082a;
constexpr uint64_t kStateFlagXFact = 0x6a76f65b8ccc1f12;
constexpr uint64_t kStateFlagYFact = 0x4a100b0b36b33601;
constexpr uint64_t kStateFlagZFact = 0xd2ba477f61ca6eed;
constexpr uint64_t kCarriedFact = 0x34d2041ef050b286;
constexpr uint64_t kSharedRequestFact = 0x7831e34876856227;
constexpr uint64_t kProbeFact = 0x1c4b35d62c563f75;
constexpr uint64_t kStepEngagedFact = 0x6e9cb3bbe83e104f;
constexpr uint64_t kStepLoadFact = 0xf406e12e5eb91e70;
constexpr uint64_t kSubjectFact = 0x16f3e46051eee3e8;
constexpr uint64_t kSecondSubjectFact = 0x3a9099ab23bad1a8;
constexpr uint64_t kDistanceFact = 0x1e62cec910e1f036;
constexpr uint64_t kRecordConstantFact = 0x5d0e934572587a6d;
constexpr uint64_t kReachFact = 0x068542201616ec0c;
constexpr uint64_t kAreaFact = 0x4f6973a66f509c00;
constexpr uint64_t kPlayerPolygonFact = 0xdc193cac95cc954d;
constexpr uint64_t kPlayerStateAFact = 0x44389227175c4565;
constexpr uint64_t kPlayerStateCFact = 0xccb86a05cf5470cd;
constexpr uint64_t kRateFact = 0x22e17bd0a853d73e;
constexpr uint64_t kHoldQueryFact = 0x0a45d00d172ce87b;
constexpr uint64_t kHoldEngagedFact = 0xc19aa1a1e5aafde2;
constexpr uint64_t kSpawnRecordFact = 0x5285b457a8680272;
constexpr uint64_t kScriptNameFact = 0xa17ab6fe11f37fff;
constexpr uint64_t kBlockedModeFact = 0xa2032d71f130fec0;
constexpr uint64_t kBlockedModeOne = 0x1ba65229592c08d9;
constexpr uint64_t kBlockedModeOther = 0x1f6a59a2cea667b0;
constexpr uint64_t kTargetIdFact = 0xf5837fc6048c54ed;
constexpr uint64_t kSharedTargetFact = 0xc0429d8d2c9fe3b7;
constexpr uint64_t kStateComponentFact = 0xe71ed87c512b495c;
constexpr uint64_t kStateHeld = 0x3c0d17bad169557b;
// Indexed directly by the state component's level, so only levels 0, 1 and 2 have an entry;
// WriteStateComponentFact checks the range before it reads.
constexpr uint64_t kStateLevelNames[3] = {0x5e76bbf62c1e0a30, 0x89b2a81960c55a4a, 0x0b4d8c10d825b055};
constexpr uint64_t kStateLevelOther = 0x9e9b04c54923ae13;
constexpr uint64_t kGraphBStateFact = 0xf387a08275a38e60;
// The world fact a coordinator sets while some member knows the subject of one's primary record.
constexpr uint64_t kGroupKnowsFact = 0x5ec883f3b55f74bf;
// The value the record-constant fact carries while the primary record is valid.
constexpr float kRecordConstant = 1.0f;
// GameTime counts 2^32 units to the second, so the shift by 32 turns 150 seconds into 644245094400
// units, which can be compared directly with a difference of two stamps.
constexpr GameTime kRecentTarget = GameTime{150} << 32;
constexpr int32_t kCountedTeams = 15;     // teams 0 to 14
constexpr uint8_t kSkipAlarmOnce = 0x01;  // statusFlags byte 12
// The four latch bits form two pairs, 0x30 for the player and 0xC0 for the allied side. The low
// bit of a pair feeds the alarm facts; the high bit records that the match was made while the
// knowledge set had flag 1.
constexpr uint8_t kHostileKnown = 0x10;   // statusFlags byte 13, the alarm latches
constexpr uint8_t kHostileKnownFlag1 = 0x20;
constexpr uint8_t kAlliedKnown = 0x40;
constexpr uint8_t kAlliedKnownFlag1 = 0x80;
// Clock units to the fact's seconds.
constexpr float kClockScale = 1.0f / 4294967296.0f;

// Inserts the key or replaces the value it already has, so repeated refreshes do not pile up
// entries. The insert result is not needed and is dropped.
void Put(Character* c, uint64_t key, const TypedValue& value) {
    SortedKeyInsertResult out;
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &key, value);
}

// Sums the object counts of the teams among 0 to 14 that pass the relation test with the
// character's team. If only teams 2 and 5 pass, with 3 and 4 objects, the result is 7. Without a
// world manager it is 0.
int32_t CountAlliedObjects(const Character* c) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    int32_t sum = 0;
    for (int32_t team = 0; team < kCountedTeams; ++team)
        if (TeamRelations::Test(c->team, static_cast<uint8_t>(team)))
            sum += WorldEntityManager::CountObjectsInGroup(manager, static_cast<uint8_t>(team));
    return sum;
}

// The latches only ever set here: a confirmed record of a hostile player, a confirmed record
// of the local team's side whose subject is not the tracked target; each with a second bit
// when the knowledge set has flag 1.
void SetAlarmLatches(Character* c) {
    uint8_t& latches = c->statusFlags[13];
    // Both halves below read the knowledge set, so a character without one leaves here with its
    // latches unchanged.
    if (c->knowledge == nullptr) return;
    const bool flag1 = Character::IsKnowledgeSetFlag1(c);
    // The search is skipped only once both bits are set. With flag 1 off a match sets 0x10 alone,
    // so 0x10 != 0x30 and later refreshes search again; a match with flag 1 on then brings the
    // pair to 0x30 and ends the searching.
    if ((latches & (kHostileKnown | kHostileKnownFlag1)) != (kHostileKnown | kHostileKnownFlag1)) {
        if (const WorldEntity* player = GetPlayerCharacter()) {
            const KnowledgeEntryBase* known =
                ActorKnowledge::FindNewestByHandle(c->knowledge, player->GetHandle());
            GameTime stamp = kNeverTime;
            // A record counts as confirmed when it has state B and its newest stamp is something
            // other than kNeverTime. The allied search below applies the same test.
            if (known != nullptr && known->HasStateB() && *known->GetNewestStamp(&stamp) != kNeverTime)
                latches |= flag1 ? kHostileKnown | kHostileKnownFlag1 : kHostileKnown;
        }
    }
    // This early return spares the query over the whole knowledge set once both allied bits are
    // latched.
    if ((latches & (kAlliedKnown | kAlliedKnownFlag1)) == (kAlliedKnown | kAlliedKnownFlag1)) return;
    uint8_t localTeam = 0;
    GetTeamConst2(&localTeam);
    const WorldEntity* tracked = GlobalTrackedEntityHandle()->Resolve();
    PointerList64 records;
    c->knowledge->QueryRecords(&records);
    for (int32_t i = 0; i < PointerList64::Count(&records); ++i) {
        const auto* record = static_cast<const KnowledgeEntryBase*>(PointerList64::At(&records, i));
        GameTime stamp = kNeverTime;
        if (!record->HasStateB() || *record->GetNewestStamp(&stamp) == kNeverTime) continue;
        EntityHandle subject;
        const WorldEntity* entity = record->GetSubjectHandle(&subject)->Resolve();
        // The null test keeps two nulls from matching: with no tracked entity, a record whose
        // subject no longer resolves would otherwise be skipped. Such a record still counts,
        // because its team is read from the record and not from the entity.
        if (entity != nullptr && entity == tracked) continue;
        uint8_t team = 0;
        if (!TeamRelations::AreAllied(*record->GetSubjectTeam(&team), localTeam)) continue;
        latches |= flag1 ? kAlliedKnown | kAlliedKnownFlag1 : kAlliedKnown;
        // One match is enough, since flag1 is fixed for the whole call and a further record could
        // only set the same bits.
        return;
    }
}

void WriteAlarmFacts(Character* c) {
    // A one-shot skip: the bit is cleared and the six alarm facts keep their former values for
    // this refresh. The latches were already updated by SetAlarmLatches, so nothing learned now is
    // lost; the next refresh writes it.
    if ((c->statusFlags[12] & kSkipAlarmOnce) != 0) {
        c->statusFlags[12] &= static_cast<uint8_t>(~kSkipAlarmOnce);
        return;
    }
    const bool hostile = (c->statusFlags[13] & kHostileKnown) != 0;
    const bool allied = (c->statusFlags[13] & kAlliedKnown) != 0;
    // Both answers come from the per-frame walk shared by all characters, so asking twice here
    // costs at most one walk of the world.
    const bool armedB = AnyTeamControllerArmedB(c->team);
    const bool armedA = AnyTeamControllerArmedA(c->team);
    Put(c, kAlarmFacts[0], TypedValue::MakeBool(hostile));
    Put(c, kAlarmFacts[1], TypedValue::MakeBool(allied));
    Put(c, kAlarmFacts[2], TypedValue::MakeBool(hostile || allied));
    Put(c, kAlarmFacts[3], TypedValue::MakeBool(armedB));
    Put(c, kAlarmFacts[4], TypedValue::MakeBool(armedA));
    Put(c, kAlarmFacts[5], TypedValue::MakeBool(armedA || armedB));
}

// The focus fact stands only while the character is the engine's focus: the search and the
// erase hold the exclusive lock together.
void WriteFocusFact(Character* c) {
    if (c->IsEngineFocusCharacter()) {
        Put(c, kFocusFact, TypedValue::MakeBool(true));
        return;
    }
    // The found pointer refers to an element inside the vector. If the lock were released between
    // the search and the erase, another thread's insert or erase could shift the elements and
    // leave the pointer stale.
    RwExclusiveHold hold(&c->factTable.lock);
    KeyedValue* found = nullptr;
    SortedKeyVector::Find(&c->factTable.vector, &found, &kFocusFact);
    SortedKeyVector::EraseAt(&c->factTable.vector, found);
}

// Written into the world's table even while the character's own table is empty.
void NoteGroupKnowledge(const Character* c, const KnowledgeEntryBase* primary) {
    // Sets the world fact to true when a member of the character's group knows the subject of the
    // primary record. It does not write false, so a refresh that finds no such member leaves the
    // fact as it was.
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (primary == nullptr || coordinator == nullptr) return;
    if (!ActorCoordinator::AnyMemberKnowsAbout(coordinator, primary->GetSubjectEntity())) return;
    LockedKeyVector* world = GlobalFacts::Find(GlobalFacts::kWorldFactsName);
    if (world == nullptr) return;
    SortedKeyInsertResult out;
    LockedKeyVector::InsertOrAssign(world, &out, &kGroupKnowsFact, TypedValue::MakeBool(true));
    HitRunCounts::NoteGroupKnowledgeFact();
}

// A spawn record, like every data record, begins with its 64-bit id; 0 without one.
uint64_t SpawnRecordId(const Character* c) {
    const void* record = c->GetSpawnRecord();
    if (record == nullptr) return 0;
    uint64_t id = 0;
    // Copying the bytes reads the id without assuming the record's type or alignment.
    std::memcpy(&id, record, sizeof id);
    return id;
}

uint64_t BlockedModeName(const Character* c) {
    const BlockedState* blocked = c->blockedState;
    // A missing blocked state and every kind other than 1 give the same name, so a reader of the
    // fact cannot tell those cases apart.
    return blocked != nullptr && BlockedState::GetKind(blocked) == 1 ? kBlockedModeOne : kBlockedModeOther;
}

// The current target's id, and whether it is a shared direct target the character was told of.
void WriteTargetFacts(Character* c) {
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    // An id of 0 stands for no target. The fact is written either way, so the id of a dropped
    // target does not linger.
    Put(c, kTargetIdFact, TypedValue::MakeKey(target != nullptr ? target->id : 0));
    // All conditions must hold together: the notify bit, a target of kind 0, and more than one
    // user slot. A kind 0 target with one slot gives false, with two slots true.
    const bool shared =
        (c->targetNotifyFlags & 0x01) != 0 && target != nullptr && target->kind == 0 && target->userSlots > 1;
    Put(c, kSharedTargetFact, TypedValue::MakeBool(shared));
}

void WriteStateComponentFact(Character* c) {
    const StateComponent* state = CharacterComponentTable::GetStateComponent(c->GetComponentTable());
    // Without a state component the fact is left untouched and keeps its last value.
    if (state == nullptr) return;
    uint64_t name = kStateLevelOther;
    // Test A takes precedence, so the level is looked at only when A fails and B passes. With B
    // passing, level 2 gives the third name, while levels 3 and -1 fall back to kStateLevelOther,
    // as does a component that passes neither test.
    if (StateComponent::TestA(state)) {
        name = kStateHeld;
    } else if (StateComponent::TestB(state)) {
        const int32_t level = StateComponent::GetLevel(state);
        if (level >= 0 && level < 3) name = kStateLevelNames[level];
    }
    Put(c, kStateComponentFact, TypedValue::MakeKey(name));
}

void WriteGraphBStateFact(Character* c) {
    const AnimationState* state = AnimationComponent::GetGraphBCurrentState(Entity::GetAnimationComponent(c));
    // With no current state in graph B the fact keeps the id of the last state written.
    if (state != nullptr) Put(c, kGraphBStateFact, TypedValue::MakeKey(state->id));
}

uint64_t ScriptIdOf(const EntityHandle& handle) {
    // A handle that no longer resolves gives 0, the same value as an entity whose script id is 0.
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr ? entity->scriptId : 0;
}

// The facts of the primary knowledge record, written only while it is valid.
void WritePrimaryRecordFacts(Character* c, const KnowledgeEntryBase* primary) {
    // Nothing is erased on this return, so these five facts go on showing the last valid record. A
    // reader that needs to know whether they are current cannot tell it from their presence.
    if (primary == nullptr || !primary->IsValid()) return;
    EntityHandle subject;
    Put(c, kSubjectFact, TypedValue::MakeKey(ScriptIdOf(*primary->GetSubjectHandle(&subject))));
    EntityHandle second;
    Put(c, kSecondSubjectFact, TypedValue::MakeKey(ScriptIdOf(*primary->GetSecondHandle(&second))));
    Put(c, kDistanceFact, TypedValue::MakeFloat(primary->GetDistance()));
    Put(c, kRecordConstantFact, TypedValue::MakeFloat(kRecordConstant));
    Put(c, kReachFact, TypedValue::MakeBool(primary->TestReach()));
}

// What the character's newest knowledge of the player says; false without a player or one.
void WritePlayerKnowledgeFacts(Character* c) {
    const WorldEntity* player = GetPlayerCharacter();
    const KnowledgeEntryBase* known =
        player != nullptr && c->knowledge != nullptr
            ? ActorKnowledge::FindNewestByHandle(c->knowledge, player->GetHandle())
            : nullptr;
    // An invalid record is treated as no record at all. Clearing the pointer here makes the facts
    // below fall to false, so unlike the primary record's facts they do not keep old values.
    if (known != nullptr && !known->IsValid()) known = nullptr;
    // The navigation stand-in keeps no polygon flags for a known position.
    Put(c, kPlayerPolygonFact, TypedValue::MakeBool(false));
    Put(c, kPlayerStateAFact, TypedValue::MakeBool(known != nullptr && known->HasStateA()));
    Put(c, kPlayerStateCFact, TypedValue::MakeBool(known != nullptr && known->HasStateC()));
}

}  // namespace

namespace {

// One walk of the world a frame answers both queries for every team: each character asks on
// its own refresh, and a walk per asker would make the refresh quadratic in the characters.
struct ArmedTeams {
    // Guards the frame number and both bitsets together. It is held through the walk, so a second
    // asker in the same frame waits and then reads the finished answer instead of starting a walk
    // of its own.
    std::mutex lock;
    // All bits set means no walk is stored. A starting value of 0 would match frame 0, or the 0
    // that CurrentFrame returns without a frame state, and the empty bitsets would be taken for an
    // answer.
    uint64_t frame = ~uint64_t{0};
    // One bit for each value of a uint8_t team, so the lookup for an asker's team cannot go out of
    // range.
    std::bitset<256> armedA;
    std::bitset<256> armedB;
};

ArmedTeams g_armedTeams;

uint64_t CurrentFrame() {
    const FrameState* frame = GetFrameState();
    // Without a frame state the number stays 0, so the first walk's answer is reused until a frame
    // state appears or ForgetArmedControllerWalk is called.
    return frame != nullptr ? frame->frameCounter : 0;
}

void WalkArmedControllers(ArmedTeams* teams) {
    // The reset comes before the manager check, so that without a world every team reads as
    // unarmed instead of keeping the previous frame's bits.
    teams->armedA.reset();
    teams->armedB.reset();
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    // The shared lock covers the whole iteration, not single steps. It is taken while
    // g_armedTeams.lock is already held, so code that needs both must keep that order or risk a
    // deadlock.
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    for (; !it.AtEnd(); EntityPoolIterator::Advance(&it)) {
        const ArmedController* controller = ArmedController::Of(EntityPoolIterator::Deref(&it)->Resolve());
        // A switched-off controller contributes to neither set, whatever its arming byte says. The
        // two arming bits are independent, so one controller can mark its team in both.
        if (controller == nullptr || (controller->flagByte & ArmedController::kSwitchedOff) != 0) continue;
        if ((controller->armingByte & ArmedController::kArmedA) != 0) teams->armedA.set(controller->team);
        if ((controller->armingByte & ArmedController::kArmedB) != 0) teams->armedB.set(controller->team);
    }
}

// The first question in a frame does the walk and later ones only test a bit. A controller armed
// after that walk therefore shows up in the next frame, unless ForgetArmedControllerWalk drops the
// stored answer first.
bool AnyTeamControllerArmed(uint8_t team, bool a) {
    std::lock_guard<std::mutex> hold(g_armedTeams.lock);
    const uint64_t frame = CurrentFrame();
    if (g_armedTeams.frame != frame) {
        WalkArmedControllers(&g_armedTeams);
        g_armedTeams.frame = frame;
    }
    return a ? g_armedTeams.armedA.test(team) : g_armedTeams.armedB.test(team);
}

}  // namespace

bool AnyTeamControllerArmedA(uint8_t team) {
    return AnyTeamControllerArmed(team, true);
}

bool AnyTeamControllerArmedB(uint8_t team) {
    return AnyTeamControllerArmed(team, false);
}

void ForgetArmedControllerWalk() {
    std::lock_guard<std::mutex> hold(g_armedTeams.lock);
    // Only the frame number is reset; the old bits may stay, because the next query sees a
    // mismatch and the walk clears them before refilling.
    g_armedTeams.frame = ~uint64_t{0};
}

// Returns true only when the facts were actually written. It returns false both for a repeated
// call in the same frame and for an empty fact table.
bool Character::RefreshFacts(Character* c) {
    const FrameState* frame = GetFrameState();
    const GameTime n = frame != nullptr ? static_cast<GameTime>(frame->frameCounter) : 0;
    if (n == c->factFrame) return false;
    // Stamped before the empty-table check, so a table that gets its first entry later in this
    // frame is not refreshed until the frame number changes.
    c->factFrame = n;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c);
    // Must stay ahead of the size check, since the group's world fact is due even from a character
    // whose own table is empty.
    NoteGroupKnowledge(c, primary);
    // An empty table is left empty: this function does not fill it from nothing, so some entry
    // must be there before the facts start to be kept.
    if (LockedKeyVector::Size(&c->factTable) == 0) return false;

    // The live entity that carries C's script id is C: its name is read from C, not found by a
    // walk of the world, so the refresh stays linear in the characters.
    Put(c, kSpawnRecordFact, TypedValue::MakeKey(SpawnRecordId(c)));
    Put(c, kScriptNameFact, TypedValue::MakeKey(c->scriptId != 0 ? c->nameHash : 0));
    // Both keys carry the same script id and are written together, so a change to one should be
    // made to the other.
    Put(c, kScriptIdFactA, TypedValue::MakeKey(c->scriptId));
    Put(c, kScriptIdFactB, TypedValue::MakeKey(c->scriptId));
    Put(c, kBlockedModeFact, TypedValue::MakeKey(BlockedModeName(c)));
    if (const EntityRequestHandler* handler = GetEntityRequestHandler(c, false))
        Put(c, kSharedRequestFact, TypedValue::MakeBool(RequestHandler::AccessMember224(handler).IsLive()));
    const ReactionComponent* hold = CharacterComponentTable::GetReactionComponent(c->GetComponentTable());
    // The component may be absent; both hold facts are then written as false rather than left at
    // old values.
    Put(c, kHoldQueryFact, TypedValue::MakeBool(hold != nullptr && hold->Query(false)));
    Put(c, kHoldEngagedFact, TypedValue::MakeBool(hold != nullptr && hold->IsEngaged()));
    Put(c, kStateLockedFact, TypedValue::MakeBool(c->IsStateLocked()));
    Put(c, kBusyFact, TypedValue::MakeBool(c->IsBusyState()));
    uint64_t name = 0;
    Character::GetEffectiveNameHash(c, &name);
    Put(c, kProbeFact, TypedValue::MakeBool((c->probeFlags & 0x01) != 0));
    // A name of 0 is not written, so the fact keeps the last non-zero name instead of being
    // cleared.
    if (name != 0) Put(c, kEffectiveNameFact, TypedValue::MakeKey(name));
    // Has to run before WriteAlarmFacts, so that a latch set in this refresh reaches the facts in
    // the same refresh.
    SetAlarmLatches(c);
    WriteAlarmFacts(c);
    Put(c, kPrimaryKind8Fact, TypedValue::MakeBool(primary != nullptr && primary->Kind == 8));
    Put(c, kTypeKeyFact, TypedValue::MakeKey(c->typeRef.key));
    Put(c, kLevelFact, TypedValue::MakeFloat(VitalsComponent::GetLevel(&c->vitals)));
    Put(c, kConstantFact, TypedValue::MakeKey(kConstantFactValue));
    const StepDriver* driver = c->GetStepDriver();
    Put(c, kStepEngagedFact, TypedValue::MakeBool(driver != nullptr && driver->IsEngaged()));
    Put(c, kStepLoadFact, TypedValue::MakeFloat(driver != nullptr ? driver->GetLoad() : 0.0f));
    // Read once, so that the recent-target test and the alarm age are measured from the same
    // instant.
    const GameTime now = NowOf(c);
    // Either stamp is enough. An age of exactly 150 seconds no longer counts as recent, because
    // the comparison is strict.
    const bool recent = now - c->targetStamps[0] < kRecentTarget || now - c->targetStamps[1] < kRecentTarget;
    Put(c, kRecentTargetFact, TypedValue::MakeBool(recent));
    WritePrimaryRecordFacts(c, primary);
    // The subtraction is done on integer clock units and only the difference becomes a float,
    // which keeps short ages precise even when the clock is large. A difference of 6442450944
    // units gives 1.5 seconds.
    Put(c, kAlarmAgeFact, TypedValue::MakeFloat(static_cast<float>(now - c->lastAlarmStamp) * kClockScale));
    Put(c, kAlliedCountFact, TypedValue::MakeInt(CountAlliedObjects(c)));
    Put(c, kNotifyFact, TypedValue::MakeBool((c->targetNotifyFlags & 0x01) != 0));
    WriteTargetFacts(c);
    WriteStateComponentFact(c);
    Put(c, kCarriedFact, TypedValue::MakeBool(c->IsCarried()));
    Put(c, kStateFlagZFact, TypedValue::MakeBool(c->IsStateFlagZ()));
    ::AreaHandle area;
    Put(c, kAreaFact, TypedValue::MakeBool(IsAreaHandleValid(*GetCharacterAreaHandle(c, &area))));
    WritePlayerKnowledgeFacts(c);
    Put(c, kStateFlagXFact, TypedValue::MakeBool(c->IsStateFlagX()));
    Vec4 motion;
    c->GetMotionVector(&motion);
    Put(c, kSpeedFact, TypedValue::MakeFloat(Length3(motion)));
    WriteFocusFact(c);
    // Without a rate source the fact is not written and keeps its last value; with one, any
    // non-zero answer gives true.
    if (const RateSource* rate = GetRateSource(c))
        Put(c, kRateFact, TypedValue::MakeBool(rate->Query(0, 0) != 0.0f));
    Put(c, kStateFlagYFact, TypedValue::MakeBool(c->IsStateFlagY()));
    WriteGraphBStateFact(c);
    // Counted only here, after the early returns, so the count follows real rewrites and not
    // calls.
    HitRunCounts::NoteFactWrite();
    return true;
}
