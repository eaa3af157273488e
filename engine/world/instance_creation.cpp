/*
 * Looks up instance definitions by key, builds instances as plain values from a record or a
 * source, and answers whether the world takes one. Creation and finishing are counted separately,
 * and Finish is a call of its own that is not tied to a particular instance.
 */
#include "engine/world/instance_creation.h"

#include <atomic>

#include "engine/world/world.h"

namespace {

std::atomic<int32_t> g_created{0};
std::atomic<int32_t> g_finished{0};
std::atomic<bool> g_refuseAll{false};
std::atomic<bool> g_refuseStrict{false};

}  // namespace

namespace InstanceCreation {

const InstanceDefinition* FindDefinition(uint64_t key) {
    const auto* definition =
        static_cast<const InstanceDefinition*>(NameRegistry::GetGroup(kDefinitionGroup, key, 0));
    // The registry's pointer is cast without a check, so the tag decides: an entry with another
    // tag counts as not found.
    return definition != nullptr && definition->typeTag == kDefinitionTypeTag ? definition : nullptr;
}

CreatedInstance FromRecord(const InstanceSourceRecord& record, const InstanceTemplate& instanceTemplate,
                           const void* /*data*/) {
    // Counted when built, before WorldAccepts is asked, so refused instances are included.
    g_created.fetch_add(1, std::memory_order_relaxed);
    return CreatedInstance{record.key, record.first, record.second, instanceTemplate};
}

CreatedInstance FromSource(uint64_t source, int32_t attempt, int32_t variant,
                           const InstanceTemplate& instanceTemplate) {
    g_created.fetch_add(1, std::memory_order_relaxed);
    return CreatedInstance{source, attempt, variant, instanceTemplate};
}

bool WorldAccepts(const CreatedInstance& /*instance*/, bool strict) {
    if (g_refuseAll.load()) return false;
    // With only the strict refusal set, a strict request is refused and a non-strict one still
    // passes.
    return !(strict && g_refuseStrict.load());
}

void SetRefusalsForTests(bool refuseAll, bool refuseStrict) {
    g_refuseAll.store(refuseAll);
    g_refuseStrict.store(refuseStrict);
}

int32_t CreatedCount() {
    return g_created.load();
}

int32_t FinishedCount() {
    return g_finished.load();
}

void Finish() {
    g_finished.fetch_add(1, std::memory_order_relaxed);
}

void ResetForTests() {
    g_created.store(0);
    g_finished.store(0);
    // Clears the refusals too, so one test's settings do not reach the next.
    SetRefusalsForTests(false, false);
}

}  // namespace InstanceCreation
