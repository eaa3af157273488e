#pragma once

// A named event the engine raised on an entity, unpacked once into the fields its handlers
// read: the parameters by their keys with their defaults, the entity it concerns (possibly
// named by a parameter), its left/right mirroring and the type predicates of the handlers.

#include <cstdint>

#include "engine/events/named_event_params.h"
#include "engine/events/named_event_source.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// One surface of a limb: two keys blended by the weights, and a value.
struct LimbSurface {
    uint64_t keyA;
    uint64_t keyB;
    float weightA;
    float weightB;
    uint32_t value;
};

// The surfaces a limb touched; the first and third flag bytes put the second entry first.
struct LimbRecord {
    uint8_t flags[4];
    LimbSurface entries[2];
};

// A two-name cue's keys: the primary, the secondary and the threshold below which the
// secondary blends in.
struct TwoNameKeys {
    uint64_t primary;
    uint64_t secondary;
    float threshold;
};

// What the effect spawner read from the event's parameters.
struct EventSpawnSettings {
    static constexpr uint16_t kSetFlag = 0x1;
    uint64_t boneName;
    Vec4 offset;
    Quat rotation;
    int32_t positionFrame;
    int32_t rotationFrame;
    uint16_t spawnFlags;
};

struct NamedEvent {
    // Where the raiser placed the engine's event in the world.
    static const Vec4& GetPosition(const NamedEventParams* event) { return event->position; }

    // Engine data: the level a missing parameter gives, and the decibel-style conversion.
    static constexpr float kLevelDefault = 1.0f;
    static constexpr float kLevelFloor = -96.0f;
    static constexpr float kLevelCap = 12.0f;
    static constexpr float kLevelBase = 10.0f;
    static constexpr float kLevelDivisor = 20.0f;
    // A missing range is not playable by range; stored, it reads as no limit.
    static constexpr float kRangeDefault = -1.0f;
    static constexpr float kRangeUnset = 3.0e38f;
    static constexpr float kRangeParameterDefault = 0.0f;
    static constexpr float kParamValueADefault = 0.0f;
    static constexpr float kParamValueBDefault = 1.0f;

    uint64_t jointName;
    uint64_t pointName;
    float level;
    float level2;
    float scale;
    float auxValue;
    float exposure;
    uint64_t sourceName;
    uint64_t type;
    uint64_t assetKey;
    uint64_t assetKey2;
    EntityHandle lastCue;
    EntityHandle entity;
    EntityHandle entity2;
    float range;
    float rangeAlt;
    uint8_t flagA;
    uint8_t playable;
    uint8_t flagB;
    uint8_t flagC;
    uint8_t callerFlag;
    uint8_t callerFlag2;
    uint8_t mirror;
    uint8_t throttleFlag;
    const void* replicationId;
    EventSpawnSettings spawnSettings;
    uint64_t keyA;
    uint64_t keyB;
    uint64_t thirdKey;
    uint8_t flagD;
    uint64_t extraKey1;
    uint64_t extraKey2;
    uint64_t extraKey3;
    uint64_t extraKey4;
    float paramValueA;
    float paramValueB;
    LimbRecord limbs[4];
    LimbSurface extras[2];
    LimbSurface contacts[4];
    Transform transform;
    uint64_t worldList;  // 0: service 19's default list
    WorldEntity* effectOwner;
    WorldEntity* owner;
    int32_t globalValue;
    const EventParams* params;
    uint64_t throttleKey;
    uint64_t animKey;
    int32_t animSubKey;
    TwoNameKeys actorKindKeys;
    TwoNameKeys limbKeys;

    // Fills the record from the source for the entity (null for none); the context is not read.
    static void Init(void* context, NamedEvent* event, const NamedEventSource* source, WorldEntity* entity,
                     WorldEntity* owner, uint8_t callerFlag, uint8_t callerFlag2);
    static void InitLimbRecord(LimbRecord* record, const LimbSurface& entry);
    // The joint name and the type through their mirror tables, each once.
    static void Mirror(NamedEvent* event);
};

// The engine's global value events carry.
extern int32_t NamedEventGlobalValue;

uint64_t MirrorJointName(uint64_t name);
uint64_t MirrorEventType(uint64_t type);
// 0 and 1 for the two hand joints, 3 for the foot and lower-leg joints, 2 for every other.
int32_t GetJointClass(uint64_t name);

bool IsCueEventType(uint64_t type);
bool IsCueOrForwardedEventType(uint64_t type);
bool IsBodyCueEventType(uint64_t type);
// The list's type when there is a list, else `type`, is one of the two effect types.
bool IsEffectEventType(uint64_t type, const EventParams* list);
bool IsFootJointName(uint64_t name);
bool IsBroadcastVoiceType(uint64_t type);
bool IsSuppressedAssetKey(uint64_t key);
bool IsHeldItemPartKey(uint64_t partKey);
// An item-drop event: its list is of the drop type and names, under the asset parameter, an
// asset the engine knows as one of the two droppable kinds.
bool IsItemDropEvent(const EventParams* list);
