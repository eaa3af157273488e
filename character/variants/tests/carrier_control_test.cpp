/*
 * Drives a spawned carrier through its messages, named events, ridden control steps and queries,
 * then reads the results back from its fields, the task controller and a few process-wide counters
 * and rings. The base fixture spawns the carrier and resets that shared state around each test;
 * the control fixture adds a step that queues one motion input, takes it and runs the ridden
 * control once. State carries over from one step of a test to the next, so many expectations
 * compare with a counter read just before, and the order of the steps matters. Registries, player
 * links and carrier pointers are handed the addresses of test locals, so tests take them back out
 * when a section is done.
 */
#include <cmath>
#include <cstring>
#include <functional>

#include "behaviour/behaviour_module.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/variants/tests/carrier_fixture.h"
#include "components/character_component15.h"
#include "components/character_component27.h"
#include "engine/actors/entity_reactions.h"
#include "engine/actors/movement_effects.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/motion_channel.h"
#include "engine/core/time.h"
#include "engine/data/curve.h"
#include "engine/memory/memory.h"
#include "engine/navigation/locomotion.h"
#include "engine/players/controller_link.h"
#include "engine/players/player_entities.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "entities/base/event_key_class.h"
#include "entities/base/owner_action.h"
#include "entities/events/event_message.h"
#include "knowledge/stimulus_ring.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// A spawned carrier facing +z; a type-X rider (the snapshot class stands for type X) may take
// slot 0, with a controller link the tests read.
class CarrierMessageTest : public CarrierSpawnTest {
public:
    // The base set-up runs first, since spawning relies on it. The globals are then put into a
    // known state before the carrier exists, so a test can compare counters with plain numbers
    // such as 1.
    void SetUp() override {
        CarrierSpawnTest::SetUp();
        // Saved before the next line overwrites it; TearDown puts this value back so that later
        // tests see the class they expect.
        savedClass_ = ControlledObjectClass;
        ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
        // The rider gets the record of the same descriptor that ControlledObjectClass now holds,
        // so its type matches the controlled class although it is a bare WorldEntity.
        rider_.typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
        ControllerLinks::Set(&rider_, &riderLink_);
        CharacterVariantB::ResetMessageCounts();
        StimulusRing::Clear(GetStimulusRing());
        MovementEffects::Reset();
        // Spawned last, once the controlled class has been swapped and the counters, ring and
        // effects are cleared.
        carrier_ = SpawnOk();
    }
    // Undoes SetUp while rider_ and riderLink_ are still alive, because members are destroyed only
    // after TearDown. The base tear-down comes last, mirroring the order of set-up.
    void TearDown() override {
        ControllerLinks::Reset();
        SetPlayerCharacter(nullptr);
        ControlledObjectClass = savedClass_;
        StimulusRing::Clear(GetStimulusRing());
        MovementEffects::Reset();
        CarrierSpawnTest::TearDown();
    }
    // Writes the handle straight into the front slot, with no seating message. Nothing is told to
    // the rider, which is enough for tests that only need somebody aboard.
    void SeatRider() { carrier_->occupantSlots[0] = rider_.GetHandle(); }
    // Does no range check, so callers first assert the ring's Count and then read an index below
    // it.
    const StimulusRecord& Stimulus(int32_t i) const { return GetStimulusRing()->records[i]; }

    ScopedAssertThrow assertThrow_;
    // The records behind the carrier's settings. Tests change them in place and the carrier's
    // answers follow, for instance when BlendToSettingsTarget returns settings.target.
    CarrierData records_;
    CharacterVariantB* carrier_ = nullptr;
    const ClassDescriptor* savedClass_ = nullptr;
    WorldEntity rider_;
    ControllerLink riderLink_;
    // Keeps the result of the last message, because the message itself is local to the loop while
    // the table's lambdas run after it has been handled.
    TypedValue reply_;
};

// Sends one message per table row to the same carrier. The loop puts the touched fields back to a
// baseline before each row, so rows do not depend on each other through those fields.
TEST_F(CarrierMessageTest, MessagesByIdAndArgumentCount) {
    CharacterVariantB* c = carrier_;
    Character* other = Spawn<Character>(3.0f);
    // The seating and slot messages name a character by this script id, which is why their rows
    // pass 4242 as the key. Id 999 belongs to nobody here and stands for a name that finds no
    // character.
    other->scriptId = 4242;
    Transform moved{};
    Transform::InitIdentity(&moved);
    moved.position = Vec4{1, 2, 3, 1};
    Vec4 align{4, 0, 4, 1};
    using V = TypedValue;
    // One row: the message id, its arguments in order, and a check. The check captures by
    // reference, so it sees the carrier as it is after the message, not as it was when the table
    // was built.
    struct Case {
        const char* name;
        uint64_t id;
        std::vector<TypedValue> args;
        std::function<bool()> effect;
    };
    const uint64_t spawnKey = CharacterVariantB::kDefaultProfileKey;
    // The argument count is part of what is tested, so several ids appear with none, one and two
    // arguments. For the enable message the argument 2 is binary 10: bit 0 is clear, so the flag
    // that the loop has just set must go out.
    const Case cases[] = {
        {"the profile key from its argument",
         CharacterVariantB::kProfileKeyMessage,
         {V::MakeKey(0x77)},
         [&] { return c->profileKey == 0x77; }},
        {"no argument: the default settings key, not the spawn's",
         CharacterVariantB::kProfileKeyMessage,
         {},
         [&] { return c->profileKey == CharacterVariantB::kDefaultSettings; }},
        {"two arguments change no key",
         CharacterVariantB::kProfileKeyMessage,
         {V::MakeKey(1), V::MakeKey(2)},
         [&] { return c->profileKey == spawnKey; }},
        {"bit 0 of the argument clears the enabled flag",
         CharacterVariantB::kEnableMessage,
         {V::MakeKey(2)},
         [&] { return (c->carrierFlags & CharacterVariantB::kEnabledFlag) == 0; }},
        {"no argument leaves the flag",
         CharacterVariantB::kEnableMessage,
         {},
         [&] { return (c->carrierFlags & CharacterVariantB::kEnabledFlag) != 0; }},
        {"two arguments leave the flag",
         CharacterVariantB::kEnableMessage,
         {V::MakeKey(0), V::MakeKey(0)},
         [&] { return (c->carrierFlags & CharacterVariantB::kEnabledFlag) != 0; }},
        {"a script writes slot 1 directly",
         CharacterVariantB::kWriteSlotMessage,
         {V::MakeKey(4242), V::MakeInt(1)},
         [&] { return c->occupantSlots[1].Resolve() == other && other->carrierHandle.Resolve() == nullptr; }},
        {"without a slot argument it writes slot 0",
         CharacterVariantB::kWriteSlotMessage,
         {V::MakeKey(4242)},
         [&] { return c->occupantSlots[0].Resolve() == other && !c->occupantSlots[1].IsLive(); }},
        {"a slot outside 0 and 1 writes nothing",
         CharacterVariantB::kWriteSlotMessage,
         {V::MakeKey(4242), V::MakeInt(2)},
         [&] {
             // The loop does not reset lastOccupant, so this also shows that the two direct slot
             // writes in the rows above left it unset.
             return !c->occupantSlots[0].IsLive() && !c->occupantSlots[1].IsLive() &&
                    !c->lastOccupant.IsLive();
         }},
        {"a negative slot writes nothing",
         CharacterVariantB::kWriteSlotMessage,
         {V::MakeKey(4242), V::MakeInt(-1)},
         [&] {
             // stepDisplacement is not reset by the loop either; it must still be zero after the
             // index of -1 and after the rows before it.
             return !c->occupantSlots[0].IsLive() && !c->occupantSlots[1].IsLive() &&
                    c->stepDisplacement == Vec4{};
         }},
        {"a seating message seats a character",
         CharacterVariantB::kSeatBackMessage,
         {V::MakeKey(4242)},
         [&] { return c->occupantSlots[1].Resolve() == other && other->carrierHandle.Resolve() == c; }},
        {"a seating message naming nothing",
         CharacterVariantB::kSeatFrontMessage,
         {V::MakeKey(999)},
         [&] { return !c->occupantSlots[0].IsLive(); }},
        {"the pending transform",
         CharacterVariantB::kPendingTransformMessage,
         {V::MakePointer(&moved)},
         [&] { return c->pendingTransformSet == 1 && c->pendingTransform.position.y == 2.0f; }},
        {"no transform",
         CharacterVariantB::kPendingTransformMessage,
         {V::MakePointer(nullptr)},
         [&] { return c->pendingTransformSet == 0; }},
        {"the align point lasts two updates",
         CharacterVariantB::kAlignPointMessage,
         {V::MakePointer(&align)},
         [&] { return c->pendingAlignKind == 2 && c->pendingAlignPoint.x == 4.0f; }},
        {"the cue player stops",
         CharacterVariantB::kCueActivityMessage,
         {V::MakeBool(false)},
         [&] { return c->cuePlayer->active == 0; }},
        {"no argument keeps the cue player active",
         CharacterVariantB::kCueActivityMessage,
         {},
         [&] { return c->cuePlayer->active == 1; }},
        {"this frame's settings: the default record without an argument",
         CharacterVariantB::kOneFrameSettingsMessage,
         {},
         [&] {
             // -1000 is the baseline written before each row, so any other value proves that the
             // frame was stamped, without the test knowing the current frame number.
             return c->oneFrameSettingsRef.id == CharacterVariantB::kDefaultSettings &&
                    c->oneFrameSettingsFrame != -1000;
         }},
        {"this frame's settings from the argument",
         CharacterVariantB::kOneFrameSettingsMessage,
         {V::MakeKey(CharacterVariantB::kGaitTableA)},
         [&] {
             return c->oneFrameSettingsRef.id == CharacterVariantB::kGaitTableA &&
                    c->oneFrameSettingsFrame != -1000;
         }},
        {"two arguments set no settings",
         CharacterVariantB::kOneFrameSettingsMessage,
         {V::MakeKey(1), V::MakeKey(2)},
         [&] { return c->oneFrameSettingsFrame == -1000; }},
        {"the remap table",
         CharacterVariantB::kCueRemapMessage,
         {},
         [&] { return reply_.tag == CharacterVariantA::kRemapTableTag; }},
    };
    // Restores the baseline, sends the row's message, then runs its check. A field that a new row
    // changes needs its own reset here, or it leaks into the rows that follow.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->profileKey = spawnKey;
        // Set before each row, so a row can tell a cleared flag from one left alone. The opposite
        // case, a clear flag being set, has its own test further down.
        c->carrierFlags |= CharacterVariantB::kEnabledFlag;
        c->occupantSlots[0].Clear();
        c->occupantSlots[1].Clear();
        // The seating row expects this handle to point at the carrier and the direct slot write
        // expects it to stay empty, so it must start empty for both.
        other->carrierHandle.Clear();
        c->pendingTransformSet = 0;
        c->pendingAlignKind = 0;
        c->oneFrameSettingsFrame = -1000;
        NamedRef::InitEmpty(&c->oneFrameSettingsRef);
        reply_ = TypedValue{};
        NamedMessage message;
        message.id = k.id;
        for (const TypedValue& arg : k.args) message.AddArg(arg);
        c->HandleMessage(&message);
        // Copied before the check runs, since the remap-table row looks at the reply and not at
        // the carrier.
        reply_ = message.result;
        EXPECT_TRUE(k.effect());
    }
    c->occupantSlots[1].Clear();
}

// Sends the same event record several times and changes only the carrier's standing and the focus
// in between, so each difference in the counters comes from those conditions.
TEST_F(CarrierMessageTest, EventMessagesPassOnlyWhereTheCarrierMayTakeThem) {
    // The record is built in place in this aligned stack buffer, so it is ended by the explicit
    // Destroy call at the end of the test and not by delete.
    alignas(EventMessage) unsigned char block[sizeof(EventMessage)];
    EventMessage* record = EventMessage::ConstructKind11(block);

    CharacterVariantB::globalCarrierHandle = carrier_->GetHandle();
    SendEventMessage(record, carrier_);
    EXPECT_EQ(CharacterVariantB::GetMessageCounts().eventsDropped.load(), 1u) << "the global carrier's";
    // Cleared so that the later sends get past this check; the drop counter is then expected to
    // stay at 1.
    CharacterVariantB::globalCarrierHandle.Clear();

    // The player's carrier evaluates the focus's item for itself, and nothing else.
    OwnerAction::Reset();
    // Marks the carrier as the player's, which is the condition for it to look at the focus's item
    // when an event arrives.
    carrier_->carrierFlags |= CharacterVariantB::kOwnedByDistinguished;
    Character* focus = Spawn<Character>(2.0f);
    InteractionFocus::Set(focus, 0x1234);
    SendEventMessage(record, carrier_);
    // Evaluated and refused are added up, so the test asks whether the item was considered and
    // leaves open which way the decision went.
    EXPECT_EQ(OwnerAction::EvaluatedCount() + OwnerAction::RefusedCount(), 0u) << "another record type";
    InteractionFocus::Set(focus, 0x2590a1d8e8a7963f);
    SendEventMessage(record, carrier_);
    EXPECT_EQ(OwnerAction::EvaluatedCount() + OwnerAction::RefusedCount(), 1u);
    // Still 1 from the first send: neither of the two sends under the player's flag counted as a
    // drop.
    EXPECT_EQ(CharacterVariantB::GetMessageCounts().eventsDropped.load(), 1u);
    // The focus is shared state that points at a character of this test, so it is emptied before
    // the test ends.
    InteractionFocus::Set(nullptr, 0);
    EventMessageBase::Destroy(record);
}

// Raises the same step event at several gait levels, then with a rider, then as a rider-only
// event, and checks both outputs: the submitted movement effect and the noise in the stimulus
// ring.
TEST_F(CarrierMessageTest, StepEventsRaiseAnEffectWithTheContactsAndNoiseByGaitLevel) {
    NamedEventParams event;
    event.name = 0x1111;
    // A parameter is a pair of name and value. The value 0xabc comes back as the key of the
    // effect, and it is also the key that is listed under a class below.
    event.parameters[0] = {0x52e7fc8056bc65d7, 0xabc};
    event.count = 1;
    // A marker that must arrive at the same place in the effect: contact 3, byte 2.
    carrier_->contactStates[3].flags[2] = 9;
    // Lists the key under class 3, so the surface should come from eventBytes[3], which is 0x44.
    // The 0x22 in entry 2 makes a wrong index show up as a wrong value.
    EventKeyClass::List(0xabc, 3);
    carrier_->eventBytes[3] = 0x44;
    carrier_->eventBytes[2] = 0x22;
    // The noise changes between levels 3 and 4; -1 shows that a negative level counts as quiet
    // too.
    const struct {
        int32_t gaitLevel;
        uint64_t noise;
    } levels[] = {{3, CharacterVariantB::kQuietNoise},
                  {-1, CharacterVariantB::kQuietNoise},
                  {4, CharacterVariantB::kLoudNoise},
                  {5, CharacterVariantB::kLoudNoise}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.gaitLevel);
        // Emptied on each pass, so a Count of 1 means this event's noise and not a sum over the
        // passes.
        StimulusRing::Clear(GetStimulusRing());
        carrier_->gaitLevel = level.gaitLevel;
        CharacterVariantB::HandleEvent(carrier_, &event);
        ASSERT_EQ(GetStimulusRing()->Count, 1) << "no rider: the carrier's noise alone";
        EXPECT_EQ(Stimulus(0).type, level.noise);
        EXPECT_EQ(Stimulus(0).source, carrier_->GetHandle());
    }
    // Last gives the effect of the final pass; the passes differ only in gait level, which none of
    // these three checks depends on.
    MovementEffectRecord effect = MovementEffects::Last();
    EXPECT_EQ(effect.key, 0xabcu);
    EXPECT_EQ(effect.contacts[3].bytes[2], 9);
    EXPECT_EQ(effect.surface, 0) << "no rider: the default surface";

    // The same event again with somebody in the front slot: the surface byte is now used, and a
    // second noise follows the carrier's own in the ring.
    SeatRider();
    StimulusRing::Clear(GetStimulusRing());
    CharacterVariantB::HandleEvent(carrier_, &event);
    EXPECT_EQ(MovementEffects::Last().surface, 0x44) << "the key's class picks the event byte";
    ASSERT_EQ(GetStimulusRing()->Count, 2);
    EXPECT_EQ(Stimulus(1).source, rider_.GetHandle()) << "and the rider makes noise too";
    // The key listing is shared by later tests, so it is dropped as soon as the surface checks are
    // done.
    EventKeyClass::Reset();

    // A rider-only event without a rider raises nothing.
    carrier_->occupantSlots[0].Clear();
    // Compared as a before and after pair because the earlier events have already raised the
    // total.
    const uint64_t before = MovementEffects::Submitted();
    event.name = 0x7938406d362fc083;
    StimulusRing::Clear(GetStimulusRing());
    CharacterVariantB::HandleEvent(carrier_, &event);
    EXPECT_EQ(MovementEffects::Submitted(), before);
    EXPECT_EQ(GetStimulusRing()->Count, 0);
}

TEST_F(CarrierMessageTest, ACueEventPlaysOnlyForAWholeCueParameter) {
    Character* target = Spawn<Character>(2.0f);
    target->scriptId = 515;
    NamedEventParams event;
    event.name = 0xe46e61567f7193fe;
    const float cue = 0.9f;
    // Starts at zero because memcpy fills only four of the eight bytes; the other four must not
    // hold leftovers when the word is passed as a parameter.
    uint64_t bits = 0;
    std::memcpy(&bits, &cue, sizeof cue);
    event.parameters[0] = {0xbc48e8eb2a6ffdca, bits};
    // Names the target by script id; 515 is the id given to the spawned character, so the cue
    // player's subject must resolve to it.
    event.parameters[1] = {MovementEffects::kCueTargetParam, 515};
    event.count = 2;
    CharacterVariantB::HandleEvent(carrier_, &event);
    EXPECT_EQ(CharacterVariantB::GetMessageCounts().cues.load(), 0u) << "0.9 truncates to 0";
    EXPECT_EQ(MovementEffects::Submitted(), 1u) << "handled as a step";
    EXPECT_EQ(GetStimulusRing()->Count, 1);

    const float whole = 1.5f;
    // Overwrites the same four bytes, so the word now holds only 1.5 and the event can be sent
    // again with nothing else changed.
    std::memcpy(&bits, &whole, sizeof whole);
    event.parameters[0].value = bits;
    CharacterVariantB::HandleEvent(carrier_, &event);
    EXPECT_EQ(CharacterVariantB::GetMessageCounts().cues.load(), 1u);
    EXPECT_EQ(carrier_->cuePlayer->subject.Resolve(), target);
    // The total is still the 1 left by the 0.9 event, so an event is handled either as a cue or as
    // a step and not as both.
    EXPECT_EQ(MovementEffects::Submitted(), 1u) << "a cue raises no step effect";
}

// Fills both slots, ejects, and checks both sides of the tie: the carrier's slots and the
// occupant's handle back to the carrier.
TEST_F(CarrierMessageTest, EjectingSendsEachOccupantItsExitAndEmptiesTheSlots) {
    CharacterVariantB::EjectOccupants(carrier_);  // nobody to eject
    Character* front = Spawn<Character>(1.0f);
    Character* back = Spawn<Character>(2.0f);
    // Given a character, this call puts it into the slot named by the index; given null, as later
    // tests do, it empties that slot.
    CharacterVariantB::ReleaseOccupant(carrier_, front, 0, false);
    CharacterVariantB::ReleaseOccupant(carrier_, back, 1, false);
    uint64_t hash = 0;
    // The call returns a pointer to the hash, hence the dereference. With both slots filled it
    // gives a different payload than after the ejection, so the value follows the occupancy.
    EXPECT_EQ(*CharacterVariantB::GetOccupancyHash(carrier_, &hash), CharacterVariantB::kOneLeftPayload);
    // Set by hand so that the ejection has something to clear; a request left pending would
    // outlive the occupants it was made for.
    carrier_->pendingRequestSet = 1;
    CharacterVariantB::EjectOccupants(carrier_);
    EXPECT_EQ(carrier_->pendingRequestSet, 0);
    EXPECT_FALSE(carrier_->occupantSlots[0].IsLive());
    EXPECT_FALSE(carrier_->occupantSlots[1].IsLive());
    EXPECT_EQ(front->carrierHandle.Resolve(), nullptr);
    EXPECT_EQ(*CharacterVariantB::GetOccupancyHash(carrier_, &hash), CharacterVariantB::kLastLeftPayload);
}

// The rider's input queue drives the control step: one entry is taken per step.
class CarrierControlTest : public CarrierMessageTest {
public:
    // Queues the input, takes it from the queue as the current one, and only then steps. Without
    // the take, the step would still work from the previous input. The module id is passed in
    // directly, so no active module is needed.
    void Step(const CarrierMotionObject::Input& input) {
        CarrierMotionObject::PushInput(carrier_->motionObject, input);
        CarrierMotionObject::TakeInput(carrier_->motionObject);
        CharacterVariantB::RiddenControlStep(carrier_, CharacterVariantB::kRiddenControlModule);
    }
    // Starts from a zeroed input, so stuck, keepMoving and the steer flags are off unless a test
    // sets them. The desired point is fixed at z = 10, which a later test finds again as the
    // task's target.
    static CarrierMotionObject::Input Moving(const Vec4& velocity, const Vec4& heading) {
        CarrierMotionObject::Input input{};
        input.velocity = velocity;
        input.heading = heading;
        input.point = Vec4{0, 0, 10, 1};
        return input;
    }
    // Null when no task is running; several tests use that to show that a step pushed nothing.
    TaskNode* Current() const { return TaskControllerBase::GetCurrentState(carrier_->taskController); }
    // Measured from the aim centre and not from the transform's position, so the length of the
    // result is the look-ahead distance and atan2(x, z) is its yaw from +z.
    Vec4 SteeringOffset() const {
        Vec4 origin = carrier_->transform.position;
        carrier_->GetAimCentre(&origin);
        return carrier_->steeringPoint - origin;
    }
};

// First checks the plain case, moving with the heading straight ahead, then compares the steering
// angle for headings inside and outside the cone and for the turn flags.
TEST_F(CarrierControlTest, AHeadingOffTheForwardSteersAlongTheForwardTurnedByAFixedAngle) {
    ASSERT_NE(carrier_->taskController, nullptr);
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task78BB::StaticType())) << "moving: a directional task";
    EXPECT_NEAR(SteeringOffset().z, CharacterVariantB::kLookAhead, 1e-4f);
    // Exactly one steering request for the one step taken so far.
    EXPECT_EQ(carrier_->steeringRequests, 1u);

    const float a = CharacterVariantB::kTurnAngleA;
    const float b = CharacterVariantB::kTurnAngleB;
    // Angles come from atan2(x, z). The heading (0.3, 0, 1) lies about 0.29 rad off the forward
    // and is used as it is. (1, 0, -0.2) lies about 1.77 rad off, so a fixed turn replaces it. The
    // last two rows head straight on, which shows that a turn flag outranks the heading.
    const struct {
        const char* name;
        Vec4 heading;
        uint8_t flags;
        float angle;  // of the steering direction about +y, from +z toward +x
    } cases[] = {
        {"within the cone: the heading itself", Vec4{0.3f, 0, 1, 0}, 0, std::atan2(0.3f, 1.0f)},
        {"far to the right (+x): the forward turned by B", Vec4{1, 0, -0.2f, 0}, 0, b},
        {"far to the left: the forward turned by A", Vec4{-1, 0, -0.2f, 0}, 0, a},
        {"a turn flag: A while bit 1 is clear", Vec4{0, 0, 1, 0}, 0x08, a},
        {"a turn flag with bit 1: B", Vec4{0, 0, 1, 0}, 0x40 | 0x02, b},
    };
    // The expected angles are measured from +z, so this relies on the carrier still facing +z in
    // each case; a control step sets the steering point and must not turn the transform.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CarrierMotionObject::Input input = Moving(Vec4{0, 0, 2, 0}, c.heading);
        input.steerFlags = c.flags;
        Step(input);
        const Vec4 d = SteeringOffset();
        EXPECT_NEAR(std::atan2(d.x, d.z), c.angle, 1e-4f);
    }
}

// The brake latch flag is what keeps the report from repeating: it goes up with the first stuck
// step, and a step that is not stuck takes it down and allows the next report.
TEST_F(CarrierControlTest, AStuckReportTellsTheFrontRidersOnceAndStopsTheVelocity) {
    SeatRider();
    // The input still asks for a velocity of 2, so finding no task afterwards shows that being
    // stuck overrides the wish to move.
    CarrierMotionObject::Input stuck = Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0});
    stuck.stuck = 1;
    Step(stuck);
    Step(stuck);
    EXPECT_EQ(riderLink_.events, 1u) << "told once while it stays stuck";
    EXPECT_EQ(riderLink_.lastEvent, CharacterVariantB::kStuckEvent);
    EXPECT_NE(carrier_->carrierFlags & CharacterVariantB::kBrakeLatchFlag, 0);
    EXPECT_EQ(Current(), nullptr) << "stuck: no velocity, nothing to push";
    // One free step between the stuck ones. Without it the latch would still be up and the last
    // step would report nothing.
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    EXPECT_EQ(carrier_->carrierFlags & CharacterVariantB::kBrakeLatchFlag, 0);
    Step(stuck);
    EXPECT_EQ(riderLink_.events, 2u) << "a new stuck report";
}

// With the steer held, an ordinary moving input must not start a task. Only an input that asks to
// keep moving may, and a task started that way then survives inputs without the request.
TEST_F(CarrierControlTest, AHeldSteerPushesATaskOnlyToKeepMoving) {
    carrier_->steerHold = 1;
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    EXPECT_EQ(Current(), nullptr);
    EXPECT_GE(carrier_->stopRequests, 1u) << "not moving: it stops";
    CarrierMotionObject::Input keep = Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0});
    keep.keepMoving = 1;
    Step(keep);
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task78BB::StaticType()));
    const auto* task = static_cast<const Task78BB*>(Current());
    EXPECT_EQ(task->params.targetPosition.z, 10.0f) << "toward the desired point";
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    // Compares the pointer itself, so replacing the task with an equal new one would fail as well.
    EXPECT_EQ(Current(), task) << "the running task is kept";
}

// One edge across the way ahead, two units in front of the carrier.
TEST_F(CarrierControlTest, TheEdgeAheadIsAskedOfTheSlot16ComponentAtTheDistanceAhead) {
    // The query reads its edges from this component, so the test writes an edge into it directly.
    CharacterComponent16* component = Character::GetComponent16(carrier_);
    ASSERT_NE(component, nullptr);
    // The edge runs from x = -1 to x = 1 at z + 2 and crosses the forward line two units ahead. A
    // probe of 3 passes it and answers 1; a probe of 1 ends before it and answers 0.
    const Vec4 at = carrier_->transform.position;
    component->queryRecords[0] = {at + Vec4{-1, 0, 2, 0}, at + Vec4{1, 0, 2, 0}};
    // The count decides how many records take part; the record is stored separately and stays in
    // place when the count goes back to 0.
    component->queryRecordCount = 1;
    EXPECT_EQ(CharacterVariantB::QueryAheadPoint(carrier_, 3.0f, 0.0f, false, true), 1) << "beyond the edge";
    EXPECT_EQ(CharacterVariantB::QueryAheadPoint(carrier_, 1.0f, 0.0f, false, true), 0) << "short of it";
    component->queryRecordCount = 0;
    // Built on the stack and never spawned, so it has no component table entry to ask; the query
    // must answer 0 and not fail.
    CharacterVariantB bare;
    EXPECT_EQ(CharacterVariantB::QueryAheadPoint(&bare, 3.0f, 0.0f, false, true), 0) << "no component";
}

// Walks one carrier through the branches of the tick: nobody in control, the player riding, the
// ridden module active, and the held mode. Each section undoes its own conditions so that the next
// branch can be reached.
TEST_F(CarrierControlTest, TheControlTickStepsRiddenControlUnderItsModuleElseAsksAheadAndMovesThePlayer) {
    ASSERT_NE(carrier_->controllerSlots, nullptr);
    ASSERT_NE(carrier_->locomotion, nullptr);
    // Baseline for the whole test: the first tick must leave it alone and the tick under the
    // ridden module must raise it by one.
    const uint64_t steps = CharacterVariantB::GetMessageCounts().controlSteps.load();
    // Outside ridden control: the steering request ahead goes into slot 4 of both banks.
    carrier_->controllerSlots->bankA[4].type = 0;
    CharacterVariantB::RiddenControlTick(carrier_);
    EXPECT_EQ(carrier_->controllerSlots->bankA[4].type, CharacterVariantB::kSteeringRequest);
    EXPECT_EQ(CharacterVariantB::GetMessageCounts().controlSteps.load(), steps);

    // The player rides it: the move to the target, here none, so a stop.
    Character player;
    ControllerLink playerLink;
    SetPlayerCharacter(&player);
    ControllerLinks::Set(&player, &playerLink);
    // The tick takes the carrier as ridden by the player when the player's link names it and is
    // active; both fields are needed.
    playerLink.carrier = carrier_->GetHandle();
    playerLink.active = 1;
    // With no target set, the move to the target can only ask for a stop, and the stop counter
    // makes that visible.
    carrier_->moveTargetSet = 0;
    const uint32_t stops = carrier_->stopRequests;
    CharacterVariantB::RiddenControlTick(carrier_);
    EXPECT_EQ(carrier_->stopRequests, stops + 1);
    // Takes the player out again, so the next section is decided by the active module alone.
    ControllerLinks::Set(&player, nullptr);
    SetPlayerCharacter(nullptr);

    // Under its module the ridden control steps instead, and asks nothing ahead.
    BehaviourModule module;
    module.nameId = CharacterVariantB::kRiddenControlModule;
    carrier_->activeModule = &module;
    // The ahead counter must not move under the module: stepping the ridden control and asking
    // ahead exclude each other within a tick.
    const uint32_t aheads = carrier_->aheadRequests;
    CharacterVariantB::RiddenControlTick(carrier_);
    EXPECT_EQ(CharacterVariantB::GetMessageCounts().controlSteps.load(), steps + 1);
    EXPECT_EQ(carrier_->aheadRequests, aheads);
    // The module is a local of this test, so the carrier must not keep its address; the section
    // after this also needs it gone.
    carrier_->activeModule = nullptr;

    // Held, the gait level becomes the locomotion level only with a driver aboard.
    CharacterVariantB::SetCarrierMode(carrier_, 1);
    carrier_->gaitLevel = 2;
    // Starts at 0 while the gait level is 2, so a copied level can be told from one that was never
    // written.
    carrier_->locomotion->mode = 0;
    CharacterVariantB::RiddenControlTick(carrier_);
    EXPECT_EQ(carrier_->locomotion->mode, 0) << "no driver";
    SeatRider();
    CharacterVariantB::RiddenControlTick(carrier_);
    EXPECT_EQ(carrier_->locomotion->mode, 2);
    carrier_->occupantSlots[0].Clear();
    CharacterVariantB::SetCarrierMode(carrier_, 0);
}

// Covers three sources of control in turn: no target, the player riding towards a target, and the
// player steering directly, which takes the control step's own outputs away.
TEST_F(CarrierControlTest, TheMoveToTheTargetAndThePlayersSteering) {
    const uint32_t stops = carrier_->stopRequests;
    CharacterVariantB::MoveToTarget(carrier_);
    EXPECT_EQ(carrier_->stopRequests, stops + 1) << "no target: a stop";
    EXPECT_EQ(Current(), nullptr) << "and nothing pushed";

    Character player;
    ControllerLink playerLink;
    SetPlayerCharacter(&player);
    ControllerLinks::Set(&player, &playerLink);
    playerLink.carrier = carrier_->GetHandle();
    playerLink.active = 1;
    carrier_->moveTargetSet = 1;
    carrier_->moveTargetPoint = Vec4{5, 0, 5, 1};
    // With an identity offset the target is the point itself, (5, 0, 5).
    Transform::InitIdentity(&carrier_->moveTargetOffset);
    EXPECT_TRUE(CharacterVariantB::IsPlayerRidingActive(carrier_));
    // The same input gives a directional task when no player rides. Here the player's ride wins
    // and the step pushes a move to the target.
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), MoveToTask::StaticType())) << "the player rides: to the target";
    EXPECT_EQ(carrier_->carrierFlags & CharacterVariantB::kSuspendedFlag, 0);
    // The second request finds the move already running. It does not start over but raises the
    // suspended flag, which was still clear after the first.
    CharacterVariantB::MoveToTarget(carrier_);
    EXPECT_NE(carrier_->carrierFlags & CharacterVariantB::kSuspendedFlag, 0) << "already under way";

    // Switches the same link from riding to steering: no longer active, but of the steering kind
    // and naming this carrier in its steering handle.
    playerLink.active = 0;
    playerLink.kind = CharacterVariantB::kSteeringKind;
    playerLink.steering = carrier_->GetHandle();
    // The lists, words and output vector are given non-zero values, so the clearing done by the
    // next step can be seen in each of them.
    carrier_->pointListA5.header[0] = 3;
    carrier_->pointListB5.header[0] = 2;
    carrier_->pointListB5.header[3] = 7;
    carrier_->steeringWords[0] = 1;
    carrier_->steeringWords[1] = 2;
    carrier_->steeringOutput = Vec4{1, 2, 3, 0};
    const uint32_t requests = carrier_->steeringRequests;
    // The stop depends on the move state: at rest there is nothing to stop, while in the moving
    // state the same input asks for exactly one.
    Locomotion::SetMoveState(carrier_, Locomotion::kIdle);
    uint32_t steeredStops = carrier_->stopRequests;
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    EXPECT_EQ(carrier_->pointListA5.header[0], 0) << "the player steers it: its outputs cleared";
    EXPECT_EQ(carrier_->pointListB5.header[0], 0);
    EXPECT_EQ(carrier_->pointListB5.header[3], 0) << "the whole header";
    EXPECT_EQ(carrier_->steeringWords[0], 0u);
    EXPECT_EQ(carrier_->steeringWords[1], 0u);
    EXPECT_EQ(carrier_->steeringOutput, Vec4{});
    EXPECT_EQ(carrier_->steeringRequests, requests) << "and no steering request";
    EXPECT_EQ(carrier_->stopRequests, steeredStops) << "at rest: no stop";
    Locomotion::SetMoveState(carrier_, Locomotion::kMoving);
    steeredStops = carrier_->stopRequests;
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    EXPECT_EQ(carrier_->stopRequests, steeredStops + 1) << "moving: a stop";
    EXPECT_EQ(carrier_->steeringRequests, requests);
    ControllerLinks::Set(&player, nullptr);
    SetPlayerCharacter(nullptr);
}

// Checks how an aim request is reduced to one point, then how the travel direction is blended from
// the path's two directions.
TEST_F(CarrierMessageTest, AimRequestsAndTravelGeometry) {
    // Away from the origin, so a result that forgot to add the carrier's position would show.
    carrier_->transform.position = Vec4{2, 0, 3, 1};
    const Vec4 p = carrier_->transform.position;
    // Modes 0 and 3 aim straight ahead at the fixed distance, 1 takes pointA, 2 takes pointB, and
    // 5 stands for a mode outside these.
    const struct {
        int32_t mode;
        Vec4 expected;
    } cases[] = {
        {0, p + Vec4{0, 0, CharacterVariantB::kAimDistance, 0}},
        {3, p + Vec4{0, 0, CharacterVariantB::kAimDistance, 0}},
        {1, Vec4{3, 1, 4, 1}},
        {2, Vec4{-2, 0, 6, 1}},
        {5, Vec4{0, 0, 0, 1}},  // the zero point, redirected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CharacterVariantB::AimRequest request{Vec4{3, 1, 4, 1}, Vec4{-2, 0, 6, 1}, c.mode};
        CharacterVariantB::ResolveAimRequest(carrier_, &request);
        // The answer is left in pointA with the mode set to 1, the mode that takes pointA as it
        // stands, so a resolved request needs no further choice.
        EXPECT_EQ(request.mode, 1);
        EXPECT_NEAR(request.pointA.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(request.pointA.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(request.pointA.z, c.expected.z, 1e-4f);
    }
    // While the navigation blocks the turn, the aim keeps its distance and height along the
    // forward.
    carrier_->gaitNavHelper->blocked = 1;
    // The offset from the carrier is (3, 1, 4). Its horizontal length is sqrt(9 + 16) = 5 and its
    // height 1, so turned onto the forward it becomes (0, 1, 5).
    CharacterVariantB::AimRequest request{Vec4{p.x + 3, p.y + 1, p.z + 4, 1}, Vec4{}, 1};
    CharacterVariantB::ResolveAimRequest(carrier_, &request);
    EXPECT_NEAR(request.pointA.x, p.x, 1e-4f);
    EXPECT_NEAR(request.pointA.y, p.y + 1, 1e-4f);
    EXPECT_NEAR(request.pointA.z, p.z + 5, 1e-4f);
    carrier_->gaitNavHelper->blocked = 0;

    Vec4 d{};
    CharacterVariantB::GetTravelDirection(carrier_, &d);
    EXPECT_NEAR(d.z, 1.0f, 1e-5f) << "no path: the forward";
    TravelPath path;
    carrier_->travelPath = &path;
    path.directions[0] = Vec4{0, 0, 1, 0};
    path.directions[1] = Vec4{1, 0, 0, 0};
    // Half way between +z and +x on the arc is 45 degrees, so x and z are both sqrt(0.5), about
    // 0.707.
    carrier_->motionObject->pathBlend = 0.5f;
    CharacterVariantB::GetTravelDirection(carrier_, &d);
    EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-4f) << "half way round the arc";
    EXPECT_NEAR(d.z, std::sqrt(0.5f), 1e-4f);
    // A plain average of opposite directions would be the zero vector at half way, which cannot be
    // normalised; the result must still have length 1.
    path.directions[1] = Vec4{0, 0, -1, 0};
    CharacterVariantB::GetTravelDirection(carrier_, &d);
    EXPECT_NEAR(Length3(d), 1.0f, 1e-4f) << "opposite directions still give a unit direction";
    carrier_->travelPath = nullptr;
}

// Steps the follow blend through its extremes by changing only the time of last activity and the
// ramp, then checks the settings blend, the yaw and the footprint.
TEST_F(CarrierMessageTest, FollowBlendsAndThePlayersCarrierYaw) {
    CharacterVariantB::FollowState& follow = carrier_->followState;
    follow.followPoint = Vec4{10, 0, 0, 1};
    follow.lateralOffset = Vec4{0, 0, 2, 0};
    follow.ramp = 1.0f;
    // Active at this very moment means full weight on the follow point, so the result is x = 10
    // although the point passed in is the origin.
    follow.lastActiveTime = NowOf(carrier_);
    Vec4 out{};
    CharacterVariantB::BlendFollowPoint(carrier_, &out, Vec4{0, 0, 0, 1});
    EXPECT_NEAR(out.x, 10.0f, 1e-4f) << "just active: the follow point";
    // With a time that never was, the follow point has no weight left; the ramp still adds the
    // lateral offset, hence z = 2.
    follow.lastActiveTime = kNeverTime;
    CharacterVariantB::BlendFollowPoint(carrier_, &out, Vec4{0, 0, 0, 1});
    EXPECT_NEAR(out.x, 0.0f, 1e-4f) << "long ago: the point with its lateral offset";
    EXPECT_NEAR(out.z, 2.0f, 1e-4f);
    follow.ramp = 0.0f;
    CharacterVariantB::BlendFollowPoint(carrier_, &out, Vec4{1, 0, 0, 1});
    EXPECT_NEAR(out.x, 1.0f, 1e-4f) << "no ramp: the point itself";

    // Starting from the origin, an unclamped blend of 2 would land at twice the target. The exact
    // comparison below also asks that a full blend returns the target without rounding.
    follow.blend = 2.0f;  // clamped to 1
    CharacterVariantB::BlendToSettingsTarget(carrier_, &out, Vec4{0, 0, 0, 1});
    EXPECT_EQ(out.x, records_.settings.target.x);

    // A quaternion holds the half angle, so sin(0.3) and cos(0.3) describe a yaw of 0.6 rad.
    carrier_->transform.rotation = Quat{0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)};
    CharacterVariantB::GetPlayerCarrierYaw(carrier_, &out);
    EXPECT_NEAR(out.y, std::sin(0.3f), 1e-5f) << "no player link: the carrier's own";
    const uint32_t footprints = carrier_->footprintUpdates;
    CharacterVariantB::UpdateFootprint(carrier_);
    EXPECT_EQ(carrier_->footprintUpdates, footprints + 1);
    // The corner lies 0.6 to one side and 1.2 along the other axis, so its distance is sqrt(0.36 +
    // 1.44), about 1.342.
    EXPECT_NEAR(Distance3(carrier_->footprint[0], carrier_->transform.position),
                std::sqrt(0.6f * 0.6f + 1.2f * 1.2f), 1e-4f);
}

// The carrier answers this message by triggering a reaction on the sender. The relation of the
// teams picks its name, and the arguments pick its strength and value.
TEST_F(CarrierMessageTest, TheSenderReactsByTheTeamsAndTheKeyedArguments) {
    ReactionTarget reactions;
    // Hooks a local record to the rider to catch what is triggered on it; it is unhooked at the
    // end because the rider outlives the record.
    Entity::SetReactionTarget(&rider_, &reactions);
    using V = TypedValue;
    const float value = 2.5f;
    struct Case {
        const char* name;
        std::vector<TypedValue> args;
        float strength, value;
    };
    // The first argument must be the expected key for the rest to count. The flag is read from the
    // low byte alone: 0x100 has a low byte of 0 and gives strength 0, while the value after it is
    // still taken.
    const Case cases[] = {
        {"keyed with a flag and a value",
         {V::MakeKey(0xd3450dcfeaf37727), V::MakeKey(1), V::MakeFloat(value)},
         1.0f,
         value},
        {"keyed, a zero flag byte",
         {V::MakeKey(0xd3450dcfeaf37727), V::MakeKey(0x100), V::MakeFloat(value)},
         0.0f,
         value},
        {"another key: neither flag nor value",
         {V::MakeKey(0x1234), V::MakeKey(1), V::MakeFloat(value)},
         0.0f,
         0.0f},
        {"keyed with one argument", {V::MakeKey(0xd3450dcfeaf37727)}, 0.0f, 0.0f},
    };
    // Asks the same team question as the carrier does, so the test holds whichever way the
    // relation is set up.
    const uint64_t expected = TeamRelations::Test(carrier_->team, 0) ? 0x969de45f08cf7ced : 0x373bf5a36023cd3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the trigger count is exactly 1 and an old value cannot pass
        // for a new one.
        reactions = ReactionTarget{};
        NamedMessage message;
        message.id = CharacterVariantB::kSenderReactionMessage;
        message.sender = rider_.GetHandle();
        for (const TypedValue& arg : c.args) message.AddArg(arg);
        carrier_->HandleMessage(&message);
        EXPECT_EQ(reactions.triggers, 1u);
        EXPECT_EQ(reactions.lastName, expected);
        EXPECT_EQ(reactions.strength, c.strength);
        EXPECT_EQ(reactions.value, c.value);
    }
    // Without a sender handle there is no entity to react, and the message must pass without
    // triggering anything.
    NamedMessage fromNobody;
    fromNobody.id = CharacterVariantB::kSenderReactionMessage;
    reactions = ReactionTarget{};
    carrier_->HandleMessage(&fromNobody);
    EXPECT_EQ(reactions.triggers, 0u) << "no live sender";
    Entity::SetReactionTarget(&rider_, nullptr);
}

// Covers the steps where the input asks for nothing: where the steering point goes, what happens
// to a task begun elsewhere, and when the stop is held back.
TEST_F(CarrierControlTest, NoHeadingSteersAlongTheForwardAndAnEngagedPointHoldsTheTask) {
    // A half angle of 0.15 gives a yaw of 0.3 rad, the angle the steering offset must show. The
    // forward is turned away from +z so that the two cannot be confused.
    carrier_->transform.rotation = Quat{0.0f, std::sin(0.15f), 0.0f, std::cos(0.15f)};
    carrier_->motionObject->heading = Vec4{};
    Step(CarrierMotionObject::Input{});
    const Vec4 d = SteeringOffset();
    EXPECT_NEAR(Length3(d), CharacterVariantB::kLookAhead, 1e-4f) << "no heading: along the forward";
    EXPECT_NEAR(std::atan2(d.x, d.z), 0.3f, 1e-4f);

    // Standing with nothing to do, the control drops the task it does not own and stops.
    carrier_->moveTargetSet = 1;
    carrier_->moveTargetPoint = Vec4{5, 0, 5, 1};
    Transform::InitIdentity(&carrier_->moveTargetOffset);
    // Called directly, outside a control step, so the running task is one that the ridden control
    // did not push.
    CharacterVariantB::MoveToTarget(carrier_);
    ASSERT_NE(Current(), nullptr);
    Step(CarrierMotionObject::Input{});
    EXPECT_EQ(Current(), nullptr);

    // While its slot-16 component holds a point, a running directional task is left alone.
    Step(Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0}));
    ASSERT_NE(Current(), nullptr);
    // The component is fetched by its slot number and cast, because the table hands out a common
    // interface; the assert covers both an empty slot and a different type.
    auto* component = dynamic_cast<CharacterComponent16*>(ComponentTable::Get(carrier_->componentTable, 16));
    ASSERT_NE(component, nullptr);
    component->pointHeld = 1;
    const uint32_t stops = carrier_->stopRequests;
    // Put into the moving state so that a stop would be due; that leaves the held point as the
    // reason why none is asked for.
    Locomotion::SetMoveState(carrier_, Locomotion::kMoving);
    Step(CarrierMotionObject::Input{});
    EXPECT_EQ(carrier_->stopRequests, stops) << "engaged: no stop";
    component->pointHeld = 0;
    // The same empty input as before with only the held point released, so the single new stop is
    // due to the release.
    Step(CarrierMotionObject::Input{});
    EXPECT_EQ(carrier_->stopRequests, stops + 1) << "free again: not wanting to move, it stops";
}

// Starts from a cleared flag, which the message table does not cover. The argument 3 is binary 11:
// bit 0 is set, and the bits above it do not matter.
TEST_F(CarrierMessageTest, AnOddArgumentSetsTheEnableBitAndCueLevelsFollowTheirArguments) {
    carrier_->carrierFlags &= ~CharacterVariantB::kEnabledFlag;
    NamedMessage enable;
    enable.id = CharacterVariantB::kEnableMessage;
    enable.AddArg(TypedValue::MakeKey(3));
    carrier_->HandleMessage(&enable);
    EXPECT_NE(carrier_->carrierFlags & CharacterVariantB::kEnabledFlag, 0);

    Character* subject = Spawn<Character>(2.0f);
    // The optional second argument decides the level: left out it gives 1, and true gives 2. The
    // louder case runs last and leaves the level at 2 for the event below.
    for (const bool loud : {false, true}) {
        SCOPED_TRACE(loud);
        NamedMessage play;
        play.id = CharacterVariantB::kCuePlayMessage;
        play.AddArg(TypedValue::MakeHandle(subject->GetHandle()));
        if (loud) play.AddArg(TypedValue::MakeBool(true));
        carrier_->HandleMessage(&play);
        EXPECT_EQ(carrier_->cuePlayer->subject.Resolve(), subject);
        EXPECT_EQ(carrier_->cuePlayer->subjectLevel, loud ? 2 : 1);
    }

    NamedEventParams event;
    event.name = 0xe46e61567f7193fe;
    const float whole = 1.0f;
    uint64_t bits = 0;
    std::memcpy(&bits, &whole, sizeof whole);
    event.parameters[0] = {0xbc48e8eb2a6ffdca, bits};
    event.parameters[1] = {0x40b0ddbdafe86f48, 0};
    event.count = 2;
    CharacterVariantB::HandleEvent(carrier_, &event);
    // The loop above left the level at 2, so reading 1 here shows that the event wrote it.
    EXPECT_EQ(carrier_->cuePlayer->subjectLevel, 1) << "a level parameter of 0";
    // bits still holds the float 1.0 used for the cue, so it serves as a positive level as well.
    event.parameters[1].value = bits;
    CharacterVariantB::HandleEvent(carrier_, &event);
    EXPECT_EQ(carrier_->cuePlayer->subjectLevel, 2) << "a positive level parameter";
}

// Gathers the carrier's positional answers: seats, travel transform, saddle point, the yaw of the
// player's carrier, and the middle of the follow blend.
TEST_F(CarrierMessageTest, SeatsTravelTransformSaddleAndThePlayersCarrier) {
    Transform::InitIdentity(&carrier_->seatAnchors[0]);
    Transform::InitIdentity(&carrier_->seatAnchors[1]);
    carrier_->seatAnchors[1].position = Vec4{0, 0, -1, 1};
    Transform seat{};
    CharacterVariantB::GetSeatTransform(carrier_, &seat, 1);
    // Only the difference between the two slots is compared, so the carrier's own position and
    // anything added to both seats cancel out.
    const float back = seat.position.z;
    CharacterVariantB::GetSeatTransform(carrier_, &seat, 0);
    EXPECT_NEAR(seat.position.z - back, 1.0f, 1e-5f) << "slot 1 sits a unit behind slot 0";

    TravelPath path;
    carrier_->travelPath = &path;
    // Both directions are the same, so the result is +x whatever the blend between them.
    path.directions[0] = Vec4{1, 0, 0, 0};
    path.directions[1] = Vec4{1, 0, 0, 0};
    Transform travel{};
    const Vec4 at{7, 0, 7, 1};
    CharacterVariantB::GetTravelTransform(carrier_, &travel, &at);
    EXPECT_EQ(travel.position.x, 7.0f);
    EXPECT_NEAR(Transform::Forward(&travel).x, 1.0f, 1e-4f) << "it faces its travel";
    carrier_->travelPath = nullptr;

    Character plain;
    Vec4 saddle{};
    CharacterVariantB::GetSaddlePoint(&plain, &saddle);
    EXPECT_EQ(saddle.x, 0.0f) << "not a carrier: the default point";

    // A second carrier with its own yaw of 0.8 rad. The question is put to the first one, so the
    // expected sin(0.4) can only come from the carrier that the player's link names.
    CharacterVariantB* other = SpawnOk();
    other->transform.rotation = Quat{0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f)};
    Character player;
    ControllerLink link;
    link.carrier = other->GetHandle();
    SetPlayerCharacter(&player);
    ControllerLinks::Set(&player, &link);
    Vec4 yaw{};
    CharacterVariantB::GetPlayerCarrierYaw(carrier_, &yaw);
    EXPECT_NEAR(yaw.y, std::sin(0.4f), 1e-5f) << "the player's carrier's yaw";
    ControllerLinks::Set(&player, nullptr);
    SetPlayerCharacter(nullptr);

    CharacterVariantB::FollowState& follow = carrier_->followState;
    follow.followPoint = Vec4{10, 0, 0, 1};
    follow.lateralOffset = Vec4{};
    follow.ramp = 1.0f;
    // Half the duration has passed, so the follow point keeps half its weight: between 0 and 10
    // that gives 5. The lateral offset is zero to keep it out of the sum.
    follow.lastActiveTime = NowOf(carrier_) - SecondsToTime(CharacterVariantB::kFollowDuration * 0.5f);
    Vec4 out{};
    CharacterVariantB::BlendFollowPoint(carrier_, &out, Vec4{0, 0, 0, 1});
    EXPECT_NEAR(out.x, 5.0f, 1e-3f) << "half the follow duration ago: half way";
}

// Checks how long a target transform stays valid and how the settings add to the approach weight.
TEST_F(CarrierMessageTest, TheComponentsTargetTransformAndAdjustedWeight) {
    auto* component = dynamic_cast<CharacterComponent16*>(ComponentTable::Get(carrier_->componentTable, 16));
    ASSERT_NE(component, nullptr);
    FrameScope frames;
    frames.Set(10);
    Transform target{};
    target.position = Vec4{1, 2, 3, 1};
    // A pitch of 0.4 rad about x. The call is given the address of this transform and levels it in
    // place, so callers must expect their own copy to change.
    target.rotation = Quat{std::sin(0.2f), 0.0f, 0.0f, std::cos(0.2f)};  // pitched
    CharacterComponent16::SetTargetTransform(component, &target);
    EXPECT_NEAR(Transform::Forward(&target).y, 0.0f, 1e-5f) << "rebuilt upright, also in the caller's";
    frames.Set(11);
    EXPECT_EQ(CharacterComponent16::GetTargetTransform(component).valid, 1) << "the next frame";
    EXPECT_EQ(CharacterComponent16::GetTargetTransform(component).transform.position.y, 2.0f);
    // Set in frame 10, the target holds through frame 11 and is gone in 12, so it has to be set
    // again to stay alive.
    frames.Set(12);
    EXPECT_EQ(CharacterComponent16::GetTargetTransform(component).valid, 0);

    // The settings value is added to the clip's weight: 0.5 + 0.25 = 0.75. With 0.75 the sum would
    // be 1.25, and the result is held at 1.
    records_.settings.values[4] = 0.25f;
    CarrierInteractionPoint point;
    PlayListedClip(carrier_, 0.1f);  // half way to the early mark 0.2: weight 0.5
    component->activePoint = &point;
    EXPECT_FLOAT_EQ(CharacterComponent16::AdjustedApproachWeight(component), 0.75f);
    records_.settings.values[4] = 0.75f;
    EXPECT_FLOAT_EQ(CharacterComponent16::AdjustedApproachWeight(component), 1.0f);
    // The point is a local, so the component must let go of it before the test ends.
    component->activePoint = nullptr;
    records_.settings.values[4] = 0.0f;
}

// A rider character with its ride component hears what the carrier tells it.
TEST_F(CarrierControlTest, TheRidersRideComponentHearsItsSlotAndTheStuckReport) {
    Character* rider = Spawn<Character>(1.0f);
    rider->scriptId = 777;
    // The table is made only if the spawn has not made one; replacing it would lose whatever it
    // already holds.
    if (rider->componentTable == nullptr) rider->componentTable = CharacterComponentTable::Create();
    CharacterComponent15* ride = CharacterComponent15::Create(rider);
    ComponentTable::Set(rider->componentTable, CharacterComponent15::kSlot, ride);
    NamedMessage seat;
    seat.id = CharacterVariantB::kSeatBackMessage;
    seat.AddArg(TypedValue::MakeKey(777));
    carrier_->HandleMessage(&seat);
    EXPECT_EQ(ride->slotAssignments, 0u) << "the plain seating tells nothing";
    // Same slot and same rider as before, but this message id also informs the ride component, so
    // the rise from 0 to 1 is due to the id.
    seat.id = CharacterVariantB::kSeatBackNotifyMessage;
    carrier_->HandleMessage(&seat);
    EXPECT_EQ(ride->slotAssignments, 1u);
    EXPECT_EQ(ride->assignedSlot, 1);
    EXPECT_EQ(ride->assignedCarrier.Resolve(), carrier_);

    // Moves on to the front slot, because the stuck report goes to the rider in front.
    CharacterVariantB::ReleaseOccupant(carrier_, rider, 0, false);
    CarrierMotionObject::Input stuck = Moving(Vec4{0, 0, 2, 0}, Vec4{0, 0, 1, 0});
    stuck.stuck = 1;
    Step(stuck);
    Step(stuck);
    // Two stuck steps and one event: the component is told once per stuck report, as the
    // controller link is.
    EXPECT_EQ(ride->carrierEvents, 1u);
    EXPECT_EQ(ride->carrierEvent, CharacterVariantB::kStuckEvent);
    CharacterVariantB::ReleaseOccupant(carrier_, nullptr, 0, false);
    ComponentTable::Set(rider->componentTable, CharacterComponent15::kSlot, nullptr);
}

// Messages from an action node carry a pointer to the node. The carrier plays the node's clip on
// its channel and later sets the pace, provided the node is its own and nobody rides in front.
TEST_F(CarrierMessageTest, TheCarriersOwnActionNodePlaysAndPacesItsChannel) {
    if (ComponentTable::Get(carrier_->componentTable, 27) == nullptr) {
        CharacterComponent27* made = CharacterComponent27::Create(carrier_);
        ASSERT_NE(made, nullptr);
        // The table stores the interface pointer and not the component's own address, so the two
        // conversion calls must be used in both directions when going through it.
        ComponentTable::Set(carrier_->componentTable, 27, ActionNodeComponent::TableInterface(made));
    }
    ActionNodeComponent* node =
        ActionNodeComponent::FromTableInterface(ComponentTable::Get(carrier_->componentTable, 27));
    node->channelClipRate = 0.5f;
    // Falls outside the accepted range, so the channel ends up at priority 1; the 5 used for the
    // second rate is within it and arrives unchanged.
    node->channelClipPriority = 40;  // outside 1 to 27: priority 1
    node->channelSecondRate = 2.0f;
    node->channelSecondPriority = 5;
    AnimationComponent* animation = Entity::GetAnimationComponent(carrier_);
    ASSERT_NE(animation, nullptr);
    const auto send = [&](uint64_t id, const void* argument) {
        NamedMessage message;
        message.id = id;
        message.AddArg(TypedValue::MakePointer(argument));
        carrier_->HandleMessage(&message);
    };
    // Built for this carrier but never put into its table. The carrier accepts only the node that
    // its table holds, so the message from this one creates no channel.
    CharacterComponent27* stranger = CharacterComponent27::Create(carrier_);
    send(CharacterVariantB::kChannelClipMessage, ActionNodeComponent::TableInterface(stranger));
    EXPECT_EQ(AnimationComponent::FindParameter(animation, CharacterVariantB::kChannelParameter), nullptr)
        << "another carrier's component plays nothing";
    send(CharacterVariantB::kChannelClipMessage, ActionNodeComponent::TableInterface(node));
    // The pointer is kept and read again after the later messages, which update this same
    // parameter.
    AnimParameter* channel =
        AnimationComponent::FindParameter(animation, CharacterVariantB::kChannelParameter);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->transition.name, CharacterVariantB::kChannelClip);
    EXPECT_EQ(channel->value, 1.0f);
    EXPECT_EQ(channel->blendTime, 0.5f);
    EXPECT_EQ(channel->mode, 1);

    // Bit 1 of the flags makes the carrier ignore the second rate, so the 0.5 from the clip
    // message stays until the flag is cleared.
    node->channelFlags = 0x02;
    send(CharacterVariantB::kChannelRateMessage, ActionNodeComponent::TableInterface(node));
    EXPECT_EQ(channel->blendTime, 0.5f) << "bit 1 keeps the rate";
    node->channelFlags = 0;
    send(CharacterVariantB::kChannelRateMessage, ActionNodeComponent::TableInterface(node));
    EXPECT_EQ(channel->blendTime, 2.0f);
    EXPECT_EQ(channel->mode, 5);

    Character* rider = Spawn<Character>(1.0f);
    CharacterVariantB::ReleaseOccupant(carrier_, rider, 0, false);
    // Blanked by hand, so a clip that was played in spite of the rider would put its name back.
    channel->transition.name = 0;
    send(CharacterVariantB::kChannelClipMessage, ActionNodeComponent::TableInterface(node));
    EXPECT_EQ(channel->transition.name, 0u) << "a riding occupant in front: no clip";
    CharacterVariantB::ReleaseOccupant(carrier_, nullptr, 0, false);
    // The table never owned this one, so the test ends it itself: the destructor first, then the
    // memory it was created in.
    stranger->~CharacterComponent27();
    MemFree(stranger, sizeof(CharacterComponent27));
}

// A timed clip steps by the frame, the rate and the clip's own length; a clip that does not
// resolve steps by nothing.
TEST_F(CarrierMessageTest, ATimedClipStepsByTheFrameTheRateAndTheClipsLength) {
    constexpr uint64_t kClip = 0x7157c11b;
    AnimClip clip;
    clip.key = kClip;
    clip.duration = 2.0f;
    // The lookup finds clips by key and is given the address of a local here, so both clips are
    // removed again further down.
    AnimClips::File(&clip);
    const float frame = GetFrameDeltaTime();
    EXPECT_FLOAT_EQ(CharacterVariantB::GetClipStep(carrier_, kClip, 3.0f), frame * 3.0f / 2.0f);
    EXPECT_EQ(CharacterVariantB::GetClipStep(carrier_, kClip + 1, 3.0f), 0.0f) << "no such clip";
    const CharacterVariantB::ChannelRequest request =
        CharacterVariantB::PlayTimedClip(carrier_, kClip, 3.0f, 4);
    EXPECT_FLOAT_EQ(request.timeStep, frame * 3.0f / 2.0f);
    EXPECT_EQ(request.priority, 4);
    AnimParameter* channel = AnimationComponent::FindParameter(Entity::GetAnimationComponent(carrier_),
                                                               CharacterVariantB::kChannelParameter);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->transition.name, kClip);
    EXPECT_EQ(channel->value, 1.0f);
    // The priority of 4 is reported back in the request alone; the channel that carries the clip
    // stays at 1.
    EXPECT_EQ(channel->mode, 1) << "the channel itself at priority 1";
    // The channel clip keeps a clip it already plays; the timed clip starts it afresh.
    channel->transition.position = 0.5f;
    const CharacterVariantB::ChannelRequest kept =
        CharacterVariantB::PlayChannelClip(carrier_, kClip, 1.0f, 3);
    EXPECT_EQ(channel->transition.position, 0.5f);
    EXPECT_EQ(kept.clip, kClip);
    EXPECT_EQ(kept.flag, 1);
    EXPECT_EQ(kept.zero, 0);
    const CharacterVariantB::ChannelRequest again =
        CharacterVariantB::PlayTimedClip(carrier_, kClip, 1.0f, 4);
    EXPECT_EQ(channel->transition.position, 0.0f);
    EXPECT_FLOAT_EQ(again.timeStep, frame / 2.0f);
    EXPECT_EQ(again.clip, kClip);
    // Dividing by a length of zero has to be avoided, so the step for such a clip is defined as 0.
    AnimClip still;
    still.key = kClip + 2;
    still.duration = 0.0f;
    AnimClips::File(&still);
    EXPECT_EQ(CharacterVariantB::GetClipStep(carrier_, still.key, 3.0f), 0.0f) << "a clip of no length";
    AnimClips::Remove(still.key);
    AnimClips::Remove(kClip);

    // A carrier without an animation component has no channel to play on.
    CharacterVariantB bare;
    for (const CharacterVariantB::ChannelRequest& none :
         {CharacterVariantB::PlayChannelClip(&bare, kClip, 2.0f, 3),
          CharacterVariantB::PlayTimedClip(&bare, kClip, 2.0f, 3)}) {
        EXPECT_EQ(none.flag, 0);
        EXPECT_EQ(none.zero, 0);
        EXPECT_EQ(none.clip, 0u);
        EXPECT_EQ(none.timeStep, 0.0f);
    }
}

// The absolute rate depends on more than the record, so the test compares ratios: half the
// record's rate gives half the result, and kinds 18 and 20 agree.
TEST_F(CarrierMessageTest, KindRatesOnlyForKinds18And20WithAnOwnerAndARecord) {
    const CharacterVariantB::RateRecord record{4.0f}, half{2.0f};
    const float rate = CharacterVariantB::GetKindRate(18, carrier_, &record);
    EXPECT_GT(rate, 0.0f);
    EXPECT_FLOAT_EQ(CharacterVariantB::GetKindRate(18, carrier_, &half), rate / 2.0f)
        << "by the record's rate";
    EXPECT_FLOAT_EQ(CharacterVariantB::GetKindRate(20, carrier_, &record), rate);
    // The neighbours on both sides of 18 and 20, and 0, which show that the two kinds are matched
    // exactly and not as a range.
    for (const int32_t kind : {17, 19, 21, 0})
        EXPECT_EQ(CharacterVariantB::GetKindRate(kind, carrier_, &record), 0.0f) << kind;
    EXPECT_EQ(CharacterVariantB::GetKindRate(18, nullptr, &record), 0.0f);
    EXPECT_EQ(CharacterVariantB::GetKindRate(20, carrier_, nullptr), 0.0f);
}

// A rider that names one point, as its skeleton would.
class PointedRider : public Character {
public:
    bool GetNamedPoint(uint64_t name, Vec4* out) const override {
        ++asked;
        *out = Vec4{7, 8, 9, 1};
        return name == CharacterVariantB::kRiderNamedPoint;
    }
    mutable int32_t asked = 0;
};

// The carrier hands one named point on to its rider and answers the other names itself. Calls go
// through the base class, as other code would make them.
TEST_F(CarrierMessageTest, TheRiderPointIsTheRidersAndTheRiderBytesBecomeTheEventBytes) {
    PointedRider rider;
    Vec4 point{};
    const Character* asCharacter = carrier_;
    asCharacter->GetNamedPoint(CharacterVariantB::kRiderNamedPoint, &point);
    EXPECT_EQ(rider.asked, 0) << "no rider aboard";
    // Only the back slot is filled, which shows that the carrier looks there when the front is
    // empty.
    carrier_->occupantSlots[1] = rider.GetHandle();
    EXPECT_TRUE(asCharacter->GetNamedPoint(CharacterVariantB::kRiderNamedPoint, &point))
        << "the back rider's";
    EXPECT_EQ(point, (Vec4{7, 8, 9, 1}));
    asCharacter->GetNamedPoint(CharacterVariantB::kRiderNamedPoint + 1, &point);
    // Still 1 from the call before: the rider was not consulted for the other name.
    EXPECT_EQ(rider.asked, 1) << "another point is the carrier's own";
    carrier_->occupantSlots[1].Clear();

    const uint8_t bytes[4] = {3, 1, 4, 2};
    Character* mutableCharacter = carrier_;
    mutableCharacter->CopyRiderBytes(bytes);
    // The four bytes keep their order. They are the bytes from which a step event picks its
    // surface, by the class of its key.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(carrier_->eventBytes[i], bytes[i]) << i;
}

// The path object moves with the carrier: both stored points by the horizontal step, the last
// point onto the moved second one.
TEST_F(CarrierMessageTest, ShiftingThePathMovesItsPointsByTheHorizontalStep) {
    Character* asCharacter = carrier_;
    EXPECT_FALSE(asCharacter->ShiftAttachedObjects(0, Vec4{}, Vec4{1, 0, 0, 1})) << "no path object";
    TravelPath path;
    path.points[0] = Vec4{1, 0, 1, 1};
    path.points[1] = Vec4{2, 0, 5, 1};
    carrier_->travelPath = &path;
    // The step from (1, 1, 1) to (4, 9, 2) is (3, 8, 1). Only 3 and 1 are applied, so (1, 0, 1)
    // becomes (4, 0, 2) and (2, 0, 5) becomes (5, 0, 6).
    EXPECT_TRUE(asCharacter->ShiftAttachedObjects(0, Vec4{1, 1, 1, 1}, Vec4{4, 9, 2, 1}));
    EXPECT_EQ(path.relocations, 1u) << "the path object was relocated first";
    EXPECT_EQ(path.points[0].x, 4.0f);
    EXPECT_EQ(path.points[0].y, 0.0f) << "the height does not move";
    EXPECT_EQ(path.points[0].z, 2.0f);
    EXPECT_EQ(path.points[1].x, 5.0f);
    EXPECT_EQ(path.points[1].z, 6.0f);
    EXPECT_EQ(path.lastPoint.x, 5.0f);
    EXPECT_EQ(path.lastPoint.z, 6.0f);
    // With a kind that is not the path's, the same object is refused, and the first point stays
    // where the shift before left it.
    path.kind = 0x1234;
    EXPECT_FALSE(asCharacter->ShiftAttachedObjects(0, Vec4{}, Vec4{1, 0, 0, 1})) << "not the path kind";
    EXPECT_EQ(path.points[0].x, 4.0f);
    carrier_->travelPath = nullptr;
}

// What the carrier answers of its records and tuning, beside a plain character's none.
TEST_F(CarrierMessageTest, TheRecordAndTuningQueries) {
    // The fields are the vector, a flag telling whether it counts, four integers and a float. The
    // second record has the flag off, and the third holds the position that marks an invalid one.
    CharacterVariantB::QueryRecord withVector{Vec4{1, 2, 3, 0}, 1, {7, 8, 9, 10}, 0.5f};
    CharacterVariantB::QueryRecord noVector{Vec4{4, 4, 4, 0}, 0, {11, 0, 0, 0}, 2.0f};
    CharacterVariantB::QueryRecord sentinel{CharacterVariantB::kInvalidPosition, 1, {12, 0, 0, 0}, 0.0f};
    const uint64_t kA = 0xa0001, kB = 0xa0002, kC = 0xa0003, kMissing = 0xa0004;
    // The registry is given the addresses of locals, so the keys are unregistered once the list
    // queries are done.
    NameRegistry::Register(kA, &withVector);
    NameRegistry::Register(kB, &noVector);
    NameRegistry::Register(kC, &sentinel);
    const Character* c = carrier_;
    Vec4 v{9, 9, 9, 9};
    EXPECT_TRUE(c->GetAttachmentVector(kA, &v));
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_FALSE(c->GetAttachmentVector(kB, &v)) << "the record holds no vector";
    EXPECT_FALSE(c->GetAttachmentVector(kMissing, &v));
    EXPECT_EQ(c->GetRecordValue(kA, 2), 9);
    EXPECT_EQ(c->GetRecordValue(kA, 4), 0) << "past the record's values";
    EXPECT_EQ(c->GetRecordValue(kA, -1), 0);
    EXPECT_EQ(c->GetRecordFloat(kB), 2.0f);
    EXPECT_EQ(c->GetCurvedRecordFloat(kB), 2.0f) << "no response curve: the float itself";
    // A straight line from (0, 0) to (4, 1), so the record's 2.0 maps to 0.5.
    const CurvePoint points[2] = {{0.0f, 0.0f}, {4.0f, 1.0f}};
    Curve curve{points, 2};
    NameRegistry::Register(CharacterVariantB::kAuxRecord, &curve);
    EXPECT_FLOAT_EQ(c->GetCurvedRecordFloat(kB), 0.5f) << "through the response curve";
    EXPECT_EQ(c->GetRecordFloat(kB), 2.0f) << "the second float query takes no curve";
    // The curve's name is a shared one that other carriers' queries read too, so it goes out as
    // soon as it has been checked.
    NameRegistry::Unregister(CharacterVariantB::kAuxRecord);

    // Five names against a limit of four: the last kA is never looked at, and kMissing takes up
    // one of the four without producing a result, which leaves three.
    const uint64_t keys[5] = {kA, kMissing, kC, kB, kA};
    Vec4 vectors[5] = {};
    EXPECT_EQ(c->GetRecordVectors(keys, 5, vectors), 3) << "up to four names, the missing one skipped";
    EXPECT_EQ(vectors[0].x, 1.0f);
    // Results are packed without gaps, so the third name lands at index 1.
    EXPECT_EQ(vectors[1].x, 0.0f) << "the sentinel vector reads as zero";
    EXPECT_EQ(vectors[2].x, 4.0f);
    EXPECT_EQ(c->GetRecordVectors(keys, 1, vectors), 1) << "no more than the count asked";
    // The integer list takes the first integer of each record found: 7, 12 and 11 for the names
    // kA, kC and kB.
    int32_t ints[5] = {};
    EXPECT_EQ(c->GetRecordInts(keys, 4, ints), 3);
    EXPECT_EQ(ints[0], 7);
    EXPECT_EQ(ints[1], 12);
    EXPECT_EQ(ints[2], 11);
    for (uint64_t key : {kA, kB, kC}) NameRegistry::Unregister(key);

    // Threshold sums of the settings' first and second pairs of floats.
    records_.settings.values[0] = 0.05f;  // below the threshold: not counted
    records_.settings.values[1] = 0.5f;
    records_.settings.values[2] = 4.0f;
    // The second pair is 4 and 8, both above the threshold, so the sum is 12. For the first pair
    // 0.05 drops out and 0.5 remains.
    records_.settings.values[3] = 8.0f;
    // The query fills the caller's vector and returns its address, which is why the result can be
    // read in the same expression. The sum goes into y and the x lane stays zero.
    EXPECT_FLOAT_EQ(c->GetThresholdSumA(&v)->y, 0.5f);
    EXPECT_FLOAT_EQ(c->GetThresholdSumB(&v)->y, 12.0f);
    EXPECT_EQ(v.x, 0.0f);

    EXPECT_EQ(c->GetMotionChannelBoneRecord(), nullptr) << "no motion channel";
    // The carrier's bone is stored second on purpose, so returning simply the first record would
    // fail.
    MotionChannel channel;
    channel.boneRecords[0].bone = 0x55;
    channel.boneRecords[1].bone = CharacterVariantB::kChannelBone;
    channel.boneRecordCount = 2;
    carrier_->motionChannel = &channel;
    EXPECT_EQ(c->GetMotionChannelBoneRecord(), &channel.boneRecords[1]);
    carrier_->motionChannel = nullptr;

    AnimationComponent* animation = Entity::GetAnimationComponent(carrier_);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(c->GetAnimationStateVector(&v)->x, 0.0f) << "no state";
    AnimState state{};
    state.stateVector = Vec4{0.25f, 0, 0, 0};
    animation->graph.activeState = &state;
    EXPECT_EQ(c->GetAnimationStateVector(&v)->x, 0.25f);
    animation->graph.activeState = nullptr;

    carrier_->smoothedPosition.position = Vec4{3, 0, 4, 1};
    // Stored apart from the position, whose own y is 0; the answer takes x and z from the position
    // and y from here.
    carrier_->smoothedPosition.height = 1.5f;
    c->GetSmoothedPosition(&v);
    EXPECT_EQ(v.x, 3.0f);
    EXPECT_EQ(v.y, 1.5f) << "the height in the vertical lane";

    Vec4 fixed[3] = {};
    // There are two fixed vectors, so asking for three gives two and asking for one gives one. The
    // array is sized for what was asked.
    EXPECT_EQ(c->GetFixedVectors(fixed, 3), 2);
    EXPECT_EQ(c->GetFixedVectors(fixed, 1), 1);
    EXPECT_EQ(fixed[0].y, c->GetFixedVectorA(&v)->y);
    EXPECT_EQ(fixed[1].z, c->GetFixedVectorB(&v)->z);

    Character::BalanceTuning balance{};
    c->GetBalanceTuning(&balance);
    EXPECT_EQ(balance.values[1], 0.5f);
    EXPECT_EQ(balance.values[3], 1.0f);
    Character::LimitTuning limit{};
    c->GetLimitTuning(&limit);
    EXPECT_EQ(limit.first, 3.0f);
    EXPECT_EQ(limit.second, -1.25f);
    EXPECT_EQ(limit.flag, 1);
    EXPECT_EQ(limit.last, 0.025f);
    Character::TuningFloats tuning{};
    c->GetTuningFloats(&tuning);
    const float expected[6] = {1.0f, 0.2f, 0.3f, 0.09f, 0.05f, 1.0f};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(tuning.values[i], expected[i]) << i;

    // A character that is not a carrier, to show the base class answers that the carrier
    // overrides.
    Character plain;
    EXPECT_FALSE(plain.GetAttachmentVector(kA, &v));
    EXPECT_EQ(plain.GetFixedVectors(fixed, 3), 0);
    plain.GetTuningFloats(&tuning);
    EXPECT_EQ(tuning.values[1], 1.0f) << "the base record is neutral";
    EXPECT_EQ(plain.GetFacingObject(), nullptr);
}

// The sub-record's frames keep the interrupt window open after the stamp.
TEST_F(CarrierMessageTest, TheSettingsSubRecordWidensTheInterruptWindow) {
    auto* component = dynamic_cast<CharacterComponent16*>(ComponentTable::Get(carrier_->componentTable, 16));
    ASSERT_NE(component, nullptr);
    FrameScope frames;
    component->interruptFrame = 10;
    CharacterVariantB::Settings::SubRecord sub{2};
    records_.settings.subRecord = &sub;
    // With the stamp at 10: 0 extra frames cover only frame 10, 2 cover up to 12 but not 13, and 1
    // ends before 12.
    const struct {
        uint64_t frame;
        int32_t frames;
        bool open;
    } cases[] = {{10, 0, true}, {11, 0, false}, {12, 2, true}, {13, 2, false}, {12, 1, false}};
    for (const auto& k : cases) {
        frames.Set(k.frame);
        sub.interruptFrames = k.frames;
        EXPECT_EQ(CharacterComponent16::IsWithinInterruptWindow(component), k.open)
            << k.frame << " " << k.frames;
    }
    // sub is a local of this test, so the settings must not go on pointing at it.
    records_.settings.subRecord = nullptr;
}

// The settings give the engaged point's turn its rate, and may let it turn from its start.
TEST_F(CarrierMessageTest, TheSettingsTurnTheEngagedPoint) {
    auto* component = dynamic_cast<CharacterComponent16*>(ComponentTable::Get(carrier_->componentTable, 16));
    ASSERT_NE(component, nullptr);
    CarrierInteractionPoint point;
    component->activePoint = &point;
    component->startedThisFrame = 1;
    // Chosen with the rate below so that 4 x 0.25 = 1, which means the turn is completed in this
    // single step.
    SetFrameDeltaTime(0.25f);
    const Vec4 right{1, 0, 0, 0};
    CharacterComponent16::OrientTowardTravel(component, right);
    EXPECT_EQ(point.rotations, 0u) << "just begun: no turn";
    records_.settings.motion.turnFromStart = 1;
    records_.settings.motion.turnRate = 4.0f;
    CharacterComponent16::OrientTowardTravel(component, right);
    ASSERT_EQ(point.rotations, 1u);
    // The whole quarter turn (rate 4 x 0.25 s) about +y.
    EXPECT_NEAR(point.appliedRotation.y, std::sin(3.14159265f / 4.0f), 1e-4f);
    // Back to a default motion, and the lines after it free the point and set the frame time to
    // zero, since these reach beyond this test's locals.
    records_.settings.motion = CharacterVariantB::Settings::Motion{};
    component->activePoint = nullptr;
    component->startedThisFrame = 0;
    SetFrameDeltaTime(0.0f);
}

}  // namespace
