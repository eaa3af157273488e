// Natives through which scripts place timed sphere volumes around an object (sized by radius or
// by a definition record) and ask whether an object stands in one.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "options/sphere_volumes.h"

namespace {

// Both adding natives read their arguments in order, take the object's world transform, turn the
// duration into an expiry and add a volume to the one shared set. The query native reads that same
// set and changes nothing. A null object adds nothing, or answers false for the query.
constexpr char kNoEntityToOutlive[] = "a sphere volume of %f seconds needs an entity to live with";
constexpr char kRecordNotFiled[] = "no sphere volume record is filed as %llx";

// Callers check `object` for null first; the result is a copy, so the volume does not follow the
// object afterwards.
Transform WorldOf(const Transform* object) {
    Transform world;
    Transform::GetWorld(object, &world);
    return world;
}

// A negative duration means "while the entity lives"; without an entity that is a script
// error, and the volume is still added with its past expiry, so the next prune takes it.
GameTime ExpiryOf(ScriptArgReader* reader, float seconds, const WorldEntity* entity) {
    // At 5 seconds the expiry lies 5 seconds' worth of clock ticks after now; at -1 it already
    // lies in the past, which matters only when there is no entity.
    const GameTime expiry = NowOf(nullptr) + SecondsToClockTicks(seconds);
    if (seconds >= 0.0f) return expiry;
    if (entity != nullptr) return kNeverTime;
    ScriptArgReader::ReportError(reader, kNoEntityToOutlive, static_cast<double>(seconds));
    return expiry;
}

// Answers 0 whether or not a volume was added, so the script learns of an unfiled record only
// through the reported error.
uint64_t* AddRecordVolume(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 5);
    // All five arguments are read before any check, because each read advances the reader to the
    // next one; skipping one would shift those after it.
    const auto* object =
        static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance));
    const uint64_t record = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const float seconds = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, ScriptArgQuiet, ScriptArgAdvance);
    const int32_t value = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    // A script names the record: one that is not filed is the script's error, not the program's.
    const bool filed = NameRegistry::Get(record) != nullptr;
    if (!filed)
        ScriptArgReader::ReportError(&reader, kRecordNotFiled, static_cast<unsigned long long>(record));
    // The expiry is worked out only inside this branch, so a negative duration without an entity
    // goes unreported when the object is null or the record is not filed.
    if (object != nullptr && filed) {
        const Transform world = WorldOf(object);
        SphereVolume volume;
        SphereVolume::InitFromRecord(&volume, record, world.position, world.rotation,
                                     ExpiryOf(&reader, seconds, entity), entity, value);
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 0);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Differs from the record version in taking the size straight from the script, so there is no
// record to look up and a null object is the only reason to add nothing.
uint64_t* AddRadiusVolume(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 5);
    const auto* object =
        static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance));
    const float radius = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float seconds = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, ScriptArgQuiet, ScriptArgAdvance);
    const int32_t value = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    if (object != nullptr) {
        const Transform world = WorldOf(object);
        // The radius travels in the fourth component: a position of (1, 2, 3) with radius 4
        // becomes (1, 2, 3, 4).
        const Vec4 sphere{world.position.x, world.position.y, world.position.z, radius};
        SphereVolume volume;
        SphereVolume::Init(&volume, sphere, world.rotation, ExpiryOf(&reader, seconds, entity), entity,
                           value);
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 0);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* IsObjectInVolume(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const auto* object =
        static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance));
    const float radius = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    // Stays false for a null object, so the script cannot tell that case from an object outside
    // the volumes.
    bool inside = false;
    if (object != nullptr) {
        const Vec4 position = WorldOf(object).position;
        // Only the yes or no result is needed here, so the last two arguments are null.
        inside = FindNearestVolume(GetSphereVolumeSet(), Vec4{position.x, position.y, position.z, radius},
                                   nullptr, nullptr);
    }
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(inside));
}

const ScriptNativeRegistration kSphereVolumeNatives[] = {
    {0xeba30be48b4cce46, &AddRecordVolume},
    {0x945f6f4947679755, &AddRadiusVolume},
    {0xf57a5d2f6a7c41ca, &IsObjectInVolume},
};

}  // namespace
