/*
 * Records what each pass asks of an entity's limb chain and owns the chains in a table keyed by
 * entity. A pass runs Begin, SolveLimb, then CommitWeighted. The table's mutex covers lookup and
 * ownership, not the chain a caller then works on.
 */
#include "engine/animation/ik_chain.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct ChainTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, std::unique_ptr<IkChain>> chains;
};

ChainTable& Table() {
    static ChainTable* const table = new ChainTable;
    return *table;
}

}  // namespace

void IkChain::Begin(IkChain* chain) {
    chain->open = 1;
    // Drops the requests of the previous pass, which stay readable until here.
    chain->solveCount = 0;
    ++chain->begins;
}

int32_t IkChain::FindSlot(const IkChain* chain, uint64_t bone) {
    for (int32_t i = 0; i < chain->boneCount; ++i)
        if (chain->bones[i] == bone) return i;
    return -1;
}

bool IkChain::SolveLimb(IkChain* chain, const LimbRequest& request) {
    // A pass takes kMaxSolves (4) requests; a fifth is refused and the stored ones stay.
    if (chain->open == 0 || chain->solveCount >= kMaxSolves) return false;
    chain->solves[chain->solveCount++] = request;
    return true;
}

void IkChain::CommitWeighted(IkChain* chain, float weight, int32_t close) {
    chain->committedWeight = weight;
    ++chain->commits;
    // With close 0 the pass stays open, and later solves add to the same list and count toward the
    // same limit.
    if (close != 0) chain->open = 0;
}

namespace Entity {

IkChain* GetLimbChain(const WorldEntity* entity) {
    ChainTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.chains.find(entity);
    return found != table.chains.end() ? found->second.get() : nullptr;
}

IkChain* CreateLimbChain(const WorldEntity* entity, const uint64_t* bones, int32_t count) {
    ChainTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    std::unique_ptr<IkChain>& chain = table.chains[entity];
    // Replaces any chain the entity had, so older pointers to it dangle. The new one starts
    // zeroed, with boneCount 0 and no open pass; given 10 bones, it keeps the first 8.
    chain = std::make_unique<IkChain>();
    for (int32_t i = 0; i < count && i < IkChain::kMaxBones; ++i) chain->bones[chain->boneCount++] = bones[i];
    return chain.get();
}

void ForgetLimbChain(const WorldEntity* entity) {
    ChainTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.chains.erase(entity);
}

}  // namespace Entity
