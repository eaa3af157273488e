/*
 * Computes a character's blend state by folding its blend stack into one BlendValue.
 * ComputeBlendState answers a fixed value for a frozen character and the start value when there is
 * no stack; otherwise ApplyBlendStack folds the layers and ApplyBlendLayer the entries of each,
 * both through a BlendVisitor. CharacterBlendVisitor weighs an entry with WeighBlendEntry, where
 * registry handlers may adjust it. The held item and then the global override have the last word
 * on the item weight. The override and the three counters are shared by all characters.
 */
#include "character/class/blend_state.h"

#include <atomic>
#include <string>

#include "character/class/character.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/animation/blend_stack.h"
#include "engine/core/run_summary.h"
#include "engine/world/entity_state.h"

namespace {

constexpr BlendValue kNoOverride{-1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kLerpRate = 0.05f;
constexpr uint8_t kItemBlendOffFlag = 0x04;  // bit 2 of entityFlags3
// Item properties that switch the item layer off, or fully on.
constexpr int32_t kItemLayerOffProperty = 166;
constexpr int32_t kItemLayerFullProperty = 192;
constexpr uint64_t kItemPropertyKey = 0x8d3c61b9a5e2f047;

// Entries that always play whole, and those the character leaves out.
constexpr uint64_t kWholeKeys[] = {0x4a5a7534ab1f01df, 0xfa3bc7658af9ad1e};
constexpr uint64_t kOffKeys[] = {0x33d1994a2bfc3954, 0x58dc94f964a99c7f, 0xb8f28acb0a95668b};

// ComputeBlendState reads just the itemWeight of this; the other four floats have no effect there.
BlendValue g_override = kNoOverride;
std::atomic<uint64_t> g_computed{0};
std::atomic<uint64_t> g_frozen{0};
std::atomic<uint64_t> g_walked{0};

// "4800 states computed (0 frozen, 0 from a blend stack)"
std::string DescribeBlend() {
    const uint64_t computed = g_computed.load();
    if (computed == 0) return "";
    return std::to_string(computed) + " states computed (" + std::to_string(g_frozen.load()) + " frozen, " +
           std::to_string(g_walked.load()) + " from a blend stack)";
}

const RunSummary::Registration kBlendSummary{"blend", &DescribeBlend};

bool IsOneOf(uint64_t key, const uint64_t* keys, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (keys[i] == key) return true;
    return false;
}

float Mix(float a, float b, float w) {
    return (kBlendUnitWeight - w) * a + w * b;
}

// The character's visitor: entries weigh themselves by Character::WeighBlendEntry, and each
// float folds in by its own weight (the item weight by the first, blendB by the second, the
// other two and the rate by the third).
class CharacterBlendVisitor : public BlendVisitor {
public:
    explicit CharacterBlendVisitor(Character* character) : character(character) {}
    void BaseValue(BlendValue* out) const override { *out = kDefaultBlendValue; }
    // True for each entry, because WeighBlendEntry never rejects one: an entry of weight 0 still
    // takes part and pulls the item weight towards 0.
    bool Select(const BlendStackEntry& entry, BlendValue* value) override {
        return Character::WeighBlendEntry(this, entry, value, character);
    }
    void Fill(const BlendStackEntry& /*entry*/, BlendValue* /*value*/) override {}
    BlendValue* Combine(BlendValue* out, const BlendValue& acc, const BlendValue& value, float w0, float w1,
                        float w2) override {
        *out = BlendValue{Mix(acc.itemWeight, value.itemWeight, w0), Mix(acc.blendB, value.blendB, w1),
                          Mix(acc.blendC, value.blendC, w2), Mix(acc.blendD, value.blendD, w2),
                          Mix(acc.rate, value.rate, w2)};
        return out;
    }

    Character* character;
};

const BlendStack* StackOf(const Character* character) {
    AnimationComponent* component = Entity::GetAnimationComponent(character);
    const AnimGraph* graph = AnimationComponent::GetGraphB(component);
    return graph != nullptr ? graph->blendStack : nullptr;
}

// The item weight the held item leaves of the walk's.
float ItemWeightOf(const Character* character, BlendValue* acc) {
    if ((character->flags3 & kItemBlendOffFlag) != 0) return 0.0f;
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    if (item == nullptr) return acc->itemWeight;
    if (const UseState* use = HeldItem::GetUseState(item, character)) {
        const int32_t phase = UseState::GetPhase(use);
        // Clears the weight in acc instead of returning, so the full-layer property below still
        // wins: in phase 3 an item with property 192 but not 166 ends at 1.0, one with neither at
        // 0.
        if (phase == 2 || phase == 3 || phase == 4 || phase == 8 || phase == 9) acc->itemWeight = 0.0f;
    }
    if (HeldItem::FindProperty(item, kItemLayerOffProperty, kItemPropertyKey)) return 0.0f;
    return HeldItem::FindProperty(item, kItemLayerFullProperty, kItemPropertyKey) ? kBlendUnitWeight
                                                                                  : acc->itemWeight;
}

}  // namespace

BlendValue* BlendValue::Lerp(BlendValue* out, const BlendValue& a, const BlendValue& b, float w) {
    *out = BlendValue{Mix(a.itemWeight, b.itemWeight, w), Mix(a.blendB, b.blendB, w),
                      Mix(a.blendC, b.blendC, w), Mix(a.blendD, b.blendD, w), kLerpRate};
    return out;
}

bool BlendHandlerRegistry::Add(BlendHandlerRegistry* registry, uint32_t id, Adjust adjust) {
    if (registry->count >= kCapacity) return false;
    registry->handlers[registry->count++] = Handler{id, adjust};
    return true;
}

// The first match wins, and Add does not look for duplicates, so a second handler under the same
// id is never reached.
BlendHandlerRegistry::Adjust BlendHandlerRegistry::Find(const BlendHandlerRegistry* registry, uint32_t id) {
    for (int32_t i = 0; i < registry->count; ++i)
        if (registry->handlers[i].id == id) return registry->handlers[i].adjust;
    return nullptr;
}

void SetBlendOverride(const BlendValue& value) {
    g_override = value;
}

void ResetBlendOverride() {
    g_override = kNoOverride;
}

BlendValue Character::GetBlendOverride() {
    return g_override;
}

BlendValue* Character::ComputeBlendState(BlendValue* out, Character* character) {
    g_computed.fetch_add(1, std::memory_order_relaxed);
    if (character->IsBlendFrozen()) {
        g_frozen.fetch_add(1, std::memory_order_relaxed);
        *out = kFrozenBlendValue;
        return out;
    }
    BlendValue start = kDefaultBlendValue;
    character->AdjustBlendDefault(&start);
    // Cleared after AdjustBlendDefault, so that hook can change the other fields but not the
    // starting item weight.
    start.itemWeight = 0.0f;
    const BlendStack* stack = StackOf(character);
    // Like the frozen case, this exit comes before the held item and the override are looked at.
    if (stack == nullptr) {
        *out = start;
        return out;
    }
    g_walked.fetch_add(1, std::memory_order_relaxed);
    CharacterBlendVisitor visitor(character);
    BlendValue acc;
    ApplyBlendStack(&visitor, &acc, *stack, start);
    const float c = ItemWeightOf(character, &acc);
    const BlendValue override = GetBlendOverride();
    *out = BlendValue{override.itemWeight >= 0.0f ? override.itemWeight : c, acc.blendB, acc.blendC,
                      acc.blendD, acc.rate};
    return out;
}

// Folds from the last entry to the first, so entry 0 has the final say. The first entry accepted
// is folded at full weight in place of the start value; with none accepted the start value is
// returned. Example: entry 1 gives item weight 1.0, then entry 0 gives 0.0 with weights 0.25 and
// 0.5, so the item weight becomes 0.75 x 1.0 + 0.25 x 0.0 = 0.75.
BlendValue* Character::ApplyBlendLayer(BlendVisitor* visitor, BlendValue* out, const BlendStackLayer& layer,
                                       const BlendValue& start) {
    *out = start;
    bool first = true;
    for (int32_t i = layer.count - 1; i >= 0; --i) {
        const BlendStackEntry& entry = layer.entries[i];
        BlendValue value = kDefaultBlendValue;
        if (!visitor->Select(entry, &value)) continue;
        visitor->Fill(entry, &value);
        const BlendValue acc = *out;
        if (first) {
            visitor->Combine(out, acc, value, 1.0f, 1.0f, 1.0f);
        } else {
            const float smaller =
                entry.firstWeight < entry.secondWeight ? entry.firstWeight : entry.secondWeight;
            visitor->Combine(out, acc, value, smaller, entry.firstWeight, entry.secondWeight);
        }
        first = false;
    }
    return out;
}

BlendValue* Character::ApplyBlendStack(BlendVisitor* visitor, BlendValue* out, const BlendStack& stack,
                                       const BlendValue& start) {
    *out = start;
    for (int32_t i = stack.layerCount - 1; i >= 0; --i) {
        const BlendStackLayer& layer = stack.layers[i];
        BlendValue layerAcc;
        // Each layer starts from the result so far, so a layer with no accepted entry hands it
        // back unchanged.
        ApplyBlendLayer(visitor, &layerAcc, layer, *out);
        const BlendValue acc = *out;
        // The last layer in the array is folded at full weight and its own weights are not read;
        // the others use theirs.
        if (i == stack.layerCount - 1)
            visitor->Combine(out, acc, layerAcc, 1.0f, 1.0f, 1.0f);
        else
            visitor->Combine(out, acc, layerAcc, layer.weights[0], layer.weights[1], layer.weights[2]);
    }
    return out;
}

bool Character::WeighBlendEntry(BlendVisitor* visitor, const BlendStackEntry& entry, BlendValue* value,
                                Character* character) {
    visitor->BaseValue(value);
    float x;
    // Tested before the exclusions, so an entry with the full-weight flag plays whole even when
    // its key is excluded.
    if (IsOneOf(entry.animationKey, kWholeKeys, 2) || (entry.flags & BlendStackEntry::kFullWeightFlag) != 0)
        x = 1.0f;
    else if (BlendStack::IsKeyExcluded(entry.animationKey) || IsOneOf(entry.animationKey, kOffKeys, 3))
        x = 0.0f;
    else
        x = BlendStack::ComputeEntryWeight(entry, character);
    value->itemWeight = x;
    // Runs after the item weight is set, so a handler can change it or any other field. Without a
    // registry or a handler for the id the value stays as weighed.
    if (const BlendHandlerRegistry* registry = character->GetBlendHandlerRegistry())
        if (BlendHandlerRegistry::Adjust adjust = BlendHandlerRegistry::Find(registry, entry.handlerId))
            adjust(entry, value);
    return true;
}
