/*
 * Checks which clip CharacterComponent14 picks for the ambient animation layer of its owner and
 * what it then asks of the layer node. A fixture builds one character with a clip node and three
 * filed clips; the tests change the owner, its modes, its override source or its performance
 * record. They then either read the choice directly or call Update and inspect the node's
 * requests, fades and target weight. Modes, performance records, clips and layer nodes are reached
 * through static calls, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/override_source.h"
#include "components/character_component14.h"
#include "components/character_component5.h"
#include "engine/actors/entity_modes.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/animation/performance_record.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash_append.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"

namespace {

struct ComponentDeleter {
    void operator()(CharacterComponent14* component) const { delete component; }
};

class AmbientCharacter : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = false;
};

// Reports itself active at all times, so filling or emptying slot 22 is the only switch a test
// needs.
class ActiveAction : public TableComponent {
public:
    bool IsActive() const override { return true; }
};

class FixedOverride : public OverrideSource {
public:
    const OverrideSourceEntry* GetCurrent() const override { return &entry; }
    // In order: clip key, level, weight and rate. The override test sees 0.6 again as the
    // request's blend and 1.5 as the sync record's ambient rate.
    OverrideSourceEntry entry{0x1111, 0, 0.6f, 1.5f};
};

// A character with an animation component whose ambient layer node is a clip node, and the
// clips the layer may be asked for filed.
class AmbientLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_.clock = &clock_;
        animation_ = Entity::CreateAnimationComponent(&owner_);
        ASSERT_NE(animation_, nullptr);
        node_ = AnimLayers::Add(animation_, CharacterComponent14::kLayerNode, AnimLayerNode::kClipNode);
        ASSERT_NE(node_, nullptr);
        // Update requests only clips that resolve, so the keys the tests expect to see playing are
        // filed here. 0x1111 serves both the forced clip and the override.
        const uint64_t keys[3] = {CharacterComponent14::kDefaultClip, CharacterComponent14::kBlockedClip,
                                  0x1111};
        for (int32_t i = 0; i < 3; ++i) {
            clips_[i].key = keys[i];
            AnimClips::File(&clips_[i]);
        }
        owner_.componentTable = CharacterComponentTable::Create();
        component_.reset(CharacterComponent14::Create(&owner_));
        ASSERT_NE(component_, nullptr);
        AmbientLayerRunCounts::Reset();
    }
    // Runs before the fixture's members are destroyed, so component_ is deleted only after these
    // resets. What is filed here refers to owner_ and clips_, which do not outlive the test.
    void TearDown() override {
        AnimClips::Reset();
        Entity::ResetModes();
        Entity::ResetPerformanceRecords();
        Entity::ForgetState(&owner_);
        AnimLayers::Reset();
    }

    uint64_t Chosen() const {
        uint64_t clip = 0;
        // The result is read through the returned pointer while the local is still alive;
        // returning the pointer itself could leave it dangling.
        return *component_->ChooseClip(&clip);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{1000} << 32, 0};
    AmbientCharacter owner_;
    AnimationComponent* animation_ = nullptr;
    AnimLayerNode* node_ = nullptr;
    AnimClip clips_[3];
    // Declared last and therefore destroyed first, while the owner it was created for still
    // exists.
    std::unique_ptr<CharacterComponent14, ComponentDeleter> component_;
};

TEST_F(AmbientLayerTest, TheClipFollowsTheFirstRuleThatApplies) {
    static const EntityModeRecord records[] = {{"calm"}, {""}, {"alert"}};
    const uint64_t calm = ContinueNameHash(CharacterComponent14::kModeClipSeed, "calm");
    const uint64_t alert = ContinueNameHash(CharacterComponent14::kModeClipSeed, "alert");
    auto* slotFive = CharacterComponent5::Create(&owner_);
    ComponentTable::Set(owner_.componentTable, 5, slotFive);
    // From the action row on, each row keeps the earlier inputs and adds a stronger one, giving
    // the order forced, blocked, idle, action, mode, default. With index 0 and code 2, a stale
    // stamp selects records[0], "calm", while a fresh one selects records[2], "alert".
    const struct {
        const char* what;
        int32_t modeIndex;
        int32_t modeCode;
        bool freshStamp;
        bool action;
        bool idle;
        bool blocked;
        uint64_t forced;
        uint64_t clip;
    } cases[] = {
        {"nothing applies", -1, 0, false, false, false, false, 0, CharacterComponent14::kDefaultClip},
        {"the mode index", 0, 2, false, false, false, false, 0, calm},
        {"the fresh mode code", 0, 2, true, false, false, false, 0, alert},
        {"an empty mode name", 1, 0, false, false, false, false, 0, CharacterComponent14::kDefaultClip},
        {"an index past the records", 3, 0, false, false, false, false, 0,
         CharacterComponent14::kDefaultClip},
        {"the action component", 0, 0, false, true, false, false, 0, CharacterComponent14::kActionClip},
        {"slot 5 idle", 0, 0, false, true, true, false, 0, CharacterComponent14::kIdleClip},
        {"blocked", 0, 0, false, true, true, true, 0, CharacterComponent14::kBlockedClip},
        {"forced", 0, 0, false, true, true, true, 0x77, 0x77},
    };
    for (const auto& k : cases) {
        EntityModes modes;
        modes.modeIndex = k.modeIndex;
        modes.records = records;
        modes.recordCount = 3;
        // A stale stamp lies 901 whole units in the past, a unit being 1 << 32. The clock starts
        // at 1000 units, so the result stays positive.
        modes.modeStamp = k.freshStamp ? NowOf(&owner_) : NowOf(&owner_) - (GameTime{901} << 32);
        Entity::SetModes(&owner_, modes);
        owner_.modeCode = k.modeCode;
        ComponentTable::Set(owner_.componentTable, 22, k.action ? new ActiveAction : nullptr);
        slotFive->idleFlag = k.idle ? 1 : 0;
        owner_.blocked = k.blocked;
        // 0x77 is never filed, yet it is chosen: ChooseClip does not depend on the clip resolving,
        // unlike the request made by Update.
        component_->forcedClip = k.forced;
        EXPECT_EQ(Chosen(), k.clip) << k.what;
    }
}

TEST_F(AmbientLayerTest, TheFirstRequestSnapsAndTheClipIsKeptWithoutAskingAgain) {
    component_->Update();
    EXPECT_EQ(node_->currentClip, CharacterComponent14::kDefaultClip);
    EXPECT_EQ(node_->weight, 1.0f) << "the first request snaps the layer in";
    EXPECT_EQ(node_->fadeMode, 3);
    EXPECT_EQ(node_->requests, 1u);
    EXPECT_EQ(node_->lastRequest.blend, 0.0f);
    EXPECT_EQ(node_->lastRequest.kind, 3);
    EXPECT_EQ(node_->lastRequest.interrupts, 1);
    EXPECT_EQ(node_->targetWeight, 1.0f);
    EXPECT_EQ(AnimLayers::GetSyncRecord(animation_)->ambientClip, CharacterComponent14::kDefaultClip);
    component_->Update();
    EXPECT_EQ(node_->requests, 1u) << "the clip plays already";

    // Changing the choice forces a second request. As the layer is already in, this one blends
    // over kAmbientBlend and does not interrupt.
    owner_.blocked = true;
    component_->Update();
    EXPECT_EQ(node_->currentClip, CharacterComponent14::kBlockedClip);
    EXPECT_EQ(node_->lastRequest.blend, CharacterComponent14::kAmbientBlend);
    EXPECT_EQ(node_->lastRequest.interrupts, 0);
    EXPECT_EQ(AmbientLayerRunCounts::Requests(), 2u);
    EXPECT_EQ(AmbientLayerRunCounts::FirstRequests(), 1u);
}

TEST_F(AmbientLayerTest, AClipThatDoesNotResolveFadesTheLayerOut) {
    AnimClips::Remove(CharacterComponent14::kDefaultClip);
    component_->Update();
    EXPECT_EQ(component_->started, 0) << "nothing plays and nothing resolves: nothing to change";
    // Filing the default clip again lets this Update make the first request, so the layer has
    // something to fade out when the blocked clip fails to resolve.
    AnimClips::File(&clips_[0]);
    component_->Update();
    AnimClips::Remove(CharacterComponent14::kBlockedClip);
    owner_.blocked = true;
    component_->Update();
    EXPECT_EQ(node_->requests, 1u) << "only the default clip was requested";
    EXPECT_EQ(node_->targetWeight, 0.0f);
    EXPECT_EQ(node_->blendTime, CharacterComponent14::kAmbientBlend);
}

TEST_F(AmbientLayerTest, AForcedClipHoldsForOneMoreUpdateAndClearingDropsItAtOnce) {
    component_->ForceClip(0x1111, 0.0f);
    // With a duration of 0, a single tick is enough to put the clock past the forced clip's end.
    clock_.now += 1;
    component_->Update();
    EXPECT_EQ(node_->currentClip, 0x1111u) << "armed: kept through the next update, past its end";
    component_->Update();
    EXPECT_EQ(node_->currentClip, CharacterComponent14::kDefaultClip) << "then dropped";

    // The long duration rules out expiry, so only ClearForcedClip can explain the change, and it
    // shows without an Update.
    component_->ForceClip(0x1111, 100.0f);
    EXPECT_EQ(Chosen(), 0x1111u);
    component_->ClearForcedClip();
    EXPECT_EQ(Chosen(), CharacterComponent14::kDefaultClip);
}

TEST_F(AmbientLayerTest, DuringAPerformanceTheLayerOnlyFadesAndOutOnlyAtItsEnd) {
    AnimState state{};
    AnimGraph graph{};
    graph.activeState = &state;
    PerformanceRecord performance{1, &graph};
    Entity::SetPerformanceRecord(&owner_, &performance);
    // No Update has run yet, so the weights are set by hand to make the layer look fully faded in.
    node_->weight = 1.0f;
    node_->targetWeight = 1.0f;
    state.normalisedTime = 0.9f;
    component_->Update();
    EXPECT_EQ(node_->targetWeight, 1.0f);
    EXPECT_EQ(node_->requests, 0u) << "no clip requested during the performance";
    state.normalisedTime = 1.0f;
    // The state has reached its end at 1.0, leaving the blocked flag as the only thing that can
    // hold back the fade.
    graph.blocked = 1;
    component_->Update();
    EXPECT_EQ(node_->targetWeight, 1.0f) << "a blocked graph holds the layer";
    graph.blocked = 0;
    component_->Update();
    EXPECT_EQ(node_->targetWeight, 0.0f);
    EXPECT_EQ(node_->blendTime, CharacterComponent14::kPerformanceFade);

    Entity::SetPerformanceRecord(&owner_, nullptr);
    component_->Update();
    EXPECT_EQ(node_->targetWeight, 1.0f) << "faded back in, then the clip asked for";
    EXPECT_EQ(node_->requests, 1u);
}

TEST_F(AmbientLayerTest, AnOverridePlaysItsClipUnlessTheOwnerIsBlockedBelowItsLevel) {
    FixedOverride source;
    owner_.overrideSource = &source;
    component_->Update();
    EXPECT_EQ(node_->currentClip, 0x1111u);
    EXPECT_EQ(AnimLayers::GetSyncRecord(animation_)->ambientRate, 1.5f);

    owner_.blocked = true;
    component_->Update();
    EXPECT_EQ(node_->currentClip, CharacterComponent14::kBlockedClip) << "level 0 gives way";
    // GetCurrent hands out a pointer to this entry, so the edit is seen at the next Update. The
    // owner stays blocked, but level 5 outranks that where level 0 did not.
    source.entry.level = 5;
    component_->Update();
    EXPECT_EQ(node_->currentClip, 0x1111u);
    EXPECT_EQ(node_->lastRequest.blend, 0.6f) << "the override's weight is the blend";
    // The source is a local and dies before the owner does, so the pointer is cleared first.
    owner_.overrideSource = nullptr;
}

TEST_F(AmbientLayerTest, NothingHappensWithoutTheNodeOrWhileTheAmbientIsSuppressed) {
    EntityModes modes;
    modes.ambientSuppressed = 1;
    Entity::SetModes(&owner_, modes);
    component_->Update();
    EXPECT_EQ(node_->fades, 0u);
    // Suppression is lifted before the nodes are dropped, so the missing node alone must stop the
    // second Update. The check then reads the component's own flag instead of node_.
    Entity::ResetModes();
    AnimLayers::Reset();
    component_->Update();
    EXPECT_EQ(component_->started, 0);
}

}  // namespace
