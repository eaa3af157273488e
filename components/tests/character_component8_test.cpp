#include <gtest/gtest.h>

#include <cstring>

#include "character/class/character.h"
#include "character/core/interactive_entity.h"
#include "components/character_component8.h"
#include "components/hand_placement.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/actors/family_a_entity_base.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/link_query.h"
#include "engine/core/time.h"
#include "engine/navigation/locomotion.h"
#include "engine/platform/session.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

using H = UseStateHashes;

class UseOwner : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

class UseComponent : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameDeltaTime(0.1f);
        clock_.now = GameTime{1000} << 32;
        owner_.clock = &clock_;
        animation_ = Entity::CreateAnimationComponent(&owner_);
        animation_->graphBPresent = 1;
        component_ = CharacterComponent8::Create(nullptr);
        component_->Start(&owner_, 0);
        object_.kind = EngineObject::kPairKind;
        object_.world.position = {1.0f, 0.0f, 0.0f, 1.0f};
        object_.hasUserEntry = 1;
        object_.userEntry.mode = 1;
        object_.use.kindEntry = &kindEntry_;
        actions_[0].resource = 0xac1;
        kindEntry_.actions = actions_;
        kindEntry_.actionCount = 1;
        InteractiveEntity::Register(&object_);
        ObjectId::Make(&object_);
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        delete component_;
        InteractiveEntity::Forget(&object_);
        ObjectId::Forget(&object_);
        LinkQuery::Reset();
        AnimClips::Reset();
        Entity::ForgetAnimStartNotices();
        GetGlobalMessageQueue()->Clear();
        SetFrameDeltaTime(0.0f);
    }

    // A clip under the state's hash, so a request for the state ends after `seconds`.
    void File(uint64_t state, float seconds) {
        clips_[clipCount_].key = state;
        clips_[clipCount_].duration = seconds;
        AnimClips::File(&clips_[clipCount_++]);
    }
    uint64_t GraphState() const {
        uint64_t hash = 0;
        AnimGraph::GetCurrentStateHash(&animation_->graphB, &hash);
        return hash;
    }
    void Begin() {
        TargetParamsPair request;
        TargetParamsPair::Init(&request);
        CharacterComponent8::BeginUse(component_, &object_, request);
    }
    // Frames of 0.1 s: the owner's clock moves with them.
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            clock_.now += SecondsToTime(0.1);
            component_->FrameWork();
        }
    }

    EntityClock clock_{};
    UseOwner owner_;
    AnimationComponent* animation_ = nullptr;
    CharacterComponent8* component_ = nullptr;
    InteractiveEntity object_;
    InteractiveUserKindEntry kindEntry_;
    InteractiveActionEntry actions_[2];
    AnimClip clips_[4];
    int32_t clipCount_ = 0;
};

TEST_F(UseComponent, StartsInStateZeroIdleAndNotEngaged) {
    EXPECT_TRUE(component_->runner.IsRegistered());
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 0);
    EXPECT_FALSE(CharacterComponent8::IsEngaged(component_));
    EXPECT_TRUE(CharacterComponent8::IsIdle(component_));
    EXPECT_GE(component_->runner.GetBlockSize(), CharacterComponent8::GetRunnerBlockSize());
}

TEST_F(UseComponent, StateHashesFollowTheUserEntrysMode) {
    struct Case {
        int32_t mode;
        uint64_t loop, action, path, interrupt;
    };
    const Case cases[] = {
        {1, H::kUseLoop, H::kActionLoop, H::kPathExit, H::kInterruptExit},
        {2, H::kUseLoopMode2, H::kActionLoopMode2, H::kPathExitMode2, H::kInterruptExitMode2},
        {3, H::kUseLoop, H::kActionLoop, H::kPathExit, H::kInterruptExit},
    };
    uint64_t out = 0;
    for (const Case& c : cases) {
        component_->useMode = c.mode;
        EXPECT_EQ(*CharacterComponent8::GetUseLoopHash(component_, &out), c.loop) << c.mode;
        EXPECT_EQ(*CharacterComponent8::GetActionLoopHash(component_, &out), c.action) << c.mode;
        EXPECT_EQ(*CharacterComponent8::GetPathExitHash(component_, &out), c.path) << c.mode;
        EXPECT_EQ(*CharacterComponent8::GetInterruptExitHash(component_, &out), c.interrupt) << c.mode;
    }
    // The interrupt exit reads the entry's exit mode first.
    component_->usedObjectId = object_.id;
    kindEntry_.exitMode = 2;
    component_->useMode = 1;
    EXPECT_EQ(*CharacterComponent8::GetInterruptExitHash(component_, &out), H::kInterruptExitMode2);
    EXPECT_TRUE(CharacterComponent8::IsUseState(H::kInterruptExitMode2));
    EXPECT_FALSE(CharacterComponent8::IsUseState(H::kDefaultExit));
    EXPECT_FALSE(CharacterComponent8::IsUseState(H::kExitTarget));
}

TEST_F(UseComponent, AUseWalksFromTheRequestThroughAnActionToTheExit) {
    // The query offers one result that fits.
    LinkScript* script = LinkQuery::Script();
    script->resultCount = 1;
    script->results[0].resourceKey = 0x5e1;
    script->results[0].transform.position = {0.5f, 0.0f, 0.0f, 1.0f};
    script->fits = true;
    File(H::kEntry, 0.2f);
    File(H::kActionLoop, 0.3f);
    File(H::kPathExit, 0.2f);
    Transform placed;
    ASSERT_TRUE(CharacterComponent8::RequestUse(component_, &object_, true, 1.0f, &placed));
    EXPECT_EQ(placed.position, script->results[0].transform.position);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "use began is posted";
    EXPECT_EQ(object_.use.sessionsBegun, 1);
    EXPECT_EQ(component_->usedObjectId, object_.id);
    EXPECT_NE(component_->flags & CharacterComponent8::kUseBegan, 0);
    // A mode-1 request without a definition plays the plain entry and ends after its clip.
    EXPECT_EQ(component_->useChannel.key, H::kEntry);
    EXPECT_NE(component_->flags & CharacterComponent8::kEndAfterClip, 0);
    Frames(1);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 3);
    EXPECT_FALSE(CharacterComponent8::IsEngaged(component_)) << "the use clip plays";
    EXPECT_TRUE(CharacterComponent8::IsBusy(component_));

    // The entry clip ends; the object lets the use go on.
    Frames(3);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 5);
    EXPECT_TRUE(CharacterComponent8::IsEngaged(component_));

    object_.use.actionLimit = 2.0f;
    ASSERT_TRUE(CharacterComponent8::StartUseAction(component_, true));
    EXPECT_EQ(component_->timeLimit, GameTime{2} << 32);
    Frames(1);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 4);
    EXPECT_EQ(GraphState(), H::kActionLoop);
    EXPECT_EQ(component_->currentAction.resource, 0xac1u);

    // After the action: the exit by path, use ended, state 7, then idle once it has played.
    script->findsPath = true;
    kindEntry_.exits = &actions_[0].resource;
    kindEntry_.exitCount = 1;
    GetGlobalMessageQueue()->Clear();
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kPathExit);
    EXPECT_EQ(object_.use.sessionsEnded, 1);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "use ended is posted";
    EXPECT_EQ(Entity::CountAnimStartNotices(&owner_), 1);
    Frames(1);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 7);
    Frames(3);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 0);
    EXPECT_FALSE(CharacterComponent8::IsBusy(component_));
}

TEST_F(UseComponent, EndingDuringTheEntryPlaysTheDefaultExitWithoutAUseEndedEvent) {
    Begin();
    ASSERT_EQ(GraphState(), H::kEntry);
    GetGlobalMessageQueue()->Clear();
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kDefaultExit);
    EXPECT_EQ(component_->notice.stateHash, H::kDefaultExit);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
    EXPECT_EQ(object_.use.sessionsEnded, 0);
}

TEST_F(UseComponent, AChangedStateOrAnInterruptChoosesItsExit) {
    Begin();
    TargetParams params;
    TargetParams::Init(&params);
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    component_->flags |= CharacterComponent8::kInterrupted;
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kDefaultExit) << "interrupted";

    component_->flags &= static_cast<uint8_t>(~CharacterComponent8::kInterrupted);
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    component_->startStateCode = 12345;  // the owner's state code differs now
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kInterruptExit);

    // The same state code, but the owner's primary record is of kind 7: changed all the same.
    struct Primary : KnowledgeEntryBase {};
    struct Knowledge : ActorKnowledge {
        Knowledge() : ActorKnowledge(0) {}
        KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
        KnowledgeEntryBase* primary = nullptr;
    };
    Primary primary;
    auto* knowledge = new Knowledge;  // the owner deletes it
    knowledge->primary = &primary;
    owner_.knowledge = knowledge;
    component_->startStateCode = Entity::QueryStateCode(&owner_);
    for (const auto& [kind, exit] :
         {std::pair<int32_t, uint64_t>{3, H::kDefaultExit}, {7, H::kInterruptExit}}) {
        primary.Kind = kind;
        AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
        CharacterComponent8::EndUse(component_, nullptr);
        EXPECT_EQ(component_->useChannel.key, exit) << kind;
    }
    owner_.knowledge = nullptr;
    delete knowledge;
}

TEST_F(UseComponent, ResetKeepsFlagBitsFiveAndSeven) {
    Begin();
    component_->flags = 0xff;
    CharacterComponent8::Reset(component_);
    EXPECT_EQ(component_->flags, 0xa0);
    EXPECT_EQ(component_->timeLimit, NeverStamp);
    EXPECT_EQ(component_->useRequest.objectId, UINT32_MAX);
    StateRunner::Sync(&component_->runner);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 0);
}

TEST_F(UseComponent, TheUseLoopTestByState) {
    Begin();
    Frames(1);
    ASSERT_EQ(CharacterComponent8::GetStateIndex(component_), 3);  // not ready
    const std::pair<uint64_t, bool> cases[] = {
        {H::kUseLoop, true},        {H::kActionLoop, true},       {H::kEntry, true},
        {H::kUseLoopMode2, true},   {H::kActionLoopMode2, true},  {H::kPathExit, false},
        {H::kInterruptExit, false}, {H::kEntryWithMotion, false}, {0x1234, false},
    };
    for (const auto& [hash, inLoop] : cases) {
        AnimState state{hash, 0.0f, 0, 0.0f};
        animation_->graphB.activeState = &state;
        EXPECT_EQ(CharacterComponent8::IsInUseLoop(component_), inLoop) << std::hex << hash;
    }
    animation_->graphB.activeState = nullptr;
    component_->flags |= CharacterComponent8::kInterrupted;
    EXPECT_FALSE(CharacterComponent8::IsInUseLoop(component_));
}

TEST_F(UseComponent, AnActionEndsByItsTimeLimitOrByTheObjectsFlag) {
    object_.use.actionLimit = 0.15f;
    File(H::kActionLoop, 5.0f);
    Begin();
    ASSERT_TRUE(CharacterComponent8::StartUseAction(component_, true));
    Frames(3);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 6);

    // Nothing to pick: straight to state 6.
    actions_[0].weight = 0.0f;
    EXPECT_FALSE(CharacterComponent8::StartUseAction(component_, true));
}

TEST_F(UseComponent, ACheckedConversionKeepsBadSecondsFromTheClock) {
    EXPECT_EQ(SecondsToCheckedSpan(std::nanf("")), 0);
    EXPECT_EQ(SecondsToCheckedSpan(-3.0f), 0);
    EXPECT_EQ(SecondsToCheckedSpan(1.5f), GameTime{3} << 31);
    EXPECT_EQ(SecondsToCheckedSpan(1.0e30f), NeverExpires);
    object_.use.actionLimit = -1.0f;
    Begin();
    CharacterComponent8::StartUseAction(component_, true);
    EXPECT_EQ(component_->timeLimit, 0);
}

// ---- hands ----

HandTargetPair Pair(float x, float weight) {
    HandTargetPair pair;
    pair.valid[0] = 1;
    pair.targets[0].position = {x, 0.0f, 0.0f, 1.0f};
    pair.weights[0] = weight;
    return pair;
}

TEST(HandTargets, BlendAtZeroGivesTheFirstAndOneValidHandKeepsItsValues) {
    HandTargetPair out;
    HandTargetPair::Blend(&out, Pair(1.0f, 0.4f), Pair(3.0f, 0.8f), 0.0f);
    EXPECT_EQ(out.targets[0].position.x, 1.0f);
    EXPECT_EQ(out.weights[0], 0.4f);
    HandTargetPair::Blend(&out, Pair(1.0f, 0.4f), Pair(3.0f, 0.8f), 0.5f);
    EXPECT_FLOAT_EQ(out.targets[0].position.x, 2.0f);
    EXPECT_FLOAT_EQ(out.weights[0], 0.6f);
    EXPECT_EQ(out.valid[1], 0);
    HandTargetPair::Blend(&out, HandTargetPair{}, Pair(3.0f, 0.8f), 0.25f);
    EXPECT_EQ(out.targets[0].position.x, 3.0f);
    EXPECT_EQ(out.weights[0], 0.8f);
}

class HandPlacement : public UseComponent {
protected:
    void SetUp() override {
        UseComponent::SetUp();
        animation_->ikRig = &rig_;
        rig_.ready = 1;
        object_.use.handOffset = {0.0f, 1.0f, 0.0f, 0.0f};
        component_->usedObjectId = object_.id;
        clip_.key = 0xc1;
        clip_.trackCount = 1;
        clip_.tracks[0].name = 0x5fed8d7a1d8cf89;
        AnimClips::File(&clip_);
        // Two layers: the top one plays a use state with both hands, the lower one a plain state.
        tracks_.count = 4;
        tracks_.tracks[0] = {HashName64("hand_l_target"), 0.0f, 0, Transform{{0.5f, 0, 0, 1}, Quat{}}, 1};
        tracks_.tracks[1] = {HashName64("hand_r_target"), 0.0f, 0, Transform{{-0.5f, 0, 0, 1}, Quat{}}, 1};
        tracks_.tracks[2] = {HashName64("hand_l_weight"), 0.005f, 1, Transform{}, 0};
        tracks_.tracks[3] = {HashName64("hand_r_weight"), 0.9f, 1, Transform{}, 0};
        use_ = AnimState{H::kActionLoop, 0.5f, 0, 1.0f};
        use_.clipKey = 0xc1;
        use_.tracks = &tracks_;
        plain_ = AnimState{0x1234, 0.0f, 0, 1.0f};
        top_ = AnimGraphLayer{{&use_}, 1, 1.0f};
        lower_ = AnimGraphLayer{{&plain_}, 1, 0.5f};
        animation_->graphB.layers[0] = &lower_;
        animation_->graphB.layers[1] = &top_;
        animation_->graphB.layerCount = 2;
        animation_->graphB.activeState = &use_;
    }
    void TearDown() override {
        animation_->graphB.layerCount = 0;
        animation_->graphB.activeState = nullptr;
        animation_->ikRig = nullptr;
        UseComponent::TearDown();
    }
    IkRig rig_{};
    AnimClip clip_;
    AnimStateTracks tracks_{};
    AnimState use_{};
    AnimState plain_{};
    AnimGraphLayer top_{};
    AnimGraphLayer lower_{};
};

TEST_F(HandPlacement, AHandBelowTheMinimumWeightIsSkippedWhileTheOtherIsSolved) {
    CharacterComponent8::UpdateHandIk(component_);
    ASSERT_EQ(rig_.goalCount, 1);
    EXPECT_EQ(rig_.goals[0].bone, HashName64("hand_r"));
    EXPECT_FLOAT_EQ(rig_.goals[0].weight, 0.9f);
    // Root motion at the object transform (the origin here) plus the offset and the target.
    EXPECT_FLOAT_EQ(rig_.goals[0].position.x, -0.5f);
    EXPECT_FLOAT_EQ(rig_.goals[0].position.y, 1.0f);
    EXPECT_EQ(rig_.solves, 1);
}

TEST_F(HandPlacement, OnlyUseStatesCarryHandsAndNoHandInStateZeroClearsTheObject) {
    use_.nameHash = 0x4321;  // not a use state
    CharacterComponent8::UpdateHandIk(component_);
    EXPECT_EQ(rig_.goalCount, 0);
    EXPECT_EQ(component_->usedObjectId, ObjectId::kNone);
}

TEST_F(HandPlacement, ASettingThatForbidsPlacementClearsTheObject) {
    object_.use.handOffset = InteractiveUseData::kUnsetOffset;
    InteractiveSettings settings;
    settings.bools[0] = {0xff1aaad4bae413, 1};
    settings.boolCount = 1;
    settings.vectorKey = 0xc8a6542b6c992ddd;
    settings.vectorType = 7;
    object_.use.settings = &settings;
    CharacterComponent8::UpdateHandIk(component_);
    EXPECT_EQ(rig_.goalCount, 0);
    EXPECT_EQ(component_->usedObjectId, ObjectId::kNone);

    // Without the boolean the settings' vector is the offset.
    component_->usedObjectId = object_.id;
    settings.boolCount = 0;
    settings.vector = {0.0f, 2.0f, 0.0f, 0.0f};
    CharacterComponent8::UpdateHandIk(component_);
    ASSERT_EQ(rig_.goalCount, 1);
    EXPECT_FLOAT_EQ(rig_.goals[0].position.y, 2.0f);
    object_.use.settings = nullptr;
}

TEST_F(HandPlacement, TheLowerLayerBlendsInByItsWeight) {
    // The plain state contributes no hand; a use state in the lower layer would blend by 0.5.
    AnimStateTracks lower = tracks_;
    lower.tracks[1].transform.position = {-1.5f, 0, 0, 1};
    lower.tracks[3].value = 0.1f;
    plain_.nameHash = H::kUseLoop;
    plain_.tracks = &lower;
    HandTargetPair pair;
    VisitGraphStates(HandTargetVisitor{}, &pair, &animation_->graphB, HandTargetPair{});
    EXPECT_FLOAT_EQ(pair.targets[1].position.x, -1.0f);
    EXPECT_FLOAT_EQ(pair.weights[1], 0.5f);
}

}  // namespace

namespace {

TEST_F(UseComponent, AnInterruptNeedsABegunUseWithADefinitionWithinItsLimit) {
    LinkDefinition definition;
    definition.interruptLimit = 0.5f;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.definition = &definition;
    CharacterComponent8::BeginUse(component_, &object_, request);
    component_->useChannel.state.normalisedTime = 0.6f;
    EXPECT_FALSE(CharacterComponent8::TryInterrupt(component_)) << "past the limit";
    component_->useChannel.state.normalisedTime = 0.2f;
    EXPECT_TRUE(CharacterComponent8::TryInterrupt(component_));
    EXPECT_TRUE(CharacterComponent8::IsInterrupted(component_));
    EXPECT_TRUE(CharacterComponent8::TryInterrupt(component_)) << "once interrupted, at once";

    // A ready component is not interrupted.
    CharacterComponent8::Reset(component_);
    component_->flags |= CharacterComponent8::kUseBegan;
    component_->useRequest.definition = &definition;
    EXPECT_FALSE(CharacterComponent8::TryInterrupt(component_));
}

TEST_F(UseComponent, TheReadyStateEndsTheUseWhenTheObjectsEndTestHolds) {
    File(H::kEntry, 0.1f);
    Begin();
    Frames(3);
    ASSERT_EQ(CharacterComponent8::GetStateIndex(component_), 5);  // no definition: end after the clip
    CharacterComponent8::SwitchToState(component_, 1);
    Frames(1);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 1);
    object_.use.endTest = 1;
    Frames(1);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 7);
}

// The standard preparation collects, the wide one collects the second transforms and is
// refused by the object's setting, and the alternative evaluates the one result its
// definition names; each fails on the first answer that fails.
TEST_F(UseComponent, ThePreparationsFillTheRequestFromTheQuery) {
    LinkScript* script = LinkQuery::Script();
    script->resultCount = 1;
    script->results[0].resourceKey = 0x5e1;
    script->results[0].transform.position = {0.5f, 0.0f, 0.0f, 1.0f};
    script->results[0].secondTransform.position = {0.7f, 0.0f, 0.0f, 1.0f};
    script->fits = true;
    const auto fresh = [] {
        TargetParamsPair request;
        TargetParamsPair::Init(&request);
        request.word = 9;
        return request;
    };

    TargetParamsPair standard = fresh();
    ASSERT_TRUE(CharacterComponent8::PrepareUseRequest(component_, &object_, &standard));
    EXPECT_EQ(standard.second.position, script->results[0].transform.position);
    EXPECT_EQ(standard.word, 9);
    EXPECT_EQ(standard.options[4], 1) << "the query found the action's end point";
    for (const int32_t mode : {0, 4}) {
        object_.userEntry.mode = mode;
        standard = fresh();
        EXPECT_FALSE(CharacterComponent8::PrepareUseRequest(component_, &object_, &standard)) << mode;
    }
    object_.userEntry.mode = 1;
    TargetParamsPair wide = fresh();
    ASSERT_TRUE(CharacterComponent8::PrepareUseRequestWide(component_, &object_, &wide));
    EXPECT_EQ(wide.resourceKey, 0x5e1u);
    EXPECT_EQ(wide.first.position, script->results[0].transform.position);
    EXPECT_EQ(wide.second.position, script->results[0].secondTransform.position);
    EXPECT_EQ(wide.word, 0);
    EXPECT_EQ(wide.objectId, object_.id);
    InteractiveSettings settings;
    settings.bools[0] = {0x8e95374c37a131a0, 1};
    settings.boolCount = 1;
    object_.use.settings = &settings;
    wide = fresh();
    EXPECT_FALSE(CharacterComponent8::PrepareUseRequestWide(component_, &object_, &wide)) << "forbidden";
    EXPECT_TRUE(CharacterComponent8::PrepareUseRequest(component_, &object_, &wide))
        << "the standard ignores it";
    object_.use.settings = nullptr;

    LinkDefinition definition;
    TargetParamsPair alt = fresh();
    alt.objectId = 77;
    EXPECT_FALSE(CharacterComponent8::PrepareUseRequestAlt(component_, &object_, &alt)) << "no definition";
    EXPECT_EQ(alt.objectId, UINT32_MAX) << "the id is emptied first";
    alt.definition = &definition;
    EXPECT_FALSE(CharacterComponent8::PrepareUseRequestAlt(component_, &object_, &alt))
        << "nothing evaluated";
    script->evaluates = true;
    script->evaluated.transform.position = {0.2f, 0.0f, 0.3f, 1.0f};
    script->evaluated.startTime = 0.4f;
    script->applyFailFlags = 1;
    EXPECT_FALSE(CharacterComponent8::PrepareUseRequestAlt(component_, &object_, &alt)) << "flagged unusable";
    script->applyFailFlags = 0;
    script->fits = false;
    EXPECT_FALSE(CharacterComponent8::PrepareUseRequestAlt(component_, &object_, &alt)) << "no fit";
    script->fits = true;
    ASSERT_TRUE(CharacterComponent8::PrepareUseRequestAlt(component_, &object_, &alt));
    EXPECT_EQ(alt.first.position, script->evaluated.transform.position);
    EXPECT_EQ(alt.second.position, script->evaluated.transform.position);
    EXPECT_EQ(alt.startTime, 0.4f);
    EXPECT_EQ(alt.objectId, object_.id);
}

// The exit query carries the data flag, and an end point only when the entry names exits and
// an action: sampled from the request's second transform when it has one.
TEST_F(UseComponent, TheExitQueryMarksAnEndPointOnlyWithExitsAndAnAction) {
    AnimClip action;
    action.key = 0xac1;
    action.tracks[0] = AnimTrack{0x5fed8d7a1d8cf89, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, Quat{}};
    action.trackCount = 1;
    AnimClips::File(&action);
    object_.use.dataFlags = 1;
    component_->objectTransform.position = {1.0f, 0.0f, 0.0f, 1.0f};
    PresentationRecord presentation;
    CharacterComponent8::FillPresentationQuery(component_, nullptr, &object_, &presentation);
    EXPECT_EQ(presentation.checkBytes[3], 1);
    EXPECT_NEAR(presentation.endTransform.position.z, 2.0f, 1e-5f) << "the action's root motion end";
    PresentationRecord query;
    CharacterComponent8::FillExitQuery(component_, &object_, nullptr, &query);
    EXPECT_EQ(query.checkBytes[2], 1);
    EXPECT_EQ(query.checkBytes[3], 0) << "no exit list";

    const uint64_t exits[] = {0xe1, 0xe2, 0xe3};
    kindEntry_.exits = exits;
    kindEntry_.exitCount = 3;
    query = PresentationRecord{};
    CharacterComponent8::FillExitQuery(component_, &object_, nullptr, &query);
    EXPECT_EQ(query.checkBytes[3], 1);
    EXPECT_NEAR(query.endTransform.position.z, 2.0f, 1e-5f);
    EXPECT_NEAR(query.endTransform.position.x, 1.0f, 1e-5f) << "from the object transform";
    component_->useRequest.objectId = object_.id;
    component_->useRequest.options[4] = 1;
    component_->useRequest.second.position = {5.0f, 0.0f, 0.0f, 1.0f};
    CharacterComponent8::FillExitQuery(component_, &object_, nullptr, &query);
    EXPECT_NEAR(query.endTransform.position.x, 5.0f, 1e-5f) << "from the second transform";
    actions_[0].weight = 0.0f;  // nothing to pick
    query = PresentationRecord{};
    CharacterComponent8::FillExitQuery(component_, &object_, nullptr, &query);
    EXPECT_EQ(query.checkBytes[3], 0);

    // Both lists copy at most n keys.
    uint64_t out[4] = {};
    EXPECT_EQ(CharacterComponent8::CopyExitEntries(component_, &object_, out, 2), 2);
    EXPECT_EQ(out[1], 0xe2u);
    EXPECT_EQ(out[2], 0u);
    kindEntry_.primary = exits + 1;
    kindEntry_.primaryCount = 2;
    EXPECT_EQ(CharacterComponent8::CopyPrimaryEntries(component_, &object_, out, 4), 2);
    EXPECT_EQ(out[0], 0xe2u);
    EXPECT_EQ(CharacterComponent8::CopyPrimaryEntries(component_, nullptr, out, 4), 0);
}

// A component copied to another block and relocated there owns its runner at its new place;
// one started for an entity that is not a character sits in state 0 as well.
TEST_F(UseComponent, RelocationMovesTheRunnerAndAnEntityStartSitsInStateZero) {
    alignas(CharacterComponent8) uint8_t moved[sizeof(CharacterComponent8)];
    std::memcpy(moved, static_cast<void*>(component_), sizeof(CharacterComponent8));
    auto* copy = reinterpret_cast<CharacterComponent8*>(moved);
    const ptrdiff_t delta = moved - reinterpret_cast<uint8_t*>(component_);
    copy->Relocate(delta, component_, reinterpret_cast<uint8_t*>(component_) + sizeof(CharacterComponent8));
    EXPECT_EQ(copy->runner.owner, copy);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(copy), 0);
    component_->Relocate(-delta, moved, moved + sizeof(CharacterComponent8));  // back, to be destroyed
    EXPECT_EQ(component_->runner.owner, component_);

    WorldEntity plain;
    CharacterComponent8* other = CharacterComponent8::Create(nullptr);
    ASSERT_NE(other, nullptr);
    other->StartForEntity(&plain, 0);
    EXPECT_TRUE(other->runner.IsRegistered());
    EXPECT_EQ(CharacterComponent8::GetStateIndex(other), 0);
    EXPECT_FALSE(CharacterComponent8::IsEngaged(other));
    delete other;
}

// A mode-3 use with a definition starts where the owner's current clip will have taken it,
// and the use clip's alignment corrects the object transform and the request's second one.
TEST_F(UseComponent, AModeThreeUseStartsWhereTheCurrentClipWillHaveTakenTheOwner) {
    AnimClip walking;  // the clip the owner plays now, half way through
    walking.key = 0x3a1;
    walking.tracks[0] = AnimTrack{0x509903bb65ac341e, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, Quat{}};
    walking.trackCount = 1;
    AnimClips::File(&walking);
    AnimState current{0x777, 0.5f, 0, 1.0f};
    current.clipKey = walking.key;
    animation_->graphB.activeState = &current;
    AnimClip use;
    use.key = 0x5e5;
    use.hasAlignment = 1;
    use.alignment.position = {1.5f, 0.0f, 0.5f, 1.0f};
    AnimClips::File(&use);
    LinkDefinition definition;
    definition.resource = use.key;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.definition = &definition;
    owner_.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};

    object_.userEntry.mode = 1;  // mode 1: no correction
    CharacterComponent8::BeginUse(component_, &object_, request);
    EXPECT_EQ(owner_.transform.position.z, 0.0f);
    EXPECT_EQ(component_->objectTransform.position, object_.world.position);

    object_.userEntry.mode = 3;
    animation_->graphB.activeState = &current;
    CharacterComponent8::BeginUse(component_, &object_, request);
    EXPECT_NEAR(owner_.transform.position.z, 1.0f, 1e-5f) << "the half of the walk still to come";
    EXPECT_EQ(component_->objectTransform.position, use.alignment.position);
    EXPECT_EQ(component_->useRequest.second.position, use.alignment.position);
    animation_->graphB.activeState = nullptr;
}

// The entry's ready check passes once the owner's body is free where it stands, and not
// while a shape blocks it.
TEST_F(UseComponent, TheReadyCheckWaitsWhileTheOwnersBodyIsBlocked) {
    SpatialScene::Clear();
    owner_.transform.position = {5.0f, 0.0f, 5.0f, 1.0f};
    SpatialScene::AddSphere(owner_.transform.position, 1.0f, SceneShapeInfo{nullptr, 0, 0xffffffffu});
    File(H::kEntry, 5.0f);
    Begin();
    Frames(2);
    ASSERT_EQ(CharacterComponent8::GetStateIndex(component_), 3);
    EXPECT_EQ(component_->readyChecked, 0);
    SpatialScene::Clear();
    Frames(1);
    EXPECT_EQ(component_->readyChecked, 1);
}

// The entry's use clip stops early once what remains of it is within the end list's lead; a
// use that need not end after its clip then waits ready in state 1, where the speed factor
// eases back to 1. A new use clears an earlier interrupt.
TEST_F(UseComponent, TheEntryEndsByItsEndListAndWaitsReadyWithoutTheEndAfterClipFlag) {
    File(H::kEntryWithMotion, 1.0f);
    kindEntry_.hasEndList = 1;
    kindEntry_.endLeads[0] = 0.05f;
    kindEntry_.endLeads[1] = 0.35f;
    LinkDefinition definition;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.definition = &definition;  // with a definition a mode-1 use need not end after its clip
    component_->flags |= CharacterComponent8::kInterrupted;
    CharacterComponent8::BeginUse(component_, &object_, request);
    EXPECT_FALSE(CharacterComponent8::IsInterrupted(component_));
    ASSERT_EQ(component_->useChannel.key, H::kEntryWithMotion);
    ASSERT_EQ(component_->flags & CharacterComponent8::kEndAfterClip, 0);
    Frames(5);  // 0.5 s played: 0.5 s left, above the larger lead
    EXPECT_EQ(component_->useChannel.status, AnimRequest::kPlaying);
    Frames(2);  // 0.3 s left: within it
    EXPECT_NE(component_->useChannel.status, AnimRequest::kPlaying);
    Frames(1);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 1);
    AnimationComponent::GetPoseRecord(animation_)->speed = 0.5f;
    Frames(1);
    EXPECT_GT(AnimationComponent::GetPoseRecord(animation_)->speed, 0.5f);
}

// Animating the state applies a switch asked for inside the state's own update; the owner's
// clock is the one its entity reads.
TEST_F(UseComponent, AnimatingTheStateAppliesAPendingSwitchAndTheClockIsTheOwners) {
    EXPECT_EQ(CharacterComponent8::GetOwnerClock(component_), &clock_);
    component_->ticking = 1;  // as inside the state's update: the switch waits
    CharacterComponent8::SwitchToState(component_, 6);
    component_->ticking = 0;
    ASSERT_EQ(CharacterComponent8::GetStateIndex(component_), 0);
    CharacterComponent8::AnimateState(component_, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 6);
    EXPECT_EQ(CharacterComponent8::ForwardToState(component_, 1.0f, 2.0f, 3.0f), Vec4{});
    CharacterComponent8* unstarted = CharacterComponent8::Create(nullptr);
    EXPECT_EQ(CharacterComponent8::GetOwnerClock(unstarted), nullptr);
    EXPECT_EQ(CharacterComponent8::ForwardToState(unstarted, 1.0f, 2.0f, 3.0f), Vec4{}) << "no state";
    CharacterComponent8::AnimateState(unstarted, 0.0f, 0.0f, 0.0f);  // no runner: nothing
    delete unstarted;
}

// A use begins only on an interactive entity, copies the entry's two flag bytes and plays its
// motion entry with flags word 3; its end carries the interrupt's or the path's resource.
TEST_F(UseComponent, BeginningAndEndingCarryTheEntrysFlagsAndResources) {
    object_.kind = 0;
    Begin();
    EXPECT_EQ(CharacterComponent8::GetStateIndex(component_), 0) << "not an interactive entity";
    EXPECT_EQ(component_->usedObjectId, ObjectId::kNone);
    object_.kind = EngineObject::kPairKind;

    kindEntry_.flags[0] = 0;
    kindEntry_.flags[1] = 1;
    LinkDefinition definition;
    definition.byte = 1;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.definition = &definition;
    request.resourceKey = 0xb0;
    AnimClip bounded;  // its blends may last at most 0.05 s
    bounded.key = 0xb0;
    bounded.blendBound = 0.05f;
    AnimClips::File(&bounded);
    object_.use.dataFlags = 1;
    animation_->linkPose.speed = 0.3f;
    CharacterComponent8::BeginUse(component_, &object_, request);
    EXPECT_FALSE(CharacterComponent8::GetEntryFlag0(component_));
    EXPECT_TRUE(CharacterComponent8::GetEntryFlag1(component_));
    EXPECT_EQ(component_->useChannel.key, H::kEntryWithMotion);
    EXPECT_EQ(component_->useChannel.flagsWord, 3u);
    EXPECT_NE(component_->flags & CharacterComponent8::kObjectDataFlag, 0) << "the object's data flag";
    EXPECT_EQ(animation_->carriedFlag, 1) << "the definition's byte";
    EXPECT_EQ(component_->useChannel.blendIn, 0.05f);
    EXPECT_EQ(component_->useChannel.blendOut, 0.05f);
    EXPECT_EQ(animation_->linkPose.speed, 1.0f) << "no reference velocity: at least the normal speed";
    object_.use.dataFlags = 0;
    definition.byte = 0;
    CharacterComponent8::BeginUse(component_, &object_, request);
    EXPECT_EQ(component_->flags & CharacterComponent8::kObjectDataFlag, 0);
    EXPECT_EQ(animation_->carriedFlag, 0);

    // A changed state with an interrupt entry carries the interrupt's resource.
    TargetParams params;
    TargetParams::Init(&params);
    kindEntry_.hasInterrupt = 1;
    kindEntry_.interruptResource = 0x1e1;
    kindEntry_.interruptTiming[0] = 0.15f;
    kindEntry_.interruptTiming[1] = 0.35f;
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    component_->startStateCode = 12345;
    component_->notice.kind = 99;
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(animation_->carriedResource, 0x1e1u);
    EXPECT_EQ(component_->useChannel.blendIn, 0.15f);
    EXPECT_EQ(component_->useChannel.blendOut, 0.35f);
    EXPECT_EQ(component_->useChannel.flagsWord, 1u);
    EXPECT_EQ(component_->notice.kind, 3) << "the notice returns to its defaults";
    // Interrupted as well as changed: the default exit.
    CharacterComponent8::BeginUse(component_, &object_, request);
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    component_->startStateCode = 12345;
    component_->flags |= CharacterComponent8::kInterrupted;
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kDefaultExit);

    // The exit by path carries the path's resource with its flag.
    CharacterComponent8::BeginUse(component_, &object_, request);
    const uint64_t exits[] = {0xe1};
    kindEntry_.exits = exits;
    kindEntry_.exitCount = 1;
    LinkQuery::Script()->findsPath = true;
    LinkQuery::Script()->pathEntry.resource = 0x9a7;
    LinkQuery::Script()->pathEntry.carriedFlag = 1;
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kPathExit);
    EXPECT_EQ(animation_->carriedResource, 0x9a7u);
    EXPECT_EQ(animation_->carriedFlag, 1);
}

// With the object's owner entity live: a definition without owner clips plays nothing on the
// object channel, and an end without an owner clip releases the object from its user.
TEST_F(UseComponent, TheObjectsOwnerPlaysOnlyClipsTheDefinitionNamesAndIsReleasedAtTheEnd) {
    UseOwner objectOwner;
    AnimationComponent* ownerAnimation = Entity::CreateAnimationComponent(&objectOwner);
    object_.use.owner = objectOwner.GetHandle();
    ASSERT_NE(object_.use.owner.Resolve(), nullptr);
    LinkDefinition definition;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.definition = &definition;
    CharacterComponent8::BeginUse(component_, &object_, request);
    EXPECT_NE(component_->objectChannel.status, AnimRequest::kPlaying) << "no owner clip named";
    object_.use.user = &owner_;
    TargetParams params;
    TargetParams::Init(&params);
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    AnimRequest::Play(&component_->objectChannel, ownerAnimation, 0x0c1, params, 0);
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(object_.use.user, nullptr) << "released";
    EXPECT_NE(component_->objectChannel.status, AnimRequest::kPlaying) << "the owner's clip stops";
}

// A use tells everyone who keeps track of the object: its owner entity (or, without one, the
// entity the user carries for the entry) hears the use begin, the usage tracker and the data
// component learn who uses it, and the object is marked used unless its own test says not to.
TEST_F(UseComponent, AUseTellsTheObjectsOwnerItsTrackerAndItsDataComponent) {
    UsageTracker tracker;
    ObjectData data;
    object_.use.tracker = &tracker;
    object_.use.dataComponent = &data;
    FamilyAEntityBase carried;
    owner_.attachedHelper = carried.GetHandle();
    Begin();
    EXPECT_EQ(component_->engagedEntity.Resolve(), nullptr) << "an entry without a key names no entity";
    object_.use.usedMarks = 0;
    tracker = UsageTracker{};
    data = ObjectData{};
    carried.nameHash = 0x7e7;
    kindEntry_.key = 0x7e7;

    Begin();
    EXPECT_EQ(tracker.uses, 1u);
    EXPECT_EQ(tracker.lastUser, &owner_);
    EXPECT_EQ(tracker.sessions, 1);
    EXPECT_EQ(data.user.Resolve(), &owner_);
    EXPECT_EQ(data.notices, 1u);
    EXPECT_EQ(object_.use.usedMarks, 1);
    EXPECT_EQ(component_->engagedEntity.Resolve(), &carried) << "the carried entity stands in";
    EXPECT_EQ(carried.useNotices, 1u);
    EXPECT_EQ(carried.userBinds, 1u);
    EXPECT_EQ(carried.boundUser.Resolve(), &owner_);

    TargetParams params;
    TargetParams::Init(&params);
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(data.ends, 1u);
    EXPECT_EQ(data.user.Resolve(), nullptr);
    EXPECT_EQ(tracker.sessions, 0);
    EXPECT_EQ(object_.use.usedMarks, 2);

    // The object's own owner comes first; the object's test keeps the use from marking it.
    FamilyAEntityBase objectOwner;
    object_.use.owner = objectOwner.GetHandle();
    object_.use.skipsUseMark = 1;
    Begin();
    EXPECT_EQ(component_->engagedEntity.Resolve(), &objectOwner);
    EXPECT_EQ(objectOwner.useNotices, 1u);
    EXPECT_EQ(carried.useNotices, 1u);
    EXPECT_EQ(object_.use.usedMarks, 2);
    object_.use.owner = EntityHandle{};

    // An action played at the object tells the data component too, once the action gate lets
    // it: not while the use clip plays.
    CharacterComponent8::PlayUseAction(component_, actions_[0], true);
    EXPECT_EQ(data.notices, 2u);
    EXPECT_NE(component_->useChannel.key, H::kActionLoop);
    AnimRequest::Stop(&component_->useChannel, animation_);
    const uint32_t clears = animation_->graphB.layerClears;
    CharacterComponent8::PlayUseAction(component_, actions_[0], true);
    EXPECT_EQ(data.notices, 3u);
    EXPECT_EQ(component_->useChannel.key, H::kActionLoop);
    EXPECT_EQ(animation_->graphB.layerClears, clears + 1);
}

// A use that ends because the owner's state changed runs the engine's hook of the owner's
// attached record, once, and only when the entry lets the change release the object.
TEST_F(UseComponent, AChangedStateRunsTheAttachedRecordsHook) {
    static int hooks = 0;
    static WorldEntity* hookedOwner = nullptr;
    hooks = 0;
    CharacterAttachedRecord record{0x1};
    record.useChangedHook = [](const CharacterAttachedRecord*, WorldEntity* owner) {
        ++hooks;
        hookedOwner = owner;
    };
    owner_.attachedRecord = &record;
    TargetParams params;
    TargetParams::Init(&params);
    const auto endChanged = [&](bool changed) {
        Begin();
        AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
        if (changed) component_->startStateCode = 12345;
        CharacterComponent8::EndUse(component_, nullptr);
    };
    endChanged(false);
    EXPECT_EQ(hooks, 0);
    endChanged(true);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(hookedOwner, &owner_);
    kindEntry_.releaseOnChange = 0;
    endChanged(true);
    EXPECT_EQ(hooks, 1);
    owner_.attachedRecord = nullptr;
}

// An exit by path takes the entry's timing and motion, continues the action's clip when the
// entry asks it, and lets the object's owner play the entry's clip with it, leaving the release
// to the update; in a session of mode 3 an interrupted use first sets the owner's mode.
TEST_F(UseComponent, AnExitByPathCarriesItsTimingMotionAndTheOwnersClip) {
    UseOwner objectOwner;
    Entity::CreateAnimationComponent(&objectOwner);
    object_.use.owner = objectOwner.GetHandle();
    object_.use.user = &owner_;
    File(H::kPathExit, 2.0f);
    LinkScript* script = LinkQuery::Script();
    script->findsPath = true;
    script->pathEntry.resource = H::kPathExit;
    script->pathEntry.hasTiming = 1;
    script->pathEntry.timing[0] = 0.4f;
    script->pathEntry.timing[1] = 0.6f;
    script->pathEntry.threshold = 0.5f;
    static const int kMotion = 0;
    script->pathEntry.motionRecord = &kMotion;
    script->pathEntry.ownerClip = 0xc11;
    kindEntry_.exits = &actions_[0].resource;
    kindEntry_.exitCount = 1;
    kindEntry_.continueClip = 1;
    Begin();
    component_->currentAction.blend = 0.5f;
    TargetParams params;
    TargetParams::Init(&params);
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    AnimState* state = AnimGraph::GetCurrentState(&animation_->graphB);
    ASSERT_NE(state, nullptr);
    state->clipDuration = 2.0f;
    state->normalisedTime = 0.9f;  // 1.8 s of 2.0: 0.3 s past the blend's start at 1.5 s

    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kPathExit);
    EXPECT_FLOAT_EQ(component_->useChannel.startTime, 0.3f / 2.0f);
    EXPECT_EQ(component_->useChannel.blendIn, 0.4f);
    EXPECT_EQ(component_->useChannel.blendOut, 0.6f);
    EXPECT_EQ(component_->useChannel.motionRecord, &kMotion);
    EXPECT_EQ(component_->useChannel.motionRate, 0.5f) << "the exit threshold";
    EXPECT_EQ(component_->objectChannel.motionRecord, &kMotion);
    EXPECT_EQ(component_->objectChannel.key, 0xc11u);
    EXPECT_EQ(component_->objectChannel.status, AnimRequest::kPlaying) << "the update releases the object";

    // Without continuing and without a motion, the exit starts at 0 and refreshes both channels.
    kindEntry_.continueClip = 0;
    script->pathEntry.motionRecord = nullptr;
    script->pathEntry.ownerClip = 0;
    Begin();
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    AnimRequest::Play(&component_->objectChannel, Entity::GetAnimationComponent(&objectOwner), 0xc12, params,
                      0);
    const uint32_t refreshes = component_->objectChannel.refreshes;
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.startTime, 0.0f);
    EXPECT_EQ(component_->objectChannel.refreshes, refreshes + 1);
    EXPECT_NE(component_->objectChannel.status, AnimRequest::kPlaying) << "released at once";

    // An exit clip of no length starts the continued exit at 0; the moving exit takes the
    // owner's move mode into the notice.
    File(0x7a7, 0.0f);
    script->pathEntry.resource = 0x7a7;
    script->pathEntry.exitFlag = 1;
    kindEntry_.continueClip = 1;
    Begin();
    component_->currentAction.blend = 0.5f;
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    state = AnimGraph::GetCurrentState(&animation_->graphB);
    state->clipDuration = 2.0f;
    state->normalisedTime = 0.9f;
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.startTime, 0.0f);
    EXPECT_EQ(component_->notice.kind, Locomotion::GetCurrentMoveMode(&owner_));
    // Without an exit list there is no path to ask for.
    kindEntry_.exitCount = 0;
    Begin();
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(component_->useChannel.key, H::kDefaultExit);

    SetSessionMode(3);
    Begin();
    AnimRequest::Play(&component_->useChannel, animation_, H::kActionLoop, params, 0);
    component_->startStateCode = 12345;
    CharacterComponent8::EndUse(component_, nullptr);
    EXPECT_EQ(owner_.modeCode, 2);
    SetSessionMode(0);
    object_.use.owner = EntityHandle{};
}

}  // namespace
