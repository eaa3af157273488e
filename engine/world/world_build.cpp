/*
 * Turns a parsed property tree into a running world: records go to the installed reader, routes
 * are loaded, and the listed objects are spawned and given their animation, clips and carrier
 * points. Build drives this in that order, after Release has removed what the previous build made.
 * Each object is read into an ObjectBuild, put before the filter and the hooks, spawned, set up
 * and announced to the after-spawn hook; the batch hook follows once at the end. Bad entries are
 * logged and skipped rather than stopping the build. Results are counted in the shared g_report.
 */
#include "engine/world/world_build.h"

#include "engine/animation/anim_layer_node.h"
#include "engine/world/spawn_description.h"

#include "engine/animation/locomotion_data.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/carrier_interaction_points.h"
#include "engine/navigation/level_routes.h"
#include "engine/world/entity_state.h"
#include "engine/world/object_records.h"
#include "engine/world/spawn_hooks.h"
#include "engine/world/world.h"

namespace {

WorldRecordReader g_reader = nullptr;
// Build, LastReport and Release share this one report, so a reference returned earlier shows the
// newest build's figures.
WorldBuildReport g_report;

uint64_t Key(const char* name) {
    return HashName64(name, std::strlen(name));
}

// Gives null for a null tree, a missing member and a member of another kind alike. Callers that
// must tell missing from malformed ask Find as well, as SpawnObjects does for "objects".
const PropertyTree* ListOf(const PropertyTree* tree, const char* name) {
    const PropertyValue* value = tree != nullptr ? tree->Find(Key(name)) : nullptr;
    return value != nullptr && value->kind == PropertyKind::kList ? value->tree : nullptr;
}

const PropertyTree* TreeAt(const PropertyTree* list, size_t index) {
    const PropertyValue* item = list->At(index);
    return item != nullptr && item->kind == PropertyKind::kTree ? item->tree : nullptr;
}

// Up to `count` numbers of a list member into out; false when the member is not such a list.
bool ReadNumbers(const PropertyTree* tree, const char* name, float* out, size_t count) {
    // The length must match exactly: a list of two or four numbers fails where three are asked
    // for. An item that is no number also returns false, after earlier ones were written, so out
    // counts only when the result is true.
    const PropertyTree* list = ListOf(tree, name);
    if (list == nullptr || list->Count() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        const PropertyValue* item = list->At(i);
        if (item->kind == PropertyKind::kFloat) {
            out[i] = static_cast<float>(item->floatValue);
        } else if (item->kind == PropertyKind::kInt) {
            out[i] = static_cast<float>(item->intValue);
        } else {
            return false;
        }
    }
    return true;
}

// The same names serve for looking a list up and for the log line. A new kind needs a case here
// and an entry in the list that ReadRecords walks; without the latter its records are never read.
const char* RecordListName(WorldRecordKind kind) {
    switch (kind) {
        case WorldRecordKind::Type:
            return "types";
        case WorldRecordKind::TickProfile:
            return "tickProfiles";
        case WorldRecordKind::CameraSettings:
            return "cameraSettings";
        case WorldRecordKind::SightGrid:
            return "sightGrids";
        case WorldRecordKind::Item:
            return "items";
        case WorldRecordKind::Loadout:
            return "loadouts";
        case WorldRecordKind::ItemRecord:
            return "itemRecords";
        case WorldRecordKind::Cue:
            return "cues";
        case WorldRecordKind::KeyTextTable:
            return "keyTextTables";
        case WorldRecordKind::CueSet:
            return "cueSets";
        case WorldRecordKind::NamedText:
            return "namedTexts";
        case WorldRecordKind::EventClip:
            return "eventClips";
        case WorldRecordKind::StimulusDescriptor:
            return "stimulusDescriptors";
        case WorldRecordKind::BoneEffectTable:
            return "boneEffectTables";
        case WorldRecordKind::ExposureVolume:
            return "exposureVolumes";
        case WorldRecordKind::SubjectScoring:
            return "subjectScoring";
        case WorldRecordKind::Skeleton:
            return "skeletons";
        case WorldRecordKind::ImpactRule:
            return "impactRules";
        case WorldRecordKind::ImpactSource:
            return "impactSources";
        case WorldRecordKind::AnimClip:
            return "animClips";
        case WorldRecordKind::Plate:
            return "plates";
        case WorldRecordKind::EventCurve:
            return "eventCurves";
        case WorldRecordKind::CharacterDefinition:
            return "characterDefinitions";
        case WorldRecordKind::PieceDefinition:
            return "pieceDefinitions";
        case WorldRecordKind::CollectionList:
            return "collectionLists";
        case WorldRecordKind::PreloadDefinition:
            return "preloadDefinitions";
        case WorldRecordKind::CarrierRecord:
            return "carrierRecords";
        case WorldRecordKind::StanceProfile:
            return "stanceProfiles";
        case WorldRecordKind::VariantEEntry:
            return "variantEEntries";
        case WorldRecordKind::ResponseTable:
            return "responseTables";
        case WorldRecordKind::ParticipantKind:
            return "participantKinds";
    }
    return "";
}

void ReadRecords(const PropertyTree& root) {
    const PropertyValue* records = root.Find(Key("records"));
    if (records == nullptr || records->kind != PropertyKind::kTree) return;
    for (WorldRecordKind kind : {WorldRecordKind::Type,
                                 WorldRecordKind::TickProfile,
                                 WorldRecordKind::CameraSettings,
                                 WorldRecordKind::SightGrid,
                                 WorldRecordKind::Item,
                                 WorldRecordKind::Loadout,
                                 WorldRecordKind::ItemRecord,
                                 WorldRecordKind::Cue,
                                 WorldRecordKind::KeyTextTable,
                                 WorldRecordKind::CueSet,
                                 WorldRecordKind::NamedText,
                                 WorldRecordKind::EventClip,
                                 WorldRecordKind::StimulusDescriptor,
                                 WorldRecordKind::BoneEffectTable,
                                 WorldRecordKind::ExposureVolume,
                                 WorldRecordKind::SubjectScoring,
                                 WorldRecordKind::Skeleton,
                                 WorldRecordKind::ImpactRule,
                                 WorldRecordKind::ImpactSource,
                                 WorldRecordKind::AnimClip,
                                 WorldRecordKind::Plate,
                                 WorldRecordKind::EventCurve,
                                 WorldRecordKind::CharacterDefinition,
                                 WorldRecordKind::PieceDefinition,
                                 WorldRecordKind::CollectionList,
                                 WorldRecordKind::PreloadDefinition,
                                 WorldRecordKind::CarrierRecord,
                                 WorldRecordKind::StanceProfile,
                                 WorldRecordKind::VariantEEntry,
                                 WorldRecordKind::ResponseTable,
                                 WorldRecordKind::ParticipantKind}) {
        const PropertyTree* list = ListOf(records->tree, RecordListName(kind));
        if (list == nullptr) continue;
        for (size_t i = 0; i < list->Count(); ++i) {
            const PropertyTree* record = TreeAt(list, i);
            const char* keyText = record != nullptr ? record->GetText(Key("key"), "") : "";
            const uint64_t key = WorldBuild::ParseKeyText(keyText);
            // This reason stands when the key is 0, since the reader is then not called. The
            // reader gets the address of why so that it can give its own reason for refusing.
            const char* why = "it is no object with a key";
            if (key != 0 && g_reader != nullptr && g_reader(kind, key, record, &why)) {
                ++g_report.records;
                continue;
            }
            if (g_reader == nullptr) why = "nothing reads records";
            LogToChannel(1, "world build: record %zu of \"%s\" (key \"%s\") not used: %s", i,
                         RecordListName(kind), keyText, why);
        }
    }
}

// One object of the list, read into the three forms the engine hands around.
struct ObjectBuild {
    // The members point into each other: the spawn description at the transform in params,
    // engineRecord at name, table and position, and table at the storage of properties. A filled
    // build must therefore stay where it is, neither copied nor moved, and its name and properties
    // must not change afterwards.
    std::string name;
    uint64_t typeKey = 0;
    bool hasPosition = false;
    Vec4 position{0, 0, 0, 1};
    std::vector<ObjectProperty> properties;
    ObjectPropertyTable table{};
    EngineObjectRecord engineRecord{};
    SpawnRecord spawnRecord{};
    SpawnParams params;
};

// A property's value as the spawn description holds it: texts by their name hash.
bool ReadPropertyValue(const PropertyTree* property, TypedValue* out, uint64_t* raw, const char** text) {
    *text = nullptr;
    // Text is tried before flag and flag before value. A member of the wrong kind counts as
    // absent, so a "text" that holds a number falls through to the next. The text pointer is set
    // only in this branch, which is how ReadObject knows to store the property as text.
    if (const PropertyValue* value = property->Find(Key("text"));
        value != nullptr && value->kind == PropertyKind::kText) {
        *text = value->text.c_str();
        *raw = Key(*text);
        *out = TypedValue::MakeKey(*raw);
        return true;
    }
    if (const PropertyValue* value = property->Find(Key("flag"));
        value != nullptr && value->kind == PropertyKind::kBool) {
        *raw = value->boolValue ? 1 : 0;
        *out = TypedValue::MakeBool(value->boolValue);
        return true;
    }
    const PropertyValue* value = property->Find(Key("value"));
    if (value == nullptr) return false;
    if (value->kind == PropertyKind::kFloat) {
        const float f = static_cast<float>(value->floatValue);
        // Four bytes are copied into an eight-byte word, so the rest of raw keeps what the caller
        // put there; ReadObject starts it at 0.
        std::memcpy(raw, &f, sizeof(f));
        *out = TypedValue::MakeFloat(f);
        return true;
    }
    if (value->kind != PropertyKind::kInt) return false;
    *raw = static_cast<uint64_t>(value->intValue);
    // The typed int holds 32 bits, so a larger number is passed as a key instead: 2147483647
    // becomes an int, 2147483648 a key. raw holds all 64 bits in both cases.
    const bool small = value->intValue >= INT32_MIN && value->intValue <= INT32_MAX;
    *out = small ? TypedValue::MakeInt(static_cast<int32_t>(value->intValue)) : TypedValue::MakeKey(*raw);
    return true;
}

// The object's "id", a whole number; any other value is named in a line and read as 0.
int64_t ReadObjectId(const PropertyTree* object, size_t index, const std::string& name) {
    const PropertyValue* id = object->Find(Key("id"));
    // An object without an id gets 0 quietly; the line below is for an id of another kind.
    if (id == nullptr || id->kind == PropertyKind::kInt) return id != nullptr ? id->intValue : 0;
    LogToChannel(1, "world build: object %zu (\"%s\"): its \"id\" is not a whole number; 0 is used", index,
                 name.c_str());
    return 0;
}

// False, with the reason, for an object the data does not describe well enough to spawn.
bool ReadObject(const PropertyTree* object, size_t index, ObjectBuild* build, std::string* why) {
    build->name = object->GetText(Key("name"), "");
    if (build->name.empty()) build->name = "object " + std::to_string(index);
    build->typeKey = WorldBuild::ParseKeyText(object->GetText(Key("type"), ""));
    if (build->typeKey == 0) {
        *why = "it names no type";
        return false;
    }
    SpawnParams* params = &build->params;
    SpawnParams::Construct(params, build->typeKey, 0, nullptr, nullptr);
    SpawnParams::Init(params, 0);
    float numbers[4];
    // A missing position is allowed and leaves the transform as set up above; one that is present
    // but malformed refuses the object. Rotation follows the same rule.
    if (ReadNumbers(object, "position", numbers, 3)) {
        build->hasPosition = true;
        build->position = {numbers[0], numbers[1], numbers[2], 1.0f};
        params->transform.position = build->position;
    } else if (object->Find(Key("position")) != nullptr) {
        *why = "its position is not a list of three numbers";
        return false;
    }
    if (ReadNumbers(object, "rotation", numbers, 4)) {
        params->transform.rotation = {numbers[0], numbers[1], numbers[2], numbers[3]};
    } else if (object->Find(Key("rotation")) != nullptr) {
        *why = "its rotation is not a list of four numbers";
        return false;
    }
    const int64_t id = ReadObjectId(object, index, build->name);
    SpawnParameterSet* description = &params->parameters;
    description->name = Key(build->name.c_str());
    description->scriptId = static_cast<uint64_t>(id);
    description->spawnTransform = &params->transform;
    description->behaviourRoot = WorldBuild::ParseKeyText(object->GetText(Key("behaviourRoot"), ""));
    description->animationComponent = object->GetBool(Key("animation"), false) ? 1 : 0;
    const int64_t auxFlags = object->GetInt(Key("auxFlags"), 0);
    // Checked before the cast below, which would otherwise cut 256 down to 0 and turn -1 into 255.
    if (auxFlags < 0 || auxFlags > 0xff) {
        *why = "its auxFlags is not a byte";
        return false;
    }
    description->auxFlags = static_cast<uint8_t>(auxFlags);
    description->actionBlocked = object->GetBool(Key("actionBlocked"), false) ? 1 : 0;
    params->definitionId = WorldBuild::ReadKeyText(object, "definition");

    SpawnRecord* record = &build->spawnRecord;
    record->typeKey = build->typeKey;
    const PropertyTree* list = ListOf(object, "properties");
    const size_t count = list != nullptr ? list->Count() : 0;
    for (size_t i = 0; i < count; ++i) {
        const PropertyTree* property = TreeAt(list, i);
        // An item that is no tree gives key 0, and the test of key below then stops before
        // ReadPropertyValue would use the null property.
        const uint64_t key =
            WorldBuild::ParseKeyText(property != nullptr ? property->GetText(Key("key"), "") : "");
        TypedValue value;
        uint64_t raw = 0;
        const char* text = nullptr;
        if (key == 0 || !ReadPropertyValue(property, &value, &raw, &text)) {
            *why = "its property " + std::to_string(i) + " has no key or no text, flag or value";
            return false;
        }
        // A full description refuses the whole object, while the spawn record further down may
        // leave a property out without that.
        if (!SpawnParameterSet::Set(description, key, value)) {
            *why = "it has more properties than a spawn description holds";
            return false;
        }
        build->properties.push_back({key, raw});
        // The spawn record keeps what fits; the hooks read only a few keys.
        if (text != nullptr) {
            SpawnRecord::SetText(record, key, text);
        } else {
            SpawnRecord::Set(record, key, raw);
        }
    }
    // Set after the loop because push_back may move the array and leave an earlier pointer
    // dangling.
    build->table = {build->properties.data(), static_cast<int32_t>(build->properties.size())};
    // The position pointer is null when the data gave none, which lets a filter tell that from a
    // position at the origin.
    build->engineRecord = {build->name.c_str(),
                           static_cast<uint64_t>(id),
                           &build->table,
                           nullptr,
                           0,
                           build->hasPosition ? &build->position : nullptr};
    return true;
}

// The global filter is asked first, then shouldSpawn, then spawnFlags, and the first refusal ends
// the chain. An absent filter or hook lets the object through. index is the object's place in the
// data's list, counting entries that were refused before it.
bool PassesFilterAndHooks(ObjectBuild* build, uint32_t index) {
    const EngineObjectFilter filter = GlobalObjectFilter();
    if (filter != nullptr && !filter(&build->engineRecord, index)) return false;
    const SpawnHookTable& hooks = GetSpawnHookTable();
    if (hooks.shouldSpawn != nullptr && !hooks.shouldSpawn(&build->spawnRecord)) return false;
    return hooks.spawnFlags == nullptr || hooks.spawnFlags(&build->spawnRecord, 0);
}

void NoteCode(int32_t code) {
    if (g_report.codeCount < WorldBuildReport::kMaxCodes) g_report.codes[g_report.codeCount++] = code;
}

// Reads the code and text of the last spawn, so it has to run before anything else is spawned.
// With a code of 0 or below there is no error code to show, and the line names the type as the
// cause.
void LogRefusedSpawn(const ObjectBuild& build, uint64_t id) {
    const int32_t code = GetLastSpawnCode();
    if (code <= 0) {
        LogToChannel(1,
                     "world build: object \"%s\" (id %" PRIu64 ") not spawned: its type 0x%" PRIx64
                     " is unknown or abstract",
                     build.name.c_str(), id, build.typeKey);
        return;
    }
    const char* text = GetLastSpawnErrorText();
    LogToChannel(1, "world build: object \"%s\" (id %" PRIu64 ") not spawned: code 0x%x%s%s",
                 build.name.c_str(), id, static_cast<uint32_t>(code), text[0] != '\0' ? ", " : "", text);
}

// What the object's animation graph plays from the start and the clip parameters it has;
// nothing for an entity without an animation component.
// Locomotion data the objects' data gave: one set entry per mode, kept for the whole program
// (an entity may outlive a later build).
struct DataLocomotion {
    LocomotionData data{};
    LocomotionSetEntry entries[LocomotionData::kModeCount]{};
};
// A deque leaves existing elements in place when it grows at the end, which keeps the pointers
// handed to entities valid. It is never freed, so they also outlast the destruction of statics.
std::deque<DataLocomotion>& DataLocomotions() {
    static auto* kept = new std::deque<DataLocomotion>;
    return *kept;
}

// "locomotionClips": the clips of the walk, jog and run sets the entity's movement plays (the
// last given stands in for the modes it leaves out).
void GiveLocomotionFromData(const PropertyTree* object, const WorldEntity* entity) {
    const PropertyTree* clips = ListOf(object, "locomotionClips");
    if (clips == nullptr || clips->Count() == 0) return;
    uint64_t names[LocomotionData::kModeCount] = {};
    // Clips beyond kModeCount are ignored. One bad clip among those read ends the call before a
    // record is added, so the entity is never given half a set.
    for (size_t i = 0; i < clips->Count() && i < LocomotionData::kModeCount; ++i) {
        const PropertyValue* clip = clips->At(i);
        names[i] = clip->kind == PropertyKind::kText ? WorldBuild::ParseKeyText(clip->text.c_str()) : 0;
        if (names[i] == 0) {
            LogToChannel(1, "world build: a locomotion clip of entity %d names no clip; it has no locomotion",
                         entity->id);
            return;
        }
    }
    static std::mutex guard;
    const std::lock_guard hold(guard);
    DataLocomotion& kept = DataLocomotions().emplace_back();
    for (int32_t mode = 0; mode < LocomotionData::kModeCount; ++mode) {
        // With two clips A and B given, mode 0 takes index min(0, 1) = 0 and plays A, mode 1 takes
        // B, and mode 2 takes min(2, 1) = 1, so B again. An empty list was turned away above, so
        // Count() - 1 cannot wrap.
        const size_t given = std::min<size_t>(static_cast<size_t>(mode), clips->Count() - 1);
        LocomotionSetEntry& entry = kept.entries[mode];
        entry.words[LocomotionSetEntry::kClipWord] = names[given];
        entry.name = names[given];
        entry.usable = 1;
        entry.clipBlend = -1.0f;
        kept.data.modes[mode].entries[0] = &entry;
        kept.data.modes[mode].count = 1;
    }
    kept.data.defaultClip = names[0];
    Entity::SetLocomotionData(entity, &kept.data);
}

// "carrierPoints": the interaction points placed for a carrier, each with its kind, place (a list of three
// numbers), priority, reach, clip and the marks of the clip's phase.
void PlacePointsFromData(const PropertyTree* object, const WorldEntity* entity) {
    const PropertyTree* list = ListOf(object, "carrierPoints");
    for (size_t i = 0; list != nullptr && i < list->Count(); ++i) {
        const PropertyTree* item = TreeAt(list, i);
        float place[3];
        CarrierInteractionPoint point;
        if (item != nullptr && ReadNumbers(item, "position", place, 3)) {
            point.kind = static_cast<int32_t>(item->GetInt(Key("kind"), -1));
            point.position = Vec4{place[0], place[1], place[2], 1.0f};
            point.priority = static_cast<int32_t>(item->GetInt(Key("priority"), 0));
            // The point's own initial values serve as the defaults, so a reach or mark the data
            // leaves out keeps them.
            point.reach = static_cast<float>(item->GetFloat(Key("reach"), point.reach));
            point.earlyMark = static_cast<float>(item->GetFloat(Key("earlyMark"), point.earlyMark));
            point.midMark = static_cast<float>(item->GetFloat(Key("midMark"), point.midMark));
            point.endMark = static_cast<float>(item->GetFloat(Key("endMark"), point.endMark));
            point.clip = WorldBuild::ReadKeyText(item, "clip");
            if (CarrierPointPlacements::Place(entity, point) != nullptr) continue;
        }
        LogToChannel(1, "world build: carrier point %zu of entity %d was not placed", i, entity->id);
    }
}

// Runs after the spawn, since it needs the live entity's animation component. Without that
// component it returns at once, and "locomotionClips" and "pathClipList" are not read either. What
// the data leaves out stays as the spawn made it: without "animationState", for instance, the
// graph player is not started here.
void StartAnimationFromData(const PropertyTree* object, const WorldEntity* entity) {
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    if (animation == nullptr) return;
    // "secondGraph": the entity's animation has a second graph beside its first.
    if (object->GetBool(Key("secondGraph"), false)) animation->graphBPresent = 1;
    GiveLocomotionFromData(object, entity);
    const uint64_t state = WorldBuild::ReadKeyText(object, "animationState");
    if (state != 0) AnimGraphPlayer::Start(&animation->graph.player, state, 0.0f, 1.0f);
    const PropertyTree* clips = ListOf(object, "clipParameters");
    for (size_t i = 0; clips != nullptr && i < clips->Count(); ++i) {
        const PropertyValue* clip = clips->At(i);
        const uint64_t name =
            clip->kind == PropertyKind::kText ? WorldBuild::ParseKeyText(clip->text.c_str()) : 0;
        if (name != 0) AnimationComponent::AddClipParameter(animation, name);
    }
    // "pathClipList": the key of the path-clip list the entity's spawn settings name.
    if (const uint64_t list = WorldBuild::ReadKeyText(object, "pathClipList"); list != 0)
        Entity::SetSpawnSettings(entity, SpawnSettingsRecord{list});
    // "clipLayers": the layer nodes that play one clip at a time on the entity's animation.
    const PropertyTree* layers = ListOf(object, "clipLayers");
    // A layer that cannot be made costs only itself: it is logged and the next one is tried.
    for (size_t i = 0; layers != nullptr && i < layers->Count(); ++i) {
        const PropertyValue* layer = layers->At(i);
        const uint64_t name =
            layer->kind == PropertyKind::kText ? WorldBuild::ParseKeyText(layer->text.c_str()) : 0;
        if (name == 0 || AnimLayers::Add(animation, name, AnimLayerNode::kClipNode) == nullptr)
            LogToChannel(1, "world build: clip layer %zu of entity %d was not made", i, entity->id);
    }
}

// Each entry adds one to objects and then to exactly one of refused, filtered and spawned, so
// those three add up to objects.
void SpawnObjects(const PropertyTree& root) {
    const PropertyTree* list = ListOf(&root, "objects");
    if (list == nullptr) {
        if (root.Find(Key("objects")) != nullptr)
            LogToChannel(1, "world build: \"objects\" is not a list; nothing is spawned");
        return;
    }
    std::vector<WorldEntity*> batch;
    for (size_t i = 0; i < list->Count(); ++i) {
        ++g_report.objects;
        const PropertyTree* object = TreeAt(list, i);
        // Each object gets a new build, so no property or transform carries over from the one
        // before. It is freed at the end of the pass, so hooks must not keep pointers to the
        // records they are given.
        auto build = std::make_unique<ObjectBuild>();
        std::string why = "it is no object";
        if (object == nullptr || !ReadObject(object, i, build.get(), &why)) {
            ++g_report.refused;
            LogToChannel(1, "world build: object %zu not spawned: %s", i, why.c_str());
            continue;
        }
        if (!PassesFilterAndHooks(build.get(), static_cast<uint32_t>(i))) {
            ++g_report.filtered;
            continue;
        }
        WorldEntity* entity = SpawnEntity(&build->params, nullptr);
        // Taken straight after SpawnEntity, while the last code is still this object's. Success is
        // noted as 0, a failure as its positive code, or as kNoCode when there is none. Filtered
        // and unreadable objects never get here and so note nothing.
        NoteCode(entity != nullptr        ? 0
                 : GetLastSpawnCode() > 0 ? GetLastSpawnCode()
                                          : WorldBuildReport::kNoCode);
        if (entity == nullptr) {
            ++g_report.refused;
            LogRefusedSpawn(*build, build->engineRecord.objectId);
            continue;
        }
        ++g_report.spawned;
        // The report keeps handles because it outlives this function and Release resolves them
        // later; the raw pointers in batch are used only until the batch hook below.
        g_report.entities.push_back(entity->GetHandle());
        batch.push_back(entity);
        // Set now because there was no entity yet when the earlier hooks saw the record.
        // afterSpawn runs last so that it finds the animation and carrier points in place.
        build->spawnRecord.entity = entity;
        StartAnimationFromData(object, entity);
        PlacePointsFromData(object, entity);
        if (const SpawnAfterSpawnHook after = GetSpawnHookTable().afterSpawn)
            after(&build->spawnRecord, 0, 0);
    }
    // The batch hook runs once, after every spawned object has been through its own afterSpawn
    // step, and not at all when nothing was spawned.
    if (batch.empty()) return;
    SpawnBatch spawned = {batch.data(), static_cast<uint32_t>(batch.size())};
    if (const SpawnAfterBatchHook after = GetSpawnHookTable().afterBatch) after(&spawned, 0, 0);
}

// Five entries of which one names no type, one is filtered and three spawn give "3 of 5 objects
// spawned (1 filtered, 1 refused); codes: 0x0 0x0 0x0". Only objects that reached SpawnEntity have
// a code, and NoteCode drops those past kMaxCodes.
void LogSummary() {
    std::string codes;
    for (int32_t i = 0; i < g_report.codeCount; ++i) {
        char code[16];
        if (g_report.codes[i] == WorldBuildReport::kNoCode) {
            std::snprintf(code, sizeof(code), " none");
        } else {
            std::snprintf(code, sizeof(code), " 0x%x", static_cast<uint32_t>(g_report.codes[i]));
        }
        codes += code;
    }
    LogToChannel(1, "world build: %d of %d objects spawned (%d filtered, %d refused); codes:%s",
                 g_report.spawned, g_report.objects, g_report.filtered, g_report.refused,
                 codes.empty() ? " none" : codes.c_str());
}

}  // namespace

namespace WorldBuild {

// Text made of 0x and hex digits is the key itself, so "0x1F" gives 31; other text is hashed as a
// name. Null and empty text give 0, which callers here take to mean that no key was given.
uint64_t ParseKeyText(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    // strtoull alone would accept a sign, leading blanks or a second 0x after the prefix, so the
    // characters are checked first. A bare "0x" has no digits and is a name.
    const bool hexDigits = text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] != '\0' &&
                           std::strspn(text + 2, "0123456789abcdefABCDEF") == std::strlen(text + 2);
    if (hexDigits) {
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success. Seventeen significant
        // hex digits do not fit 64 bits, so such text is hashed as a name.
        errno = 0;
        const unsigned long long value = std::strtoull(text + 2, &end, 16);
        // Not a whole hex number: the text is a name like any other.
        if (errno == 0 && end != nullptr && *end == '\0') return value;
    }
    return Key(text);
}

uint64_t ReadKeyText(const PropertyTree* tree, const char* name) {
    const PropertyValue* value = tree->Find(HashName64(name));
    return value != nullptr && value->kind == PropertyKind::kText ? ParseKeyText(value->text.c_str()) : 0;
}

// Differs from the file's own ReadNumbers in two ways: a missing member returns true and leaves
// out alone, so the caller's defaults stand, and each number must lie within -limit to limit.
bool ReadNumbers(const PropertyTree* tree, const char* name, size_t count, double limit, float* out) {
    const PropertyValue* value = tree->Find(HashName64(name));
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kList || value->tree == nullptr || value->tree->Count() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const PropertyValue* item = value->tree->At(i);
        // An item that is no number is turned into twice the limit so that the range test refuses
        // it: with a limit of 100 it becomes 200. The test is written as a negation because NaN
        // fails both comparisons and is refused that way too.
        const double number = item->kind == PropertyKind::kInt     ? static_cast<double>(item->intValue)
                              : item->kind == PropertyKind::kFloat ? item->floatValue
                                                                   : limit * 2.0;
        if (!(number >= -limit && number <= limit)) return false;
        out[i] = static_cast<float>(number);
    }
    return true;
}

void SetRecordReader(WorldRecordReader reader) {
    g_reader = reader;
}

// Records from root come first, then those of the more trees in order, with null entries skipped.
// The more trees add records only: routes and objects are taken from root. A reader has to be set
// before this call, or each record is logged as not used.
const WorldBuildReport& Build(const PropertyTree& root, const PropertyTree* const* more, size_t moreCount) {
    Release();
    ReadRecords(root);
    for (size_t i = 0; i < moreCount; ++i) {
        if (more[i] != nullptr) ReadRecords(*more[i]);
    }
    // The level's routes stand before anything spawned on them looks for its network.
    LevelRoutes::Load(root);
    SpawnObjects(root);
    LogSummary();
    return g_report;
}

const WorldBuildReport& LastReport() {
    return g_report;
}

// Entities go first, while the report still holds their handles; clearing it sooner would lose
// them. A second call finds an empty list and destroys nothing. Records handed to the reader and
// the locomotion data given to entities are not taken back here.
void Release() {
    for (const EntityHandle& handle : g_report.entities) Entity::Destroy(handle.Resolve());
    g_report = WorldBuildReport{};
    LevelRoutes::Release();
}

}  // namespace WorldBuild
