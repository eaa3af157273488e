#pragma once

// A character's navigation reference: what it steers by (a transform, an entity, an entity
// with a range, an object or a keyed parameter record), built as the engine's reference, a
// target and a mode. The world's reference setters change it through these operations.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct SpawnParameterSet;

// What kind of reference the engine's reference holds; None means no reference.
enum class NavReferenceKind : uint32_t { None, Transform, Entity, EntityRange, Object, Record };

// The engine's reference: a header, a transform and two 32-bit values.
struct EngineNavReference {
    NavReferenceKind header;
    Transform transform;
    float value;      // the radius, or the range's float
    uint32_t value2;  // the range's value; 0 otherwise
    float adjustment;
};

// A keyed parameter record a reference can be read from: its own value and transform, and
// a table of keyed values.
struct NavParameterRecord {
    uint64_t value;
    Transform transform;
    const SpawnParameterSet* table;  // may be null
};

struct NavReference {
    static constexpr uint64_t kTargetKey = 0xa10da1b0bc6e4cce;
    static constexpr uint64_t kRadiusKey = 0xc67d1e527661be4c;

    EngineNavReference reference;  // first: its header says whether a reference is held
    uint64_t target;               // a script id, a record value, or an object's address
    EntityHandle handle;
    int32_t mode;

    // Whether the record holds a reference.
    static bool IsSet(const NavReference* record) {
        return record->reference.header != NavReferenceKind::None;
    }
    // The object the reference follows (null unless set from an object).
    static const void* TargetObject(const NavReference* record);

    static void SetTransform(NavReference* record, const Transform& transform, float radius);
    // Target: the entity's script id, 0 when the handle is stale.
    static void SetEntity(NavReference* record, const EntityHandle& handle, float radius);
    static void SetEntityRange(NavReference* record, const EntityHandle& handle, float range, uint32_t value);
    static void SetObject(NavReference* record, const void* object);
    // Target and radius under their keys of the record's table, else the record's own value
    // and `radius`; the reference is built from the record's transform.
    static void SetFromRecord(NavReference* record, const NavParameterRecord* parameters, float radius);
    static void Adjust(NavReference* record, float adjustment);
    // A different mode is stored and clears the target.
    static void SetMode(NavReference* record, int32_t mode);
};
