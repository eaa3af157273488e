#include "script/natives/route_natives.h"

#include <cmath>
#include <new>

#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "navigation/routes/graph_cache.h"
#include "world/world_entity_manager.h"

namespace {

// Live, registered entities whatever their distance management.
constexpr uint32_t kCharacterLookupFilter = 7;

// The transform value an argument names; null for anything else, a smaller box included, so
// a script value is never read past its end.
const Transform* ReadTransform(ScriptArgReader* reader) {
    const void* object = ScriptArgReader::ReadObjectValue(reader, ScriptArgAdvance);
    size_t size = 0;
    if (!ScriptValues::Contains(object, ScriptValueKind::Box, &size) || size < sizeof(Transform))
        return nullptr;
    return static_cast<const Transform*>(object);
}

Vec4 WorldPosition(const Transform* transform) {
    Transform world;
    Transform::GetWorld(transform, &world);
    return world.position;
}

// A new transform value for the result; null when memory ran out.
Transform* NewResult() {
    void* box = ScriptValues::AllocateBox(sizeof(Transform));
    return box != nullptr ? ::new (box) Transform : nullptr;
}

// Hands the result to the script side; a result it does not take is freed and answered null.
uint64_t* AnswerResult(ScriptArgReader* reader, uint64_t* out, Transform* result) {
    if (result == nullptr) return ScriptArgReader::Answer(reader, out, 0);
    if (!ScriptArgReader::AdoptResult(reader, result, sizeof(Transform))) {
        ScriptValues::FreeBox(result, sizeof(Transform));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    return ScriptArgReader::Answer(reader, out, ScriptResult::Pointer(result));
}

Character* CharacterNamed(uint64_t name) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return nullptr;
    return CastToCharacter(WorldEntityManager::FindEntityByNameHash(manager, name, kCharacterLookupFilter));
}

float RawFraction(const RouteHandle& step, float fraction) {
    return step.IsReversed() ? 1.0f - fraction : fraction;
}

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Walks the path from its last step back towards its first until `distance` is used up: the
// step it stops in (-1 when it never stops) and, in *stop, the raw distance along that step's
// route where it stops.
int32_t WalkBack(const RoutePath& path, float distance, float* stop) {
    float used = 0.0f;
    for (int32_t i = path.count - 1; i >= 0; --i) {
        const RouteEntry* entry = path.steps[i].Resolve();
        const float a = Route::DistanceAtFraction(entry, RawFraction(path.steps[i], path.entryFraction[i]));
        const float b = Route::DistanceAtFraction(entry, RawFraction(path.steps[i], path.exitFraction[i]));
        const float along = std::fabs(b - a);
        if (used + along >= distance) {
            *stop = a + (distance - used) * Sign(b - a);
            return i;
        }
        used += along;
    }
    return -1;
}

}  // namespace

namespace RouteNative {

uint64_t* PlaceAhead(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    const Transform* source = ReadTransform(&reader);
    const float distance = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    RouteGraph* graph = GetGraphCache()->GetOrBuild(key);
    if (graph == nullptr || source == nullptr)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(source));
    Transform* result = NewResult();
    RouteHandle scratch;
    // Shared, as every reader of a graph holds it: a graph evicted by another job is rebuilt
    // under its lock.
    const RwSharedHold hold(&graph->lock);
    if (result != nullptr) graph->PlaceAlong(result, source, distance, &scratch, RouteHandle::Null());
    return AnswerResult(&reader, out, result);
}

uint64_t* PlaceTowards(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 5);
    const Transform* from = ReadTransform(&reader);
    const Transform* to = ReadTransform(&reader);
    const float distance = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t name = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    // Without a character of that name the placement is still made, by no agent and from no
    // current route, and no character's route changes.
    Character* character = CharacterNamed(name);
    BehaviourStateRecord* state = BehaviourStateOf(character);
    const uint64_t agent = character != nullptr ? EntityOf(character)->scriptId : 0;
    RouteGraph* graph = GetGraphCache()->GetOrBuild(key);
    if (graph == nullptr || from == nullptr || to == nullptr)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(from));

    const RouteHandle current = state != nullptr ? state->route : RouteHandle::Null();
    const RwSharedHold hold(&graph->lock);
    RoutePath path;
    if (!graph->FindBestPath(WorldPosition(from), WorldPosition(to), agent, &path, current))
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Pointer(from));

    float stop = 0.0f;
    const int32_t i = WalkBack(path, distance, &stop);
    const RouteHandle& stoppedOn = path.steps[i < 0 ? 0 : i];
    if (state != nullptr && !stoppedOn.SameRoute(current)) state->route = stoppedOn;

    Transform* result = NewResult();
    if (result == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    RouteHandle scratch;
    graph->PlaceAlong(result, from, distance, &scratch, RouteHandle::Null());
    if (i > 0) {
        Vec4 position;
        Vec4 second;
        Vec4 direction;
        Route::FrameAtDistance(path.steps[i].Resolve(), stop, &position, &second, &direction);
        Transform::SetPosition(result, position);
        OrientAlongRoute(result, direction);
    }
    return AnswerResult(&reader, out, result);
}

}  // namespace RouteNative

namespace {

const ScriptNativeRegistration kRouteNatives[] = {
    {RouteNative::kPlaceAheadHash, &RouteNative::PlaceAhead},
    {RouteNative::kPlaceTowardsHash, &RouteNative::PlaceTowards},
};

}  // namespace
