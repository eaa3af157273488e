#pragma once

// Stations: interactive objects (engine objects of kind 3) a character walks to, links to and
// uses, aiming from them. A station covers the points within its reach across the ground
// around it, names the one character using it, says whether it is usable and in use, and
// stamps when its last user let it go.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/transform.h"

struct Station {
    static constexpr uint8_t kKind = 3;
    static constexpr uint32_t kInUse = 0x2;

    EngineObject object{};          // kind 3, registered while the station is filed
    WorldEntity* entity = nullptr;  // the station's own entity, which users link to
    float reach = 10.0f;            // covers points this far across the ground
    EntityHandle user;
    uint32_t flags = 0;
    uint8_t usable = 1;
    uint8_t acceptsUsers = 1;
    GameTime lastUse = kNeverTime;
    Transform useTransform;  // where a user stands

    // Files the station (its object registered as kind 3) for its entity; Forget undoes it.
    static void File(Station* station, WorldEntity* entity);
    static void Forget(Station* station);
    static Station* OfObject(const EngineObject* object);
    static Station* OfEntity(const WorldEntity* entity);

    static bool Covers(const Station* station, const Vec4& point);
    // The point the station aims at for `point`: the point at the station's own height.
    static Vec4 GetAimPoint(const Station* station, const Vec4& point);
    // A new user, or none (null): letting a user go stamps the last use with `now`.
    static void SetUser(Station* station, const WorldEntity* user, GameTime now);
    // The live user, or null.
    static WorldEntity* GetUser(const Station* station);
    static bool IsUsable(const Station* station) { return station->usable != 0; }
    static bool IsInUse(const Station* station) { return (station->flags & kInUse) != 0; }
    static bool AcceptsUser(const Station* station, const WorldEntity* user) {
        return station->acceptsUsers != 0 && user != nullptr;
    }
};

// Up to `capacity` registered objects of the kind within `radius` of the centre; the count.
int32_t FindObjectsNear(EngineObject** out, int32_t capacity, uint8_t kind, const Vec4& centre, float radius);
