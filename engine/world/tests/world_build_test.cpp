/*
 * Builds small worlds from JSON text and checks what was spawned, what was refused and what was
 * logged. The fixture's Build loads the text through a StartupDataService and passes the root to
 * WorldBuild::Build, which hands records to ReadRecord and turns objects into entities.
 * BuiltEntity copies its spawn parameters into fields so that tests can compare them with the
 * text. Hooks, object filter and record reader are process-wide, so SetUp installs what the tests
 * share and TearDown clears it.
 */
#include "engine/world/world_build.h"

#include <gtest/gtest.h>

#include "engine/interaction/carrier_interaction_points.h"

#include <string>
#include <vector>

#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/carrier_interaction_points.h"
#include "engine/world/entity_state.h"
#include "engine/world/object_records.h"
#include "engine/world/spawn_description.h"
#include "engine/world/spawn_hooks.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kRefuseKey = 0x1234;

// An entity whose spawn refuses, with a text, when its description sets kRefuseKey; it keeps
// what the description told it.
class BuiltEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x5e17ed00000000b1;
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        // Both statics belong to the function, so the type registers once, on the first call,
        // whichever caller comes first. The constructor and the spawn path then share one
        // descriptor.
        static const bool registered = [] {
            TypeRegistry::Register(
                &descriptor, nullptr, kTypeHash,
                [](void*, void* place) { return FactoryCreate<BuiltEntity>(place); }, 0,
                kWorldEntityAliasHash);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    BuiltEntity() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        // The base class runs first, so the fields below are set on an entity it has already
        // initialised.
        WorldEntity::SpawnInit(out, params);
        team = static_cast<uint8_t>(SpawnParameterSet::GetInt(params, 0x7ea, 0));
        label = SpawnParameterSet::GetU64(params, 0x1abe1, 0);
        scriptId = params->scriptId;
        behaviourRoot = params->behaviourRoot;
        placementFlags = params->auxFlags;
        startsHeld = params->actionBlocked;
        // Without the key the code stays as the base class left it. A refusal sets both the text
        // and the code, and the build's log line shows the two together: "code 0xcf10000, told to
        // refuse".
        if (!SpawnParameterSet::GetBool(params, kRefuseKey, false)) return;
        Entity::SetSpawnError(this, "told to refuse");
        out->code = 0xcf10000;
    }
    uint64_t label = 0;
    uint64_t behaviourRoot = 0;
    uint8_t placementFlags = 0;
    uint8_t startsHeld = 0;
};
// Calling Descriptor during static initialisation registers the type before the first test runs,
// since the JSON names it only by hash.
[[maybe_unused]] ClassDescriptor* const kBuiltEntityRegistered = BuiltEntity::Descriptor();

// The loader hashes property names with this, and the tests look them up with HashName64; the two
// must agree or lookups such as "bad" find nothing.
uint64_t Hash(const char* text, size_t length) {
    return HashName64(text, length);
}

std::vector<uint64_t> g_recordsRead;

// A refused record sets why, which ends up in the log line, and is not added to the list.
bool ReadRecord(WorldRecordKind kind, uint64_t key, const PropertyTree* record, const char** why) {
    if (record->GetBool(HashName64("bad"), false)) {
        *why = "it is bad";
        return false;
    }
    // The lowest bit marks the kind: a type record keeps its key 0x10, while the tick profile 0x20
    // is noted as 0x21.
    g_recordsRead.push_back(key ^ (kind == WorldRecordKind::TickProfile ? 1 : 0));
    return true;
}

// The hooks are plain function pointers without captures, so their counts have to be globals;
// SetUp sets them back to 0.
int32_t g_afterSpawns = 0;
uint32_t g_batchCount = 0;
int32_t CountAfterSpawn(SpawnRecord* record, uint64_t, uint64_t) {
    // A record without an entity is not counted, so the total covers only spawns that produced
    // one.
    if (record->entity != nullptr) ++g_afterSpawns;
    return 0;
}
void CountBatch(SpawnBatch* batch, uint64_t, uint64_t) {
    // Adds the size of each batch, so the total is the same however the build splits its objects.
    g_batchCount += batch->count;
}
bool FilterOutNamedSkip(const EngineObjectRecord* record, uint32_t) {
    // True keeps the object and false filters it out, which the report counts apart from refusals.
    return std::string(record->name) != "skip";
}

class WorldBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, &Hash);
        g_recordsRead.clear();
        g_afterSpawns = 0;
        g_batchCount = 0;
        // The braces clear the whole table first, so hooks not set here are null.
        SpawnHookTable hooks{};
        hooks.afterSpawn = &CountAfterSpawn;
        hooks.afterBatch = &CountBatch;
        SetSpawnHookTable(hooks);
        WorldBuild::SetRecordReader(&ReadRecord);
    }
    void TearDown() override {
        // The build is released first, while the data it was made from is still loaded. The data
        // may be null here if the test never got to load any.
        WorldBuild::Release();
        if (data_ != nullptr) StartupDataService::Release(data_);
        ResetSpawnHooksForTests();
        GlobalObjectFilter() = nullptr;
        WorldBuild::SetRecordReader(nullptr);
    }
    // The reference stays tied to the build: after WorldBuild::Release the same report shows no
    // entities. Anything needed past that point has to be copied first.
    const WorldBuildReport& Build(const std::string& text) {
        StartupDataLoadParams params = {nullptr, "test.json", text.data(),      text.size(),
                                        8192,    64,          {1, 1, 71, 0, 1}, false};
        // A test may build more than once; the earlier data is given back before its pointer is
        // replaced.
        if (data_ != nullptr) StartupDataService::Release(data_);
        data_ = StartupDataService::Load(&service_, params);
        EXPECT_NE(data_, nullptr);
        return WorldBuild::Build(data_->root);
    }
    StartupDataService service_;
    // Owned by the fixture and released through the service's own call, either by the next Build
    // or by TearDown.
    StartupData* data_ = nullptr;
};

TEST(WorldBuildKeys, HexTextIsTheKeyAndAnyOtherTextItsNameHash) {
    EXPECT_EQ(WorldBuild::ParseKeyText("0xe0b75b19922bd249"), 0xe0b75b19922bd249u);
    EXPECT_EQ(WorldBuild::ParseKeyText("watch"), HashName64("watch"));
    // Text that fails as hex is hashed whole, prefix included. A bare "0x" has no digits and is
    // treated the same way.
    EXPECT_EQ(WorldBuild::ParseKeyText("0xnothex"), HashName64("0xnothex"));
    EXPECT_EQ(WorldBuild::ParseKeyText("0x"), HashName64("0x"));
    // Signs and spaces are not hex digits, though the number reader would take them.
    EXPECT_EQ(WorldBuild::ParseKeyText("0x-1"), HashName64("0x-1"));
    EXPECT_EQ(WorldBuild::ParseKeyText("0x 5"), HashName64("0x 5"));
    EXPECT_EQ(WorldBuild::ParseKeyText(""), 0u);
    EXPECT_EQ(WorldBuild::ParseKeyText(nullptr), 0u);
}

TEST_F(WorldBuildTest, ObjectsSpawnWithTheirDescriptionAndTheHooksRun) {
    ScopedLogCapture capture;
    const WorldBuildReport& report = Build(R"({
        "records": {"types": [{"key": "0x10"}, {"key": "worse", "bad": true}], "tickProfiles": [{"key": "0x20"}]},
        "objects": [
          {"name": "one", "id": 11, "type": "0x5e17ed00000000b1", "position": [1, 2, 3], "behaviourRoot": "root",
           "properties": [{"key": "0x7ea", "value": 3}, {"key": "0x1abe1", "text": "label"}]},
          {"name": "two", "id": 12, "type": "0x5e17ed00000000b1"}
        ]})");
    // The record "worse" was refused and left no entry, so the second value is the tick profile's
    // marked key.
    EXPECT_EQ(g_recordsRead, (std::vector<uint64_t>{0x10, 0x21}));
    EXPECT_EQ(report.records, 2);
    EXPECT_TRUE(capture.Contains("world build: record 1 of \"types\" (key \"worse\") not used: it is bad"));
    EXPECT_EQ(report.spawned, 2);
    ASSERT_EQ(report.entities.size(), 2u);
    auto* one = static_cast<BuiltEntity*>(report.entities[0].Resolve());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->team, 3);
    // A property given as "text" arrives as the hash of that text, whereas "value" arrives as the
    // number.
    EXPECT_EQ(one->label, HashName64("label"));
    EXPECT_EQ(one->scriptId, 11u);
    EXPECT_EQ(one->behaviourRoot, HashName64("root"));
    EXPECT_EQ(one->transform.position.y, 2.0f);
    EXPECT_EQ(g_afterSpawns, 2);
    EXPECT_EQ(g_batchCount, 2u);
    EXPECT_TRUE(
        capture.Contains("world build: 2 of 2 objects spawned (0 filtered, 0 refused); codes: 0x0 0x0"));

    // Copied because the release below empties the list that the reference points to. The handle
    // then resolves to null, which shows that the entity itself is gone.
    const EntityHandle first = report.entities[0];
    WorldBuild::Release();  // what the build made goes with it
    EXPECT_EQ(report.entities.size(), 0u);
    EXPECT_EQ(first.Resolve(), nullptr);
}

// The walk, jog and run clips an animated object's data names become its locomotion data, one
// usable set per mode (the last clip given for the modes left out); a clip that names nothing
// gives no locomotion at all.
TEST_F(WorldBuildTest, AnAnimatedObjectTakesItsLocomotionClipsFromTheData) {
    ScopedLogCapture capture;
    const WorldBuildReport& report = Build(R"({"objects": [
          {"name": "walker", "type": "0x5e17ed00000000b1", "animation": true, "locomotionClips": ["walk", "jog"]},
          {"name": "still", "type": "0x5e17ed00000000b1", "animation": true},
          {"name": "wrong", "type": "0x5e17ed00000000b1", "animation": true, "locomotionClips": ["walk", 3]},
          {"name": "plain", "type": "0x5e17ed00000000b1", "locomotionClips": ["walk"]}
        ]})");
    ASSERT_EQ(report.entities.size(), 4u);
    const WorldEntity* walker = report.entities[0].Resolve();
    const LocomotionData* data = Entity::GetLocomotionData(walker);
    ASSERT_NE(data, nullptr);
    // Two clips are given for three modes, so the last one, jog, serves the third mode too.
    const uint64_t expected[LocomotionData::kModeCount] = {HashName64("walk"), HashName64("jog"),
                                                           HashName64("jog")};
    for (int32_t mode = 0; mode < LocomotionData::kModeCount; ++mode) {
        const LocomotionModeList* list = LocomotionData::GetModeList(data, mode);
        ASSERT_EQ(list->count, 1) << mode;
        EXPECT_TRUE(LocomotionData::EntryIsUsable(list->entries[0])) << mode;
        EXPECT_EQ(list->entries[0]->words[LocomotionSetEntry::kClipWord], expected[mode]) << mode;
    }
    EXPECT_EQ(data->defaultClip, HashName64("walk"));
    // The other three get nothing for different reasons: "still" lists no clips, "wrong" has a
    // number among its clips, and "plain" has clips but no animation.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(Entity::GetLocomotionData(report.entities[i].Resolve()), nullptr) << i;
    EXPECT_TRUE(capture.Contains("names no clip; it has no locomotion"));

    WorldBuild::Release();
    EXPECT_EQ(Entity::GetLocomotionData(walker), nullptr) << "the entity went, and its locomotion with it";
}

// An animated object's "clipLayers" become clip layer nodes of its animation and its
// "pathClipList" its spawn settings; an object without them has neither.
TEST_F(WorldBuildTest, AnAnimatedObjectTakesItsClipLayersAndPathClipListFromTheData) {
    const WorldBuildReport& report = Build(R"({"objects": [
          {"name": "layered", "type": "0x5e17ed00000000b1", "animation": true,
           "clipLayers": ["0xafc72554d0f6393d"], "pathClipList": "paths.watch"},
          {"name": "bare", "type": "0x5e17ed00000000b1", "animation": true}
        ]})");
    ASSERT_EQ(report.entities.size(), 2u);
    const WorldEntity* layered = report.entities[0].Resolve();
    // The layer's key was given as hex text and is used as it stands, while the path list's name
    // below is hashed.
    const AnimLayerNode* node = AnimLayers::Find(Entity::GetAnimationComponent(layered), 0xafc72554d0f6393d);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, AnimLayerNode::kClipNode);
    const SpawnSettingsRecord* settings = SpawnDescription::GetSettings(Entity::GetSpawnDescription(layered));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->pathClipListKey, HashName64("paths.watch"));
    const WorldEntity* bare = report.entities[1].Resolve();
    EXPECT_EQ(AnimLayers::Find(Entity::GetAnimationComponent(bare), 0xafc72554d0f6393d), nullptr);
    EXPECT_EQ(Entity::GetSpawnDescription(bare), nullptr);
    // The fixture's TearDown does not clear spawn descriptions by name, so the test that makes one
    // does it.
    Entity::ResetSpawnDescriptions();
}

// "secondGraph" gives an animated object's animation its second graph; "carrierPoints" places
// interaction points for it, each read whole, and names each one it cannot place.
TEST_F(WorldBuildTest, AnObjectTakesItsSecondGraphAndPlacedCarrierPointsFromTheData) {
    ScopedLogCapture capture;
    const WorldBuildReport& report = Build(R"({"objects": [
          {"name": "carrier", "id": 5, "type": "0x5e17ed00000000b1", "animation": true, "secondGraph": true,
           "carrierPoints": [
             {"kind": 5, "position": [1, 2, 3], "priority": 2, "reach": 4.5, "clip": "0x77",
              "earlyMark": 0.1, "midMark": 0.4, "endMark": 0.8},
             {"kind": 4, "position": [0, 0, 1]},
             {"kind": 9, "position": [0, 0, 1]},
             {"kind": 3},
             7]},
          {"name": "plain", "type": "0x5e17ed00000000b1", "animation": true}
        ]})");
    ASSERT_EQ(report.entities.size(), 2u);
    const WorldEntity* carrier = report.entities[0].Resolve();
    EXPECT_NE(AnimationComponent::GetGraphB(Entity::GetAnimationComponent(carrier)), nullptr);
    EXPECT_EQ(AnimationComponent::GetGraphB(Entity::GetAnimationComponent(report.entities[1].Resolve())),
              nullptr);
    // Of the five entries only kinds 5 and 4 are placed. Kind 9 is not accepted, the kind 3 entry
    // has no position, and 7 is not an object; the other entries are still read.
    EXPECT_EQ(CarrierPointPlacements::CountFor(carrier), 2)
        << "kind 9, no place and no object are not placed";
    EXPECT_EQ(CarrierPointPlacements::CountFor(report.entities[1].Resolve()), 0);
    CarrierInteractionPointSet set;
    CarrierInteractionPointSet::Bind(&set, carrier);
    // The set groups points by kind, so both counts and points are indexed with the kind from the
    // data.
    ASSERT_EQ(set.counts[5], 1);
    ASSERT_EQ(set.counts[4], 1);
    const CarrierInteractionPoint* point = set.points[5][0];
    EXPECT_EQ(point->position.x, 1.0f);
    EXPECT_EQ(point->position.y, 2.0f);
    EXPECT_EQ(point->position.z, 3.0f);
    EXPECT_EQ(point->priority, 2);
    EXPECT_FLOAT_EQ(point->reach, 4.5f);
    EXPECT_EQ(point->clip, 0x77u);
    EXPECT_FLOAT_EQ(point->earlyMark, 0.1f);
    EXPECT_FLOAT_EQ(point->midMark, 0.4f);
    EXPECT_FLOAT_EQ(point->endMark, 0.8f);
    // Fields left out are compared with a freshly constructed point, so the expectation follows
    // the type's defaults if they change.
    const CarrierInteractionPoint defaults;
    EXPECT_EQ(set.points[4][0]->reach, defaults.reach) << "left out: the point's own";
    EXPECT_EQ(set.points[4][0]->endMark, defaults.endMark);
    int32_t named = 0;
    // Counts the lines that mention a carrier point on channel 1, one for each of the three
    // entries not placed.
    for (const LogLine& line : capture.Lines())
        named += line.text.find("carrier point") != std::string::npos && line.channel == 1 ? 1 : 0;
    EXPECT_EQ(named, 3);
    // The bound set is given up before the placements it was filled from are reset.
    CarrierInteractionPointSet::Release(&set);
    CarrierPointPlacements::Reset();
}

TEST_F(WorldBuildTest, BadObjectsAreNamedOnceEachAndTheRestStillSpawn) {
    // Set before Build, since objects are filtered during the build; TearDown puts back null.
    GlobalObjectFilter() = &FilterOutNamedSkip;
    ScopedLogCapture capture;
    const WorldBuildReport& report = Build(R"({"objects": [
          {"name": "unknown", "id": 1, "type": "0x5e17ed00000000ff"},
          {"name": "refuses", "id": 2, "type": "0x5e17ed00000000b1", "properties": [{"key": "0x1234", "flag": true}]},
          {"name": "typeless", "id": 3},
          {"name": "badpos", "type": "0x5e17ed00000000b1", "position": [1, 2]},
          {"name": "badprop", "type": "0x5e17ed00000000b1", "properties": [{"key": "0x1"}]},
          7,
          {"name": "skip", "type": "0x5e17ed00000000b1"},
          {"name": "fine", "id": 8, "type": "0x5e17ed00000000b1"}
        ]})");
    EXPECT_EQ(report.objects, 8);
    EXPECT_EQ(report.spawned, 1);
    EXPECT_EQ(report.filtered, 1);
    // The numbers must add up to the eight entries: 1 spawned, 1 filtered and 6 refused. The bare
    // 7 in the list counts as an object too.
    EXPECT_EQ(report.refused, 6);
    // Objects that reach the spawn are named by name and id, those with unusable data by their
    // index in the list. The codes cover only the three that reached it: none for the unknown
    // type, the refusal's code, and 0x0 for "fine".
    const char* expected[] = {
        ("world build: object \"unknown\" (id 1) not spawned: its type 0x5e17ed00000000ff is unknown or "
         "abstract"),
        "world build: object \"refuses\" (id 2) not spawned: code 0xcf10000, told to refuse",
        "world build: object 2 not spawned: it names no type",
        "world build: object 3 not spawned: its position is not a list of three numbers",
        "world build: object 4 not spawned: its property 0 has no key or no text, flag or value",
        "world build: object 5 not spawned: it is no object",
        "world build: 1 of 8 objects spawned (1 filtered, 6 refused); codes: none 0xcf10000 0x0",
    };
    for (const char* line : expected) EXPECT_TRUE(capture.Contains(line)) << line;
    EXPECT_EQ(g_afterSpawns, 1);
}

// An object's flag bytes reach its description; a flag byte outside 0 to 255 refuses the object.
TEST_F(WorldBuildTest, AnObjectsFlagBytesReachItsDescription) {
    ScopedLogCapture capture;
    const WorldBuildReport& report = Build(R"({"objects": [
          {"name": "held", "id": 1, "type": "0x5e17ed00000000b1", "auxFlags": 32, "actionBlocked": true},
          {"name": "plain", "id": 2, "type": "0x5e17ed00000000b1"},
          {"name": "wide", "id": 3, "type": "0x5e17ed00000000b1", "auxFlags": 256}
        ]})");
    ASSERT_EQ(report.spawned, 2);
    const auto* held = static_cast<const BuiltEntity*>(report.entities[0].Resolve());
    const auto* plain = static_cast<const BuiltEntity*>(report.entities[1].Resolve());
    ASSERT_NE(held, nullptr);
    ASSERT_NE(plain, nullptr);
    // The 32 in the data is 0x20. The value 256 would become 0 if cut to a byte, so the object is
    // refused instead of losing its flags.
    EXPECT_EQ(held->placementFlags, 0x20);
    EXPECT_EQ(held->startsHeld, 1);
    EXPECT_EQ(plain->placementFlags, 0);
    EXPECT_EQ(plain->startsHeld, 0);
    EXPECT_TRUE(capture.Contains("world build: object 2 not spawned: its auxFlags is not a byte"));
}

// An id that is no whole number is named and read as 0; the object still spawns.
TEST_F(WorldBuildTest, AnIdThatIsNoWholeNumberIsNamedAndReadAsZero) {
    ScopedLogCapture capture;
    const WorldBuildReport& report = Build(R"({"objects": [
          {"name": "texted", "id": "seven", "type": "0x5e17ed00000000b1"},
          {"name": "halved", "id": 2.5, "type": "0x5e17ed00000000b1"},
          {"name": "whole", "id": 9, "type": "0x5e17ed00000000b1"}
        ]})");
    // A bad id, unlike a bad position or flag byte, costs only the id: all three objects spawn,
    // and the two faulty ones are named by index and name.
    EXPECT_EQ(report.spawned, 3);
    EXPECT_TRUE(
        capture.Contains("world build: object 0 (\"texted\"): its \"id\" is not a whole number; 0 is used"));
    EXPECT_TRUE(
        capture.Contains("world build: object 1 (\"halved\"): its \"id\" is not a whole number; 0 is used"));
    EXPECT_FALSE(capture.Contains("object 2 (\"whole\")"));
}

TEST_F(WorldBuildTest, DataWithoutObjectsSpawnsNothing) {
    ScopedLogCapture capture;
    // An object where the list should be is reported and gives no spawns. The second build has no
    // "objects" at all and counts 0, which also shows that the report starts afresh.
    EXPECT_EQ(Build(R"({"objects": {"name": "not a list"}})").spawned, 0);
    EXPECT_TRUE(capture.Contains("world build: \"objects\" is not a list; nothing is spawned"));
    EXPECT_EQ(Build(R"({"name": "startup"})").objects, 0);
}

}  // namespace
