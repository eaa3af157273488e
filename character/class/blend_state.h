#pragma once

// A character's blend state: how strongly its item and upper-body layers apply this frame,
// folded from the blend stack of its second animation graph by a visitor that asks each entry
// for its value and weighs entries and layers into one.

#include <cstdint>

struct BlendStack;
struct BlendStackEntry;
struct BlendStackLayer;

struct BlendValue {
    float itemWeight;
    float blendB;
    float blendC;
    float blendD;
    float rate;

    // Each of the four floats (u - w) x a + w x b, u the unit weight; the rate is 0.05.
    static BlendValue* Lerp(BlendValue* out, const BlendValue& a, const BlendValue& b, float w);
};
static_assert(sizeof(BlendValue) == 20);

// The unit weight the blend folds against (and the screen presence's unit constant).
constexpr float kBlendUnitWeight = 1.0f;
// A frozen character's state, whatever its stack holds.
constexpr BlendValue kFrozenBlendValue{0.0f, 0.2f, 0.0f, 0.0f, 0.05f};
// What every walk starts from and every entry's value starts as.
constexpr BlendValue kDefaultBlendValue{0.0f, 0.5f, 0.5f, 0.0f, 0.1f};

// A handler of the character's registry adjusts an entry's value by the entry's handler id.
struct BlendHandlerRegistry {
    static constexpr int32_t kCapacity = 8;
    using Adjust = void (*)(const BlendStackEntry& entry, BlendValue* value);
    struct Handler {
        uint32_t id;
        Adjust adjust;
    };
    Handler handlers[kCapacity] = {};
    int32_t count = 0;

    // False when full.
    static bool Add(BlendHandlerRegistry* registry, uint32_t id, Adjust adjust);
    static Adjust Find(const BlendHandlerRegistry* registry, uint32_t id);
};

// The four operations of a walk over a blend stack.
class BlendVisitor {
public:
    virtual ~BlendVisitor() = default;
    virtual void BaseValue(BlendValue* out) const = 0;
    // False leaves the entry out of the walk.
    virtual bool Select(const BlendStackEntry& entry, BlendValue* value) = 0;
    virtual void Fill(const BlendStackEntry& entry, BlendValue* value) = 0;
    // out := accumulated with the value folded in by the three weights; returns out.
    virtual BlendValue* Combine(BlendValue* out, const BlendValue& accumulated, const BlendValue& value,
                                float w0, float w1, float w2) = 0;
};

// The override record: an itemWeight of 0 or more overrides the item weight the walk decides
// (negative: no override).
void SetBlendOverride(const BlendValue& value);
void ResetBlendOverride();
