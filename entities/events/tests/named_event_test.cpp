/*
 * Checks how a parameter list is unpacked into a NamedEvent, and how event types, joint names and
 * assets are classified. Most cases build an EventParams with List, pass it through Unpack, which
 * calls NamedEvent::Init with fixed source values, and compare the resulting fields. Cases with an
 * entity add its name, keyed values and exposure to the inputs. The session flag and the asset
 * lookup are shared global state, so the tests that change them must put them back.
 */
#include "entities/events/named_event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "engine/core/assert.h"
#include "engine/data/asset_lookup.h"
#include "engine/platform/session.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kFootContact = 0x418f812b2f84b125;
// A type that is not playable by itself and that mirroring leaves alone, so a changed result can
// be put down to the parameters.
constexpr uint64_t kPlainType = 0x1234;

// Parameter values are 64-bit slots, so a float travels as its raw bits. Starting from zero keeps
// the four bytes that memcpy does not write at zero.
uint64_t FloatBits(float value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(value));
    return bits;
}

// Keeps the parameters in the order given. It relies on a new EventParams having a count of zero,
// and it does no bounds check, so the caller must stay within the array.
EventParams List(uint64_t type, std::initializer_list<std::pair<uint64_t, uint64_t>> parameters) {
    EventParams list;
    list.name = type;
    for (const auto& [key, value] : parameters) list.parameters[list.count++] = {key, value};
    return list;
}

// Both caller flags go in as 1, so a test that finds them at 0 knows Init cleared them. The source
// and often the list are gone once the caller's statement ends, so tests read only plain values
// from the returned event.
NamedEvent Unpack(const EventParams& list, WorldEntity* entity = nullptr, uint8_t mirror = 0) {
    const NamedEventSource source{0x77, &list, 0x99, mirror, 3, 0x55};
    NamedEvent event;
    NamedEvent::Init(nullptr, &event, &source, entity, nullptr, 1, 1);
    return event;
}

TEST(NamedEvent, MirroringSwapsJointNamesAndTypesBothWaysAndKeepsOthers) {
    struct Case {
        uint64_t joint, type, mirroredJoint, mirroredType;
    };
    // The first two rows are each other's inverse, which proves the swap works both ways. The last
    // row has a joint and type that must come through unchanged.
    const Case cases[] = {
        {0x61212bb72e527fd3, 0xa7406b89ac36f031, 0x1932141f23d602f1, 0x1b23b90114dd7838},
        {0x1932141f23d602f1, 0x1b23b90114dd7838, 0x61212bb72e527fd3, 0xa7406b89ac36f031},
        {0xfaeac5795aca949a, 0xcd8aec9844746b4d, 0x40f32982f879fcdc, 0x786df04429ea0b46},
        {0x5935931546cd4d4a, kPlainType, 0x5935931546cd4d4a, kPlainType},
    };
    for (const Case& c : cases) {
        const EventParams list = List(c.type, {{0x52e7fc8056bc65d7, c.joint}});
        NamedEvent event = Unpack(list, nullptr, 1);
        EXPECT_EQ(event.mirror, 1);
        NamedEvent::Mirror(&event);
        EXPECT_EQ(event.jointName, c.mirroredJoint);
        EXPECT_EQ(event.type, c.mirroredType);
    }
}

TEST(NamedEvent, JointClassesFollowTheirTable) {
    const std::pair<uint64_t, int32_t> cases[] = {
        {0x998f870a134e827d, 0},
        {0x028d091515b579a3, 1},
        {0x5935931546cd4d4a, 3},
        {0x1932141f23d602f1, 3},
        {0x9235c0b22295b632, 3},
        {0x61212bb72e527fd3, 2},
        {0, 2},
    };
    // Name 0 shares class 2 with a real joint, and that joint's mirror partner 0x1932141f23d602f1
    // is in class 3, so mirroring can change the class.
    for (const auto& [name, jointClass] : cases)
        EXPECT_EQ(GetJointClass(name), jointClass) << std::hex << name;
}

TEST(NamedEvent, LevelsStayAtTheDefaultFallToZeroAtTheFloorAndFollowThePowerLaw) {
    const uint64_t kLevel = 0x68fd26194ecb565a;
    EXPECT_EQ(Unpack(List(kPlainType, {})).level, NamedEvent::kLevelDefault);
    // Passing the default explicitly must give the same result as leaving the parameter out: the
    // value comes back as is, without the power law.
    EXPECT_EQ(Unpack(List(kPlainType, {{kLevel, FloatBits(NamedEvent::kLevelDefault)}})).level,
              NamedEvent::kLevelDefault);
    EXPECT_EQ(Unpack(List(kPlainType, {{kLevel, FloatBits(NamedEvent::kLevelFloor)}})).level, 0.0f);
    // The level becomes base^(level / divisor); -20 giving 0.1 matches 10^(-20/20). An input of 40
    // must give the result for kLevelCap, so the input is limited before the power is taken.
    EXPECT_NEAR(Unpack(List(kPlainType, {{kLevel, FloatBits(-20.0f)}})).level, 0.1f, 1e-6f);
    EXPECT_NEAR(Unpack(List(kPlainType, {{kLevel, FloatBits(40.0f)}})).level,
                std::pow(NamedEvent::kLevelBase, NamedEvent::kLevelCap / NamedEvent::kLevelDivisor), 1e-4f);
}

TEST(NamedEvent, PlayableOnlyByRangeFlagAOrTheThreeTypes) {
    const uint64_t kRange = 0x9fb7d47569c6ccc6;
    const uint64_t kFlagA = 0xdec598a6c4eb90bc;
    EXPECT_EQ(Unpack(List(kPlainType, {})).playable, 0);
    // A range of zero already counts, while a negative one does not, so the boundary itself is on
    // the playable side.
    EXPECT_EQ(Unpack(List(kPlainType, {{kRange, FloatBits(0.0f)}})).playable, 1);
    EXPECT_EQ(Unpack(List(kPlainType, {{kRange, FloatBits(-0.5f)}})).playable, 0);
    EXPECT_EQ(Unpack(List(kPlainType, {{kFlagA, FloatBits(1.0f)}})).playable, 1);
    EXPECT_EQ(Unpack(List(kPlainType, {{kFlagA, FloatBits(0.5f)}})).playable, 0);  // 0.5 truncates to 0
    for (uint64_t type : {uint64_t{0x5641a91d85475b6f}, uint64_t{0xe46e61567f7193fe}, kFootContact})
        EXPECT_EQ(Unpack(List(type, {})).playable, 1);
    EXPECT_EQ(Unpack(List(kPlainType, {})).range, NamedEvent::kRangeUnset);
    // An explicit kRangeDefault is stored as kRangeUnset, so readers cannot tell it from a missing
    // parameter.
    EXPECT_EQ(Unpack(List(kPlainType, {{kRange, FloatBits(NamedEvent::kRangeDefault)}})).range,
              NamedEvent::kRangeUnset);
    EXPECT_EQ(Unpack(List(kPlainType, {{kRange, FloatBits(4.0f)}})).range, 4.0f);
}

// Rank within a group is fixed and does not follow list order: 0xab230e6732994d2f is listed before
// 0xa79439ef7bfa9c2d, yet its 3 beats the 1 in keyA. With the stronger key absent, the weaker one
// is used, and a group with no key present stays 0.
TEST(NamedEvent, TheLastPresentKeyOfEachGroupWins) {
    const NamedEvent all = Unpack(List(kPlainType, {{0xab230e6732994d2f, 3},
                                                    {0xa79439ef7bfa9c2d, 1},
                                                    {0xf27f5377c593d8c4, 2},
                                                    {0xdf94b2ef77c5632d, 5},
                                                    {0xc8220561727ab482, 4},
                                                    {0x7847e6a1da5f184c, 8},
                                                    {0xbb0ecd6aede4a10c, 6}}));
    EXPECT_EQ(all.keyA, 3u);
    EXPECT_EQ(all.keyB, 5u);
    EXPECT_EQ(all.thirdKey, 8u);
    const NamedEvent some = Unpack(List(kPlainType, {{0xa79439ef7bfa9c2d, 1}, {0xf808be0676a2fa13, 7}}));
    EXPECT_EQ(some.keyA, 1u);
    EXPECT_EQ(some.keyB, 0u);
    EXPECT_EQ(some.thirdKey, 7u);
}

TEST(NamedEvent, EachKeyParameterLandsInItsOwnField) {
    const struct {
        uint64_t parameter;
        uint64_t NamedEvent::*field;
    } keys[] = {
        {0x52e7fc8056bc65d7, &NamedEvent::jointName}, {0xb138739a1af3a044, &NamedEvent::pointName},
        {0xc4bcadba8e631b86, &NamedEvent::assetKey},  {0x8b72e07b55c3ac0, &NamedEvent::assetKey2},
        {0x952ccaa5110776a1, &NamedEvent::extraKey1}, {0x8b73007b55c3e26, &NamedEvent::extraKey2},
        {0x9ce4ded6e1907a16, &NamedEvent::extraKey3}, {0x9455e629b2a42c7d, &NamedEvent::extraKey4},
    };
    EventParams list;
    list.name = kPlainType;
    // Each parameter gets a different value, 0x100 upwards, so a value that lands in the wrong
    // field shows up as a mismatch.
    for (uint64_t i = 0; i < std::size(keys); ++i)
        list.parameters[list.count++] = {keys[i].parameter, 0x100 + i};
    list.parameters[list.count++] = {0xbaeaf3c5f461609e, FloatBits(1.0f)};
    // The flags must read 1 even though this parameter holds 2.0, so the number is reduced to a
    // flag and not stored as 2.
    list.parameters[list.count++] = {0xeec6d243fd33e028, FloatBits(2.0f)};
    const NamedEvent event = Unpack(list);
    for (uint64_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(event.*keys[i].field, 0x100 + i) << i;
    EXPECT_EQ(event.flagB, 1);
    EXPECT_EQ(event.flagC, 1);
    EXPECT_EQ(event.flagD, 0);
    EXPECT_EQ(event.replicationId, nullptr) << "no entity, no property component";
}

class NamedEventEntityTest : public ::testing::Test {
protected:
    // The flag is global, so a session left on by one test would change how entity parameters
    // resolve in the next.
    void TearDown() override { NetworkSessionFlag = 0; }
    ScopedAssertThrow assertThrow_;
};

TEST_F(NamedEventEntityTest, TheEntityParameterRedirectsByNameAndKeepsInASession) {
    const uint64_t kEntity = 0xdcccc5391c47d4da;
    WorldEntity own;
    WorldEntity named;
    // This entity is never passed to Unpack, so the event can reach it only through a lookup by
    // name hash.
    named.nameHash = 0xabc;

    EXPECT_EQ(Unpack(List(kPlainType, {}), &own).entity, own.GetHandle());
    EXPECT_EQ(Unpack(List(kPlainType, {{kEntity, 0x2d19e518d40792b7}}), &own).entity, own.GetHandle());
    EXPECT_EQ(Unpack(List(kPlainType, {{kEntity, 0xabc}}), &own).entity, named.GetHandle());
    // An unmatched name gives an invalid handle and does not fall back to the caller's entity.
    EXPECT_FALSE(Unpack(List(kPlainType, {{kEntity, 0xdef}}), &own).entity.IsValid());
    EXPECT_FALSE(Unpack(List(kPlainType, {{kEntity, 0x4580fab03b7eb9c0}}), &own).entity.IsValid());
    // The same parameter value that gave no entity above must now keep the caller's own entity.
    NetworkSessionFlag = 1;
    EXPECT_EQ(Unpack(List(kPlainType, {{kEntity, 0x4580fab03b7eb9c0}}), &own).entity, own.GetHandle());
}

TEST_F(NamedEventEntityTest, AQuietEntityClearsTheCallerFlags) {
    WorldEntity entity;
    EntityKeyedValues values;
    entity.keyedValues = &values;
    EXPECT_EQ(Unpack(List(kPlainType, {}), &entity).callerFlag, 1);
    EntityKeyedValues::Set(&values, 0x1621f39b70ed454f, 1);
    const NamedEvent quiet = Unpack(List(kPlainType, {}), &entity);
    EXPECT_EQ(quiet.callerFlag, 0);
    EXPECT_EQ(quiet.callerFlag2, 0);
    EXPECT_EQ(quiet.exposure, 0.0f);
    // The values are declared after the entity and so are destroyed first; clearing the pointer
    // keeps the entity from holding a dangling one.
    entity.keyedValues = nullptr;
}

// An entity that reports how exposed it is.
class ExposedEntity : public WorldEntity {
public:
    // Ignores its argument, so the test sets the exposure directly through factor.
    float GetExposureFactor(float) const override { return factor; }
    float factor = 0.0f;
};

TEST_F(NamedEventEntityTest, TheEntitysExposureIsReadAndAQuietEntityDropsIt) {
    EXPECT_EQ(Unpack(List(kPlainType, {})).exposure, 0.0f) << "no entity, no exposure";
    ExposedEntity entity;
    entity.factor = 0.25f;
    EXPECT_FLOAT_EQ(Unpack(List(kPlainType, {}), &entity).exposure, 0.25f);

    // With no parameter list at all, Init still has to fill in the entity's exposure and the
    // caller flags.
    const NamedEventSource source{0x77, nullptr, 0x99, 0, 3, 0x55};
    EntityKeyedValues values;
    EntityKeyedValues::Set(&values, 0x1621f39b70ed454f, 1);
    entity.keyedValues = &values;
    NamedEvent event;
    NamedEvent::Init(nullptr, &event, &source, &entity, nullptr, 0, 0);
    EXPECT_EQ(event.exposure, 0.0f) << "exposure alone lets the quiet flag act";
    entity.factor = 0.0f;
    // The quiet value is still set here, but with exposure 0 and the first caller flag 0 it is not
    // applied, so the second flag keeps its 1.
    NamedEvent::Init(nullptr, &event, &source, &entity, nullptr, 0, 1);
    EXPECT_EQ(event.callerFlag2, 1) << "neither the caller flag nor exposure: the flags stay";
    entity.keyedValues = nullptr;
}

TEST(NamedEvent, TypePredicatesKnowTheirSets) {
    EXPECT_TRUE(IsCueEventType(kFootContact));
    EXPECT_FALSE(IsCueEventType(0x3e8bcdbea1c633f9));
    // This type is in the wider set only, which shows that the two predicates differ.
    EXPECT_TRUE(IsCueOrForwardedEventType(0x3e8bcdbea1c633f9));
    EXPECT_TRUE(IsBodyCueEventType(0x9031c4845c02b651));
    EXPECT_FALSE(IsBodyCueEventType(0x1b23b90114dd7838));
    EventParams effect = List(0xc0d9313c7f55b23e, {});
    EXPECT_TRUE(IsEffectEventType(kPlainType, &effect));  // the list's type decides
    // Without a list, the type argument is used instead.
    EXPECT_TRUE(IsEffectEventType(0x53507c26f8f4b8b9, nullptr));
    EXPECT_TRUE(IsFootJointName(0xb35089339429a0b0));
    // This joint has class 3 in the joint class table, yet it is not a foot joint name.
    EXPECT_FALSE(IsFootJointName(0x5935931546cd4d4a));
    EXPECT_TRUE(IsHeldItemPartKey(0xe773830b9197b992));
}

TEST(NamedEvent, AnItemDropNamesADroppableAssetTheEngineKnows) {
    constexpr uint64_t kDrop = 0xe46e61567f7193fe;
    constexpr uint64_t kAsset = 0xc4bcadba8e631b86;
    // Registers asset keys with their kinds. Key 0x504 is deliberately left out, so that its row
    // tests a failed lookup.
    AssetLookup::File(0x501, 0x10dd97d9c2200990);
    AssetLookup::File(0x502, 0xa7174979576ebf52);
    AssetLookup::File(0x503, 0x1234);
    const struct {
        const char* what;
        EventParams list;
        bool drop;
    } cases[] = {
        {"first droppable kind", List(kDrop, {{kAsset, 0x501}}), true},
        {"second droppable kind", List(kDrop, {{kAsset, 0x502}}), true},
        {"another kind", List(kDrop, {{kAsset, 0x503}}), false},
        {"an asset the engine lacks", List(kDrop, {{kAsset, 0x504}}), false},
        {"no asset parameter", List(kDrop, {{0x77, 0x501}}), false},
        {"another type", List(kFootContact, {{kAsset, 0x501}}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsItemDropEvent(&c.list), c.drop) << c.what;
    EXPECT_FALSE(IsItemDropEvent(nullptr));
    // The lookup outlives the test, so its entries are removed here. EXPECT failures do not stop
    // the test, so this line is still reached after one.
    AssetLookup::Reset();
}

}  // namespace
