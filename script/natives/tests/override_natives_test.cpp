/*
 * Calls the override natives by hash and checks what each one pushes onto the override variables.
 * A table lists the arguments, the declared argument count and the expected pushes per native, and
 * one loop compares them with the first entry of each variable. The fixture supplies what the
 * natives reach: fresh overrides, a frame state, an app state and a system entity, published
 * before each test and withdrawn after it. Two further tests look at defaults, option keys and the
 * handling of a zero key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/services.h"
#include "engine/data/engine_overrides.h"
#include "engine/script/script_harness.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

constexpr GameTime k30 = SecondsToWorldTime(30);

struct ExpectedPush {
    // A function instead of a pointer, because the table is built once while the objects behind it
    // may change. M, for one, lives in an AppState that is constructed anew for each test.
    OverrideVar* (*var)();
    uint64_t source;  // 0: the system entity
    // The raw 64 bits of the entry. Narrower values sit in the low half with zeros above, so the
    // integer -7 is expected as 0xfffffff9, which is 2^32 - 7.
    uint64_t value;
    int32_t priority;
    GameTime duration;
};

struct OverrideRow {
    uint64_t native;
    std::vector<uint64_t> arguments;
    // 0 is different from -1: the native does open a reader, but declares no arguments to it.
    int32_t declared;  // -1: opens no reader
    std::vector<ExpectedPush> pushes;
};

EngineOverrides& V() {
    return *GetEngineOverrides();
}
OverrideVar* A() {
    return &V().a;
}
OverrideVar* B() {
    return &V().b;
}
OverrideVar* C() {
    return &V().c;
}
OverrideVar* D() {
    return &V().d;
}
OverrideVar* E() {
    return &V().e;
}
OverrideVar* F() {
    return &V().f;
}
OverrideVar* G() {
    return &V().g;
}
OverrideVar* H() {
    return &V().h;
}
OverrideVar* I() {
    return &V().i;
}
OverrideVar* J() {
    return &V().j;
}
OverrideVar* K() {
    return &V().k;
}
OverrideVar* L() {
    return &V().l;
}
// Unlike its neighbours, this variable belongs to the AppState and not to the engine overrides, so
// it can be reached only while the fixture has an AppState registered.
OverrideVar* M() {
    return &AppState::Get()->scriptOverrideM;
}
OverrideVar* N() {
    return &V().n;
}
OverrideVar* O() {
    return &V().o;
}
OverrideVar* P() {
    return &V().p;
}
OverrideVar* Q() {
    return &V().q;
}
OverrideVar* R() {
    return &V().r;
}
OverrideVar* S() {
    return &V().s;
}
OverrideVar* T() {
    return &V().t;
}
OverrideVar* U() {
    return &V().u;
}

// Copies the float's bytes, since a cast would convert the number instead. Widening the 32 bits
// leaves the upper half zero, so 1.0f gives 0x3f800000.
uint64_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Built on the first call and then kept. The source is listed per push because it is the native's
// own hash in some rows and a different key in others. The last row spells out a lambda, as the
// name V is already taken by the accessor for the whole set.
const std::vector<OverrideRow>& Rows() {
    static const std::vector<OverrideRow> rows = {
        {0x8f0ffb08cbd94ea8, {}, -1, {{A, 0xacfc82293c04634a, 1, 100, k30}}},
        {0x9f00d96cf0678882, {}, -1, {{B, 0xacfc82293c04634a, 1, 100, k30}}},
        {0x1babb76a12d9a47f,
         {},
         -1,
         {{C, 0xaeab0f2a381d4035, FloatBits(kOverrideCValue), 100, k30},
          {D, 0x18f08f99f3057cd4, 1, 100, k30},
          {E, 0x1ada5c9fce53ef3b, 0, 100, k30}}},
        {0x708baf8551f92df3, {}, -1, {{F, 0xb011cee0800c4051, 1, 100, 0}}},
        {0x757442ec4f08b168, {ScriptHarness::Int(-7)}, 1, {{G, 0x757442ec4f08b168, 0xfffffff9, 160, k30}}},
        {0xeb17d4371d195a54, {}, -1, {{H, 0x27e32b8996328bda, 1, 100, 0}}},
        {0x77c9c1e7b36960ac, {}, 0, {{I, 0x77c9c1e7b36960ac, 1, 100, 0}}},
        {0xb9007ddad38b615e, {}, -1, {{J, 0xb26e36d6dda76768, 1, 100, 0}}},
        {0x9129f073adb0c194, {}, -1, {{K, 0x9129f073adb0c194, 0, 100, 0}}},
        {0xe5c9e0c4bdff18d7, {}, -1, {{L, 0xe5c9e0c4bdff18d7, 1, 100, 0}}},
        {0x1e0fbb6fb094d2f6, {}, -1, {{M, 0x1e0fbb6fb094d2f6, 1, 100, 0}}},
        {0xb1c119e006094e2b, {}, -1, {{O, 0xb1c119e006094e2b, 0, 100, k30}}},
        {0x1910ae773896a5be, {}, -1, {{N, 0x1910ae773896a5be, 1, 100, 0}}},
        {0x5cc92c34312003dc, {}, -1, {{Q, 0x5cc92c34312003dc, 1, 100, k30}}},
        {0xfa5cd10ed7c38f90, {}, -1, {{P, 0x449245a604052787, 1, 100, k30}}},
        {0x6b4f1741f9766517, {}, -1, {{R, 0x6b4f1741f9766517, 1, 150, k30}}},
        {0x1e5b0facd2630706,
         {0x1234},
         1,
         {{S, 0x1e5b0facd2630706, 1, 100, 0}, {T, 0x4ba543f152f75a82, 0x1234, 100, 0}}},
        {0x59cd44a36b249b9a, {}, -1, {{U, 0, 1, 150, 0}}},
        {0x3d4ef9dd1a92c851, {0x5678}, 1, {{[] { return &V().v; }, 0x63cbe7a2daa8ae72, 0x5678, 100, 0}}},
    };
    return rows;
}

class OverrideNatives : public ::testing::Test {
protected:
    // The overrides are one global object, so a fresh value is assigned over it to drop what the
    // previous test pushed. The services are registered before any native runs, because the
    // natives look them up during the call.
    void SetUp() override {
        *GetEngineOverrides() = EngineOverrides{};
        clock_ = FrameState::Construct(clockBlock_.get());
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        app_ = AppState::Construct(appBlock_.get());
        AppState::Register(app_);
        sender_ = std::make_unique<WorldEntity>();
        SetSystemEntity(sender_.get());
    }
    // The services are withdrawn before the objects behind them are destroyed, so no lookup can
    // return a dead object. The destructors are called by hand because the objects were built
    // inside raw blocks, and the unique_ptrs release only the bytes.
    void TearDown() override {
        SetSystemEntity(nullptr);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        app_->~AppState();
        clock_->~FrameState();
    }

    // As large as the bigger of the two objects, so one type serves for both. make_unique
    // value-initialises the block, so Construct starts on zeroed bytes.
    struct alignas(16) Block {
        unsigned char bytes[sizeof(AppState) > sizeof(FrameState) ? sizeof(AppState) : sizeof(FrameState)];
    };
    std::unique_ptr<Block> clockBlock_ = std::make_unique<Block>();
    std::unique_ptr<Block> appBlock_ = std::make_unique<Block>();
    FrameState* clock_ = nullptr;
    AppState* app_ = nullptr;
    std::unique_ptr<WorldEntity> sender_;
};

TEST_F(OverrideNatives, EachNativePushesExactlyItsRows) {
    // All rows run on one set of overrides with no reset between them. That works because no
    // variable appears in two rows; a new row that reuses one would break the count of 1 expected
    // below.
    for (const OverrideRow& row : Rows()) {
        SCOPED_TRACE(testing::Message() << std::hex << row.native);
        const ScriptCallRecord call = ScriptHarness::Call(row.native, row.arguments);
        ASSERT_TRUE(call.found);
        EXPECT_EQ(call.result, 0u);
        EXPECT_TRUE(call.reports.empty());
        EXPECT_TRUE(call.ReaderClosedProperly());
        EXPECT_EQ(call.declaredCount, row.declared);
        for (const ExpectedPush& push : row.pushes) {
            const OverrideVar* var = push.var();
            ASSERT_EQ(var->count, 1);
            const OverrideEntry& entry = var->entries[0];
            // The system entity's handle is known only once SetUp has made the sender, so the
            // static table holds 0 as a marker and the handle is compared here.
            if (push.source == 0) {
                EXPECT_EQ(entry.entity, sender_->GetHandle());
            } else {
                EXPECT_EQ(entry.source, push.source);
            }
            EXPECT_EQ(entry.value, push.value);
            EXPECT_EQ(entry.priority, push.priority);
            EXPECT_EQ(entry.weight, 1.0f);
            EXPECT_EQ(entry.duration, push.duration);
            EXPECT_EQ(entry.flag, 0);
        }
    }
}

TEST_F(OverrideNatives, DefaultsAreSetUpBeforeThePushAndOptionKeysAppliedInOrder) {
    ScriptHarness::Call(0x9129f073adb0c194);
    EXPECT_EQ(V().k.defaultBits, 1u);  // set up true, pushed false
    EXPECT_FALSE(V().k.AsBool());
    ScriptHarness::Call(0x757442ec4f08b168, {ScriptHarness::Int(4)});
    // The default is stored as raw bits, and the cast turns 0xffffffff back into -1. The pushed 4
    // then wins over that default.
    EXPECT_EQ(static_cast<int32_t>(V().g.defaultBits), -1);
    EXPECT_EQ(V().g.AsInt(), 4);

    ScriptHarness::Call(0xeb17d4371d195a54);
    // Compared index by index with the option set, so the order here is the order in which the
    // native must apply the keys.
    const uint64_t keys[] = {0x2c7fac38cb57a938, 0xfc839e816f8ad986, 0xac768cdf99ffb184, 0xb4b92df74b740fdf,
                             0xe38c2b0ea7e2fbad, 0x785ec194d55a2635, 0xc66a8054aa805347};
    const OptionSet& set = clock_->optionSets[0];
    ASSERT_EQ(set.count, 7);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(set.entries[i].key, keys[i]);
        EXPECT_EQ(set.entries[i].mode, 2);
        EXPECT_EQ(set.entries[i].flag, 0);
        EXPECT_EQ(set.entries[i].level, 2);
    }
}

TEST_F(OverrideNatives, AZeroKeyLeavesVUntouchedWhileTPushesZero) {
    // Gives the variable a default that differs from 0. Reading 0x99 back afterwards shows that
    // nothing was pushed, which a default of 0 could not show.
    OverrideVar::InitKey(&V().v, 0x99);
    const ScriptCallRecord v = ScriptHarness::Call(0x3d4ef9dd1a92c851, {0});
    EXPECT_TRUE(v.ReaderClosedProperly());
    EXPECT_EQ(V().v.count, 0);
    EXPECT_EQ(V().v.AsKey(), 0x99u);

    ScriptHarness::Call(0x1e5b0facd2630706, {0});
    ASSERT_EQ(V().t.count, 1);
    EXPECT_EQ(V().t.AsKey(), 0u);
    // A missing trailing argument reads as the empty key, without a report.
    const ScriptCallRecord missing = ScriptHarness::Call(0x1e5b0facd2630706, {});
    // This is the second call of the same native in this test, so the value is checked and not the
    // number of entries.
    EXPECT_TRUE(missing.reports.empty());
    EXPECT_EQ(V().t.AsKey(), 0u);
}

}  // namespace
