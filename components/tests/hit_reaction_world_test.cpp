/*
 * Tests how CharacterComponent3 ties a hit reaction to the world around its owner: follow-up links
 * to obstacles, targets handed to other components, bumps, ragdoll blending, impulses on body
 * parts, props and seats. HitWorldTest adds a component table, a follow-up clip and a navigation
 * world to the base fixture, and HitBumpTest adds a second character. Many tests write the
 * component's fields directly, call one static step such as EndReaction, then read the animation
 * requests, the body or the object's admission. The table owns the components put in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "character/core/interactive_entity.h"
#include "components/character_component2.h"
#include "components/tests/hit_reaction_test_support.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_reactions.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/vehicle_seat.h"
#include "engine/navigation/nav_world.h"
#include "engine/spatial/physical_body.h"
#include "engine/spatial/spatial_index.h"
#include "engine/world/entity_targets.h"
#include "gameplay/reaction_props.h"
#include "navigation/nav_agent.h"
#include "options/frame_state.h"

namespace {

using namespace hit_reaction_test;

constexpr uint64_t kReactionClip = 0xa11;
constexpr uint64_t kLinkClip = 0x1111;
constexpr uint64_t kContactTrack = 0x509903bb65ac341e;

// Runs the base set-up first, since the table and its slots are built round the character and
// component made there. The navigation world and a physical body stay off until a test attaches
// them, so their absence is the starting case.
class HitWorldTest : public HitReactionFixture {
protected:
    void SetUp() override {
        HitReactionFixture::SetUp();
        reaction = MakeClip(kReactionClip);
        File(&reaction);
        // The follow-up walks 2 forward; its contact track touches at the start.
        link = MakeClip(kLinkClip, Vec4{0.0f, 0.0f, 2.0f, 0.0f});
        // Slot 0 held the root pose track, so the follow-up has a contact track in its place,
        // while the spine, head and root motion tracks stay.
        link.tracks[0].name = kContactTrack;
        File(&link);
        table = new ComponentTable;
        ASSERT_TRUE(ComponentTable::Init(table, CharacterComponentTable::kSlotCount));
        // From here the table owns the component: deleting the table deletes it too.
        ComponentTable::Set(table, CharacterComponentTable::kHitReactionSlot, component);
        ComponentTable::Set(table, CharacterComponentTable::kEventSlot, CharacterComponent2::Create());
        character->componentTable = table;
    }
    void TearDown() override {
        // The pointer goes first, so the character does not refer to a deleted table.
        character->componentTable = nullptr;
        delete table;  // with the components it holds
        // The base TearDown deletes this field, so it has to be null once the table has taken the
        // component with it.
        component = nullptr;
        Entity::SetNavWorld(character, nullptr);
        Entity::SetPhysicalBody(character, nullptr);
        // The index is shared between tests; entries left in it would point at characters that
        // have been deleted.
        SpatialIndex::Clear(SpatialIndex::Get());
        Entity::ForgetReactionState(character);
        HitReactionFixture::TearDown();
    }

    // An obstacle met at `at`, facing the owner's way: at the reaction's end (the origin) the
    // follow-up fits it exactly.
    ReactionObstacle Obstacle(Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
        object.kind = 0;
        object.id = 77;
        // The object stands 0.01 ahead and its anchor 0.01 back, so with no rotation the two
        // cancel and the anchor falls on `at`: for the origin, 0.01 - 0.01 = 0.
        object.position = at + Vec4{0.0f, 0.0f, 0.01f, 0.0f};
        object.anchorOffset = Vec4{0.0f, 0.0f, -0.01f, 0.0f};
        // The obstacle points at the fixture's single object, so later changes to its fields are
        // seen through an obstacle built earlier, and a second call moves the first one's object
        // as well.
        return ReactionObstacle{{}, &object};
    }
    // Scores one link for a reaction that ends at the origin with no rotation. A result of 0 or
    // more is a usable link's error, lower being better, and -1 means unusable. Each call rebuilds
    // the obstacle but leaves the object's admission fields as they were.
    float Evaluate(const ReactionLink& l, ObstacleLinkState* state, Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
        Transform end;
        Transform::InitIdentity(&end);
        const ReactionObstacle obstacle = Obstacle(at);
        return CharacterComponent3::EvaluateObstacleLink(component, &l, end, obstacle, state);
    }

    AnimClip reaction;
    AnimClip link;
    ComponentTable* table = nullptr;
    EngineObject object{};
    NavWorld world;
};

TEST_F(HitWorldTest, AnObstacleLinkScoresItsErrorsAndIsUnusableOnAProbeHitOrWithoutAWorld) {
    const ReactionLink obstacleLink{kLinkClip, ReactionLink::kObstacle, nullptr, 0.5f, 20.0f, nullptr};
    ObstacleLinkState state;
    // Runs before SetNavWorld, because the fixture attaches no world; the same link scores well as
    // soon as there is one.
    EXPECT_EQ(Evaluate(obstacleLink, &state), -1.0f) << "no navigation world";
    Entity::SetNavWorld(character, &world);
    const float score = Evaluate(obstacleLink, &state);
    EXPECT_GE(score, 0.0f);
    EXPECT_LT(score, 0.05f);
    EXPECT_EQ(state.link, &obstacleLink);
    EXPECT_EQ(state.objectId, 77u);
    // The link carries no window, and its timing then ends with the whole clip, at 1.
    EXPECT_FLOAT_EQ(state.timingEnd, link.duration);
    // A wall across the way.
    world.blockers.push_back({Vec4{-1.0f, 0.0f, 1.0f, 1.0f}, Vec4{1.0f, 0.0f, 1.0f, 1.0f}, 0});
    // The wall lies at z 1 from x -1 to 1, across the 2 forward that the clip walks, so the way is
    // cut half-way.
    EXPECT_EQ(Evaluate(obstacleLink, &state), -1.0f);
    world.blockers.clear();
    // An obstacle to the side leaves an error: within a loose limit it costs, over a strict
    // one the link is unusable.
    const ReactionLink loose{kLinkClip, ReactionLink::kObstacle, nullptr, 5.0f, 90.0f, nullptr};
    const Vec4 side{1.0f, 0.0f, 0.0f, 1.0f};
    // The obstacle stands 1 to the side: limits of 5 and 90 let it through at a cost more than 0.5
    // above the exact fit, while 0.5 and 20 rule it out.
    EXPECT_GT(Evaluate(loose, &state, side), score + 0.5f);
    EXPECT_GT(state.contactTime, 0.0f);
    EXPECT_EQ(Evaluate(obstacleLink, &state, side), -1.0f);
    // Without the component that takes over at the obstacle the link is unusable.
    ComponentTable::Set(table, CharacterComponentTable::kEventSlot, nullptr);
    EXPECT_EQ(Evaluate(loose, &state), -1.0f);
    // A clip that cannot be sampled.
    link.tracks[0].name = 0x2;
    EXPECT_EQ(Evaluate(obstacleLink, &state), -1.0f);
}

// A follow-up that veers to one side is probed on that side: a wall on the other side leaves it
// usable, one on its own side blocks it.
TEST_F(HitWorldTest, AVeeringFollowUpIsProbedOnItsOwnSide) {
    // The walk now ends 1 to the side and 2 forward. On a straight line to there it would be 0.2
    // to the side at z 0.4, inside a wall from 0.1 to 1 on that side and clear of the same wall
    // mirrored.
    link.tracks[3].displacement = Vec4{1.0f, 0.0f, 2.0f, 0.0f};
    static const FloatRange window{0.5f, 1.0f};  // contact from half-way: the path bends there
    const ReactionLink loose{kLinkClip, ReactionLink::kObstacle, &window, 5.0f, 90.0f, nullptr};
    Entity::SetNavWorld(character, &world);
    ObstacleLinkState state;
    // A side of -1 puts the wall away from the veer and 1 puts it on the veer's own side; nothing
    // else changes between the passes.
    for (const float side : {-1.0f, 1.0f}) {
        world.blockers.clear();
        world.blockers.push_back(
            {Vec4{side * 1.0f, 0.0f, 0.4f, 1.0f}, Vec4{side * 0.1f, 0.0f, 0.4f, 1.0f}, 0});
        // One comparison covers both passes: the link has to be usable for side -1 and unusable
        // for side 1.
        EXPECT_EQ(Evaluate(loose, &state) >= 0.0f, side < 0.0f) << side;
    }
    world.blockers.clear();
}

// The probes pass the owner's navigation filter: its agent's own after an update this frame;
// otherwise none with the no-filter flag, else the agent's fallback. A wall that lets filter 9
// through blocks every other.
TEST_F(HitWorldTest, TheFollowUpsProbesPassTheFilterTheOwnersAgentGives) {
    const ReactionLink obstacleLink{kLinkClip, ReactionLink::kObstacle, nullptr, 0.5f, 20.0f, nullptr};
    Entity::SetNavWorld(character, &world);
    world.blockers.push_back({Vec4{-1.0f, 0.0f, 1.0f, 1.0f}, Vec4{1.0f, 0.0f, 1.0f, 1.0f}, 9});
    // Whether the agent's update is stale is judged by the frame counter, so the rows are built
    // from the current one, or from 0 when there is no frame state.
    const FrameState* frame = GetFrameState();
    const int64_t now = frame != nullptr ? static_cast<int64_t>(frame->frameCounter) : 0;
    const NavAgentRecord saved = character->navAgent;
    // Filter 9 alone passes the wall, so each row tells which filter was used. The second row has
    // 9 only as the fallback and is blocked, which shows that a fresh agent's own 4 is taken. The
    // third has the same filters with an update one frame old and gets through on the fallback.
    // The last has 9 in both places and is still blocked, since the flag leaves a stale agent with
    // no filter.
    const struct {
        const char* what;
        int64_t updated;
        int32_t own, fallback;
        uint8_t noFilter;
        bool usable;
    } cases[] = {
        {"updated now, its own filter", now, 9, 4, 0, true},
        {"updated now, another filter", now, 4, 9, 0, false},
        {"stale, the fallback", now - 1, 4, 9, 0, true},
        {"stale, no filter", now - 1, 9, 9, 1, false},
    };
    ObstacleLinkState state;
    for (const auto& k : cases) {
        character->navAgent.updateFrame = k.updated;
        character->navAgent.filterWord = k.own;
        character->navAgent.fallbackFilterWord = k.fallback;
        character->navAgent.noFilter = k.noFilter;
        EXPECT_EQ(Evaluate(obstacleLink, &state) >= 0.0f, k.usable) << k.what;
    }
    character->navAgent = saved;
}

TEST_F(HitWorldTest, TheLowestUsableLinkScoreWinsAndTheFirstOfEquals) {
    // The second and third links are equal in content, so only the address in state.link tells
    // which was taken. The fourth stands last, so its win further down comes from its score and
    // not from its place.
    const ReactionLink links[] = {
        {0xdead, ReactionLink::kInPlace, nullptr, 0, 0, nullptr},       // clip missing: unusable
        {kLinkClip, ReactionLink::kInPlace, nullptr, 0, 0, nullptr},    // the first usable in place
        {kLinkClip, ReactionLink::kInPlace, nullptr, 0, 0, nullptr},    // as good, later
        {kLinkClip, ReactionLink::kObstacle, nullptr, 1, 90, nullptr},  // needs an obstacle
    };
    const ReactionLinkList list{links, 4};
    HitReactionDef def = MakeDef(kReactionClip);
    def.links = &list;
    ObstacleLinkState state;
    // With no obstacle given, the obstacle link drops out and the two in-place links are left
    // tied.
    CharacterComponent3::ChooseObstacleLink(component, &state, &def, nullptr);
    EXPECT_EQ(state.link, &links[1]);
    // With an obstacle it accepts, the owner is taken to it.
    Entity::SetNavWorld(character, &world);
    const ReactionObstacle obstacle = Obstacle();
    CharacterComponent3::ChooseObstacleLink(component, &state, &def, &obstacle);
    EXPECT_EQ(state.link, &links[3]);
    // One that refuses the owner is never evaluated.
    WorldEntity other;
    // Admission now names someone else. The obstacle still points at the same object, so it need
    // not be built again, and the choice falls back to the first in-place link.
    object.requiresAdmission = 1;
    object.admitted = &other;
    CharacterComponent3::ChooseObstacleLink(component, &state, &def, &obstacle);
    EXPECT_EQ(state.link, &links[1]);
}

TEST_F(HitWorldTest, ALinkedReactionChoosesItsLinkAtOnceAndHoldsItsReleasePoint) {
    const ReactionLink links[] = {{kLinkClip, ReactionLink::kInPlace, nullptr, 0, 0, nullptr}};
    const ReactionLinkList list{links, 1};
    static HitReactionDef def;
    def = MakeDef(kReactionClip);
    def.links = &list;
    const HitReactionSet set{1, &def};
    // The fallback table holds one set, filed under the first of the component's own reaction
    // keys, so the definition with the link is what React finds there.
    const uint64_t key = CharacterComponent3::kReactionKeys[0];
    const HitReactionSet* sets[] = {&set};
    const HitReactionTable reactions{1, &key, sets};
    HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, &reactions);
    character->worldFlags |= 0x02;  // its own held point, of which it has none
    const HitInfo hit = MakeHit();
    ASSERT_TRUE(CharacterComponent3::React(component, &hit, nullptr, nullptr));
    EXPECT_EQ(component->obstacleComputed, 1);
    EXPECT_EQ(component->obstacleLink.link, &links[0]);
    // The definition's own release point is 0.5; with a link chosen the component holds 1.1
    // instead, which lies past a normalised time of 1.
    EXPECT_FLOAT_EQ(component->releasePoint, 1.1f);
    // The exit point plays the link's clip on the link channel, not the recovery.
    CharacterComponent3::EndReaction(component);
    EXPECT_EQ(component->link.status, AnimRequest::kPlaying);
    EXPECT_EQ(component->recovery.status, AnimRequest::kIdle);
    // The registered table is a local of this test, so its entry is taken out before it goes.
    HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, nullptr);
}

TEST_F(HitWorldTest, AtTheExitPointAPlacedObstacleThatAcceptsTheOwnerIsHandedOverAndUsed) {
    const ReactionLink obstacleLink{kLinkClip, ReactionLink::kObstacle, nullptr, 0.5f, 20.0f, nullptr};
    HitReactionDef def = MakeDef(kReactionClip);
    InteractiveEntity placed;
    placed.kind = 0;
    // The link state keeps an id and not a pointer, so the placed entity needs one that
    // EndReaction can look up; it is forgotten again before the entity goes out of scope.
    const uint32_t id = ObjectId::Make(&placed);
    MovingCharacter someone;
    // The refusal comes first, so a used object cannot be left over from an accepted hand-over.
    // Refused, the reaction stays started; accepted, it ends there and the owner becomes the
    // object's admitted user.
    for (const bool accepts : {false, true}) {
        placed.requiresAdmission = accepts ? 0 : 1;
        placed.admitted = accepts ? nullptr : &someone;
        // Sets up a reaction at its exit point by hand, anew on each pass, since EndReaction
        // changes this state: started falls to 0 on a hand-over.
        component->fullDef = &def;
        component->started = 1;
        component->obstacleLink.link = &obstacleLink;
        component->obstacleLink.objectId = id;
        CharacterComponent3::EndReaction(component);
        EXPECT_EQ(Entity::GetReactionState(character).usedObject, accepts ? &placed : nullptr) << accepts;
        EXPECT_EQ(component->started, accepts ? 0 : 1) << accepts;
        // Unlike an in-place link, an obstacle link does not play its clip on the link channel
        // here, whether the object takes the owner or refuses it.
        EXPECT_EQ(component->link.status, AnimRequest::kIdle) << accepts;
    }
    EXPECT_EQ(placed.admitted, character);
    ObjectId::Forget(&placed);
    Entity::ForgetState(&someone);
}

// A component that takes objects of kind 4 and accepts or refuses them as told.
class KindFourHandler : public LogicComponent {
public:
    bool HandlesObject(const EngineObject* object) const override { return object->kind == 4; }
    bool AcceptObject(EngineObject* object, float blend, Transform*, int32_t) override {
        taken = object;
        takenBlend = blend;
        return accepts;
    }
    bool accepts = true;
    // Stays null unless the handler was asked, which tells a refused object from one that was
    // never offered.
    EngineObject* taken = nullptr;
    float takenBlend = 0.0f;
};

// Drives EndReaction with a bound target. If the object admits the owner and a component in the
// table handles its kind and accepts it, the owner uses it; otherwise the recovery plays.
TEST_F(HitWorldTest, AtTheExitPointABoundTargetGoesToTheComponentThatTakesItsKind) {
    constexpr int32_t kHandlerSlot = 10;
    HitReactionDef def = MakeDef(kReactionClip);
    auto* slot2 =
        static_cast<CharacterComponent2*>(ComponentTable::Get(table, CharacterComponentTable::kEventSlot));
    // The component in the event slot takes the placed object in the first case, so it is started
    // on the owner beforehand.
    slot2->Start(character, 0);
    InteractiveEntity placed;  // kind 0: the link component takes it
    EngineObject station{};
    station.kind = 4;
    MovingCharacter someone;
    struct Case {
        const char* name;
        uint8_t mode;
        bool placedObject;
        bool withHandler;  // a kind-4 handler in the table
        bool handlerAccepts;
        bool objectAdmits;
        bool used;
    } cases[] = {
        {"placed object attached", 3, true, false, false, true, true},
        {"kind 4 taken by its handler", 4, false, true, true, true, true},
        {"kind 4 refused by its handler", 4, false, true, false, true, false},
        {"kind 4 without a handler", 4, false, false, false, true, false},
        {"object closed to the owner", 4, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        // The handler enters the table with the case's answer already set; a null one leaves the
        // slot empty for the cases without a handler.
        auto* handler = c.withHandler ? new KindFourHandler : nullptr;
        if (handler != nullptr) handler->accepts = c.handlerAccepts;
        ComponentTable::Set(table, kHandlerSlot, handler);
        EngineObject* object = c.placedObject ? static_cast<EngineObject*>(&placed) : &station;
        // A closed object has someone else as its admitted user; an open one requires no admission
        // at all.
        object->requiresAdmission = c.objectAdmits ? 0 : 1;
        object->admitted = c.objectAdmits ? nullptr : &someone;
        // Clears the last pass's result, so that the used object and the recovery seen below come
        // from this case. The recovery has to be stopped for the same reason.
        Entity::SetUsedObject(character, nullptr);
        AnimRequest::Stop(&component->recovery, &animation);
        def.targetMode = c.mode;
        component->fullDef = &def;
        component->releasePoint = 0.5f;
        // The id is made on each pass because the loop forgets it at the end; the station alone
        // serves four of the five cases.
        component->targetObjectId = ObjectId::Make(object);
        CharacterComponent3::EndReaction(component);
        EXPECT_EQ(Entity::GetReactionState(character).usedObject, c.used ? object : nullptr) << c.name;
        // Use and recovery exclude each other: a used object sets the release point to -1 and
        // leaves the recovery stopped, while a failed hand-over keeps 0.5 and plays the recovery.
        // The target id is cleared either way, so the same target is not tried again.
        EXPECT_FLOAT_EQ(component->releasePoint, c.used ? -1.0f : 0.5f) << c.name;
        EXPECT_EQ(component->recovery.status == AnimRequest::kPlaying, !c.used) << c.name;
        EXPECT_EQ(component->targetObjectId, ObjectId::kNone) << c.name;
        // A refusal leaves the object open to others again; a closed object is not asked.
        if (c.objectAdmits) {
            EXPECT_EQ(object->admitted, c.used ? character : nullptr) << c.name;
        }
        if (handler != nullptr) {
            // In the closed case the handler is set to accept, so a null `taken` shows that
            // admission is checked before the handler is asked.
            EXPECT_EQ(handler->taken, c.objectAdmits ? object : nullptr) << c.name;
            if (c.objectAdmits) {
                EXPECT_FLOAT_EQ(handler->takenBlend, def.blendOutTime) << c.name;
            }
        }
        ObjectId::Forget(object);
    }
    // The link component attached the owner to the placed object on its hold channel.
    EXPECT_EQ(slot2->holdChannel.status, AnimRequest::kPlaying);
    EXPECT_FLOAT_EQ(slot2->holdChannel.blendIn, def.blendOutTime);
    ComponentTable::Set(table, kHandlerSlot, nullptr);
    Entity::SetUsedObject(character, nullptr);
    Entity::ForgetState(&someone);
}

TEST_F(HitWorldTest, ACandidateThatReachesTheObstacleOutranksOneThatDoesNot) {
    Entity::SetNavWorld(character, &world);
    const ReactionLink links[] = {{kLinkClip, ReactionLink::kObstacle, nullptr, 1.0f, 90.0f, nullptr}};
    const ReactionLinkList list{links, 1};
    // Both definitions name the same clip and differ only in their links, which is what lets one
    // of them reach the obstacle.
    HitReactionDef linked = MakeDef(kReactionClip);
    linked.links = &list;
    HitReactionDef plain = MakeDef(kReactionClip);
    Transform start;
    Transform::InitIdentity(&start);
    // The second candidate carries 0.5 where the first has 0.0, and loses to it when there is no
    // obstacle. Its win with one therefore comes from reaching the obstacle. The result is an
    // index into this array.
    const ReactionCandidate candidates[] = {{&reaction, &plain, 0, 0, 0, 0.0f, 0, start},
                                            {&reaction, &linked, 1, 0, 0, 0.5f, 0, start}};
    const ReactionObstacle obstacle = Obstacle();
    EXPECT_TRUE(CharacterComponent3::CanReachObstacle(component, candidates[1], &obstacle));
    EXPECT_FALSE(CharacterComponent3::CanReachObstacle(component, candidates[0], &obstacle));
    EXPECT_FALSE(CharacterComponent3::CanReachObstacle(component, candidates[1], nullptr));
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, candidates, 2, &obstacle), 1);
    // Without the obstacle the linked one ranks below the plain one.
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, candidates, 2, nullptr), 0);
}

TEST_F(HitWorldTest, AnImpulseOnALeverPartActsOffItsCentre) {
    PhysicalBody body;
    body.partCount = 1;
    body.parts[0].name = 0x36e0e4406378cde8;
    body.parts[0].transform.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    Entity::SetPhysicalBody(character, &body);
    HitInfo hit = MakeHit();
    hit.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};  // at the centre itself
    CharacterComponent3::ApplyHitImpulse(component, character, hit, 0, 1.0f);
    ASSERT_EQ(body.parts[0].impulses, 1u);
    // A push through the centre has no lever arm. The hit lies at distance 0, so the component has
    // to move the point off the centre itself, here by at least 0.049 and by less than 0.3.
    const float lever = Distance3(body.parts[0].impulsePoint, body.parts[0].transform.position);
    EXPECT_GE(lever, 0.049f);
    EXPECT_LT(lever, 0.3f);
}

// Adds a second character with its own animation component and hit reaction component, so a test
// can see which side of a bump plays what. It shares the owner's clock, and both characters are
// listed in the spatial index.
class HitBumpTest : public HitWorldTest {
protected:
    void SetUp() override {
        HitWorldTest::SetUp();
        other = std::make_unique<MovingCharacter>();
        other->clock = &clock;
        Entity::SetAnimationComponent(other.get(), &otherAnimation);
        otherComponent = CharacterComponent3::Create(other.get());
        otherTable = new ComponentTable;
        ComponentTable::Init(otherTable, CharacterComponentTable::kSlotCount);
        // As with the owner, the table owns the component from here, so TearDown deletes the table
        // alone.
        ComponentTable::Set(otherTable, CharacterComponentTable::kHitReactionSlot, otherComponent);
        other->componentTable = otherTable;
        SpatialIndex::Add(SpatialIndex::Get(), character, 0.5f);
        SpatialIndex::Add(SpatialIndex::Get(), other.get(), 0.5f);
        // The owner is pushed backward along its -z: q lies ahead along +z.
        character->pushVector = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
    }
    // Takes the second character down before the base fixture does the owner's: its table and
    // component, then its filed state while the pointer is still good, then the character itself.
    void TearDown() override {
        other->componentTable = nullptr;
        delete otherTable;  // with the other's component
        Entity::ForgetState(other.get());
        other.reset();
        HitWorldTest::TearDown();
    }

    std::unique_ptr<MovingCharacter> other;
    AnimationComponent otherAnimation{};
    CharacterComponent3* otherComponent = nullptr;
    ComponentTable* otherTable = nullptr;
};

TEST_F(HitBumpTest, OnlyAnEntityAheadAlongThePushIsBumpedAndARefusalStartsNothing) {
    other->transform.position = Vec4{0.0f, 0.0f, -0.6f, 1.0f};  // close, but behind
    // The other is only 0.6 away, nearer than the spot used next at about 1.22, and is still left
    // alone: being close does not make up for the wrong direction.
    EXPECT_EQ(CharacterComponent3::CheckBump(component, character), 0);
    EXPECT_EQ(otherComponent->paired.status, AnimRequest::kIdle);
    other->transform.position = Vec4{0.2f, 0.0f, 1.2f, 1.0f};
    // The place is now right, so the 0 comes from the refusal; lifting it turns the same call into
    // a bump.
    other->refusesBumps = 1;
    EXPECT_EQ(CharacterComponent3::CheckBump(component, character), 0);
    other->refusesBumps = 0;
    EXPECT_EQ(CharacterComponent3::CheckBump(component, character), 1);
    // A bump is a pair: one call starts a clip on the other and on the owner.
    EXPECT_EQ(otherComponent->paired.status, AnimRequest::kPlaying);
    EXPECT_EQ(component->paired.status, AnimRequest::kPlaying);
}

TEST_F(HitBumpTest, TheEntityAheadIsBumpedWhereverTheIndexListsIt) {
    // The fixture lists the owner first; here the other comes first. The owner is in the index
    // too, so passing over it must not depend on which entry the search meets first.
    SpatialIndex::Clear(SpatialIndex::Get());
    SpatialIndex::Add(SpatialIndex::Get(), other.get(), 0.5f);
    SpatialIndex::Add(SpatialIndex::Get(), character, 0.5f);
    other->transform.position = Vec4{0.2f, 0.0f, 1.2f, 1.0f};
    EXPECT_EQ(CharacterComponent3::CheckBump(component, character), 1);
}

TEST(HitReactionObject, AnObjectTakenByOneUserIsGivenBackOnlyByIt) {
    EngineObject object{};
    object.id = 5;
    WorldEntity owner;
    WorldEntity other;
    // Admits asks whether this user holds the object, not whether it is free, so it is false here
    // although TryAccept succeeds next.
    EXPECT_FALSE(ReactionObject::Admits(&object, &owner)) << "an open object admits no one in particular";
    ASSERT_TRUE(ReactionObject::TryAccept(&object, &owner, 0));
    EXPECT_TRUE(ReactionObject::Admits(&object, &owner));
    EXPECT_FALSE(ReactionObject::Admits(&object, &other));
    EXPECT_FALSE(ReactionObject::TryAccept(&object, &other, 0));
    // A release by the wrong user changes nothing; the one by the right user also opens the object
    // again, bringing requiresAdmission back to 0.
    ReactionObject::Release(&object, &other);
    EXPECT_EQ(object.admitted, &owner) << "only its user gives it back";
    ReactionObject::Release(&object, &owner);
    EXPECT_EQ(object.requiresAdmission, 0);
    EXPECT_FALSE(ReactionObject::Admits(nullptr, &owner));
}

// The other stands at the origin facing +z, so an ownerZ of 1 puts the owner in front of it and -1
// behind. Each of the four mixes of place and facing has its own pair: clipA for the other, which
// is the first argument, and clipB for the owner.
TEST_F(HitBumpTest, PairedClipsFollowWhoStandsInFrontAndHowTheyFace) {
    struct Case {
        float ownerZ;
        bool sameFacing;
        uint64_t clipA;
        uint64_t clipB;
    } cases[] = {{1.0f, true, 0x3dc1159d6707c218, 0x3dc1189d6707c731},
                 {1.0f, false, 0xfb25bf4fa74ce6a6, 0xfb25be4fa74ce4f3},
                 {-1.0f, true, 0x543f5eb2b24d7d2a, 0x543f5db2b24d7b77},
                 {-1.0f, false, 0x5fb9005b4ab5386c, 0x5fb9035b4ab53d85}};
    for (const Case& c : cases) {
        other->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        character->transform.position = Vec4{0.0f, 0.0f, c.ownerZ, 1.0f};
        character->transform.rotation =
            c.sameFacing ? Quat{} : Quat::FromForward(Vec4{0.0f, 0.0f, -1.0f, 0.0f});
        CharacterComponent3::StartPairedBump(other.get(), character);
        EXPECT_EQ(otherAnimation.carriedResource, c.clipA) << c.ownerZ << c.sameFacing;
        EXPECT_EQ(animation.carriedResource, c.clipB) << c.ownerZ << c.sameFacing;
        // The request's key stays the same whichever pair of clips is chosen.
        EXPECT_EQ(component->paired.key, 0xe40e6fa8e10d1f7cu);
    }
}

TEST_F(HitWorldTest, BumpingIntoAnObjectPlaysByThePushAndMirrorsByTheSideItIsMetOn) {
    WorldEntity thing;
    // The push forward has a clip of its own, while the sideways and backward pushes here share
    // one. Mirroring follows the side of the meeting point: an x of 1 mirrors the clip and -1 does
    // not.
    struct Case {
        Vec4 direction;
        Vec4 point;
        uint64_t clip;
        uint8_t mirrored;
    } cases[] = {{{0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 0x50b2f77077ea7233, 1},
                 {{1.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 1.0f}, 0x5f2ad6ac3f67aa3d, 0},
                 {{0.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 0x5f2ad6ac3f67aa3d, 1}};
    for (const Case& c : cases) {
        AnimRequest::Stop(&component->paired, &animation);
        // The rows list the direction first, but the call takes the point first. Both are Vec4, so
        // swapping them would still compile.
        ASSERT_TRUE(CharacterComponent3::BumpIntoObject(component, &thing, c.point, c.direction));
        EXPECT_EQ(animation.carriedResource, c.clip) << c.direction.x << c.direction.z;
        EXPECT_EQ(animation.carriedFlag, c.mirrored) << c.direction.x << c.direction.z;
        EXPECT_EQ(component->pairedFlag, 1);
        EXPECT_EQ(component->paired.key, 0xe40e6fa8e10d1f7cu);
    }
    // Another character is not an object to bump into.
    MovingCharacter someone;
    EXPECT_FALSE(
        CharacterComponent3::BumpIntoObject(component, &someone, Vec4{}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
    // The flag was 1 after the loop, so the refused call has cleared it.
    EXPECT_EQ(component->pairedFlag, 0);
    Entity::ForgetState(&someone);
    EXPECT_EQ(CharacterComponent3::CheckBump(component, nullptr), 0);
}

TEST_F(HitWorldTest, AFullReactionWithARagdollTargetBlendsInWhilePlayingAndOffOnceDone) {
    // Without a body nothing is blended.
    CharacterComponent3::StartRagdollBlend(component, kReactionClip, 0x7b);
    CharacterComponent3::UpdateRagdollBlend(component);
    EXPECT_EQ(component->ragdollActive, 0);
    PhysicalBody body;
    body.partCount = 1;
    Entity::SetPhysicalBody(character, &body);
    HitReactionDef def = MakeDef(kReactionClip);
    def.ragdollTarget = 0x7b;
    // UpdateRagdollBlend works from the full reaction's definition and the main request, so both
    // are put in place by hand, without going through React.
    component->fullDef = &def;
    component->currentDef = &def;
    ASSERT_TRUE(AnimRequest::Play(&component->main, &animation, kReactionClip, 0, 0.2f, 0.2f, 0, 1.0f, true));
    CharacterComponent3::UpdateRagdollBlend(component);
    EXPECT_EQ(component->ragdollActive, 1);
    EXPECT_EQ(body.ragdoll.on, 1);
    EXPECT_EQ(body.ragdoll.poseTarget, 0x7bu);
    // Once the blend is on, the component lets go of both definitions; the target has reached the
    // body by then.
    EXPECT_EQ(component->fullDef, nullptr);
    EXPECT_EQ(component->currentDef, nullptr);
    // A reaction no longer playing takes the blend off.
    component->ragdollActive = 0;
    component->fullDef = &def;
    AnimRequest::Stop(&component->main, &animation);
    CharacterComponent3::UpdateRagdollBlend(component);
    EXPECT_EQ(body.ragdoll.on, 0);
    EXPECT_EQ(component->fullDef, &def);
    // A playing reaction without a ragdoll target, or with no full reaction, never blends in.
    PhysicalBody still;
    still.partCount = 1;
    Entity::SetPhysicalBody(character, &still);
    def.ragdollTarget = 0;
    ASSERT_TRUE(AnimRequest::Play(&component->main, &animation, kReactionClip, 0, 0.2f, 0.2f, 0, 1.0f, true));
    // Each pass lacks one condition: first the full reaction has no target, since
    // def.ragdollTarget is now 0, then there is no full reaction at all. A body that has not been
    // blended before shows that nothing was switched on.
    const HitReactionDef* const fulls[] = {&def, nullptr};
    for (const HitReactionDef* full : fulls) {
        component->fullDef = full;
        CharacterComponent3::UpdateRagdollBlend(component);
        EXPECT_EQ(component->ragdollActive, 0);
        EXPECT_EQ(still.ragdoll.on, 0);
        EXPECT_EQ(component->fullDef, full);
    }
    Entity::SetPhysicalBody(character, nullptr);
}

// A reaction without links has no obstacle link to compute.
TEST_F(HitWorldTest, AReactionWithoutLinksGetsNoObstacleLink) {
    HitReactionDef def = MakeDef(kReactionClip);
    component->currentDef = &def;
    CharacterComponent3::ComputeObstacleLink(component);
    EXPECT_EQ(component->obstacleLink.link, nullptr);
}

TEST_F(HitWorldTest, AnImpulseGoesToTheNearestPartWithTheDefaultProfileWhenNoneIsNamed) {
    const HitInfo hit = [] {
        HitInfo h = MakeHit();
        // This point is 0.1 from the first part and about 1 from the second, so the first is the
        // nearest.
        h.position = Vec4{0.1f, 1.0f, 0.0f, 1.0f};
        h.direction = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
        return h;
    }();
    CharacterComponent3::ApplyHitImpulse(component, character, hit, 0, 3.0f);  // no body: nothing
    PhysicalBody body;
    body.partCount = 2;
    body.parts[0].transform.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    body.parts[1].transform.position = Vec4{0.0f, 2.0f, 0.0f, 1.0f};
    Entity::SetPhysicalBody(character, &body);
    CharacterComponent3::ApplyHitImpulse(component, character, hit, 0, 3.0f);
    // A profile argument of 0 gives the default profile; the later call with 0x5 uses that one as
    // given.
    EXPECT_EQ(body.reactionProfile, 0x1dd9b96c8bef2e4u);
    EXPECT_EQ(body.parts[0].impulses, 1u);
    EXPECT_EQ(body.parts[1].impulses, 0u);
    // The direction is not normalised: its length of 2 times the strength of 3 gives 6.
    EXPECT_FLOAT_EQ(body.parts[0].impulse.z, 6.0f);
    CharacterComponent3::ApplyHitImpulse(component, character, hit, 0x5, 1.0f);
    EXPECT_EQ(body.reactionProfile, 0x5u);
    // A hit beyond the search distance of every part moves nothing.
    HitInfo far = hit;
    far.position = Vec4{5.0f, 5.0f, 5.0f, 1.0f};
    CharacterComponent3::ApplyHitImpulse(component, character, far, 0, 1.0f);
    // The far hit is about 8.1 from the first part and 7.7 from the second. The count stays at the
    // two impulses that struck; the very first call had no body to act on.
    EXPECT_EQ(body.reactions, 2u);
}

// Without the named map, the impulse goes to the part the hit names, else to the bone the
// owner's parameter set files under the reaction key, else to the nearest part.
TEST_F(HitWorldTest, AnImpulseFindsItsPartByTheHitsPartElseTheOwnersParameterSet) {
    PhysicalBody body;
    body.partCount = 2;
    body.parts[0] = PhysicalPart{};
    body.parts[0].name = 0x1;
    body.parts[0].bone = 3;
    body.parts[0].transform.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    body.parts[1] = PhysicalPart{};
    body.parts[1].name = 0xb;
    body.parts[1].bone = 7;
    body.parts[1].transform.position = Vec4{0.0f, 2.0f, 0.0f, 1.0f};
    Entity::SetPhysicalBody(character, &body);
    ParameterSet sockets{};
    // The hit lands beside the first part every time, so a struck index of 1 can come only from
    // the part's name or the filed bone. The second row sets those two against each other: the
    // name leads to part 0 and bone 7 to part 1, and the name wins.
    const struct {
        const char* what;
        uint64_t partName;
        int32_t filedBone;  // -1: nothing filed under the reaction key
        int32_t struck;
    } cases[] = {
        {"the hit's part", 0xb, -1, 1},
        {"the hit's part over the filed bone", 0x1, 7, 0},
        {"a part the body lacks: the filed bone", 0xc, 7, 1},
        {"the filed bone", 0, 7, 1},
        {"neither: the nearest part", 0, -1, 0},
    };
    for (const auto& k : cases) {
        // Emptied on each pass, so a bone filed for an earlier row cannot decide a later one.
        sockets = ParameterSet{};
        if (k.filedBone >= 0) {
            ASSERT_TRUE(ParameterSet::Store(&sockets, 0x77, k.filedBone));
        }
        character->socketSet = &sockets;
        body.parts[0].impulses = 0;
        body.parts[1].impulses = 0;
        HitInfo hit = MakeHit();
        // This is the key the bone was stored under; with a different one the filed bone would not
        // be found.
        hit.reactionKey = 0x77;
        hit.partName = k.partName;
        hit.position = Vec4{0.1f, 1.0f, 0.0f, 1.0f};
        hit.direction = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
        CharacterComponent3::ApplyHitImpulse(component, character, hit, 0, 1.0f);
        EXPECT_EQ(body.parts[k.struck].impulses, 1u) << k.what;
        // With two parts, 1 minus the struck index is the other one, which must stay untouched.
        EXPECT_EQ(body.parts[1 - k.struck].impulses, 0u) << k.what;
    }
    // The set is a local, so the character must not keep the pointer past the test.
    character->socketSet = nullptr;
}

TEST_F(HitWorldTest, ARagdollBlendWaitsTwoFramesForUnsettledPartsThenPlaysItsClipAndTarget) {
    PhysicalBody body;
    body.partCount = 1;
    body.parts[0].state = 1;  // not resting
    Entity::SetPhysicalBody(character, &body);
    // The part is not at rest, so the body's ragdoll goes on at once while the clip waits. From a
    // delay of 2, the first LateUpdate leaves the main request idle and the second plays the clip
    // and resets the body.
    CharacterComponent3::StartRagdollBlend(component, kReactionClip, 0x7a);
    EXPECT_EQ(component->ragdollClipDelay, 2);
    EXPECT_EQ(component->ragdollActive, 1);
    EXPECT_EQ(body.ragdoll.on, 1);
    EXPECT_EQ(body.flags & PhysicalBody::kFollowsAnimation, 0);
    EXPECT_EQ(component->main.status, AnimRequest::kIdle);
    CharacterComponent3::LateUpdate(component);
    EXPECT_EQ(component->main.status, AnimRequest::kIdle);
    CharacterComponent3::LateUpdate(component);
    EXPECT_EQ(component->main.status, AnimRequest::kPlaying);
    EXPECT_EQ(animation.carriedResource, kReactionClip);
    EXPECT_EQ(body.resets, 1u);
    // The target comes after the clip: none has been set when the clip starts, and 0x7a is in
    // place after two more updates.
    EXPECT_EQ(body.ragdoll.targetSets, 0u);
    CharacterComponent3::LateUpdate(component);
    CharacterComponent3::LateUpdate(component);
    EXPECT_EQ(body.ragdoll.poseTarget, 0x7au);
    // Once the reaction passes its settle progress the blend fades off.
    component->main.state.normalisedTime = 0.95f;
    CharacterComponent3::LateUpdate(component);
    EXPECT_EQ(component->ragdollActive, 0);
    EXPECT_EQ(body.ragdoll.on, 0);
}

TEST_F(HitWorldTest, ARestedBodyPlaysTheClipAtOnceAndAPoseTargetWithoutAClipAppliesAtOnce) {
    PhysicalBody body;
    body.partCount = 1;
    Entity::SetPhysicalBody(character, &body);
    // The part keeps its default state and counts as resting, so there is no delay and the clip
    // plays without a LateUpdate.
    CharacterComponent3::StartRagdollBlend(component, kReactionClip, 0);
    EXPECT_EQ(component->ragdollClipDelay, 0);
    EXPECT_EQ(component->main.status, AnimRequest::kPlaying);
    // A clip of 0 leaves nothing to wait for, so the target goes straight to the body and its
    // delay stays 0.
    CharacterComponent3::StartRagdollBlend(component, 0, 0x9);
    EXPECT_EQ(body.ragdoll.poseTarget, 0x9u);
    EXPECT_EQ(component->ragdollTargetDelay, 0);
}

TEST_F(HitWorldTest, TheNearbyPropFacingTheOwnerBestWinsAndASeatGivesItsKindsClip) {
    AnimClip propClip = MakeClip(0x9909, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    File(&propClip);
    const ReactionProp record{0x9909, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 2.0f};
    WorldEntity near;
    // The clip walks 1 forward, so from here it ends at x 0.5, z 0; sliding the prop by -0.5 along
    // its x segment brings that end to the owner at the origin.
    near.transform.position = Vec4{0.5f, 0.0f, -1.0f, 1.0f};
    WorldEntity turned;
    turned.transform.position = Vec4{0.0f, 0.0f, -1.0f, 1.0f};
    turned.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    // The turned prop is nearer, 1 against about 1.12, and is registered first, so neither
    // distance nor order favours the one that should win. It loses by facing 90 degrees away from
    // the owner's forward.
    ReactionPropRegistry::Register(&turned, &record);
    ReactionPropRegistry::Register(&near, &record);
    ASSERT_TRUE(CharacterComponent3::StartNearbyPropReaction(component));
    EXPECT_EQ(animation.carriedResource, 0x9909u);
    // The prop slid along its segment to put the clip's end on the owner.
    EXPECT_NEAR(component->main.target.position.x, 0.0f, 1e-4f);
    EXPECT_EQ(component->main.key, 0x44b587fec5b6de77u);
    EXPECT_GT(Entity::GetReactionState(character).busyFor, 0.0f);
    // The registry points at props that are locals here, so it has to be emptied before they go;
    // that also gives the case with no prop to find.
    ReactionPropRegistry::Reset();
    EXPECT_FALSE(CharacterComponent3::StartNearbyPropReaction(component));

    VehicleSeat seat;
    // The occupant alone gets the clip of kind 26, and once the seat has a second as well the clip
    // of kind 29 is played.
    seat.clips[0] = {26, 0x26};
    seat.clips[1] = {29, 0x29};
    seat.clipCount = 2;
    seat.tag = 0x7a6;
    Entity::SetVehicleSeat(character, &seat);
    EXPECT_FALSE(CharacterComponent3::StartSeatReaction(component)) << "not the seat's occupant";
    // The seat knows its people by handle, so being attached to the seat is not enough: the
    // occupant has to match the character's own handle.
    seat.occupant = character->GetHandle();
    ASSERT_TRUE(CharacterComponent3::StartSeatReaction(component));
    EXPECT_EQ(animation.carriedResource, 0x26u);
    // The seat's tag is passed on to the character along with the clip.
    EXPECT_EQ(character->reactionTag, 0x7a6u);
    seat.second = near.GetHandle();
    ASSERT_TRUE(CharacterComponent3::StartSeatReaction(component));
    EXPECT_EQ(animation.carriedResource, 0x29u);
    // The seat is a local, so it is detached before it goes out of scope.
    Entity::SetVehicleSeat(character, nullptr);
}

}  // namespace
