/*
 * Keeps extra values for part lists and parts in tables beside them, and moves the parts that have
 * no physics body. The tables are keyed by address under one lock, which does not cover the parts
 * themselves: AddImpulse and StepList change those without it. Forget has to run before a list
 * goes away, or its values would pass to whatever next uses the address.
 */
#include "engine/spatial/body_part_physics.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

struct ListValues {
    int32_t state = 0;
    float stateValue = 0.0f;
    int32_t mode = 0;
};

struct Kept {
    std::mutex lock;
    std::unordered_map<const BodyPartList*, ListValues> lists;
    std::unordered_map<const BodyPart*, BodyPartPhysics::Rates> rates;
};

Kept& TheKept() {
    static Kept* kept = new Kept;
    return *kept;
}

}  // namespace

namespace BodyPartPhysics {

void SetListState(const BodyPartList* list, int32_t state, float value) {
    if (list == nullptr) return;
    Kept& kept = TheKept();
    const std::lock_guard hold(kept.lock);
    // Creates the entry on first use with mode 0; a mode set earlier is kept.
    ListValues& values = kept.lists[list];
    values.state = state;
    values.stateValue = value;
}

void SetListMode(const BodyPartList* list, int32_t mode) {
    if (list == nullptr) return;
    Kept& kept = TheKept();
    const std::lock_guard hold(kept.lock);
    kept.lists[list].mode = mode;
}

int32_t GetListState(const BodyPartList* list) {
    Kept& kept = TheKept();
    const std::lock_guard hold(kept.lock);
    const auto found = kept.lists.find(list);
    return found != kept.lists.end() ? found->second.state : 0;
}

int32_t GetListMode(const BodyPartList* list) {
    Kept& kept = TheKept();
    const std::lock_guard hold(kept.lock);
    const auto found = kept.lists.find(list);
    return found != kept.lists.end() ? found->second.mode : 0;
}

float GetMass(const BodyPart* /*part*/) {
    return 1.0f;
}

void AddImpulse(BodyPart* part, const Vec4& impulse, const Vec4& /*spin*/, int32_t /*zero*/) {
    if (part == nullptr) return;
    // With a mass of 1 the velocity changes by exactly the impulse.
    part->velocity = part->velocity + impulse * (1.0f / GetMass(part));
}

void SetRates(const BodyPart* part, float linear, float angular) {
    if (part == nullptr) return;
    Kept& kept = TheKept();
    const std::lock_guard hold(kept.lock);
    kept.rates[part] = Rates{linear, angular};
}

Rates GetRates(const BodyPart* part) {
    Kept& kept = TheKept();
    const std::lock_guard hold(kept.lock);
    const auto found = kept.rates.find(part);
    return found != kept.rates.end() ? found->second : Rates{};
}

int32_t StepList(BodyPartList* list, float step) {
    // Written as a negated comparison so that a NaN step is refused too, along with zero and
    // negative ones.
    if (list == nullptr || !(step > 0.0f)) return 0;
    int32_t moved = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        BodyPart& part = list->parts[i];
        if (part.physics != nullptr) continue;
        part.transform.position = part.transform.position + part.velocity * step;
        // The position has already moved with the undamped velocity. A linear rate of 2 over a
        // step of 0.1 leaves 0.8 of the speed; a rate of 4 over 0.5 would give -1, and the clamp
        // stops the part instead of reversing it. GetRates takes the lock itself, so this loop
        // must not hold it.
        part.velocity = part.velocity * std::max(0.0f, 1.0f - GetRates(&part).linear * step);
        ++moved;
    }
    return moved;
}

void Forget(const BodyPartList* list) {
    if (list == nullptr) return;
    Kept& kept = TheKept();
    const std::lock_guard hold(kept.lock);
    kept.lists.erase(list);
    // Finds the rates through the list's parts, so the array and its count must still be intact
    // when this is called.
    for (int32_t i = 0; i < list->count; ++i) kept.rates.erase(&list->parts[i]);
}

}  // namespace BodyPartPhysics
