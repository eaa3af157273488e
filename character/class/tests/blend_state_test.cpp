/*
 * Checks how a character's stack of animation blend entries becomes one BlendValue.
 * ComputeBlendState is tested from end to end: a fixed or adjusted start, the walk over layers and
 * entries, then the held item, the override and a flag that decide the item weight.
 * ApplyBlendStack, WeighBlendEntry and Lerp are also tested alone, with a visitor that records
 * what the walk asks and folds. The override and the excluded keys are global, so the fixture
 * resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "character/class/blend_state.h"
#include "character/class/character.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/animation/blend_stack.h"
#include "engine/world/entity_state.h"

namespace {

// An ordinary key that gets no special weight, so an entry under it shows the weight it was given.
constexpr uint64_t kPlainKey = 0x1234;

void ExpectBlend(const BlendValue& v, const BlendValue& expected, const char* what) {
    EXPECT_FLOAT_EQ(v.itemWeight, expected.itemWeight) << what;
    EXPECT_FLOAT_EQ(v.blendB, expected.blendB) << what;
    EXPECT_FLOAT_EQ(v.blendC, expected.blendC) << what;
    EXPECT_FLOAT_EQ(v.blendD, expected.blendD) << what;
    EXPECT_FLOAT_EQ(v.rate, expected.rate) << what;
}

// Answers the blend code's questions from plain fields that a test can set. With the defaults it
// is not frozen, holds nothing and has no handlers, so only the stack decides the result.
class BlendCharacter : public Character {
public:
    bool IsBlendFrozen() const override { return frozen; }
    void AdjustBlendDefault(BlendValue* start) override {
        // A weight that would be easy to see in a result if it were not cleared.
        start->itemWeight = 0.9f;  // always cleared after the adjustment
        start->blendD = adjustedD;
    }
    void* GetHeldItem() const override { return held; }
    const BlendHandlerRegistry* GetBlendHandlerRegistry() const override { return registry; }
    bool frozen = false;
    float adjustedD = 0.0f;
    HeldItem* held = nullptr;
    const BlendHandlerRegistry* registry = nullptr;
};

// Records the entries it is asked about and the weights of each fold; every selected entry's
// value is its key as the item weight.
class RecordingVisitor : public BlendVisitor {
public:
    void BaseValue(BlendValue* out) const override { *out = kDefaultBlendValue; }
    bool Select(const BlendStackEntry& entry, BlendValue* value) override {
        // The key is noted before the refusal is decided, so a refused entry still appears in
        // asked but leaves no fold.
        asked.push_back(entry.animationKey);
        value->itemWeight = static_cast<float>(entry.animationKey);
        return entry.animationKey != refused;
    }
    void Fill(const BlendStackEntry& entry, BlendValue* value) override {
        value->blendB = entry.secondWeight;
    }
    BlendValue* Combine(BlendValue* out, const BlendValue& acc, const BlendValue& value, float w0, float w1,
                        float w2) override {
        // The weights are kept in the order they are passed, so a test can compare the whole walk
        // with one list. The result takes the new value instead of mixing it, so the item weight
        // at the end names the last thing folded.
        folds.push_back({w0, w1, w2});
        *out = value;
        out->blendD = acc.blendD + 1.0f;  // counts the folds along the chain
        return out;
    }
    std::vector<uint64_t> asked;
    std::vector<std::vector<float>> folds;
    // Zero matches none of the keys the tests use, so nothing is refused unless a test sets this.
    uint64_t refused = 0;
};

// By default both weights are whole, no flag is set and the handler id is 0, so a test names only
// what it is about.
BlendStackEntry Entry(uint64_t key, float first = 1.0f, float second = 1.0f, uint64_t flags = 0,
                      uint32_t handler = 0) {
    BlendStackEntry entry;
    entry.animationKey = key;
    entry.firstWeight = first;
    entry.secondWeight = second;
    entry.flags = flags;
    entry.handlerId = handler;
    return entry;
}

class BlendStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetBlendOverride();
        BlendStack::ResetExcludedKeys();
    }
    void TearDown() override {
        ResetBlendOverride();
        BlendStack::ResetExcludedKeys();
    }
    // The component gets a pointer to stack_, which the fixture keeps, so the character reads the
    // very stack the test fills. A character without this call has no animation component.
    void GiveStack() {
        AnimationComponent* component = Entity::CreateAnimationComponent(&c_);
        component->graphBPresent = 1;
        component->graphB.blendStack = &stack_;
    }
    BlendValue Compute() {
        BlendValue out{};
        EXPECT_EQ(Character::ComputeBlendState(&out, &c_), &out);
        return out;
    }
    BlendCharacter c_;
    BlendStack stack_;
};

TEST_F(BlendStateTest, AFrozenCharacterAndOneWithoutAStackTakeTheirFixedValues) {
    BlendStack::AddLayer(&stack_, 1.0f, 1.0f, 1.0f);
    // The weight of 0.7 is there to show up if the stack were read for a frozen character.
    BlendStack::AddEntry(&stack_, Entry(kPlainKey, 0.7f));
    GiveStack();
    c_.frozen = true;
    ExpectBlend(Compute(), BlendValue{0.0f, 0.2f, 0.0f, 0.0f, 0.05f}, "frozen, whatever the stack holds");

    BlendCharacter bare;
    // The 0.3 must come through while the 0.9 item weight set by the same adjustment must not,
    // which shows that only the item weight is cleared afterwards.
    bare.adjustedD = 0.3f;
    BlendValue out{};
    Character::ComputeBlendState(&out, &bare);
    BlendValue expected = kDefaultBlendValue;
    expected.blendD = 0.3f;
    ExpectBlend(out, expected, "no animation component: the adjusted start, its item weight cleared");
}

TEST_F(BlendStateTest, TheWalkVisitsLayersTopDownAndEntriesLastFirstWithTheirWeights) {
    BlendStack::AddLayer(&stack_, 0.1f, 0.2f, 0.3f);  // bottom
    BlendStack::AddEntry(&stack_, Entry(1, 0.5f, 0.4f));
    BlendStack::AddLayer(&stack_, 0.7f, 0.8f, 0.9f);  // top
    // The weights of entries 2 and 3 are all different, so each number in the list of folds can be
    // traced to one entry.
    BlendStack::AddEntry(&stack_, Entry(2, 0.6f, 0.9f));
    BlendStack::AddEntry(&stack_, Entry(3, 0.25f, 0.75f));
    RecordingVisitor visitor;
    BlendValue out{};
    Character::ApplyBlendStack(&visitor, &out, stack_, kDefaultBlendValue);

    EXPECT_EQ(visitor.asked, (std::vector<uint64_t>{3, 2, 1}));
    // The first entry of a layer and the first layer fold with ones, since there is nothing
    // beneath to mix with yet. That is why the 0.25 and 0.75 of entry 3 and the 0.7, 0.8 and 0.9
    // of the top layer don't appear.
    const std::vector<std::vector<float>> folds = {
        {1, 1, 1},           // entry 3, the top layer's first
        {0.6f, 0.6f, 0.9f},  // entry 2: the smaller weight, then both
        {1, 1, 1},           // the top layer
        {1, 1, 1},           // entry 1, the bottom layer's first
        {0.1f, 0.2f, 0.3f},  // the bottom layer's own weights
    };
    EXPECT_EQ(visitor.folds, folds);
    EXPECT_FLOAT_EQ(out.itemWeight, 1.0f) << "the last fold's value";

    // A refused entry is left out: nothing folds for it.
    RecordingVisitor refusing;
    refusing.refused = 2;
    Character::ApplyBlendStack(&refusing, &out, stack_, kDefaultBlendValue);
    EXPECT_EQ(refusing.asked, (std::vector<uint64_t>{3, 2, 1}));
    // Five folds less the one for entry 2.
    EXPECT_EQ(refusing.folds.size(), 4u);

    BlendStack empty;
    RecordingVisitor none;
    // These values differ from the default, so the result shows that the start passed in is what
    // comes back.
    BlendValue start{0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    Character::ApplyBlendStack(&none, &out, empty, start);
    ExpectBlend(out, start, "no layers: the start");
    EXPECT_TRUE(none.folds.empty());
}

TEST_F(BlendStateTest, OneLayerOfOneEntryAppliesItWhole) {
    // The layer's weights of 0.2 should leave no trace. Had they been applied to the entry's 0.4,
    // the item weight would come out as 0.08.
    BlendStack::AddLayer(&stack_, 0.2f, 0.2f, 0.2f);
    BlendStack::AddEntry(&stack_, Entry(kPlainKey, 0.4f));
    GiveStack();
    const BlendValue out = Compute();
    EXPECT_FLOAT_EQ(out.itemWeight, 0.4f) << "the entry's own weight, folded with 1 at both levels";
    EXPECT_FLOAT_EQ(out.blendB, kDefaultBlendValue.blendB);
    EXPECT_FLOAT_EQ(out.rate, kDefaultBlendValue.rate);
}

TEST_F(BlendStateTest, EachEntryWeighsByItsKeyItsFlagAndTheEngine) {
    BlendStack::ExcludeKey(0xfa3bc7658af9ad1e);  // a whole key wins over the engine's exclusion
    BlendStack::ExcludeKey(kPlainKey + 1);
    // Most rows give the entry a weight of 0.3, so the three outcomes are easy to tell apart: 1
    // for a whole entry, 0 for one turned off and 0.3 for one left as it is.
    const struct {
        const char* name;
        BlendStackEntry entry;
        float weight;
    } cases[] = {
        {"whole key", Entry(0x4a5a7534ab1f01df, 0.3f), 1.0f},
        {"second whole key", Entry(0xfa3bc7658af9ad1e, 0.3f), 1.0f},
        {"full-weight flag", Entry(kPlainKey, 0.3f, 1.0f, BlendStackEntry::kFullWeightFlag), 1.0f},
        {"excluded by the engine", Entry(kPlainKey + 1, 0.3f), 0.0f},
        {"off key", Entry(0x33d1994a2bfc3954, 0.3f), 0.0f},
        {"second off key", Entry(0x58dc94f964a99c7f, 0.3f), 0.0f},
        {"third off key", Entry(0xb8f28acb0a95668b, 0.3f), 0.0f},
        {"the engine's weight", Entry(kPlainKey, 0.3f), 0.3f},
        {"the engine's weight is clamped", Entry(kPlainKey, 1.5f), 1.0f},
    };
    // Only its base value matters here. The check on blendB shows that an entry's value starts
    // from that base before it is weighed.
    RecordingVisitor visitor;
    for (const auto& test : cases) {
        BlendValue value{};
        EXPECT_TRUE(Character::WeighBlendEntry(&visitor, test.entry, &value, &c_)) << test.name;
        EXPECT_FLOAT_EQ(value.itemWeight, test.weight) << test.name;
        EXPECT_FLOAT_EQ(value.blendB, kDefaultBlendValue.blendB) << test.name << ": the base value";
    }

    BlendHandlerRegistry registry;
    BlendHandlerRegistry::Add(&registry, 7,
                              [](const BlendStackEntry&, BlendValue* value) { value->blendC = 0.125f; });
    c_.registry = &registry;
    BlendValue value{};
    Character::WeighBlendEntry(&visitor, Entry(kPlainKey, 0.3f, 1.0f, 0, 7), &value, &c_);
    EXPECT_FLOAT_EQ(value.blendC, 0.125f) << "the entry's handler adjusts it";
    // The same variable still holds 0.125 from the call before, so getting the default back shows
    // that the value is built afresh each time.
    Character::WeighBlendEntry(&visitor, Entry(kPlainKey, 0.3f, 1.0f, 0, 8), &value, &c_);
    EXPECT_FLOAT_EQ(value.blendC, kDefaultBlendValue.blendC) << "no handler under that id";
}

TEST_F(BlendStateTest, TheHeldItemAndTheOverrideDecideTheItemWeight) {
    BlendStack::AddLayer(&stack_, 1.0f, 1.0f, 1.0f);
    BlendStack::AddEntry(&stack_, Entry(kPlainKey, 0.4f));
    GiveStack();
    HeldItem item{};
    c_.held = &item;
    EXPECT_FLOAT_EQ(Compute().itemWeight, 0.4f) << "an item without properties keeps the walk's";

    // The item is tied to the character as its user and marked as having a use state, so that the
    // phases set below can take effect.
    item.user = c_.GetHandle();
    item.hasUseState = 1;
    // Phases 2, 3, 4, 8 and 9 of the use zero the walk's item weight; the others keep it.
    const float byPhase[] = {0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.4f, 0.4f, 0.4f, 0.0f, 0.0f, 0.4f};
    // The phase is the index into the table, so the loop covers phases 0 to 10 and a phase added
    // to the test needs its weight at that position.
    for (uint8_t phase = 0; phase < std::size(byPhase); ++phase) {
        item.useState.phase = phase;
        EXPECT_FLOAT_EQ(Compute().itemWeight, byPhase[phase]) << "a use in phase " << int{phase};
    }
    // Phase 5 keeps the walk's 0.4, so the 1 expected next can come only from the property.
    item.useState.phase = 5;

    item.properties[item.propertyCount++] = 192;
    EXPECT_FLOAT_EQ(Compute().itemWeight, 1.0f) << "property 192: whole";
    item.useState.phase = 9;
    EXPECT_FLOAT_EQ(Compute().itemWeight, 1.0f) << "property 192 even while the use zeroed the walk's";
    // Both properties are now on the item, which makes the result a test of their order.
    item.properties[item.propertyCount++] = 166;
    EXPECT_FLOAT_EQ(Compute().itemWeight, 0.0f) << "property 166 wins";
    // Shortening the count drops property 166 and leaves 192 as the only one. The phase is still
    // 9.
    item.propertyCount = 1;

    SetBlendOverride(BlendValue{0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(Compute().itemWeight, 0.0f) << "an override of 0 wins over property 192";
    SetBlendOverride(BlendValue{0.6f, 0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(Compute().itemWeight, 0.6f);
    // The override has to go before the next checks, or its 0.6 would hide what the flag does.
    ResetBlendOverride();

    c_.held = nullptr;
    c_.flags3 = 0x04;
    EXPECT_FLOAT_EQ(Compute().itemWeight, 0.0f) << "bit 2 of the third flag byte";
    c_.flags3 = 0;
    EXPECT_FLOAT_EQ(Compute().itemWeight, 0.4f) << "no held item: the walk's";
}

// A quarter of the way, 0 to 1 gives 0.25, 1 to 3 gives 1.5 and 4 to 0 gives 3. Both rates are 9
// and yet the result is 0.05, so the rate is set and not mixed.
TEST(BlendValue, LerpMixesTheFourFloatsAndSetsTheRate) {
    BlendValue out{};
    BlendValue::Lerp(&out, BlendValue{0.0f, 1.0f, 2.0f, 4.0f, 9.0f}, BlendValue{1.0f, 3.0f, 2.0f, 0.0f, 9.0f},
                     0.25f);
    ExpectBlend(out, BlendValue{0.25f, 1.5f, 2.0f, 3.0f, 0.05f}, "a quarter of the way");
}

}  // namespace
