/*
 * Checks the controller helpers by value: steps, springs, remaps and blends against worked
 * numbers, record initialisers against memory holding junk, and field references, probe queries,
 * root yaw and clip starts against small engine objects. Tests that use engine-wide state clear it
 * around themselves: the probe test empties the spatial scene at both ends, and the root yaw
 * fixture resets the service locator before and after each test. Many expected values are derived
 * here by hand, so a change of formula has to be matched here too.
 */
#include "entities/base/controller_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/navigation/path_service.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"

namespace {

// An entity with a field of its own, so a reference can name a field past the root.
class FieldEntity : public WorldEntity {
public:
    // Starts zeroed, so a write that took place can be told from one that did not.
    DeferredHitRecord hit{};
    // Follows hit and must stay 0, which shows that writing the record does not run on past its
    // end.
    uint64_t after = 0;
};

TEST(ControllerMathTest, TheSmallStepsAndRemapsAnswerTheirTable) {
    struct Step {
        float value, target, maxStep, expected;
    };
    // The third row stops at 2 and does not overshoot to 3. A negative step moves nothing,
    // whichever side the target is on: 0 towards 10 by -3 stays 0, and 5 towards 1 by -1 stays 5.
    for (const Step& s :
         {Step{0.0f, 10.0f, 3.0f, 3.0f}, Step{0.0f, -10.0f, 3.0f, -3.0f}, Step{0.0f, 2.0f, 3.0f, 2.0f},
          Step{0.0f, 10.0f, -3.0f, 0.0f}, Step{5.0f, 1.0f, -1.0f, 5.0f}}) {
        float value = s.value;
        MoveTowards(&value, s.target, s.maxStep);
        EXPECT_FLOAT_EQ(value, s.expected) << s.value << " -> " << s.target << " by " << s.maxStep;
    }

    struct Spring {
        float velocity, current, target, dt, omega, expected, velocityAfter;
    };
    // The third spring row is a critically damped step worked by hand. The offset from the target
    // is 5 - 2 = 3, so g = (1 + 2 * 3) * 0.5 = 3.5, and e = exp(-1), about 0.368. The value
    // becomes 2 + 6.5 * e, about 4.39, and the velocity (1 - 7) * e, about -2.21.
    const float e = std::exp(-2.0f * 0.5f);
    const float g = (1.0f + 2.0f * 3.0f) * 0.5f;
    for (const Spring& s : {
             Spring{4.0f, 1.0f, 9.0f, 0.1f, -1.0f, 9.0f,
                    4.0f},  // omega below 0: the target, the velocity kept
             Spring{4.0f, 1.0f, 9.0f, 0.0f, 2.0f, 1.0f, 4.0f},  // no time: where it is
             Spring{1.0f, 5.0f, 2.0f, 0.5f, 2.0f, 2.0f + (3.0f + g) * e, (1.0f - 2.0f * g) * e},
             Spring{1.0f, 5.0f, 2.0f, 0.5f, 0.0f, 5.5f, 1.0f},  // omega 0: free motion
         }) {
        // The step writes the new velocity through its pointer, so it works on a copy of the const
        // row.
        float velocity = s.velocity;
        const float current = s.current;
        EXPECT_FLOAT_EQ(SpringDamperStep(&velocity, &current, &s.target, s.dt, s.omega), s.expected)
            << s.omega;
        EXPECT_FLOAT_EQ(velocity, s.velocityAfter) << s.omega;
    }

    struct Remap {
        float x0, x1, y0, y1, x, expected;
    };
    // The input range may run backwards: from 2 down to 0, x = 0 gives 20 and x = -1 is held
    // there, while x = 9 is held at 10. The last row has a range of no width, where a plain
    // interpolation would divide by zero; the answer is y0.
    for (const Remap& r :
         {Remap{0, 2, 10, 20, 1, 15}, Remap{2, 0, 10, 20, 0, 20}, Remap{2, 0, 10, 20, -1, 20},
          Remap{2, 0, 10, 20, 2, 10}, Remap{2, 0, 10, 20, 9, 10}, Remap{1, 1, 10, 20, 1, 10}})
        EXPECT_FLOAT_EQ(RemapClamped(r.x0, r.x1, r.y0, r.y1, r.x), r.expected)
            << r.x0 << " " << r.x1 << " " << r.x;
}

TEST(ControllerMathTest, BlendTakesWhatIsValid) {
    OptionalTransform a;
    a.transform.position = {0, 0, 0, 1};
    a.transform.rotation = {0, 0, 0, 1};
    OptionalTransform b;
    b.transform.position = {10, 0, 0, 1};
    // A quaternion holds the sine and cosine of half its angle; for a quarter turn both are
    // sqrt(0.5).
    const float half = std::sqrt(0.5f);
    b.transform.rotation = {0, half, 0, half};  // a quarter turn about y
    OptionalTransform out;

    // Neither valid: the first, unchanged and still invalid.
    a.valid = 0;
    b.valid = 0;
    a.transform.position = {7, 7, 7, 1};
    // A blend at weight 0.5 would put x at 8.5, so the 7 shows that none took place.
    BlendOptionalTransform(&out, &a, &b, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(out.valid, 0);
    EXPECT_EQ(out.transform.position, (Vec4{7, 7, 7, 1}));

    b.valid = 1;
    // At weight 0.25 a blend would give x = 7.75; the full 10 shows that the weight is ignored
    // when one side is missing.
    BlendOptionalTransform(&out, &a, &b, 0.25f, 0.0f, 0.0f);
    EXPECT_EQ(out.valid, 1);
    EXPECT_EQ(out.transform.position, b.transform.position) << "only b valid: b whole";

    a.valid = 1;
    a.transform.position = {2, 0, 0, 1};
    BlendOptionalTransform(&out, &a, &b, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(out.valid, 1);
    EXPECT_FLOAT_EQ(out.transform.position.x, 6.0f) << "half way from 2 to 10";
    // Half of a quarter turn: an eighth turn about y.
    EXPECT_NEAR(out.transform.rotation.y, std::sin(0.3926991f), 1e-5f);
    // An eighth turn is 45 degrees, and the quaternion holds half of that: pi / 8, or 0.3926991
    // radians.
    EXPECT_NEAR(out.transform.rotation.w, std::cos(0.3926991f), 1e-5f);

    // Half way between turns about one axis is the turn of the mean angle, whatever the axis.
    struct Turn {
        Vec4 axis;
        float from, to, w;
    };
    // Keeps the diagonal axis at unit length, since 0.5 + 0.5 = 1; otherwise about would not
    // return a unit quaternion.
    const float tilt = std::sqrt(0.5f);
    for (const Turn& t : {Turn{{0, 1, 0, 0}, 0.5f, 1.5f, 0.5f}, Turn{{1, 0, 0, 0}, 0.7f, 1.9f, 0.25f},
                          Turn{{tilt, 0, tilt, 0}, -0.4f, 0.8f, 0.75f}, Turn{{0, 1, 0, 0}, 0.3f, 2.3f, 0.25f},
                          Turn{{0, 1, 0, 0}, 0.0f, 0.05f, 0.5f},    // so near that the blend is straight
                          Turn{{0, 1, 0, 0}, 0.2f, 6.0f, 0.5f}}) {  // the shorter way round, through 0
        const auto about = [&t](float angle) {
            const float s = std::sin(0.5f * angle);
            return Quat{t.axis.x * s, t.axis.y * s, t.axis.z * s, std::cos(0.5f * angle)};
        };
        a.valid = b.valid = 1;
        a.transform.rotation = about(t.from);
        b.transform.rotation = about(t.to);
        BlendOptionalTransform(&out, &a, &b, t.w, 0.0f, 0.0f);
        float to = t.to;
        // In the last row 6.0 - 0.2 is more than half a turn, so the target angle becomes 6.0 -
        // 6.2832 = -0.2832. The middle is then about -0.0416, where the long way round would give
        // 3.1.
        if (to - t.from > 3.14159265f) to -= 6.28318531f;
        Quat expected = about(t.from + (to - t.from) * t.w);
        const Quat& q = out.transform.rotation;
        // A quaternion and its negation are the same rotation, so the result is brought to the
        // expected sign before its components are compared.
        const float sign =
            q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(q.x * sign, expected.x, 1e-4f) << t.from << " " << t.to;
        EXPECT_NEAR(q.y * sign, expected.y, 1e-4f) << t.from << " " << t.to;
        EXPECT_NEAR(q.z * sign, expected.z, 1e-4f) << t.from << " " << t.to;
        EXPECT_NEAR(q.w * sign, expected.w, 1e-4f) << t.from << " " << t.to;
    }

    OptionalTransform none;
    // Set beforehand, so the 0 checked next must have been written by the call.
    none.valid = 1;
    EXPECT_EQ(GetNoTransform(&none)->valid, 0);
    TransformHolder holder;
    holder.transform.position = {1, 2, 3, 1};
    EXPECT_EQ(TransformHolder::GetOptionalTransform(&holder, &none)->valid, 1);
    EXPECT_EQ(none.transform.position, (Vec4{1, 2, 3, 1}));
}

TEST(ControllerMathTest, TaggedValueAndRecordsStartAsTheirUsersExpect) {
    // Its only set bits lie above the low 32, so a duration cut to 32 bits would read as 0.
    const GameTime duration = GameTime{3} << 32;
    DebugDrawParams params;
    // Non-zero filler makes a member that the function leaves unwritten show up as a wrong value.
    std::memset(&params, 0xcc, sizeof params);
    MakeTaggedValue(&params, &duration);
    EXPECT_EQ(params.enabled, 1);
    EXPECT_EQ(params.requestClass, GetPathRequestClass());
    EXPECT_EQ(params.reserved, 0);
    EXPECT_EQ(params.timed, 1);
    EXPECT_EQ(params.duration, static_cast<uint64_t>(duration));
    EXPECT_EQ(offsetof(DebugDrawParams, duration), 8u);

    ControllerStateRecord record;
    // Junk in every field, then the initial values.
    record.id = record.words[0] = record.words[1] = record.wordA = record.wordB = record.wordC = 9;
    record.index = record.value = record.referenceId = record.intA = record.intB = record.intC = 9;
    record.flags = record.startFlags = record.shortA = record.shortB = record.shortC = record.shortD = 9;
    record.lowBoundA = record.highBoundA = record.lowBoundB = record.highBoundB = record.duration = 9.0f;
    record.flagA = record.flagB = record.byteA = record.byteB = record.byteC = record.byteD = record.byteE =
        9;
    record.byteF = record.byteG = 9;
    for (auto& v : record.optionalInts) v = {9, 9};
    for (auto& v : record.optionalIds) v = {9, 9};
    for (auto& v : record.optionalWords) v = {9, 9};
    record.scaleA = record.scaleB = {9, 9.0f};
    record.optionalInt = record.optionalId = {9, 9};
    record.reference.transform.position = {9, 9, 9, 9};
    ControllerStateRecord::Init(&record);
    // Fields joined with or give 0 only if each of them is 0. One check covers the whole group,
    // but a failure does not tell which field was wrong.
    EXPECT_EQ(record.id | record.words[0] | record.words[1] | record.wordA | record.wordB | record.wordC, 0u);
    EXPECT_EQ(record.index, -1);
    EXPECT_EQ(record.referenceId, -1);
    EXPECT_EQ(record.value | record.intA | record.intB | record.intC, 0);
    EXPECT_EQ(
        record.flags | record.startFlags | record.shortA | record.shortB | record.shortC | record.shortD, 0);
    EXPECT_EQ(record.flagA | record.flagB | record.byteA | record.byteB | record.byteC | record.byteD |
                  record.byteE | record.byteF | record.byteG,
              0);
    EXPECT_EQ(record.lowBoundA, -1.0f);
    EXPECT_EQ(record.highBoundA, 1.0f);
    EXPECT_EQ(record.lowBoundB, -1.0f);
    EXPECT_EQ(record.highBoundB, 1.0f);
    EXPECT_EQ(record.duration, -1.0f);
    for (const auto& v : record.optionalInts) EXPECT_EQ(v.present | v.value, 0);
    // The value matters even while present is 0: absent ids hold -1 where the absent ints above
    // hold 0, and the absent scales below hold 1.
    for (const auto& v : record.optionalIds) {
        EXPECT_EQ(v.present, 0);
        EXPECT_EQ(v.value, -1);
    }
    for (const auto& v : record.optionalWords) EXPECT_EQ(v.present | v.value, 0u);
    for (const auto* v : {&record.scaleA, &record.scaleB}) {
        EXPECT_EQ(v->present, 0);
        EXPECT_EQ(v->value, 1.0f);
    }
    EXPECT_EQ(record.optionalInt.present | record.optionalInt.value, 0);
    EXPECT_EQ(record.optionalId.present, 0);
    EXPECT_EQ(record.optionalId.value, -1);
    EXPECT_EQ(record.reference.transform.position, (Vec4{0, 0, 0, 1})) << "the identity";
    EXPECT_EQ(record.reference.transform.rotation.w, 1.0f);

    LimbTargetRequest limb;
    limb.joint = 4;
    limb.value = 7;
    LimbTargetRequest::Init(&limb);
    EXPECT_EQ(limb.joint, -1);
    EXPECT_EQ(limb.value, -1);
    EXPECT_EQ(limb.weight, 0.0f);
    NegativeScaleRecord scaled;
    std::memset(&scaled, 0xcc, sizeof scaled);
    NegativeScaleRecord::Init(&scaled);
    EXPECT_EQ(scaled.scale, -1.0f);
    EXPECT_EQ(scaled.tail[59], 0);
    std::memset(&scaled, 0xcc, sizeof scaled);
    NegativeScaleRecord::Init(&scaled);
    // The loops look at each byte, so a gap in the middle of a block is caught as well as one at
    // its end.
    for (uint8_t byte : scaled.block) EXPECT_EQ(byte, 0);
    for (uint8_t byte : scaled.tail) EXPECT_EQ(byte, 0);
    EXPECT_EQ(scaled.value, 0);
    IndexPairBlockRecord pair;
    std::memset(&pair, 0xcc, sizeof pair);
    // The index is read through the returned pointer and the other members from pair itself, so
    // both have to show the initialised record.
    EXPECT_EQ(IndexPairBlockRecord::Init(&pair)->index, -1);
    EXPECT_EQ(pair.word, 0u);
    for (uint8_t byte : pair.block) EXPECT_EQ(byte, 0);
    IndexPairRecord indexPair{5, 5};
    EXPECT_EQ(IndexPairRecord::Init(&indexPair)->index, -1);
    EXPECT_EQ(indexPair.word, 0u);
    FourWordRecord four;
    std::memset(&four, 0xcc, sizeof four);
    FourWordRecord::Init(&four);
    EXPECT_EQ(four.words[0] | four.words[1] | four.words[2] | four.idRecord[0] | four.idRecord[1], 0u);
    EXPECT_EQ(four.value, 0);
    FlagByteRecord flag{7};
    EXPECT_EQ(FlagByteRecord::Init(&flag)->flag, 0);

    TakenWordRecord taken{{1, 2}, 99};
    // Starts at 0, so the 99 checked below can only have come from the record.
    uint64_t word = 0;
    EXPECT_EQ(TakeAndClearWord(&taken, &word), &taken);
    EXPECT_EQ(word, 99u);
    EXPECT_EQ(taken.word.load(), 0u);
}

TEST(ControllerMathTest, AFieldReferenceWritesOnlyWhileItsEntityLives) {
    // The EXPECT_THROW checks below depend on this guard, which lets a failed engine assertion
    // reach them as an exception.
    ScopedAssertThrow assertThrow;
    auto entity = std::make_unique<FieldEntity>();
    HandleFieldRef ref;
    HandleFieldRef::Make(&ref, entity.get(), &entity->hit);
    EXPECT_EQ(ref.handle, entity->GetHandle());
    // Offsets count from the WorldEntity part of the object, hence the cast to that base before
    // the subtraction.
    EXPECT_EQ(ref.offset, reinterpret_cast<const uint8_t*>(&entity->hit) -
                              reinterpret_cast<const uint8_t*>(static_cast<WorldEntity*>(entity.get())));

    // A local variable lies outside the entity's memory, so naming it as a field has to fail.
    const uint64_t outside = 0;
    EXPECT_THROW(HandleFieldRef::Make(&ref, entity.get(), &outside), std::exception);
    EXPECT_THROW(HandleFieldRef::Make(&ref, entity.get(), reinterpret_cast<const uint8_t*>(entity.get()) - 8),
                 std::exception);
    // Measured with the size of FieldEntity, so the accepted range has to reach beyond the
    // WorldEntity base and cover the derived class's own fields.
    const auto* end =
        reinterpret_cast<const uint8_t*>(static_cast<WorldEntity*>(entity.get())) + sizeof(FieldEntity);
    EXPECT_THROW(HandleFieldRef::Make(&ref, entity.get(), end), std::exception) << "just past the block";
    HandleFieldRef::Make(&ref, entity.get(), end - 1);
    EXPECT_EQ(ref.offset, static_cast<int64_t>(sizeof(FieldEntity) - 1)) << "its last byte";
    HandleFieldRef none;
    // With no entity there is no block to check against: the handle stays unset and the offset
    // holds the plain address.
    HandleFieldRef::Make(&none, nullptr, &outside);
    EXPECT_FALSE(none.handle.IsSet());
    EXPECT_EQ(none.offset, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&outside)));

    const DeferredHitRecord hit{42, {1, 2, 3, 1}, {0, 1, 0, 0}};
    HandleFieldRef::Make(&ref, entity.get(), &entity->hit);
    // Set to 0 so that the 1 expected next can only come from WriteDeferredHit.
    entity->touched = 0;
    WriteDeferredHit(nullptr, &ref);
    EXPECT_EQ(entity->touched.load(), 1) << "a live entity is touched also without a result";
    EXPECT_EQ(entity->hit.word, 0u);
    WriteDeferredHit(&hit, &ref);
    EXPECT_EQ(entity->hit.word, 42u);
    EXPECT_EQ(entity->hit.position, hit.position);
    EXPECT_EQ(entity->hit.normal, hit.normal);
    EXPECT_EQ(entity->after, 0u);

    entity->hit = {};
    EntityHandle stale = ref.handle;
    // Destroys the entity while the reference still names it. The write below has to find that the
    // handle no longer resolves before it uses the offset, or it would go to freed memory.
    entity.reset();
    ref.handle = stale;
    WriteDeferredHit(&hit, &ref);  // the entity is gone: nothing is written, nothing is read
}

// A block the engine attached to the entity counts as its memory: a field in it is referenced
// from the entity and written while the block stays attached; once it is taken back, nothing.
TEST(ControllerMathTest, AFieldInTheBlockAttachedToTheEntityIsItsOwn) {
    ScopedAssertThrow assertThrow;
    auto entity = std::make_unique<FieldEntity>();
    // The leading word gives hit a non-zero offset in the block, and shows whether a write landed
    // at the block's start instead.
    struct Attached {
        uint64_t before;
        DeferredHitRecord hit;
    };
    auto attached = std::make_unique<Attached>();
    HandleFieldRef ref;
    EXPECT_THROW(HandleFieldRef::Make(&ref, entity.get(), &attached->hit), std::exception) << "not attached";
    Entity::SetAttachedBlock(entity.get(), attached.get(), sizeof(Attached));
    HandleFieldRef::Make(&ref, entity.get(), attached.get());
    EXPECT_EQ(ref.handle, entity->GetHandle()) << "the block's first byte is inside it";
    const auto* end = reinterpret_cast<const uint8_t*>(attached.get()) + sizeof(Attached);
    EXPECT_THROW(HandleFieldRef::Make(&ref, entity.get(), end), std::exception) << "just past it";
    HandleFieldRef::Make(&ref, entity.get(), &attached->hit);
    EXPECT_EQ(ref.handle, entity->GetHandle());
    const DeferredHitRecord hit{7, {1, 2, 3, 1}, {0, 0, 1, 0}};
    WriteDeferredHit(&hit, &ref);
    EXPECT_EQ(attached->hit.word, 7u);
    EXPECT_EQ(attached->hit.normal, hit.normal);
    EXPECT_EQ(attached->before, 0u);

    // Null and size 0 detach the block. The entity is still alive and ref keeps its old offset, so
    // checking the handle alone would not stop the write; the block has to be looked up again. The
    // memory still belongs to attached, so reading it afterwards is valid.
    Entity::SetAttachedBlock(entity.get(), nullptr, 0);
    attached->hit = {};
    WriteDeferredHit(&hit, &ref);
    EXPECT_EQ(attached->hit.word, 0u) << "a block taken back is not written";
    EXPECT_EQ(Entity::GetAttachedBlock(entity.get()).begin, nullptr);
}

TEST(ControllerMathTest, ProbeHitsNeedEveryCondition) {
    SpatialScene::Clear();
    // The sphere spans x from -1 to 1 and z from 4 to 6. The first ray runs along z at x = 0 and
    // meets it; the second, at x = 5, passes 4 units clear of its surface.
    SpatialScene::AddSphere({0, 0, 5, 1}, 1.0f, {nullptr, 0, 1});
    ProbeQuery query{};
    ASSERT_TRUE(ProbeQuery::Prepare(&query, 2, 1));
    ProbeQuery::SetRay(&query, 0, {0, 0, 0, 1}, {0, 0, 10, 1});
    ProbeQuery::SetRay(&query, 1, {5, 0, 0, 1}, {5, 0, 10, 1});
    EXPECT_FALSE(ProbeHasHits(&query, 0, 0)) << "not submitted";
    ProbeQuery::Submit(&query);
    EXPECT_FALSE(ProbeHasHits(&query, 0, 0)) << "submitted, not ready";
    // Results are ready only after the batches flip and the query is polled, in that order and
    // after Submit.
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query);
    EXPECT_TRUE(ProbeHasHits(&query, 0, 0));
    EXPECT_FALSE(ProbeHasHits(&query, 0, 1)) << "one hit is not above one";
    EXPECT_FALSE(ProbeHasHits(&query, 1, 0)) << "the second ray misses";
    EXPECT_FALSE(ProbeHasHits(&query, 2, 0)) << "no third ray";
    // Clears this one bit and keeps the others, so the missing results alone turn the answer to
    // false.
    query.status &= ~ProbeQuery::kResultsBit;
    EXPECT_FALSE(ProbeHasHits(&query, 0, 0)) << "no results held";
    query.status = ProbeQuery::kResultsBit;
    EXPECT_FALSE(ProbeHasHits(&query, 0, 0)) << "the submitted bit is gone";
    ProbeQuery::Release(&query);
    SpatialScene::Clear();
}

// Gives each test its own frame state, registered as a service, and an entity with an animation
// component. RootYawCatchUp is handed neither the clock nor the component, so it depends on both
// being set up here.
class RootYawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceLocator::Reset();
        frame_ = FrameState::Construct(&block_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        Entity::SetAnimationComponent(&entity_, &animation_);
    }
    void TearDown() override {
        // Detached while both members still exist. The service entry is dropped next, because it
        // points into this fixture's storage.
        Entity::SetAnimationComponent(&entity_, nullptr);
        ServiceLocator::Reset();
    }

    // Raw storage in which SetUp constructs the frame state, so it needs that type's alignment.
    alignas(FrameState) unsigned char block_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    WorldEntity entity_;
    AnimationComponent animation_{};
};

TEST_F(RootYawTest, TheFollowerCatchesUpAndAStoppedClockGivesNoRate) {
    frame_->timeStep = SecondsToTime(0.1);
    float follower = 0.0f;
    // A quarter turn to the side: the follower turns by the rate's step, the root by the rest.
    const float rate = RootYawCatchUp(&follower, &entity_, {1, 0, 0, 0});
    EXPECT_NEAR(follower, 0.1f * RootYawTurnRate, 1e-5f);
    // The target along x is a quarter turn, 1.5707963 radians, from the root's forward along z.
    // What the follower does not take is the root's own turn in this step.
    const float left = 1.5707963f - follower;
    // The root's turn divided by the step of 0.1 seconds is its speed, which is then scaled down
    // by the divisor.
    EXPECT_NEAR(rate, left / 0.1f / RootYawRateDivisor, 1e-3f);
    Transform root;
    AnimGraph::GetRootTransform(&animation_.graph, &root);
    EXPECT_NEAR(root.rotation.y, std::sin(0.5f * left), 1e-5f);

    // A tilted root turns about its own vertical: its forward goes where the tilt takes the yawed forward.
    const float tilt = std::sqrt(0.5f);
    // A turn of 0.4 radians about the level diagonal between x and z; the components use the half
    // angle, 0.2.
    const Quat tilted{tilt * std::sin(0.2f), 0.0f, tilt * std::sin(0.2f), std::cos(0.2f)};
    animation_.graph.root = Transform{{}, tilted};
    const Transform tiltOnly{{}, tilted};
    Vec4 yawed;
    // The target is one radian of yaw seen in the tilted frame. The follower takes its share of
    // that radian, so the root's forward should end at a yaw of 1 - follower, tilted in the same
    // way.
    RotateAboutAxis(&yawed, {0, 0, 1, 0}, {0, 1, 0, 0}, 1.0f);
    follower = 0.0f;
    RootYawCatchUp(&follower, &entity_, Transform::Rotate(&tiltOnly, yawed));
    AnimGraph::GetRootTransform(&animation_.graph, &root);
    Vec4 expectedForward;
    RotateAboutAxis(&expectedForward, {0, 0, 1, 0}, {0, 1, 0, 0}, 1.0f - follower);
    expectedForward = Transform::Rotate(&tiltOnly, expectedForward);
    const Vec4 forward = Transform::Rotate(&root, {0, 0, 1, 0});
    EXPECT_NEAR(forward.x, expectedForward.x, 1e-4f);
    EXPECT_NEAR(forward.y, expectedForward.y, 1e-4f);
    EXPECT_NEAR(forward.z, expectedForward.z, 1e-4f);

    // Past the limit the follower heads back to 0.
    follower = 0.2f;
    // The call above turned the root, so it goes back to the identity; otherwise the angle to the
    // next target would be measured from the old heading.
    animation_.graph.root = Transform{};
    RootYawCatchUp(&follower, &entity_, {0, 0, -1, 0});
    EXPECT_NEAR(follower, 0.0f, 1e-6f);

    // The clock stands still: no division by a zero step, no rate, the follower stays.
    frame_->timeStep = 0;
    follower = 0.5f;
    animation_.graph.root = Transform{};
    EXPECT_EQ(RootYawCatchUp(&follower, &entity_, {1, 0, 0, 0}), 0.0f);
    EXPECT_EQ(follower, 0.5f);
    // An entity with no animation component has no root to turn, and the call has to return 0 for
    // it.
    WorldEntity bare;
    EXPECT_EQ(RootYawCatchUp(&follower, &bare, {1, 0, 0, 0}), 0.0f);

    // A target all but straight above has no side to turn to: the root keeps its heading.
    frame_->timeStep = SecondsToTime(0.1);
    // The clock runs again, so a follower and heading that stay at 0 are due to the target and not
    // to a zero step.
    follower = 0.0f;
    animation_.graph.root = Transform{};
    // The tiny x and z are equal and would still point 45 degrees to the side if normalised. A
    // heading left at 0 shows that so small a sideways part is ignored.
    RootYawCatchUp(&follower, &entity_, {1e-5f, 1.0f, 1e-5f, 0});
    AnimGraph::GetRootTransform(&animation_.graph, &root);
    EXPECT_NEAR(root.rotation.y, 0.0f, 1e-6f);
    EXPECT_EQ(follower, 0.0f);
}

TEST_F(RootYawTest, AClipStartsOnTheParameterAtItsTimeMirroredAsAsked) {
    AnimParameter* parameter = AnimationComponent::AddClipParameter(&animation_, 0x51);
    AnimSource* source = GetAnimSource(parameter);
    // An ASSERT, because the lines below dereference source and must not run when it is null.
    ASSERT_NE(source, nullptr);

    EXPECT_TRUE(SetParameterClip(parameter, 0xc1, 0.25f, true));
    EXPECT_EQ(source->clip, 0xc1u);
    EXPECT_EQ(source->normalisedTime, 0.25f);
    EXPECT_EQ(source->mirrored, 1);
    EXPECT_TRUE(SetParameterClip(parameter, 0xc2, 0.5f, false));
    EXPECT_EQ(source->clip, 0xc2u);
    EXPECT_EQ(source->mirrored, 0) << "a plain clip after a mirrored one";

    // A refused call must leave the source as it was, so the clip set before is still there.
    EXPECT_FALSE(SetParameterClip(parameter, 0, 0.75f, true)) << "no clip to play";
    EXPECT_EQ(source->clip, 0xc2u);
    EXPECT_FALSE(SetParameterClip(nullptr, 0xc3, 0.0f, false)) << "no parameter";
}

}  // namespace
