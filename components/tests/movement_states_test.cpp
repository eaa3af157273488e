/*
 * Checks how the movement component's current state changes its answers: which direction counts as
 * forward, which action mode a turn takes, which graph nodes are aligned to the steering, and what
 * speed a clip state reports. The tests are tables of cases: Enter puts a component in a state,
 * the case's values are written straight into the component, the owner or the graph, the answer is
 * checked, and the component goes back to idle. These objects are shared by the cases of a test,
 * so each pass also undoes what it set.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "components/movement_actions.h"
#include "components/tests/movement_fixture.h"
#include "engine/animation/motion_record.h"
#include "engine/animation/root_motion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_draw_interface.h"

namespace {

using C0 = CharacterComponent0;
using namespace Movement;

// Yields the rotation that turns +z toward (x, 0, z) with +y up; (0, 1) therefore keeps the
// default facing and (0, -1) is a half turn.
Quat FacingAlong(float x, float z) {
    Quat q;
    Quat::FromDirection(&q, Vec4{x, 0.0f, z, 0.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    return q;
}

// A component whose action-mode choice a test counts and whose keep-mode test it sets.
class CountingMovement : public CharacterComponent0 {
public:
    // Answers mode 1 whatever is asked, so a test can name the variant set that must follow, and
    // notes the call and its argument.
    int32_t ChooseActionMode(bool checkTarget) override {
        ++choices;
        choseWithTarget = checkTarget;
        return 1;
    }
    bool KeepsMode() const override { return keeps; }
    bool PassesEnd() const override { return passesEnd; }
    int32_t choices = 0;
    bool passesEnd = false;
    bool choseWithTarget = false;
    bool keeps = false;
};

enum class StateKind { kIdle, kStart, kModeChange, kSelectedAction, kClipAction, kNone };

const char* NameOf(StateKind kind) {
    switch (kind) {
        case StateKind::kIdle:
            return "idle";
        case StateKind::kStart:
            return "start";
        case StateKind::kModeChange:
            return "mode change";
        case StateKind::kSelectedAction:
            return "selected action";
        case StateKind::kClipAction:
            return "clip action";
        case StateKind::kNone:
            return "no state";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new kind lacks a name.
    return "";
}

class MovementStatesTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        // A second component on the same character as the fixture's own. It is deleted in TearDown
        // before the base deletes the character it is attached to.
        counting = new CountingMovement;
        ASSERT_TRUE(C0::OnAttach(counting, character));
        nodeData.heading = 90.0f;
        node.data = &nodeData;
    }
    void TearDown() override {
        Entity::ForgetTransitionRecord(character);
        // The graph points at the member played, so the pointer is dropped before the member is
        // destroyed.
        animation.graph.activeState = nullptr;
        animation.graph.blocked = 0;
        delete counting;
        MovementFixture::TearDown();
    }

    // Puts `c` in the state, its action playing on the graph's node `played` where it has one.
    void Enter(C0* c, StateKind kind, uint32_t selectionFlags = 0) {
        animation.graph.blocked = 1;  // an action plays while the graph holds it
        // The graph reads played through this pointer; a test changes the running action's time or
        // clip by writing to that member.
        animation.graph.activeState = &played;
        switch (kind) {
            case StateKind::kIdle:
                C0::EnterIdle(c);
                break;
            case StateKind::kStart: {
                // A start the owner's motion record still matches, far from its end.
                MotionRecord record;
                record.mode = 1;
                record.serial = 1;
                Entity::SetTransitionRecord(character, record);
                C0::EnterStart(c, &record);
                break;
            }
            case StateKind::kModeChange: {
                const uint64_t graphState = kModeChangeStateA;
                StateRunner::SwitchTo(&c->runner, &MovementStates::kMotionModeChange, &graphState,
                                      sizeof(graphState));
                break;
            }
            case StateKind::kSelectedAction: {
                SelectionResult result;
                result.flags = selectionFlags;
                C0::EnterSelectedAction(c, result);
                break;
            }
            case StateKind::kClipAction: {
                ClipActionParams params;
                params.clip = kClips[0];
                StateRunner::SwitchTo(&c->runner, &MovementStates::kClipAction, &params, sizeof(params));
                break;
            }
            case StateKind::kNone:
                StateRunner::Stop(&c->runner);
                break;
        }
        // Shared by the branches, so that the state asked for is the current one when Enter
        // returns and the caller may then overwrite the component's fields.
        StateRunner::Sync(&c->runner);
    }

    CountingMovement* counting = nullptr;
    AnimNodeData nodeData;
    AnimNode node;
    AnimState played{0x51, 0.0f, 0, 1.0f};
};

// The direction each state regards as forward. Standing: the owner's overridden direction
// (marked where it stands); else, with the end reached or no path, the target facing while
// the end mode is 0 or the request a turn; else the owner's facing unless it steers in a plain
// mode. Starting or moving: the steering while it steers or a move waits (unless it passes the
// end); else the target facing with a ready path or an orienting request's first flag; else
// the owner's facing. The other states: the owner's facing.
TEST_F(MovementStatesTest, EachStateRegardsItsOwnDirectionAsForward) {
    // Where a case expects the answer to come from. Each source is given a direction of its own
    // below: +x for the override, -z for the target, +z for the owner and -x for the steering, so
    // a wrong source cannot pass for the right one.
    enum class Way { kOverride, kTarget, kOwner, kSteer };
    struct Case {
        const char* name;
        StateKind state;
        Way way;
        // The defaults describe a plain move with end mode 0, no path, no steering and nothing
        // waiting; a case names only what differs from that.
        bool overridden = false;
        int32_t endMode = 0;
        int32_t kind = MovementRequest::kMove;
        uint8_t steering = 0;
        uint8_t alternative = 0;
        bool readyPath = false;
        bool pendingMove = false;
        uint8_t orientOnly = 0;
        uint8_t flags[2] = {};
        bool passesEnd = false;
        bool noOwner = false;
    };
    // Lets a case set just the fields it is about by name, where a braced list would have to fill
    // every field before them in order.
    auto make = [](const char* name, StateKind state, Way way, auto&& tweak) {
        Case k;
        k.name = name;
        k.state = state;
        k.way = way;
        tweak(k);
        return k;
    };
    const StateKind idle = StateKind::kIdle;
    const StateKind start = StateKind::kStart;
    // Neighbouring cases show which rule gives way to which. With end mode 1 a standing component
    // no longer takes the target; steering then gives the steering direction, but with alternative
    // set as well it falls through to the owner's facing. The override also counts in a mode
    // change, and is ignored by a clip action and by a start.
    const Case cases[] = {
        make("standing, overridden", idle, Way::kOverride,
             [](Case& k) { k.overridden = true, k.steering = 1; }),
        make("a mode change, overridden", StateKind::kModeChange, Way::kOverride,
             [](Case& k) { k.overridden = true; }),
        make("a clip action, overridden", StateKind::kClipAction, Way::kOwner,
             [](Case& k) { k.overridden = true; }),
        make("starting, overridden", start, Way::kOwner, [](Case& k) { k.overridden = true; }),
        make("standing without an owner", idle, Way::kTarget, [](Case& k) { k.noOwner = true; }),
        make("standing without a path", idle, Way::kTarget, [](Case&) {}),
        make("standing, another end mode", idle, Way::kOwner, [](Case& k) { k.endMode = 1; }),
        make("standing, another end mode, a turn", idle, Way::kTarget,
             [](Case& k) { k.endMode = 1, k.kind = MovementRequest::kTurn; }),
        make("standing, another end mode, steering", idle, Way::kSteer,
             [](Case& k) { k.endMode = 1, k.steering = 1; }),
        make("standing, another end mode, steering the alternative", idle, Way::kOwner,
             [](Case& k) { k.endMode = 1, k.steering = 1, k.alternative = 1; }),
        make("standing on the way, steering", idle, Way::kSteer,
             [](Case& k) { k.readyPath = true, k.steering = 1; }),
        make("starting, steering", start, Way::kSteer, [](Case& k) { k.steering = 1; }),
        make("starting, a move waiting", start, Way::kSteer, [](Case& k) { k.pendingMove = true; }),
        make("starting, a move waiting, orienting", start, Way::kOwner,
             [](Case& k) { k.pendingMove = true, k.orientOnly = 1; }),
        make("starting, steering past the end", start, Way::kOwner,
             [](Case& k) { k.steering = 1, k.passesEnd = true; }),
        make("starting on the way", start, Way::kTarget, [](Case& k) { k.readyPath = true; }),
        make("starting, orienting with the first flag", start, Way::kTarget,
             [](Case& k) { k.orientOnly = 1, k.flags[0] = 1; }),
        make("starting, orienting with the second flag", start, Way::kOwner,
             [](Case& k) { k.orientOnly = 1, k.flags[1] = 1; }),
        make("starting, the first flag without orienting", start, Way::kOwner,
             [](Case& k) { k.flags[0] = 1; }),
    };
    const Vec4 overrideDirection{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 steer{-1.0f, 0.0f, 0.0f, 0.0f};
    PathObject path;
    path.points[path.count++] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    path.points[path.count++] = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    path.flags = PathObject::kProducedFlag;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The state comes first and the fields after it, so whatever the entry writes is replaced
        // by the case's values.
        Enter(counting, k.state);
        counting->targetFacing = FacingAlong(0.0f, -1.0f);
        counting->endMode = k.endMode;
        counting->currentRequest.kind = k.kind;
        counting->currentRequest.flags[0] = k.flags[0];
        counting->currentRequest.flags[1] = k.flags[1];
        counting->activeMode.isExplicit = k.steering;
        counting->activeMode.alternative = k.alternative;
        counting->steerDirection = steer;
        counting->pendingRequest.kind = k.pendingMove ? MovementRequest::kMove : MovementRequest::kNoKind;
        counting->orientOnly = k.orientOnly;
        counting->passesEnd = k.passesEnd;
        // Only the cases on the way get a path; the others rely on the Clear at the end of the
        // previous pass.
        if (k.readyPath) PathFollowState::AssignPath(&counting->path, &path, true);
        character->directionOverride =
            DirectionOverrideRecord{overrideDirection, k.overridden ? uint8_t{1} : uint8_t{0}};
        // Taken away only now, since the entry above ran with the owner; it comes back before the
        // component is sent to idle.
        if (k.noOwner) counting->entity = nullptr;
        // The counter runs on across cases, so only the difference around the call is meaningful.
        const uint64_t markersBefore = DebugDrawInterface::Get()->Read().markers;

        ASSERT_EQ(counting->IsInState(MovementStates::kIdle.nameHash), k.state == idle);
        const Vec4 reference = counting->ReferenceVector();
        const Vec4 expected = k.way == Way::kOverride ? overrideDirection
                              : k.way == Way::kTarget ? Vec4{0.0f, 0.0f, -1.0f, 0.0f}
                              : k.way == Way::kSteer  ? steer
                                                      : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        EXPECT_NEAR(reference.x, expected.x, 1e-5f);
        EXPECT_NEAR(reference.z, expected.z, 1e-5f);
        EXPECT_EQ(DebugDrawInterface::Get()->Read().markers - markersBefore,
                  k.way == Way::kOverride ? 1u : 0u);
        if (k.way == Way::kOverride && DebugDraw::SphereCount() > 0) {
            const DebugSphere marker = DebugDraw::SphereAt(DebugDraw::SphereCount() - 1);
            EXPECT_EQ(marker.colour, 0xffffffffu) << "a white marker";
            EXPECT_FLOAT_EQ(marker.centre.z, character->transform.position.z) << "at the owner";
        }
        // The component and owner serve the next case too, so each field that could leak into its
        // answer is put back here or written again at the top of the loop.
        counting->entity = character;
        character->directionOverride = DirectionOverrideRecord{};
        counting->passesEnd = false;
        counting->pendingRequest.kind = MovementRequest::kNoKind;
        MovementRequest::Clear(&counting->currentRequest);
        PathFollowState::Clear(&counting->path);
        Entity::ForgetTransitionRecord(character);  // else standing resumes into the start
        C0::EnterIdleAndSync(counting);
    }
}

// A turn taken while standing starts from where the owner faces, in the action mode its item
// calls for unless the component keeps its mode; other states leave both as they are.
TEST_F(MovementStatesTest, ATurnTakenWhileStandingFacesForwardAndChoosesTheActionMode) {
    struct Case {
        StateKind state;
        bool keeps;
        bool facesForward;
        bool chooses;
    };
    // The second case shows that facing forward and choosing a mode are separate: a component that
    // keeps its mode still starts the turn from the owner's facing.
    const Case cases[] = {
        {StateKind::kIdle, false, true, true},
        {StateKind::kIdle, true, true, false},
        {StateKind::kSelectedAction, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(NameOf(k.state)) + (k.keeps ? ", keeping its mode" : ""));
        ASSERT_EQ(counting->hasLocomotionSets, 1);
        Enter(counting, k.state);
        // Three different directions are in play: the owner faces +x, the old steering is -z and
        // the turn aims at +z. A steering of x = 1 afterwards can only have come from the owner,
        // and z = -1 means it was left alone.
        character->transform.rotation = FacingAlong(1.0f, 0.0f);
        counting->steerDirection = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
        counting->keeps = k.keeps;
        counting->choices = 0;
        // A marker value, replaced by a set name only when a mode is chosen.
        animation.variantSet = 0x77;
        TurnSpec turn;
        turn.facing = FacingAlong(0.0f, 1.0f);
        C0::SubmitTurn(counting, turn);
        EXPECT_EQ(counting->runner.IsIdle(), k.state == StateKind::kIdle) << "idle while no request runs";

        // Submitting leaves the turn pending; taking it is what changes the steering, the variant
        // set and the runner.
        C0::TakePendingRequest(counting);
        EXPECT_FALSE(counting->runner.IsIdle());
        EXPECT_NEAR(counting->steerDirection.x, k.facesForward ? 1.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(counting->steerDirection.z, k.facesForward ? 0.0f : -1.0f, 1e-5f);
        EXPECT_EQ(counting->choices, k.chooses ? 1 : 0);
        if (k.chooses) {
            EXPECT_TRUE(counting->choseWithTarget);
            EXPECT_EQ(animation.variantSet, setNames[0]) << "mode 1 selects the first set name";
        } else {
            EXPECT_EQ(animation.variantSet, 0x77u);
        }
        character->transform.rotation = Quat{};
        C0::EnterIdleAndSync(counting);
    }
}

// Every node is aligned while the owner moves freely; in a turn in place, or for a node that
// turns itself, the state decides: standing, a turn node unless the owner holds the posture
// of mask 128; the selected action, unless its result says it ends idle; the player states,
// once their action has no more than a short span left at its clip's rate. Without a state,
// nothing is aligned.
TEST_F(MovementStatesTest, TheStateDecidesWhichNodesAreAlignedToTheSteering) {
    struct Case {
        const char* name;
        StateKind state;
        // Set by default, so that the state decides; a case that moves freely clears it.
        uint8_t orientOnly = 1;
        uint32_t nodeFlags = 0;
        uint8_t nodeSecondFlags = 0;
        uint32_t posture = 0;
        uint32_t selectionFlags = 0;
        float time = 0.0f;
        float clipRate = -1.0f;  // < 0: the played node has no clip node on the graph
        bool playedOut = false;
        bool aligned = false;
    };
    auto make = [](const char* name, StateKind state, auto&& tweak) {
        Case k;
        k.name = name;
        k.state = state;
        tweak(k);
        return k;
    };
    constexpr uint32_t kTurnNode = 0x80000000u;
    // For the player states the cases put the limit at 0.1 for the remaining part times the rate,
    // inclusive. At 0.95 with rate 3 it is 0.05 x 3 = 0.15, too much; at 0.85 with rate 0.5 it is
    // 0.075, aligned; at 0.5 with rate 0.2 it is just 0.1, aligned; past the end it is negative,
    // aligned. Without a clip node the cases come out as with rate 1.
    const Case cases[] = {
        make("moving freely", StateKind::kIdle, [](Case& k) { k.orientOnly = 0, k.aligned = true; }),
        make("a node that turns itself", StateKind::kIdle,
             [](Case& k) { k.orientOnly = 0, k.nodeSecondFlags = 2; }),
        make("a turn node that turns itself", StateKind::kIdle,
             [&](Case& k) {
                 k.orientOnly = 0, k.nodeSecondFlags = 2, k.nodeFlags = kTurnNode, k.aligned = true;
             }),
        make("a turn node in a turn", StateKind::kIdle,
             [&](Case& k) { k.nodeFlags = kTurnNode, k.aligned = true; }),
        make("a plain node in a turn", StateKind::kIdle, [](Case&) {}),
        make("a turn node, the posture held", StateKind::kIdle,
             [&](Case& k) { k.nodeFlags = kTurnNode, k.posture = 128; }),
        make("a turn node, another posture", StateKind::kIdle,
             [&](Case& k) { k.nodeFlags = kTurnNode, k.posture = 64, k.aligned = true; }),
        make("a selected action", StateKind::kSelectedAction, [](Case& k) { k.aligned = true; }),
        make("a selected action ending idle", StateKind::kSelectedAction,
             [](Case& k) { k.selectionFlags = 8; }),
        make("a selected action ending idle, moving freely", StateKind::kSelectedAction,
             [](Case& k) { k.selectionFlags = 8, k.orientOnly = 0, k.aligned = true; }),
        make("a clip action near its end", StateKind::kClipAction,
             [](Case& k) { k.time = 0.95f, k.aligned = true; }),
        make("a clip action slowed to exactly a span from its end", StateKind::kClipAction,
             [](Case& k) { k.time = 0.5f, k.clipRate = 0.2f, k.aligned = true; }),
        make("a clip action midway", StateKind::kClipAction, [](Case& k) { k.time = 0.5f; }),
        make("a clip action near its end, played fast", StateKind::kClipAction,
             [](Case& k) { k.time = 0.95f, k.clipRate = 3.0f; }),
        make("a clip action further off, played slowly", StateKind::kClipAction,
             [](Case& k) { k.time = 0.85f, k.clipRate = 0.5f, k.aligned = true; }),
        make("a clip action past its end", StateKind::kClipAction,
             [](Case& k) { k.time = 1.5f, k.aligned = true; }),
        make("a clip action played out", StateKind::kClipAction,
             [](Case& k) { k.time = 0.95f, k.playedOut = true; }),
        make("a mode change near its end", StateKind::kModeChange,
             [](Case& k) { k.time = 0.95f, k.aligned = true; }),
        make("a mode change midway", StateKind::kModeChange, [](Case& k) { k.time = 0.5f; }),
        make("no state, moving freely", StateKind::kNone, [](Case& k) { k.orientOnly = 0; }),
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        played.normalisedTime = k.time;
        played.clipKey = 0xc11b;
        // Empties the graph's clip nodes, so that a rate from the case before is not found under
        // the same key.
        animation.graph.clipNodeCount = 0;
        if (k.clipRate >= 0.0f) AnimGraph::StartClipNode(&animation.graph, played.clipKey)->rate = k.clipRate;
        Enter(component, k.state, k.selectionFlags);
        if (k.playedOut) {
            animation.graph.blocked = 0;  // the graph lets go: the state has yet to leave
            // One tick lets the state notice that its action is over while it is still the current
            // state; at 0.95 it would otherwise count as near its end and be aligned.
            StateRunner::TickCurrent(&component->runner);
        }
        component->orientOnly = k.orientOnly;
        node.flags = k.nodeFlags;
        node.secondFlags = k.nodeSecondFlags;
        character->postureBits = k.posture;

        EXPECT_EQ(C0::AlignNodeToSteer(component, &node), k.aligned);
        character->postureBits = 0;
        component->orientOnly = 0;
        C0::EnterIdleAndSync(component);
    }
}

// The player states' speed is their clip's rate (kUnit without a clip or an action), which the
// surface query of the path ahead weighs; a clip held still asks nothing.
TEST_F(MovementStatesTest, APlayerStatesSpeedIsItsClipsRate) {
    struct Case {
        const char* name;
        StateKind state;
        float clipRate;  // < 0: the played node has no clip node on the graph
        bool playing;
        float speed;
    };
    // A missing clip node and a missing action both give kUnit: the fourth case has a node at 1.5
    // on the graph and still expects kUnit. A rate of 0 is a real speed and must not be taken for
    // a missing clip.
    const Case cases[] = {
        {"a clip action", StateKind::kClipAction, 1.5f, true, 1.5f},
        {"a mode change", StateKind::kModeChange, 0.5f, true, 0.5f},
        {"a clip node missing", StateKind::kClipAction, -1.0f, true, kUnit},
        {"no action playing", StateKind::kModeChange, 1.5f, false, kUnit},
        {"a clip held still", StateKind::kClipAction, 0.0f, true, 0.0f},
    };
    // A ready path over the first special surface kind, steered along.
    ASSERT_NE(NavMesh::AddArea({-2, -1, -2, 1}, {2, 1, 6, 1}), nullptr);
    // Marks the polygons under the path by sampling it at steps of 0.25, which binary floating
    // point holds exactly, so the last sample falls on z = 4. The result of FindPolygon is used
    // unchecked; the area spans z -2 to 6 and covers every sample.
    for (float z = 0.0f; z <= 4.0f; z += 0.25f) NavMesh::FindPolygon({0, 0, z, 1})->kind = 0;
    PathObject path;
    path.points[path.count++] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    path.points[path.count++] = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
    path.flags = PathObject::kProducedFlag;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        played.clipKey = 0xc11b;
        animation.graph.clipNodeCount = 0;
        if (k.clipRate >= 0.0f) AnimGraph::StartClipNode(&animation.graph, played.clipKey)->rate = k.clipRate;
        Enter(component, k.state);
        if (!k.playing) {
            // The graph lets go: the action has played out, and the state has yet to leave.
            animation.graph.blocked = 0;
            StateRunner::TickCurrent(&component->runner);
        }
        ASSERT_NE(component->CurrentState(), nullptr);
        EXPECT_FLOAT_EQ(component->CurrentState()->SpeedValue(), k.speed);

        // The path and the steering are given after the entry into the state, and both are removed
        // below so that the next case enters without them.
        PathFollowState::AssignPath(&component->path, &path, true);
        component->activeMode.isExplicit = 1;
        // The kind comes back only at a speed above 0; the last case has the same path and surface
        // and expects 0 for its held clip.
        EXPECT_EQ(C0::PathMotionKind(component), k.speed > 0.0f ? kKindSpecialA : 0u);
        component->activeMode.isExplicit = 0;
        PathFollowState::Clear(&component->path);
        C0::EnterIdleAndSync(component);
    }
}

}  // namespace
