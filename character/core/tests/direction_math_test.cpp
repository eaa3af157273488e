/*
 * Checks the vector and rotation helpers against values worked by hand, then the static queries
 * that read keys, handles and states from characters and entities. The maths helpers mostly write
 * to an out parameter and return a pointer to it, which is why calls are dereferenced inside the
 * expectations. The later tests use small subclasses whose overrides return what the test sets, so
 * each query's conditions can be switched one at a time. Objects there are locals joined by raw
 * pointers, and some links are cut at the end because the pointed-to object dies first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/core/direction_math.h"
#include "engine/core/assert.h"
#include "engine/navigation/point_sequence.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// Leaves w out, so a position with w 1 and a direction with w 0 compare equal when their x, y and
// z agree.
void ExpectNear(const Vec4& a, const Vec4& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(DirectionMath, SplatAndClampPickTheirLanes) {
    const Vec4 v{1, 2, 3, 4};
    // Indexes 7 and -1 lie outside the four lanes, and both must give the w lane, here 4.
    const struct {
        int32_t index;
        float lane;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 4}, {-1, 4}};
    for (const auto& k : cases) {
        Vec4 out;
        EXPECT_EQ(*SplatComponent(v, &out, k.index), (Vec4{k.lane, k.lane, k.lane, k.lane})) << k.index;
    }
    EXPECT_EQ(ClampUnit(3.5f), 1.0f);
    EXPECT_EQ(ClampUnit(-0.5f), 0.0f);
    EXPECT_EQ(ClampUnit(0.25f), 0.25f);
    // The w lanes 9 and 0 do not count, while a difference of 0.0001 in z is already enough to
    // tell two vectors apart.
    EXPECT_TRUE(IsSameXYZ({1, 2, 3, 9}, {1, 2, 3, 0}));
    EXPECT_FALSE(IsSameXYZ({1, 2, 3, 0}, {1, 2, 3.0001f, 0}));
}

TEST(DirectionMath, SlerpRunsFromTheFirstDirectionToTheSecond) {
    const Vec4 a{1, 0, 0, 0};
    const Vec4 b{0, 0, 1, 0};
    Vec4 out;
    ExpectNear(*SlerpDirection(&out, a, b, {0, 0, 0, 0}), a);
    ExpectNear(*SlerpDirection(&out, a, b, {1, 1, 1, 1}), b);
    // Halfway between +x and +z is 45 degrees, so both lanes are sqrt(0.5), about 0.7071. This
    // blend gets a wider tolerance than the end points.
    const float h = std::sqrt(0.5f);
    ExpectNear(*SlerpDirection(&out, a, b, {0.5f, 0.5f, 0.5f, 0.5f}), {h, 0, h, 0}, 1e-3f);
    // Equal directions have no angle between them, where the usual slerp formula would divide by
    // sin 0; the shared direction must come back whatever the weight.
    ExpectNear(*SlerpDirection(&out, b, b, {0.3f, 0, 0, 0}), b);
    // Opposite directions blend to nothing: the second one stands.
    ExpectNear(*SlerpDirection(&out, a, {-1, 0, 0, 0}, {0.5f, 0, 0, 0}), {-1, 0, 0, 0});
}

TEST(DirectionMath, ARelativeTransformUndoesTheComposition) {
    Transform a{{1, 2, 3, 1}, {}};
    Quat::FromDirection(&a.rotation, {1, 0, 1, 0}, kUpAxis, 1);
    Transform b{{-4, 0.5f, 2, 1}, {}};
    Quat::FromDirection(&b.rotation, {-1, 0, 0.3f, 0}, kUpAxis, 1);
    Transform composed, back;
    // The first argument is the outer frame and the last the local transform, with the result
    // between them. RelativeTransform takes the same frame and the composed result, and must
    // return b.
    ComposeTransforms(a, &composed, b);
    RelativeTransform(a, &back, composed);
    ExpectNear(back.position, b.position);
    // Both rotations come from level directions turned about the up axis, so y and w are the lanes
    // that carry them.
    EXPECT_NEAR(back.rotation.y, b.rotation.y, 1e-5f);
    EXPECT_NEAR(back.rotation.w, b.rotation.w, 1e-5f);

    // The composition moves b's position into a's frame.
    const Vec4 forward = ForwardAxis(a.rotation);
    Transform ahead;
    ComposeTransforms(a, &ahead, Transform{{0, 0, 2, 1}, {}});
    ExpectNear(ahead.position, a.position + forward * 2.0f);
}

TEST(DirectionMath, NormaliseFallsBackWithoutALengthAndHorizontalDirectionsDropTheVertical) {
    ExpectNear(Normalise({3, 0, 4, 0}, kForwardAxis), {0.6f, 0, 0.8f, 0});
    // Only x, y and z make up the length: with w 5 alone it is zero and the fallback is returned.
    EXPECT_EQ(Normalise({0, 0, 0, 5}, kUpAxis), kUpAxis);
    EXPECT_EQ(Normalise({-3e38f, 0, 3e38f, 0}, kUpAxis), kUpAxis) << "its square overflows";
    // Dropping the vertical 7 leaves nothing to normalise, so the forward axis stands in; in the
    // next line -2 on x remains and becomes -1.
    ExpectNear(HorizontalDirection({0, 7, 0, 0}), kForwardAxis);
    ExpectNear(HorizontalDirection({-2, 7, 0, 0}), {-1, 0, 0, 0});
}

// A rotation about a slanted axis, so every lane of the products carries weight.
Quat SlantedRotation(float angle, Vec4 axis) {
    // The axis must have unit length before it is scaled by the half-angle sine, or the quaternion
    // would not be a pure rotation.
    const Vec4 unit = Normalise(axis, kUpAxis);
    const float s = std::sin(angle * 0.5f);
    return Quat{unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f)};
}

TEST(DirectionMath, RotationsAndTheirProductsAgreeAboutASlantedAxis) {
    const Quat a = SlantedRotation(0.9f, {1, 2, -0.5f, 0});
    const Quat b = SlantedRotation(-1.3f, {-0.4f, 1, 2, 0});
    ExpectNear(Rotate(a, {0, 0, 1, 0}), ForwardAxis(a));
    // About the x axis by a quarter turn, forward turns to down.
    ExpectNear(Rotate(SlantedRotation(1.5707964f, {1, 0, 0, 0}), {0, 0, 1, 0}), {0, -1, 0, 0});
    const Vec4 v{0.3f, -1.2f, 2.0f, 0};
    // Fixes the order of a product: Multiply(a, b) turns by b first and then by a.
    ExpectNear(Rotate(Multiply(a, b), v), Rotate(a, Rotate(b, v)));
}

TEST(DirectionMath, AnEntityIsOfAClassOnlyWhenItsTypeCarriesTheClassBit) {
    // Membership is a bit set: bitIndex 5 is looked up as bit 5 of the first word. The entity
    // called untyped is given no type record and must fail, as must a null entity or class.
    TypeRecord type{};
    type.membership[0] = 1u << 5;
    TypeRecord wanted{}, other{};
    wanted.bitIndex = 5;
    other.bitIndex = 6;
    WorldEntity entity, untyped;
    entity.typeRecord = &type;
    EXPECT_TRUE(Entity::IsOfClass(&entity, &wanted));
    EXPECT_FALSE(Entity::IsOfClass(&entity, &other));
    EXPECT_FALSE(Entity::IsOfClass(&entity, nullptr));
    EXPECT_FALSE(Entity::IsOfClass(&untyped, &wanted));
    EXPECT_FALSE(Entity::IsOfClass(nullptr, &wanted));
}

class Sequence : public PointSequence {
public:
    Sequence(uint32_t n, uint32_t i) {
        count = n;
        index = i;
    }
};

bool AtEnd(uint32_t count, uint32_t index) {
    const Sequence sequence(count, index);
    return PointSequence::IsAtEnd(&sequence);
}

// The end needs a count of at least 2 and an index that has reached the count: (2, 2) and (3, 5)
// pass, (2, 1) is one short, and (1, 9) fails for having a single point.
TEST(KnowledgeKeys, AtTheEndNeedsTwoPointsAndAnIndexPastThem) {
    EXPECT_TRUE(AtEnd(2, 2));
    EXPECT_TRUE(AtEnd(3, 5));
    EXPECT_FALSE(AtEnd(2, 1));
    for (uint32_t index : {0u, 1u, 2u, 9u}) EXPECT_FALSE(AtEnd(1, index)) << index;
    EXPECT_FALSE(AtEnd(0, 3));
}

class KeyedKnowledge : public ActorKnowledge {
public:
    KeyedKnowledge() : ActorKnowledge(ActorKnowledge::kSingleEntryProfile) {}
    // Mixing both arguments shows that each is passed on: 6 ^ 3 gives 5.
    uint64_t* GetKey(uint64_t* out, uint64_t a, uint64_t b) const override {
        *out = a ^ b;
        return out;
    }
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class ValidEntry : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return valid; }
    bool valid = false;
};

TEST(KnowledgeKeys, KeysComeFromTheKnowledgeAndTheValidPrimaryRecord) {
    ScopedAssertThrow assertThrow;
    Character c;
    // Starting at 99 proves that the query writes 0 itself rather than leaving the output alone.
    uint64_t key = 99;
    EXPECT_EQ(*Character::GetKnowledgeKey(&c, &key, 1, 2), 0u) << "no knowledge";
    key = 99;
    EXPECT_EQ(*Character::GetPrimaryRecordKey(&c, &key), 0u);

    auto* knowledge = new KeyedKnowledge;
    c.knowledge = knowledge;
    EXPECT_EQ(*Character::GetKnowledgeKey(&c, &key, 6, 3), 5u);
    ValidEntry record;
    record.Key = 0x77;
    knowledge->primary = &record;
    EXPECT_EQ(*Character::GetPrimaryRecordKey(&c, &key), 0u) << "the record is not valid";
    record.valid = true;
    EXPECT_EQ(*Character::GetPrimaryRecordKey(&c, &key), 0x77u);
    // The record is declared after the character and so is destroyed first; the knowledge must not
    // keep pointing at it.
    knowledge->primary = nullptr;
}

TEST(KnowledgeKeys, OnlyTheActiveTargetHoldingModuleGivesItsHandle) {
    ScopedAssertThrow assertThrow;
    Character c;
    WorldEntity target;
    BehaviourModule holding, other;
    // Both modules hold the same target handle, so nameId alone decides whether the handle is
    // given out.
    holding.nameId = 0x200914eeea20dd39;
    holding.heldHandle = target.GetHandle();
    other.nameId = 0x1234;
    other.heldHandle = target.GetHandle();
    EntityHandle out;

    c.activeModule = &other;
    EXPECT_EQ(*Character::GetModule2009TargetHandle(&c, &out), EntityHandle{});
    c.activeModule = &holding;
    EXPECT_EQ(*Character::GetModule2009TargetHandle(&c, &out), target.GetHandle());
    c.activeModule = nullptr;
    EXPECT_EQ(*Character::GetModule2009TargetHandle(&c, &out), EntityHandle{});

    EXPECT_FALSE(Character::IsPathFlag7Set(&c));
    c.pathFlags = 0x80;
    EXPECT_TRUE(Character::IsPathFlag7Set(&c));
}

TEST(KnowledgeKeys, TheAttachedStateCountsOnlyWhenValidAndOfItsClass) {
    class Invalid : public AttachedStateC {
    public:
        bool IsValid() const override { return false; }
    };
    WorldEntity entity;
    EXPECT_EQ(WorldEntity::GetAttachedStateC(nullptr), nullptr);
    EXPECT_EQ(WorldEntity::GetAttachedStateC(&entity), nullptr);
    AttachedStateB other;
    entity.attachedState = &other;
    EXPECT_EQ(WorldEntity::GetAttachedStateC(&entity), nullptr);
    AttachedStateC state;
    entity.attachedState = &state;
    EXPECT_EQ(WorldEntity::GetAttachedStateC(&entity), &state);
    Invalid invalid;
    entity.attachedState = &invalid;
    EXPECT_EQ(WorldEntity::GetAttachedStateC(&entity), nullptr);
    // The entity was declared before the states and outlives them, so its pointer is cleared
    // first.
    entity.attachedState = nullptr;
}

}  // namespace
