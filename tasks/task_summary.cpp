/*
 * Builds the tasks line by walking the type registry with a callback that adds each descriptor's
 * counters to one Totals. A static registration hands the function to the run summary.
 */
#include "tasks/task_summary.h"

#include "engine/core/run_summary.h"
#include "engine/tasks/task_type_registry.h"

namespace {

struct Totals {
    uint64_t started = 0;
    uint64_t ended = 0;
    std::string byType;
};

void AddType(const TaskTypeDescriptor* descriptor, void* context) {
    auto* totals = static_cast<Totals*>(context);
    const uint64_t started = descriptor->started.load(std::memory_order_relaxed);
    const uint64_t ended = descriptor->ended.load(std::memory_order_relaxed);
    if (started == 0 && ended == 0) return;
    totals->started += started;
    totals->ended += ended;
    // The first listed type opens the bracket and DescribeTasks closes it only when the list is
    // not empty, so without activity the text is "0 started, 0 ended".
    totals->byType += totals->byType.empty() ? " (" : ", ";
    totals->byType += std::string(descriptor->name) + " " + std::to_string(started) + " started, " +
                      std::to_string(ended) + " ended";
}

}  // namespace

std::string DescribeTasks() {
    Totals totals;
    TaskTypeRegistry::ForEach(&AddType, &totals);
    if (!totals.byType.empty()) totals.byType += ")";
    return std::to_string(totals.started) + " started, " + std::to_string(totals.ended) + " ended" +
           totals.byType;
}

namespace {
const RunSummary::Registration kTaskSummary{"tasks", &DescribeTasks};
}  // namespace
