/*
 * Checks how a character starts, hands over and ends the use of an object, and which gestures and
 * table lookups go with it. The fixture builds an owner with an animation component, a usable
 * object and a definition, and files the tables under hashes continued from the definition's key.
 * BeginApproach and BeginUse start actions on separate players, Update ends a use, and the tests
 * read the result from the players, the animation graph and the owner's last action report.
 * Registries and entity state are reached through static calls, so what a test files there has to
 * be taken out again before its locals die.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "components/character_component10.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/core/name_hash_append.h"
#include "engine/data/name_key_table.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/use_object.h"
#include "engine/interaction/use_service.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "tasks/task_controller.h"

namespace {

using C10 = CharacterComponent10;

constexpr uint64_t kRecordGroup = 0x89c3b07b545891f;
constexpr uint64_t kDefinitionName = 0x5ca7000000001001;
constexpr uint64_t kDefinitionKey = 0xdef10;
constexpr uint64_t kObjectKey = 0x0b1ec7;

// A character whose current target and current action the test sets.
class UsingCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    uint64_t GetCurrentActionKey() const override { return action; }
    // Has to stay in step with the "user_sub_graphs" table below: the component finds its
    // sub-graph table by this name with a suffix, so another name here would make the binding test
    // fail.
    const char* GetDisplayName() const override { return "user"; }
    EngineObject* target = nullptr;
    uint64_t action = 0;
};

// The character with its kind-4 use component and an animation component, a registered kind-4
// object, and the character's type record naming its use records.
class ObjectUseTest : public ::testing::Test {
protected:
    // Everything a use needs is put in place here except the use record, which each test files for
    // itself when it wants one. A missing record is a case of its own and leads to the neutral
    // action.
    void SetUp() override {
        Entity::SetAnimationComponent(&owner_, &animation_);
        component_.reset(C10::Create(&owner_));
        ASSERT_NE(component_, nullptr);
        object_.kind = EngineObject::kUseKind;
        object_.useKey = kObjectKey;
        object_.position = Vec4{2, 0, 0, 1};
        // The placement differs from the object's own position in z, 1 against 0, so a test can
        // tell which of the two a player took as its target.
        object_.useTransform = Transform{Vec4{2, 0, 1, 1}, Quat{}};
        // Gives the object the id by which the component later finds it. An object that skips this
        // step counts as stale.
        ObjectId::Make(&object_);
        definition_.key = kDefinitionKey;
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&owner_.taskController->definitionRef, kDefinitionName, kRecordGroup);
    }
    // The component goes first, while its owner and the animation component are still registered.
    // Filing a null table clears the name, which matters because the registry keeps pointers to
    // tables that live in this fixture or in a test body.
    void TearDown() override {
        component_.reset();
        NameRegistry::RegisterTable(ContinueNameHash(kDefinitionKey, "_use_records"), nullptr);
        NameRegistry::RegisterTable(ContinueNameHash(kDefinitionKey, "_use_values"), nullptr);
        NameRegistry::Unregister(kDefinitionName);
        ObjectId::Forget(&object_);
        Entity::SetAnimationComponent(&owner_, nullptr);
        Entity::ForgetState(&owner_);
    }
    // Files the use record for the object's key.
    void FileRecord(const ObjectUseRecord* record) {
        // With a null record the table still has a row for the key, but the row's value is null.
        // The "no record" case therefore tests an empty row, not a missing table.
        recordPointers_[0] = record;
        recordTable_ = NameKeyTable{1, keys_, recordPointers_};
        NameRegistry::RegisterTable(ContinueNameHash(kDefinitionKey, "_use_records"), &recordTable_);
    }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. If no
    // report exists, the caller goes on with a default one.
    ActionReport LastReport() {
        ActionReport report;
        EXPECT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
        return report;
    }

    UsingCharacter owner_;
    AnimationComponent animation_{};
    UseObject object_;
    CharacterDefinition definition_{};
    // One key array serves the record, value and sub-graph tables, since all of them are looked up
    // by the object's key.
    const uint64_t keys_[1] = {kObjectKey};
    const void* recordPointers_[1] = {};
    NameKeyTable recordTable_{};
    std::unique_ptr<C10> component_;
};

// The use starts the action the use service asks for at its placement and reports it; a gone
// or wrong object, or one the owner has no record for, plays the neutral action.
TEST_F(ObjectUseTest, AUsePlaysWhatTheServiceAnswersOrTheNeutralAction) {
    struct Case {
        const char* name;
        uint8_t kind;
        bool record;
        uint8_t special;
        uint64_t action;
    };
    // The order matters: the checks after the loop read what the last row left behind, so the
    // special use has to stay last.
    const Case cases[] = {
        {"wrong kind", 1, true, 0, C10::kNeutralAction},
        {"no record", EngineObject::kUseKind, false, 0, C10::kNeutralAction},
        {"plain use", EngineObject::kUseKind, true, 0, C10::kPlainUseAction},
        {"special use", EngineObject::kUseKind, true, 1, C10::kSpecialUseAction},
    };
    ObjectUseRecord record;
    record.time = 0.5f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        object_.kind = k.kind;
        record.special = k.special;
        FileRecord(k.record ? &record : nullptr);
        // Filled in by hand because this test skips BeginApproach, which otherwise takes the key
        // from the object.
        component_->objectKey = kObjectKey;
        component_->BeginUse(&object_);
        EXPECT_EQ(component_->usePlayer.action, k.action);
        // The player's kind follows from the action: 3 for the special use, 1 for the plain one
        // and 0 for the neutral one.
        EXPECT_EQ(component_->usePlayer.kind, k.action == C10::kSpecialUseAction ? 3
                                              : k.action == C10::kPlainUseAction ? 1
                                                                                 : 0);
        const ActionReport report = LastReport();
        EXPECT_EQ(report.action, k.action);
        EXPECT_EQ(report.playerId, component_->usePlayer.id);
    }
    EXPECT_FLOAT_EQ(component_->useTime, 0.5f);
    EXPECT_FLOAT_EQ(component_->usePlayer.target.position.z, 1.0f) << "at the service's placement";
    EXPECT_EQ(animation_.poses[0].values[0], 0xc4f01cbac4ec666u) << "the special use's pose word";

    // It was not given an id, while objectKey still names the record filed by the last row. A
    // missing record is thus not what brings the neutral action here.
    UseObject gone;
    component_->BeginUse(&gone);
    EXPECT_EQ(component_->usePlayer.action, C10::kNeutralAction) << "a stale object";
}

// A use time ends the use at that time with a report of the node; without one the node's own
// end marks it done and the player goes on.
TEST_F(ObjectUseTest, TheUseTimeEndsTheUseOrLeavesItToTheNodesEnd) {
    ObjectUseRecord record;
    // Zero is a real use time, not "none": the first Update already ends the use. A negative time,
    // as further down, means there is no limit.
    record.time = 0.0f;
    FileRecord(&record);
    component_->objectKey = kObjectKey;
    AnimState node{};
    node.nameHash = 0x40de;
    node.flags = C10::kWaitingFlag;
    animation_.graph.activeState = &node;
    animation_.graph.blocked = 1;
    component_->BeginUse(&object_);
    component_->Update();
    // Equality shows that the waiting flag is replaced by the done flag, not joined by it.
    EXPECT_EQ(node.flags, C10::kDoneFlag);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&component_->usePlayer));
    // The report names the graph node that was ended, not the action the use had started.
    EXPECT_EQ(LastReport().action, 0x40deu);

    // Changing the filed record is enough, because BeginUse reads the time anew when it is called.
    record.time = -1.0f;
    node.flags = C10::kWaitingFlag;
    node.normalisedTime = 0.5f;
    component_->BeginUse(&object_);
    component_->Update();
    EXPECT_EQ(node.flags, C10::kWaitingFlag) << "the node has not played out";
    node.normalisedTime = 1.0f;
    component_->Update();
    EXPECT_EQ(node.flags, C10::kDoneFlag);
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&component_->usePlayer)) << "the owner ends it";
}

// A use while the approach plays hands over to the use player at the owner.
TEST_F(ObjectUseTest, AUseDuringTheApproachHandsOver) {
    animation_.graph.blocked = 1;
    ObjectUseParams params;
    component_->BeginApproach(&object_, params);
    // Default parameters name no clip, so the approach falls back to the general use action.
    EXPECT_EQ(component_->approachPlayer.action, C10::kUseAction) << "no approach clip";
    EXPECT_EQ(component_->objectKey, kObjectKey);
    EXPECT_TRUE(component_->IsUsing());
    component_->BeginUse(&object_);
    EXPECT_EQ(component_->usePlayer.action, C10::kHandOverSignal);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&component_->approachPlayer));
    // Report and player differ on a hand-over: the player holds the signal while the report
    // carries the neutral action. In a use without an approach the two agree.
    EXPECT_EQ(LastReport().action, C10::kNeutralAction);
}

// With an approach clip the blends follow the angle and the distance through the limits, and
// the clip's start is aligned to the stand point when asked.
TEST_F(ObjectUseTest, AnApproachClipBlendsByAngleAndDistance) {
    AnimClip clip;
    clip.key = 0xa99;
    clip.duration = 2.0f;
    clip.trackCount = 1;
    clip.tracks[0].name = 0x5fed8d7a1d8cf89;
    clip.tracks[0].displacement = Vec4{0, 0, 1, 0};
    clip.tracks[0].startPosition = Vec4{0, 0, -1, 0};
    // The parameters carry just the clip's key, so the clip has to be filed before BeginApproach
    // can find it.
    AnimClips::File(&clip);
    // The pairs are an angle range with its blend range, then a distance range with its blend
    // range. A quarter turn is half of 0 to pi and gives 0.5; a distance of 2 is half of 0 to 4
    // and gives 0.2 + 0.5 * 0.4 = 0.4.
    const ObjectUseLimits limits{{0.0f, 3.14159265f}, {0.0f, 1.0f}, {0.0f, 4.0f}, {0.2f, 0.6f}};
    ObjectUseParams params;
    params.approachClip = clip.key;
    params.limits = &limits;
    params.direction = Vec4{1, 0, 0, 0};  // a quarter turn from the owner's +z
    params.point = Vec4{0, 0, 2, 1};      // two away
    params.stand = Transform{Vec4{0, 0, 5, 1}, Quat{}};
    params.flags = ObjectUseParams::kAlignStart;
    animation_.graph.blocked = 1;
    component_->BeginApproach(&object_, params);
    EXPECT_EQ(component_->approachPlayer.action, C10::kApproachAction);
    EXPECT_EQ(component_->approachPlayer.kind, 1);
    EXPECT_EQ(component_->objectId, object_.id);
    EXPECT_EQ(animation_.preparedSet, clip.key);
    EXPECT_EQ(animation_.preparedFlag, 0) << "not announced";
    EXPECT_NEAR(animation_.graph.requestBlend[0], 0.5f, 1e-5f);
    EXPECT_NEAR(animation_.graph.requestBlend[1], 0.4f, 1e-5f);
    EXPECT_EQ(component_->approachPlayer.hasTarget, 0) << "its target cleared";
    // The stand point's z of 5 plus the track's start offset of -1 gives 4.
    EXPECT_NEAR(component_->approachPlayer.blendAlignment.position.z, 4.0f, 1e-5f)
        << "the root's start, one short of the stand point";
    EXPECT_FLOAT_EQ(animation_.poses[0].scalar, 0.5f) << "a still owner plays at the least rate";
    // The clip is a local, so it must leave the shared clip registry before the test returns.
    AnimClips::Remove(clip.key);
}

// Gestures play only while idle, at a kind-4 target, during the use action; the command task's
// slot-10 commands are the gestures and count their refusals.
TEST_F(ObjectUseTest, GesturesPlayOnlyWhileIdleDuringTheUseAction) {
    animation_.graph.blocked = 1;
    EXPECT_FALSE(C10::CommandB(component_.get())) << "no target";
    owner_.target = &object_;
    EXPECT_FALSE(C10::CommandC(component_.get())) << "not in the use action";
    owner_.action = C10::kUseAction;
    EXPECT_TRUE(component_->IsInUseAction());
    // The order matches kGestures: B plays entry 0, C entry 1 and F entry 2. Nothing is stopped
    // between the calls, so a gesture just started does not make the next one refuse.
    bool (*const commands[3])(C10*) = {&C10::CommandB, &C10::CommandC, &C10::CommandF};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(commands[i](component_.get())) << i;
        EXPECT_EQ(component_->gesturePlayer.action, C10::kGestures[i]);
        EXPECT_EQ(component_->gesturePlayer.kind, 2);
    }
    EXPECT_TRUE(C10::GetCommandProgress(component_.get()));
    // The two refusals are the call without a target and the call outside the use action. The
    // three accepted commands add nothing.
    EXPECT_EQ(component_->refusedCommands, 2u);

    ObjectUseParams params;
    component_->BeginApproach(&object_, params);
    // Target and action still fit, so the running approach is the sole reason for this refusal.
    // Stopping its player is enough to allow the gesture again.
    EXPECT_FALSE(component_->PlayGesture(0)) << "an approach plays";
    AnimActionPlayer::Stop(&component_->approachPlayer);
    EXPECT_TRUE(component_->PlayGesture(0));
    EXPECT_EQ(component_->gesturePlayer.action, C10::kGestures[0]);
}

// The type's tables: a value for the object's key, 0 without one; sub-graphs bound by the
// table the owner's name files.
TEST_F(ObjectUseTest, LookupsAndSubGraphsFollowTheOwnersTables) {
    EXPECT_EQ(component_->LookupUseValue(&object_), 0);
    EXPECT_EQ(component_->LookupUseValue(nullptr), 0);
    const int32_t value = 42;
    const void* values[1] = {&value};
    const uint64_t otherKey[1] = {kObjectKey + 1};
    NameKeyTable table{1, otherKey, values};
    NameRegistry::RegisterTable(ContinueNameHash(kDefinitionKey, "_use_values"), &table);
    EXPECT_EQ(component_->LookupUseValue(&object_), 0) << "the table lacks the key";
    // The registered table is changed in place and the next lookup sees it, which shows that the
    // registry holds the pointer and no copy.
    table.keys = keys_;
    EXPECT_EQ(component_->LookupUseValue(&object_), 42);

    component_->objectKey = kObjectKey;
    EXPECT_FALSE(component_->BindSubGraph());
    // The table's value is the asset's key, not the asset. Binding therefore takes two lookups,
    // from object key to asset key and from there to the registered asset, and either one can
    // fail.
    uint64_t asset = 0x5ab;
    const void* assets[1] = {&asset};
    NameKeyTable subGraphs{1, keys_, assets};
    NameRegistry::RegisterTable(HashName64("user_sub_graphs"), &subGraphs);
    EXPECT_FALSE(component_->BindSubGraph()) << "the asset is not registered";
    int32_t graphAsset = 0;
    NameRegistry::Register(asset, &graphAsset);
    EXPECT_TRUE(component_->BindSubGraph());
    EXPECT_NE(AnimationComponent::FindSubGraph(&animation_, asset), nullptr);
    EXPECT_FALSE(component_->BindDefaultSubGraph()) << "nothing under the default key";
    // Both entries point at locals and TearDown does not know them, so they are removed here.
    NameRegistry::Unregister(asset);
    NameRegistry::RegisterTable(HashName64("user_sub_graphs"), nullptr);

    float limits[3] = {};
    component_->FillQueryLimits(limits);
    EXPECT_FLOAT_EQ(limits[1], 40.0f);
    EXPECT_FALSE(component_->AcceptsOwner(nullptr, owner_.GetHandle()));
    object_.owner = owner_.GetHandle();
    EXPECT_TRUE(component_->AcceptsOwner(&object_, owner_.GetHandle()));
}

}  // namespace
