/*
 * Sets up small scenes on a flat floor, with an owner at the origin, a player and sometimes movers
 * or a crowd, and asks the component once or twice to choose a step. The fixture files the floor,
 * the clips and the player in global registries, ComponentFor then attaches a component to the
 * owner, and ChooseAndStartStep reads the scene from there. The outcome is read from the step
 * channel, the reaction mask, the owner's look target and its disturbance count. Because the scene
 * is global, TearDown has to clear it before the next test or case builds its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/character_component17.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/motion/mover_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/platform/session.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "targeting/look/target_request.h"

namespace {

// Names the track that carries a clip's displacement.
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;

struct ComponentDeleter {
    void operator()(CharacterComponent17* component) const { delete component; }
};

// A character standing at a point of the surface, facing +z.
template <typename Base>
class Standing : public Base {
public:
    // The base class depends on the template parameter, so its members have to be reached through
    // this. The surface location is set from the same point, so that it agrees with the position.
    explicit Standing(const Vec4& at) {
        this->transform.position = Vec4{at.x, at.y, at.z, 1.0f};
        this->navigationLocation = LocationRef::FromPoint(at);
    }
};

// A mover the registry files, with its motion.
class Mover : public WorldEntity {
public:
    // Filed before its motion is set, since the motion belongs to the registry's entry.
    Mover(const Vec4& at, const Vec4& motion) {
        transform.position = Vec4{at.x, at.y, at.z, 1.0f};
        MoverRegistry::Add(this, MoverEntry::kActive);
        MoverRegistry::SetMotion(this, motion);
    }
    // Takes the entry out, so the registry holds no pointer to a mover that went out of scope in
    // the middle of a test.
    ~Mover() override { MoverRegistry::Remove(this); }
};

// An open floor, four step clips that each move a metre (front, back and the two sides, as
// the owner's frame sees them), and a player.
class StepChoiceTest : public ::testing::Test {
public:
    void SetUp() override {
        // The two corners span 40 by 40 metres, far more than a one-metre step needs in any
        // direction.
        ASSERT_NE(NavMesh::AddArea({-20, -1, -20, 1}, {20, 1, 20, 1}), nullptr);
        // In the order of kClipNames: index 0 is front, 1 is back, and 2 and 3 are the sides.
        // Later checks rely on these indexes.
        const Vec4 moves[CharacterComponent17::kClipCount] = {
            {0, 0, 1, 0}, {0, 0, -1, 0}, {1, 0, 0, 0}, {-1, 0, 0, 0}};
        for (int32_t i = 0; i < CharacterComponent17::kClipCount; ++i) {
            clips_[i].key = CharacterComponent17::kClipNames[i];
            clips_[i].duration = 1.0f;
            clips_[i].tracks[0].name = kRootTrack;
            clips_[i].tracks[0].displacement = moves[i];
            clips_[i].trackCount = 1;
            // The registry gets a pointer to a fixture member, so it has to be reset before the
            // fixture is destroyed.
            AnimClips::File(&clips_[i]);
        }
        SetLocalPlayerRecord(&player_);
        // The step counter is global and would otherwise include steps from earlier tests.
        Entity::ResetStepsStarted();
    }
    // Undoes what SetUp filed. One test also calls the pair between its cases to get a fresh
    // scene.
    void TearDown() override {
        SetLocalPlayerRecord(nullptr);
        AnimClips::Reset();
        NavMesh::Reset();
        MoverRegistry::Reset();
        Entity::ForgetAnimStartNotices();
        Entity::ResetStepsStarted();
    }

    // A component for the owner with its clips refreshed.
    std::unique_ptr<CharacterComponent17, ComponentDeleter> ComponentFor(WorldEntity* owner) {
        // An owner that already has an animation component keeps it.
        if (Entity::GetAnimationComponent(owner) == nullptr) Entity::CreateAnimationComponent(owner);
        std::unique_ptr<CharacterComponent17, ComponentDeleter> component(CharacterComponent17::Create());
        component->Start(owner, 0);
        AnimationComponent* animation = Entity::GetAnimationComponent(owner);
        for (ResourceRef& clip : component->clips) {
            // The result is copied at once, because this temporary lasts for a single pass. Clips
            // have to be filed or removed before this point for the component to see the change.
            ResourceRef refreshed;
            clip = *AnimationComponent::RefreshResourceRef(animation, &refreshed, clip);
        }
        return component;
    }

    // The player walks from `from` to `to`, passing through.
    void PlayerWalks(const Vec4& from, const Vec4& to) {
        player_.position = Vec4{from.x, from.y, from.z, 1.0f};
        player_.destination = Vec4{to.x, to.y, to.z, 1.0f};
        // Half the path per second: from z = 3 to z = -3 is -6 metres, so the velocity is -3 and
        // the walk takes two seconds.
        player_.velocity = (to - from) * 0.5f;
    }

    ScopedAssertThrow assertThrow_;
    AnimClip clips_[CharacterComponent17::kClipCount];
    LocalPlayerRecord player_{0};
};

TEST_F(StepChoiceTest, APlayerWalkingThroughMakesTheOwnerStepToTheSideAndTheSameSceneGivesTheSameStep) {
    Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
    auto component = ComponentFor(&owner);
    // The straight path passes 0.2 metres beside the owner, close enough to need a step.
    PlayerWalks(Vec4{0.2f, 0, 3, 1}, Vec4{0.2f, 0, -3, 1});

    ASSERT_TRUE(component->ChooseAndStartStep(&owner));
    EXPECT_TRUE(component->IsStepPlaying());
    EXPECT_EQ(component->reactionMask, CharacterComponent17::kReactsToPlayer);
    EXPECT_EQ(Entity::CountStepsStarted(), 1u);
    EXPECT_EQ(Entity::CountAnimStartNotices(&owner), 1);
    EXPECT_EQ(owner.targetRequest.kind, TargetKind::DistinguishedCharacter)
        << "the owner looks at the player";
    // The step ends across the player's path, not along it: the clip carried is a side clip.
    const Transform start = component->channel.target;
    const uint64_t carried = Entity::GetAnimationComponent(&owner)->carriedResource;
    EXPECT_TRUE(carried == CharacterComponent17::kClipNames[2] ||
                carried == CharacterComponent17::kClipNames[3]);
    const Vec4 firstStart = start.position;
    const Quat firstTurn = start.rotation;

    // Brings the component back to where it was before the step. With the player still in the
    // mask, the second call would skip it.
    component->channel.status = AnimRequest::kIdle;
    component->reactionMask = 0;
    ASSERT_TRUE(component->ChooseAndStartStep(&owner));
    // Compared exactly and not within a tolerance: the same scene must give the same numbers.
    EXPECT_EQ(component->channel.target.position, firstStart);
    EXPECT_EQ(component->channel.target.rotation.y, firstTurn.y) << "no randomness";
    EXPECT_EQ(component->channel.target.rotation.w, firstTurn.w);
}

TEST_F(StepChoiceTest, HeadingsStayBlockedWithoutTheirClipOrWithoutRoomToStep) {
    // Each case spoils one part of a scene that would otherwise lead to a step. The lambdas
    // capture nothing, so that they convert to plain function pointers, and get the fixture as an
    // argument.
    const struct {
        const char* what;
        void (*spoil)(StepChoiceTest*);
    } cases[] = {
        {"no clip resolves",
         [](StepChoiceTest*) {
             for (uint64_t name : CharacterComponent17::kClipNames) AnimClips::Remove(name);
         }},
        {"the clips barely move",
         [](StepChoiceTest* t) {
             for (AnimClip& clip : t->clips_)
                 clip.tracks[0].displacement = clip.tracks[0].displacement * 0.01f;
         }},
        {"the floor ends short of every step",
         [](StepChoiceTest*) {
             NavMesh::Reset();
             NavMesh::AddArea({-0.4f, -1, -0.4f, 1}, {0.4f, 1, 0.4f, 1});
         }},
        {"no local player", [](StepChoiceTest*) { SetLocalPlayerRecord(nullptr); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Runs before the component is made, so a removed clip is already gone when the clip
        // references are refreshed.
        k.spoil(this);
        Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
        auto component = ComponentFor(&owner);
        PlayerWalks(Vec4{0.2f, 0, 3, 1}, Vec4{0.2f, 0, -3, 1});
        EXPECT_FALSE(component->ChooseAndStartStep(&owner));
        EXPECT_FALSE(component->IsStepPlaying());
        EXPECT_EQ(component->reactionMask, 0u) << "no threat is weighed without a free heading";
        EXPECT_EQ(owner.targetRequest.kind, TargetKind::Idle);
        // Clears and rebuilds the whole scene, which also restores the displacements that one case
        // scaled down.
        TearDown();
        SetUp();
    }
}

TEST_F(StepChoiceTest, AStillPlayerComesAfterTheMoversAndAMovingOneBeforeThem) {
    // A mover crossing close in front, and the player close by: the first accepted threat
    // decides what the owner looks at (the player itself, or a point of the mover's path).
    for (const bool playerMoves : {true, false}) {
        SCOPED_TRACE(playerMoves ? "moving player" : "still player");
        Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
        auto component = ComponentFor(&owner);
        // At 6 metres per second from x = -3, it is in front of the owner after half a second, 0.3
        // metres away.
        Mover mover(Vec4{-3, 0, 0.3f, 1}, Vec4{6, 0, 0, 0});
        if (playerMoves) {
            PlayerWalks(Vec4{0.2f, 0, 3, 1}, Vec4{0.2f, 0, -3, 1});
        } else {
            // About 0.42 metres from the owner, with its destination where it stands, so it is
            // going nowhere.
            player_.position = Vec4{0.3f, 0, 0.3f, 1};
            player_.destination = player_.position;
            player_.velocity = Vec4{};
            player_.activity = 1.0f;  // active, so relevant while still
        }
        component->ChooseAndStartStep(&owner);  // the two together may leave no heading free
        const TargetRequest& look = owner.targetRequest;
        // The look target shows which threat was weighed first, even when no step could be
        // started.
        EXPECT_EQ(look.kind, playerMoves ? TargetKind::DistinguishedCharacter : TargetKind::LocalPoint);
        // Both bits are set in either order: the mask notes each threat seen, not just the one
        // that decided.
        EXPECT_EQ(component->reactionMask,
                  CharacterComponent17::kReactsToPlayer | CharacterComponent17::kReactsToMover);
    }
}

TEST_F(StepChoiceTest, APlayerWithoutADestinationIsPredictedAlongItsMotionOnTheSurface) {
    const struct {
        const char* what;
        Vec4 velocity;
        bool steps;
    } cases[] = {
        {"walking at the owner", {0, 0, -3, 0}, true},
        {"walking away", {0, 0, 3, 0}, false},
    };
    for (const auto& k : cases) {
        Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
        auto component = ComponentFor(&owner);
        player_.position = Vec4{0.2f, 0, 2, 1};
        // Without a destination, the prediction follows the surface from this location, so it has
        // to match the position.
        player_.location = LocationRef::FromPoint(player_.position);
        // Marks the destination as unknown; a zero vector would be a real point, the owner's own
        // place.
        player_.destination = kUnsetVector;
        // At 3 metres per second from z = 2, the player passes the owner after about 0.67 seconds
        // in the first case and moves away from it in the second.
        player_.velocity = player_.motion = k.velocity;
        EXPECT_EQ(component->ChooseAndStartStep(&owner), k.steps) << k.what;
    }
}

TEST_F(StepChoiceTest, WhileReactingToThePlayerItIsNotSteppedFromAgain) {
    Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
    auto component = ComponentFor(&owner);
    PlayerWalks(Vec4{0.2f, 0, 3, 1}, Vec4{0.2f, 0, -3, 1});
    // The state of a running step is written by hand, so the step count below starts at zero.
    component->channel.status = AnimRequest::kPlaying;  // a step plays: the component reacts
    component->reactionMask = CharacterComponent17::kReactsToPlayer;
    EXPECT_FALSE(component->ChooseAndStartStep(&owner));
    EXPECT_EQ(Entity::CountStepsStarted(), 0u);
    // The channel still says playing, so the mask bit alone makes the difference between the two
    // calls.
    component->reactionMask = 0;
    EXPECT_TRUE(component->ChooseAndStartStep(&owner)) << "let go of, the player is stepped from again";
}

TEST_F(StepChoiceTest, AnIrrelevantPlayerIsSeenButNotSteppedFrom) {
    Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
    auto component = ComponentFor(&owner);
    player_.position = Vec4{0.5f, 0, 0.5f, 1};  // still, idle, beyond the relevance distance
    player_.destination = player_.position;
    EXPECT_FALSE(CharacterComponent17::IsPlayerRelevant(&owner, &player_));
    // Being seen and being stepped from are separate: the bit is set below although no step
    // starts.
    EXPECT_FALSE(component->ChooseAndStartStep(&owner));
    EXPECT_EQ(component->reactionMask, CharacterComponent17::kReactsToPlayer) << "seen within its radius";
    EXPECT_EQ(owner.disturbances, 0u);
}

TEST_F(StepChoiceTest, PlayerRelevance) {
    Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
    // The last three rows each change one thing in the still, idle and far row, so each shows that
    // its own condition is enough.
    const struct {
        const char* what;
        uint64_t kind;
        Vec4 velocity;
        float activity;
        Vec4 at;
        bool relevant;
    } cases[] = {
        {"still, idle and close", 0, {}, 0.0f, {0.3f, 0, 0, 1}, true},
        {"still, idle and far", 0, {}, 0.0f, {3, 0, 0, 1}, false},
        {"far but moving", 0, {1, 0, 0, 0}, 0.0f, {3, 0, 0, 1}, true},
        {"far but active", 0, {}, 0.5f, {3, 0, 0, 1}, true},
        {"far, of the special kind", CharacterComponent17::kSpecialPlayerKind, {}, 0.0f, {3, 0, 0, 1}, true},
    };
    for (const auto& k : cases) {
        LocalPlayerRecord player{0};
        player.kind = k.kind;
        player.velocity = k.velocity;
        player.activity = k.activity;
        player.position = k.at;
        EXPECT_EQ(CharacterComponent17::IsPlayerRelevant(&owner, &player), k.relevant) << k.what;
    }
    // A missing player is simply not relevant, so callers need no check of their own.
    EXPECT_FALSE(CharacterComponent17::IsPlayerRelevant(&owner, nullptr));
}

TEST_F(StepChoiceTest, AVariantCHemmedInByAMoverReactsToTheDisturbanceButNeverForThePlayer) {
    // A narrow corridor along z: only the front and back steps fit, and a threat coming down
    // the corridor clears both.
    NavMesh::Reset();
    // The corridor is 0.6 metres wide, so a one-metre step to either side would leave the floor.
    ASSERT_NE(NavMesh::AddArea({-0.3f, -1, -20, 1}, {0.3f, 1, 20, 1}), nullptr);
    for (const bool fromPlayer : {false, true}) {
        SCOPED_TRACE(fromPlayer ? "player" : "mover");
        Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
        auto component = ComponentFor(&owner);
        // Made in one case alone, since building a mover already files it in the registry.
        std::unique_ptr<Mover> mover;
        if (fromPlayer) {
            PlayerWalks(Vec4{0, 0, 3, 1}, Vec4{0, 0, -3, 1});
        } else {
            // Far off, still and idle, so the mover is the one threat in this case.
            player_.position = Vec4{10, 0, 10, 1};
            player_.destination = player_.position;
            mover = std::make_unique<Mover>(Vec4{0, 0, 3, 1}, Vec4{0, 0, -6, 0});
        }
        EXPECT_FALSE(component->ChooseAndStartStep(&owner));
        // Neither case starts a step; the disturbance tells them apart, raised once for the mover
        // and not at all for the player.
        EXPECT_EQ(owner.disturbances, fromPlayer ? 0u : 1u);
        if (!fromPlayer) {
            // The mover comes from z = 3, so the direction has to point to positive z.
            EXPECT_GT(owner.lastDisturbance.z, 0.0f) << "towards where the mover comes from";
        }
    }
}

TEST_F(StepChoiceTest, At32NearbyCharactersTheWalkStopsAndTheProbesStayBounded) {
    Standing<CharacterVariantC> owner(Vec4{0, 0, 0, 1});
    auto component = ComponentFor(&owner);
    PlayerWalks(Vec4{0.2f, 0, 3, 1}, Vec4{0.2f, 0, -3, 1});
    std::vector<std::unique_ptr<Standing<CharacterVariantC>>> others;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots;
    for (int32_t i = 0; i < 40; ++i) {
        // Spreads the row from x = -2.5 to 2.6. The last five of the 40 reuse the first five
        // places, so there are more characters than the limit of 32.
        const float x = -2.5f + 0.15f * static_cast<float>(i % 35);
        others.push_back(std::make_unique<Standing<CharacterVariantC>>(Vec4{x, 0, 1.5f, 1}));
        snapshots.push_back(std::make_unique<CharacterSnapshot>());
        // The character gets a plain pointer; the snapshots vector keeps ownership.
        others.back()->attachedState = snapshots.back().get();
    }
    // The query counter is a running total, so the probes of this one call are the difference.
    const uint64_t before = NavRayQueries::Count();
    component->ChooseAndStartStep(&owner);
    const uint64_t probes = NavRayQueries::Count() - before;
    // The owner stands (no look-ahead) and the player's destination is its prediction (no
    // player probes): the headings and three for each of the first 32 characters.
    EXPECT_EQ(probes, 36u + 3u * 32u);
    // The snapshots are declared after the characters and destroyed before them, so the pointers
    // are cleared first.
    for (auto& other : others) other->attachedState = nullptr;
}

}  // namespace
