/*
 * Numbers the states a graph knows, walks the ones it is playing, and keeps a side table of
 * directly played states and mirror records. PlayDirect fills the graph's record in that table and
 * points activeState at it, so IndexOf, FindStateByIndex and ForEachState then meet it like a
 * state of the graph's own. One mutex guards the table's lookups, but the pointers handed out are
 * used after it is released, until Forget or Reset destroys the records behind them.
 */
#include "engine/animation/anim_graph_states.h"

#include <mutex>
#include <unordered_map>

namespace {

struct DirectState {
    AnimState state{};
    AnimStateSyncIndex sync;
    AnimDirectRequest request;
    uint32_t plays = 0;
};

struct StateTable {
    std::mutex mutex;
    // Node-based: a graph's direct state stays where it is while other graphs are added.
    std::unordered_map<const AnimGraph*, DirectState> direct;
    std::unordered_map<const AnimationComponent*, AnimMirrorRecord> mirrors;
};

StateTable& Table() {
    // Allocated once and never deleted, so the table can still be used while other statics are
    // destroyed at exit.
    static StateTable* const table = new StateTable;
    return *table;
}

// The sync record of a state the graph played directly, or null.
const AnimStateSyncIndex* SyncOf(const AnimGraph* graph, const AnimState* state) {
    StateTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const auto found = table.direct.find(graph);
    // Compares addresses, not names: a layer's state with the same nameHash has no sync record.
    return found != table.direct.end() && &found->second.state == state ? &found->second.sync : nullptr;
}

}  // namespace

namespace AnimGraphStates {

int32_t IndexOf(const AnimGraph* graph, const AnimState* state) {
    if (graph == nullptr || state == nullptr) return 0;
    for (int32_t i = 0; i < graph->knownStateCount && i < AnimGraph::kMaxKnownStates; ++i)
        if (graph->knownStates[i] == state->nameHash) return i + 1;
    return 0;
}

const AnimState* FindStateByIndex(const AnimGraph* graph, int32_t index) {
    if (graph == nullptr || index <= 0) return nullptr;
    // A null active state has index 0, which cannot equal an index already known to be above 0.
    if (IndexOf(graph, graph->activeState) == index) return graph->activeState;
    for (int32_t l = 0; l < graph->layerCount && l < AnimGraph::kMaxLayers; ++l) {
        const AnimGraphLayer* layer = graph->layers[l];
        for (int32_t s = 0; layer != nullptr && s < layer->count && s < AnimGraphLayer::kMaxStates; ++s)
            if (IndexOf(graph, layer->states[s]) == index) return layer->states[s];
    }
    return nullptr;
}

void ForEachState(AnimGraph* graph,
                  void (*visit)(AnimState* state, const AnimStateSyncIndex* sync, void* context),
                  void* context) {
    if (graph == nullptr) return;
    // SyncOf has let go of the mutex by the time visit runs, so the visitor may call back into
    // these functions.
    if (graph->activeState != nullptr) visit(graph->activeState, SyncOf(graph, graph->activeState), context);
    for (int32_t l = 0; l < graph->layerCount && l < AnimGraph::kMaxLayers; ++l) {
        AnimGraphLayer* layer = graph->layers[l];
        for (int32_t s = 0; layer != nullptr && s < layer->count && s < AnimGraphLayer::kMaxStates; ++s)
            if (layer->states[s] != nullptr)
                visit(layer->states[s], SyncOf(graph, layer->states[s]), context);
    }
}

void PlayDirect(AnimGraph* graph, uint64_t state, const AnimDirectRequest& request,
                const AnimStateSyncIndex& sync) {
    if (graph == nullptr) return;
    StateTable& table = Table();
    const std::lock_guard hold(table.mutex);
    DirectState& direct = table.direct[graph];
    // Cleared whole so nothing of the earlier state lingers; the play count sits outside it and
    // goes on rising.
    direct.state = AnimState{};
    direct.state.nameHash = state;
    direct.state.normalisedTime = request.startTime;
    direct.sync = sync;
    direct.request = request;
    ++direct.plays;
    graph->activeState = &direct.state;
    graph->root = request.at;
}

uint32_t CountDirectPlays(const AnimGraph* graph) {
    StateTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const auto found = table.direct.find(graph);
    return found != table.direct.end() ? found->second.plays : 0;
}

AnimState* GetDirectState(AnimGraph* graph) {
    StateTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const auto found = table.direct.find(graph);
    return found != table.direct.end() ? &found->second.state : nullptr;
}

AnimMirrorRecord* GetMirrorRecord(const AnimationComponent* component) {
    if (component == nullptr) return nullptr;
    StateTable& table = Table();
    const std::lock_guard hold(table.mutex);
    return &table.mirrors[component];
}

void Forget(const AnimGraph* graph, const AnimationComponent* component) {
    StateTable& table = Table();
    const std::lock_guard hold(table.mutex);
    // A null argument matches no entry, as neither map takes a null key, so either half can be
    // dropped alone.
    table.direct.erase(graph);
    table.mirrors.erase(component);
}

void Reset() {
    StateTable& table = Table();
    const std::lock_guard hold(table.mutex);
    table.direct.clear();
    table.mirrors.clear();
}

}  // namespace AnimGraphStates
