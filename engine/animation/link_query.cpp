/*
 * Answers link queries and service calls from one script object shared by both namespaces. Callers
 * fill it through Script(), and functions such as Evaluate, Collect and GetExitEntry read their
 * answers from it rather than working them out from the query. CountUsable and PickNearest instead
 * work purely on the results handed in. BeginEntry and RequestPath also write to the script,
 * counting their calls.
 */
#include "engine/animation/link_query.h"

#include <algorithm>

namespace {

LinkScript g_script;

int32_t CopyResults(LinkQueryResult* out, int32_t capacity) {
    // A negative capacity counts as 0, so nothing is written. With capacity 3 and 5 scripted
    // results the first 3 are copied and 3 is returned.
    const int32_t count = std::min(std::max(capacity, 0), g_script.resultCount);
    for (int32_t i = 0; i < count; ++i) out[i] = g_script.results[i];
    return count;
}

}  // namespace

LinkScript* LinkQuery::Script() {
    return &g_script;
}

void LinkQuery::Reset() {
    // Assigns over the same object, so pointers from Script() stay valid, but the counters and
    // scripted answers all return to their defaults.
    g_script = LinkScript{};
}

bool LinkQuery::Evaluate(const PresentationRecord*, const LinkDefinition*, const Transform&,
                         LinkQueryResult* out) {
    if (!g_script.evaluates) return false;
    *out = g_script.evaluated;
    return true;
}

void LinkQuery::Apply(const PresentationRecord*, bool, const Transform&, LinkQueryResult* results,
                      int32_t count) {
    // The flags are OR-ed in, so marks a result already carries survive. Any nonzero flag makes
    // CountUsable put the result behind the usable ones.
    for (int32_t i = 0; i < count; ++i) results[i].flags |= g_script.applyFailFlags;
}

bool LinkQuery::Fit(const PresentationRecord*, const Vec4&, const LinkQueryResult*, LinkFitBlock* out) {
    if (!g_script.fits) return false;
    *out = g_script.fit;
    return true;
}

int32_t LinkQuery::Collect(const PresentationRecord*, const void*, const Transform&, LinkQueryResult* out,
                           int32_t capacity) {
    return CopyResults(out, capacity);
}

int32_t LinkQuery::CollectB(const PresentationRecord*, const void*, const Transform&, LinkQueryResult* out,
                            int32_t capacity) {
    return CopyResults(out, capacity);
}

int32_t LinkQuery::CollectAll(const PresentationRecord*, const void*, int32_t, const Transform&,
                              LinkQueryResult* out, int32_t capacity) {
    return CopyResults(out, capacity);
}

int32_t LinkQuery::PickBest(const LinkQueryResult*, int32_t count, const Transform&) {
    if (count <= 0) return 0;
    // std::clamp needs its upper bound not below its lower one, which the check above ensures. A
    // scripted 5 with 3 results gives 2.
    return std::clamp(g_script.best, 0, count - 1);
}

int32_t LinkQuery::CountUsable(LinkQueryResult* results, int32_t count) {
    // Unusable results are not erased: they stay in the array behind the returned count.
    LinkQueryResult* end = std::stable_partition(results, results + count,
                                                 [](const LinkQueryResult& r) { return r.flags == 0; });
    return static_cast<int32_t>(end - results);
}

int32_t LinkQuery::PickNearest(const LinkQueryResult* results, int32_t count, const Vec4& point) {
    // An empty list also answers 0, so the caller must check the count before using the index.
    int32_t nearest = 0;
    for (int32_t i = 1; i < count; ++i)
        if (DistanceSquared3(results[i].transform.position, point) <
            DistanceSquared3(results[nearest].transform.position, point))
            nearest = i;
    return nearest;
}

float LinkQuery::EvaluateDuration(const PresentationRecord*, uint64_t, float, const LinkDefinition*,
                                  const float*) {
    return g_script.duration;
}

bool LinkService::BeginEntry(const void*, uint64_t, const TargetParamsPair*, const Transform&, float, float,
                             const void*) {
    ++g_script.entries;
    return g_script.acceptsEntry;
}

const LinkExitEntry* LinkService::GetExitEntry(const void*) {
    return g_script.hasExitEntry ? &g_script.exitEntry : nullptr;
}

bool LinkService::RequestPath(const void*, const PresentationRecord*, const Transform&, const void*,
                              LinkExitEntry* out, uint32_t) {
    // Counted before the outcome is decided, so refused requests are included.
    ++g_script.pathRequests;
    if (!g_script.findsPath) return false;
    *out = g_script.pathEntry;
    return true;
}
