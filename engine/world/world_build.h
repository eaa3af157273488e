#pragma once

// The world the start-up data describes, built once the world exists: the data's records go
// to the game through its record reader, then every object of the data's object list becomes
// an engine object record and a spawn record, is asked of the global object filter and the
// spawn hooks, and an accepted one is spawned with its properties as the spawn description.
// The after-spawn hook runs for each entity made, the after-batch hook once for all of them.
// An entity with an animation component plays the object's animation state from the start
// and has its clip parameters.
//
// Data form (keys are texts; "0x" and hex digits give the key itself, any other text its name
// hash):
//   "records": {"types": [{"key": ..., ...}], "tickProfiles": [...], "cameraSettings": [...],
//               "sightGrids": [...]}
//   "objects": [{"name": "...", "id": 7, "type": "0x...", "position": [x, y, z],
//                "rotation": [x, y, z, w], "behaviourRoot": "...", "animation": true,
//                "animationState": "...", "clipParameters": ["...", ...],
//                "auxFlags": 32, "actionBlocked": true,
//                "properties": [{"key": "0x...", "text": "..." | "value": 3 | "flag": true}]}]

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/world/entity.h"

class PropertyTree;

// Read in this order, so a record may name records of the kinds before its own.
enum class WorldRecordKind : int32_t {
    Type,
    TickProfile,
    CameraSettings,
    SightGrid,
    Item,
    Loadout,
    ItemRecord,
    Cue,
    KeyTextTable,
    CueSet,
    NamedText,
    EventClip,
    StimulusDescriptor,
    BoneEffectTable,
    ExposureVolume,
    SubjectScoring,
    Skeleton,
    ImpactRule,
    ImpactSource,
    AnimClip,
    Plate,
    EventCurve,
    CharacterDefinition,
    PieceDefinition,
    CollectionList,
    PreloadDefinition,
    CarrierRecord,
    StanceProfile,
    VariantEEntry,
    ResponseTable,
    ParticipantKind
};

// The game's reader of the data's records: false when the record is refused, with a text
// saying why (the build names the record and the text in the log).
using WorldRecordReader = bool (*)(WorldRecordKind kind, uint64_t key, const PropertyTree* record,
                                   const char** whyRefused);

// What one build did, kept until the next build or Release.
struct WorldBuildReport {
    static constexpr int32_t kMaxCodes = 64;
    static constexpr int32_t kNoCode = -1;  // an unknown or abstract type: no spawn ran
    int32_t objects = 0;                    // objects in the data's list
    int32_t spawned = 0;
    int32_t filtered = 0;  // turned away by the object filter or a spawn hook
    int32_t refused = 0;   // not made: bad data, an unknown type, or a refused spawn
    int32_t records = 0;   // records the reader took
    int32_t codeCount = 0;
    int32_t codes[kMaxCodes] = {};  // per object asked to spawn, in list order
    std::vector<EntityHandle> entities;
};

namespace WorldBuild {

// Keys parsed the way the data writes them; 0 for null or an empty text.
uint64_t ParseKeyText(const char* text);
// The key the tree's entry `name` gives as key text; 0 when it has no such entry or the entry
// is no text.
uint64_t ReadKeyText(const PropertyTree* tree, const char* name);
// `count` numbers of the tree's list entry `name` into out, each within `limit` of 0; a missing
// entry leaves out as it is. False for an entry that is no such list.
bool ReadNumbers(const PropertyTree* tree, const char* name, size_t count, double limit, float* out);

void SetRecordReader(WorldRecordReader reader);
// Builds from the root of the start-up data, reading the records of the further data files
// (`more`, `moreCount` of them) after its own and before any object spawns; logs one line on
// channel 1 with the spawn count and the codes, and one line for every object or record it
// could not use.
const WorldBuildReport& Build(const PropertyTree& root, const PropertyTree* const* more = nullptr,
                              size_t moreCount = 0);
const WorldBuildReport& LastReport();
// Destroys what the last build spawned and still lives, and forgets the report.
void Release();

}  // namespace WorldBuild
