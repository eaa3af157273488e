// Natives that ask what a team's coordinator groups know: whether their members know an
// entity, whether any of them is active, where anyone last saw an entity, and which characters
// of teams related to the player know the player best.

#include <bit>
#include <cstdint>
#include <vector>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/game_time.h"
#include "engine/core/random.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/world/team_presence.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/local_player_team.h"
#include "options/team_index.h"
#include "script/natives/native_frame.h"
#include "script/natives/team_natives.h"
#include "world/entity_pool.h"
#include "world/handle_and_transform.h"
#include "world/world_entity_manager.h"

namespace {

constexpr char kInvalidTeam[] = "invalid team index %u (%s)";
constexpr char kTeamContext[] = "team query";
// Stamps of knowledge entries before this count as no sighting.
constexpr GameTime kEarliestSighting = kNeverThreshold;

// The validated team byte, or reports the index as read and answers false.
bool ReadTeam(ScriptArgReader* reader, uint8_t* team) {
    const uint32_t index = ScriptArgReader::ReadUInt(reader, ScriptArgAdvance);
    ValidateTeamIndex(team, static_cast<int32_t>(index));
    if (TeamRelations::HasTeam(TeamRelations::GetTable(), *team)) return true;
    ScriptArgReader::ReportError(reader, kInvalidTeam, index, kTeamContext);
    return false;
}

EntityHandle ReadHandle(ScriptArgReader* reader) {
    EntityHandle handle;
    ScriptArgReader::ReadEntityHandle(reader, &handle, ScriptArgRequired, ScriptArgAdvance);
    return handle;
}

// A copy of a coordinator's member set, walked while the coordinator may change.
struct MemberSetSnapshot {
    explicit MemberSetSnapshot(const ActorCoordinator* coordinator) : members(coordinator->members) {}
    MemberSet members;
};

// Calls visit(character) for each member character of the team's coordinators, over snapshots
// or in place; visit returns true to stop. Returns whether a visit stopped the walk.
template <typename Visit>
bool ForEachTeamMember(uint8_t team, bool snapshot, Visit&& visit) {
    const CoordinatorRegistry* registry = GetCoordinatorRegistry();
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        const ActorCoordinator* coordinator = registry->slots[std::countr_zero(bits)];
        if (coordinator == nullptr || coordinator->team != team) continue;
        const MemberSetSnapshot copy(coordinator);
        const MemberSet* members = snapshot ? &copy.members : &coordinator->members;
        for (MemberSet::Iterator member = MemberSet::Begin(members); member != MemberSet::End(members);
             ++member) {
            Character* character = Character::Cast(member->Resolve());
            if (character != nullptr && visit(character)) return true;
        }
    }
    return false;
}

// The newest entry the character's knowledge holds about the handle, tested under its lock.
template <typename Test>
bool NewestEntryPasses(const Character* character, const EntityHandle& handle, Test&& test) {
    ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return false;
    knowledge->Lock.LockShared();
    const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(knowledge, handle);
    const bool passes = entry != nullptr && test(entry);
    knowledge->Lock.UnlockShared();
    return passes;
}

// True unless a member's newest entry about the entity is not marked.
uint64_t* AllMembersMarked(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    uint8_t team = kNoTeam;
    if (!ReadTeam(&reader, &team)) return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    const EntityHandle handle = ReadHandle(&reader);
    if (handle.Resolve() == nullptr) return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    const bool unmarked = ForEachTeamMember(team, true, [&](const Character* member) {
        return NewestEntryPasses(member, handle,
                                 [](const KnowledgeEntryBase* entry) { return !entry->IsMarked(); });
    });
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(!unmarked));
}

uint64_t* AnyMemberGroupActive(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    uint8_t team = kNoTeam;
    if (!ReadTeam(&reader, &team)) return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    const bool active =
        ForEachTeamMember(team, true, [](const Character* member) { return member->IsGroupActive(); });
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(active));
}

uint64_t* AnyMemberMarkedB(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    uint8_t team = kNoTeam;
    if (!ReadTeam(&reader, &team)) return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    const EntityHandle handle = ReadHandle(&reader);
    if (handle.Resolve() == nullptr) return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    const bool marked = ForEachTeamMember(team, false, [&](const Character* member) {
        return !member->IsIncapacitated() &&
               NewestEntryPasses(member, handle,
                                 [](const KnowledgeEntryBase* entry) { return entry->IsMarkedB(); });
    });
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(marked));
}

// Where anyone in the world last saw the entity: the newest usable entry of every character
// that can act. The team index is checked but does not narrow the walk.
uint64_t* LastSeenPosition(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    uint8_t team = kNoTeam;
    if (!ReadTeam(&reader, &team))
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(nullptr));
    const EntityHandle handle = ReadHandle(&reader);
    WorldEntityManager* manager = GetWorldEntityManager();
    if (handle.Resolve() == nullptr || manager == nullptr)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(nullptr));

    GameTime best = kEarliestSighting;
    bool found = false;
    Vec4 position;
    WalkEntityPool(
        &manager->entityPool, &manager->worldLock, EntityFilter::Default, [&](WorldEntity* entity) {
            const Character* character = Character::Cast(entity);
            if (character == nullptr || character->IsIncapacitated()) return true;
            NewestEntryPasses(character, handle, [&](const KnowledgeEntryBase* entry) {
                GameTime stamp;
                if (!entry->IsUsable() || !entry->IsValid() || *entry->GetNewestStamp(&stamp) <= best)
                    return false;
                HandleAndTransform where;
                entry->GetPosition(&where);
                best = stamp;
                position = where.transform.position;
                found = true;
                return true;
            });
            return true;
        });
    if (!found) return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(nullptr));
    auto* result = static_cast<Vec4*>(ScriptValues::AllocateBox(sizeof(Vec4)));
    if (result == nullptr || !ScriptArgReader::AdoptResult(&reader, result, sizeof(Vec4))) {
        if (result != nullptr) ScriptValues::FreeBox(result, sizeof(Vec4));
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(nullptr));
    }
    *result = position;
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(result));
}

// The ids of the characters of teams related to the local player's that know the player best,
// best first, at most N of them.
uint64_t* RankByPlayerKnowledge(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const uint32_t limit = ScriptArgReader::ReadUInt(&reader, ScriptArgAdvance);
    const bool exclude = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    WorldEntityManager* manager = GetWorldEntityManager();
    if (limit == 0 || manager == nullptr) return ScriptArgReader::Answer(&reader, out, 0);

    // Sized from the live count read before the walk: entities entering meanwhile are left out.
    const auto capacity = static_cast<int32_t>(manager->entityPool.inUse);
    std::vector<RankingRecord> records(static_cast<size_t>(capacity));
    int32_t count = 0;
    const EntityHandle player = EntityHandle::FromEntity(GetPlayerCharacter());
    uint8_t localTeam = 0;
    GetLocalPlayerTeam(&localTeam);
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       const Character* character = Character::Cast(entity);
                       if (character == nullptr || character->IsIncapacitated()) return true;
                       if (!TeamRelations::Test(TeamRelations::GetTable(), character->team, localTeam))
                           return true;
                       if (count == capacity) return false;
                       records[count++] = RankingRecord{
                           entity->GetHandle(), Character::GetKnowledgeScore(character, &player, !exclude)};
                       return true;
                   });
    if (count >= 2) {
        std::vector<int32_t> stack(static_cast<size_t>(SortRecordsStackSize(count)));
        SortRecordsByKey(records.data(), count, &CompareRecordKeyDescending, stack.data());
    }
    ScriptArray* array = ScriptArray::Create(static_cast<int32_t>(limit), 0, 0, 0);
    if (array == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    for (int32_t i = 0; i < count && ScriptArray::GetCount(array) < static_cast<int32_t>(limit); ++i) {
        const WorldEntity* entity = records[i].handle.Resolve();
        ScriptArray::Append(array, entity != nullptr ? entity->scriptId : 0);
    }
    return ScriptArgReader::Answer(&reader, out, ScriptArray::Handle(array));
}

}  // namespace

namespace {

// The priority target requests from scripts carry, and the two request settings: the
// alternate one counts the target in view only within a narrower angle.
constexpr int32_t kScriptRequestPriority = 2;
constexpr TargetLimits kNormalSettings = TargetRequest::kDefaultLimits;
constexpr TargetLimits kAlternateSettings{TargetRequest::kDefaultLimits.maxDistance, 0.0f, 90.0f};

GameTime DrawDuration(float minimum, float maximum) {
    return SecondsToTime(minimum + RandomFloat01() * (maximum - minimum));
}

}  // namespace

void RequestTargetOnPlayer(Character* character, float minimum, float maximum, bool alternate, bool flag) {
    if (character == nullptr || GetPlayerCharacter() == nullptr) return;
    const GameTime duration = DrawDuration(minimum, maximum);
    TargetRequest::SetToDistinguishedCharacter(
        &character->targetRequest, character, &duration, kScriptRequestPriority,
        alternate ? &kAlternateSettings : &kNormalSettings, flag ? 1 : 0);
}

void RequestTargetPoint(Character* character, const Vec4& point, float minimum, float maximum, bool alternate,
                        bool flag) {
    if (CharacterVariantD::Cast(character) == nullptr) return;
    const GameTime duration = DrawDuration(minimum, maximum);
    TargetRequest::SetPoint(&character->targetRequest, character, point, &duration, kScriptRequestPriority,
                            alternate ? &kAlternateSettings : &kNormalSettings, flag ? 1 : 0);
}

namespace {

const ScriptNativeRegistration kAllMembersMarked(0xcd470ad5adbf9d01, &AllMembersMarked);
const ScriptNativeRegistration kAnyMemberGroupActive(0x09a7afa6e419125f, &AnyMemberGroupActive);
const ScriptNativeRegistration kAnyMemberMarkedB(0xfc7c32f9fc3483f7, &AnyMemberMarkedB);
const ScriptNativeRegistration kLastSeenPosition(0x53736f5f12728c01, &LastSeenPosition);
const ScriptNativeRegistration kRankByPlayerKnowledge(0x09927ac4fc0ff1a3, &RankByPlayerKnowledge);

}  // namespace
