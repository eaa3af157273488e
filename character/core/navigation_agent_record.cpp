// The character's navigation agent: its mode hashes, the per-frame hand-over of its
// parameters to the navigation service, its group's flags, and the path job toward its
// primary target with the taking of its result.

#include <cmath>
#include <cstdio>
#include <new>

#include "character/class/character.h"
#include "character/core/character_group_registry.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/path_job.h"
#include "engine/render/debug_draw.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "options/sphere_volumes.h"

int32_t g_navModeOverrideCount = 0;
uint8_t g_navGroupStatusSwitch = 0;
uint8_t g_navStrictMode = 0;
int32_t g_navWideningCount = 0;

namespace {

constexpr int32_t kModeCount = 14;
constexpr uint64_t kModeHashes[kModeCount] = {
    0xdd6fbd38986b7842,
    0,  // mode 1 depends on the team rule
    0x4bb8c35635185c96,
    0x8b3fb459d360abe7,
    0x7af76366108f49f7,
    0x4e46690256ae8128,
    0x37d11886f8e49a62,
    0xfb70f5194490c4d6,
    0xed704109b89e4e5a,
    0x178e8ba985e4d980,
    0,
    0xe6521211ff049fe3,
    0xf7ce14c7deef337b,
    0,
};
constexpr uint64_t kTeamRuleHash = 0x257a7a00c88a5643;
constexpr uint64_t kNoTeamRuleHash = 0xe6521211ff049fe3;
constexpr uint64_t kModeNineHash = 0x178e8ba985e4d980;
// Bit 1 of the first flag byte: the character's full spawn parts.
constexpr uint8_t kFullPartsFlag = 0x02;
constexpr int32_t kPairGroupKind = 1;
constexpr uint32_t kSameScriptIdBit = 0x02;
constexpr uint32_t kStatusClearedBits = (1u << 11) | (1u << 16) | (1u << 20);
// The path objects' heap tag.
constexpr HeapTag kPathObjectTag{19, 0};
constexpr uint32_t kTeamRulePathFlags = 17;
constexpr uint32_t kPlainPathFlags = 1;
// Point placement: how far across the surface query looks, the area filter, and the share of
// the area's radius below which a margin keeps a point that far inside the area's edge.
constexpr float kPlaceRadius = 2.0f;
constexpr uint16_t kPlaceFilter = 127;
constexpr float kAreaInset = 0.5f;
constexpr int32_t kKeepInsideMode = 1;
// Path queries: the flag bits that force widening, and the width they get.
constexpr uint32_t kForceWidening = 0x08;
constexpr uint32_t kWidenWhileCounted = 0x04;
constexpr float kWideWidth = 3.5f;
constexpr uint32_t kModeLineColour = 0xff40c0ff;
const char* const kModeTexts[2] = {"navigation mode set", "navigation mode none"};

bool ModeTableApplies(const Character* c) {
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    return (c->flags & kFullPartsFlag) != 0 || g_navModeOverrideCount == 0 ||
           (type != nullptr && type->navModeByte != 0);
}

// Sphere at the character's position with its collision radius: off the volumes when the
// nearest one does not hold it.
bool IsOffVolume(const Character* c) {
    Vec4 point = c->transform.position;
    point.w = 0.0f;  // the position itself, no sphere around it
    return !FindNearestVolume(GetGlobalVolumeOwner(), point, nullptr, nullptr);
}

// Moves a point outside the navigation query's area back in along the line from its centre.
void KeepInsideArea(const Character* c, Vec4* point, float margin) {
    const NavigationQuery& area = c->navigationQuery;
    if (!(area.radius > 0.0f)) return;
    Vec4 d = *point - area.origin;
    d.w = 0.0f;
    const float length = std::sqrt(Dot3(d, d));
    if (length <= area.radius) return;
    const float keep = margin < area.radius * kAreaInset ? area.radius - margin : margin;
    const float w = point->w;
    *point = area.origin + d * (keep / length);
    point->w = w;
}

// The engine asks while it builds a path query for an agent that a character owns.
void FillCharacterPathQuery(const EntityHandle& owner, PathQuery* query) {
    const Character* character = Character::Cast(owner.Resolve());
    if (character == nullptr) return;
    Character::FillNavRequestMode(character, query);
    Character::WidenNavRequest(query->flags, query, query);
}

const bool g_pathQueryFillerSet = (SetPathQueryFiller(&FillCharacterPathQuery), true);

void FreePathObject(PathObject* path) {
    path->~PathObject();
    MemFreeTagged(path, sizeof(PathObject), &kPathObjectTag, alignof(PathObject));
}

}  // namespace

uint64_t* Character::GetNavModeHash(const Character* character, uint64_t* outHash, uint64_t* outSecond) {
    *outSecond = 0;
    if (!ModeTableApplies(character)) {
        *outHash = kModeNineHash;
        return outHash;
    }
    const uint32_t mode = static_cast<uint32_t>(character->navAgent.mode);
    if (mode == 1) {
        *outHash = character->PassesTeamRule() ? kTeamRuleHash : kNoTeamRuleHash;
    } else {
        *outHash = mode < kModeCount ? kModeHashes[mode] : 0;
    }
    return outHash;
}

void Character::UpdateNavAgent(Character* character) {
    const int32_t index = character->navAgent.index;
    if (index == NavAgentRecord::kUnbound) return;
    const int64_t stamp = NavAgentRegistry::GetAgentStamp(index);
    if (character->agentStamp < stamp) {
        ReleaseWorldEntryLocked(character);
        character->agentStamp = stamp;
    }
    Transform world = character->transform;
    if ((character->flags & kFullPartsFlag) != 0) world = Transform{};
    Transform probe;
    character->GetProbeTransform(&probe);
    NavParameters parameters =
        NavAgentRegistry::BuildNavParameters(&character->physicsBody, world, probe.position);
    parameters.valueA = character->GetNavParamA();
    parameters.valueB = character->GetNavParamB();
    uint64_t second = 0;
    GetNavModeHash(character, &parameters.modeHash, &second);
    if (parameters.modeHash == kModeNineHash) parameters.offVolume = IsOffVolume(character) ? 1 : 0;
    CharacterGroupRegistry* groups = GetCharacterGroupRegistry();
    RwSharedHold hold(&groups->lock);
    CharacterGroup* group = nullptr;
    if (CharacterGroupRegistry::FindGroupOf(groups, character, kPairGroupKind, &group))
        parameters.groupFlags = ComputeGroupNavFlags(group, character);
    NavAgentRegistry::SubmitAgentUpdate(index, parameters);
}

uint32_t Character::ComputeGroupNavFlags(const CharacterGroup* group, const Character* character) {
    if ((character->flags & kFullPartsFlag) != 0) return static_cast<uint32_t>(character->GetOwnGroupFlags());
    uint32_t flags = static_cast<uint32_t>(group->value);
    const Character* lastPairMember = nullptr;
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        WorldEntity* entity = member.character.Resolve();
        if (member.memberType == 1) lastPairMember = Character::Cast(entity);
        if (member.memberType == 2 && entity != nullptr && entity->scriptId == character->scriptId)
            flags |= kSameScriptIdBit;
        return false;
    });
    if (g_navGroupStatusSwitch != 0 && lastPairMember != nullptr &&
        GetPrimaryKnowledgeRecord(lastPairMember) == nullptr && lastPairMember->timedStatus != nullptr &&
        TimedStatus::IsActive(lastPairMember->timedStatus))
        flags &= ~kStatusClearedBits;
    return flags;
}

void Character::RequestPathToPrimaryTarget(Character* character, bool start) {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (!PassesPrimaryTargetGate(character) || record == nullptr) {
        character->pathFlags &= static_cast<uint8_t>(~0x01u);
        return;
    }
    if (!start) return;
    HandleAndTransform known;
    record->GetPosition(&known);
    PathQuery query =
        BuildPathQuery(character->navAgent.index, LocationRef::FromPoint(known.transform.position));
    if (query.usable == 0) {
        character->pathFlags &= static_cast<uint8_t>(~0x01u);
        return;
    }
    if (g_navStrictMode == 0) query.tolerances[0] = query.tolerances[1] = PathQuery::kDefaultTolerance;
    const bool teamRule = character->PassesTeamRule();
    query.flags = teamRule ? kTeamRulePathFlags : kPlainPathFlags;
    query.modeHash = teamRule ? kTeamRuleHash : kNoTeamRuleHash;
    // A request still pending is taken first: its path object is freed, never overwritten.
    TakePendingNavResult(character);
    void* block = MemAllocTaggedAligned(sizeof(PathObject), &kPathObjectTag, alignof(PathObject));
    if (block == nullptr) return;
    character->pendingPath = new (block) PathObject;
    character->pendingNavQuery = StartPathJob(query, character->pendingPath, character->GetHandle());
}

void Character::TakePendingNavResult(Character* character) {
    if (character->pendingNavQuery != nullptr) {
        WaitAndReleaseCounter(&character->pendingNavQuery);
        character->pendingNavQuery = nullptr;
    }
    PathObject* path = character->pendingPath;
    if (path == nullptr) return;
    character->pendingPath = nullptr;
    if ((path->flags & PathObject::kProducedFlag) != 0) {
        character->pathFlags |= 0x01;
        PathObject::Assign(&character->path, path);
        character->path.flags = path->flags;
        character->path.length = path->length;
        // A fresh path is travelled by none of it, and the stand-in service trims no end.
        character->pathLength = path->length;
        character->pathProgress = 0.0f;
        character->pathRemaining = path->length;
    }
    FreePathObject(path);
}

bool Character::PlacePointNear(const Character* character, Vec4* out, const void** outObject,
                               const Vec4& point, float margin, int32_t mode, int32_t /*ignored*/) {
    LocationRef placed;
    LocationRef::FindNearest(&placed, point, 1, 0.0f, Vec4{}, kPlaceRadius, margin, kPlaceFilter);
    const bool answered = LocationRef::IsValid(placed);
    // Without an answer there is no spatial context here to project the point: it stays as given.
    Vec4 result = answered ? placed.position : point;
    if (outObject != nullptr) *outObject = answered ? LocationRef::GetPolygon(&placed, nullptr) : nullptr;
    if (mode == kKeepInsideMode) KeepInsideArea(character, &result, margin);
    *out = result;
    return answered;
}

bool Character::PlacePointNearWorld(const Character* character, Vec4* out, const Vec4& point, float margin,
                                    int32_t mode, int32_t ignored) {
    return PlacePointNear(character, out, nullptr, point, margin, mode, ignored);
}

bool Character::PlacePointNearLocal(const Character* character, Vec4* out, const Vec4& point, float margin,
                                    int32_t mode, int32_t ignored) {
    Vec4 world;
    const bool answered = PlacePointNear(character, &world, nullptr, point, margin, mode, ignored);
    *out = Transform::InverseRotate(&character->transform, world - character->transform.position);
    return answered;
}

void Character::FillNavRequestMode(const Character* character, PathQuery* request) {
    GetNavModeHash(character, &request->modeHash, &request->modeSecond);
}

void Character::WidenNavRequest(uint32_t flags, const PathQuery* request, PathQuery* out) {
    const bool forced =
        (flags & kForceWidening) != 0 || ((flags & kWidenWhileCounted) != 0 && g_navWideningCount > 0);
    const bool loose =
        request->modeHash == kModeNineHash || (request->modeHash == kNoTeamRuleHash && g_navStrictMode == 0);
    if (!forced && !loose) return;
    out->widths[0] = kWideWidth;
    out->widths[1] = kWideWidth;
}

void Character::DrawNavModeDebugLine(const Character* character, const char* text) {
    uint64_t hash = 0;
    uint64_t second = 0;
    GetNavModeHash(character, &hash, &second);
    char line[128];
    std::snprintf(line, sizeof line, "%s: %s", text != nullptr ? text : "", kModeTexts[hash != 0 ? 0 : 1]);
    DebugDraw::Text(character->transform.position, line, kModeLineColour);
}
