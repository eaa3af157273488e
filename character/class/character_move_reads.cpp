// What the character tracker's move steps ask of a character: its lead stamp, its busy mark,
// its reach on the navigation surface and the areas it is assigned to.

#include "character/class/character.h"
#include "engine/core/game_time.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/path_service.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "navigation/nav_agent.h"

namespace {

const Area* AssignedAreaOf(const Character* character) {
    AreaHandle handle;
    AreaAssignment::GetAreaOfActor(&handle, character);
    return AreaPool::Get(GetAreaPool(), handle);
}

}  // namespace

bool Character::NavTestPointFlag(const Character* character, const NavLocation& location, bool* flag) {
    *flag = NavLocation::FindNode(&location, 0) != nullptr;
    return NavTestPoint(character, location.position, 0);
}

int32_t Character::NavQueryPointPair(const Character* character, const PathRequest* request,
                                     const NavLocation& destination, PathObject* path) {
    if (character->navAgent.index == NavAgentRecord::kUnbound) {
        path->flags = 0;
        return 1;
    }
    PathService::FindPath(PathService::Get(), character->navAgent.index, request, destination, path);
    return 0;
}

bool Character::IsPointInAssignedAreas(const Character* character, const Vec4& point) {
    const Area* area = AssignedAreaOf(character);
    return area == nullptr || Area::ContainsPoint(area, point, 0.0f, nullptr);
}
