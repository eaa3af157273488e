/*
 * Keeps named float values outside the parameters, in one process-wide map keyed by parameter and
 * name, with a lock held around each access to it. The source functions bypass the map and read or
 * write the parameter's own current value.
 */
#include "engine/animation/anim_named_values.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Table {
    std::mutex lock;
    std::map<std::pair<const AnimParameter*, uint64_t>, float> values;
};

Table& All() {
    // Left allocated for the life of the process, so calls made during exit still find it.
    static auto* table = new Table;
    return *table;
}

}  // namespace

namespace AnimParameterValues {

void SetNamedValue(AnimParameter* parameter, uint64_t name, float value) {
    if (parameter == nullptr) return;
    Table& all = All();
    const std::lock_guard hold(all.lock);
    all.values[{parameter, name}] = value;
}

bool GetNamedValue(const AnimParameter* parameter, uint64_t name, float* out) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.values.find({parameter, name});
    if (it == all.values.end()) return false;
    *out = it->second;
    return true;
}

void Release(const AnimParameter* parameter) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    // Pairs sort by parameter first, so one parameter's values lie side by side, starting no lower
    // than name 0. erase returns the next entry, which keeps the walk valid.
    for (auto it = all.values.lower_bound({parameter, 0});
         it != all.values.end() && it->first.first == parameter;)
        it = all.values.erase(it);
}

float GetSourceValue(const AnimParameter* parameter) {
    return parameter != nullptr ? parameter->current : 0.0f;
}

void SetSourcePosition(AnimParameter* parameter, float position) {
    if (parameter != nullptr) parameter->current = position;
}

}  // namespace AnimParameterValues
