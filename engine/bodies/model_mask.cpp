/*
 * Remembers the masks and reference point last set for a model component, keyed by its address.
 * Setters create the state from its defaults on first use. Release must run before a component's
 * memory is reused, or a new one at that address would inherit the old state.
 */
#include "engine/bodies/model_mask.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<const ModelComponent*, ModelMask::State> byModel;
};

Table& All() {
    static auto* table = new Table;
    return *table;
}

}  // namespace

namespace ModelMask {

void SetMask(ModelComponent* model, int32_t mask, int32_t zero) {
    if (model == nullptr) return;
    Table& all = All();
    const std::lock_guard hold(all.lock);
    State& state = all.byModel[model];
    // Only the first mask changes: SetMask4 with 3 and 7, then SetMask with 1, leaves 1, 7, -1.
    state.masks[0] = mask;
    state.zero = zero;
}

void SetMask4(ModelComponent* model, int32_t first, int32_t zero, int32_t second) {
    if (model == nullptr) return;
    Table& all = All();
    const std::lock_guard hold(all.lock);
    State& state = all.byModel[model];
    state.masks[0] = first;
    state.zero = zero;
    state.masks[1] = second;
}

void SetReferencePoint(ModelComponent* model, const Vec4& point) {
    if (model == nullptr) return;
    Table& all = All();
    const std::lock_guard hold(all.lock);
    State& state = all.byModel[model];
    state.referencePoint = point;
    state.referenceSet = 1;
}

State Get(const ModelComponent* model) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byModel.find(model);
    // The caller gets a copy made under the lock, which later setter calls do not alter.
    return it != all.byModel.end() ? it->second : State{};
}

void Release(const ModelComponent* model) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    all.byModel.erase(model);
}

}  // namespace ModelMask
