/*
 * Takes a character's limb targets in Step and copies them to the settled set in LateStep, so
 * LateStep has to follow Step to settle on the same frame's targets. Two counters shared by all
 * solvers feed the run summary.
 */
#include "animation/limb_ik.h"

#include <atomic>
#include <new>
#include <string>

#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"

namespace {

std::atomic<uint64_t> g_steps{0};
std::atomic<uint64_t> g_settled{0};

std::string DescribeLimbSolvers() {
    return std::to_string(g_steps.load()) + " steps, " + std::to_string(g_settled.load()) + " late steps";
}

const RunSummary::Registration kLimbSolverSummary{"limb solvers", &DescribeLimbSolvers};

}  // namespace

void* LimbIKSolver::operator new(size_t size) {
    void* block = MemAlloc(size);
    // A plain new expression does not test this operator's result, so failure has to throw rather
    // than return null.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void LimbIKSolver::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

void LimbIKSolver::ResetChains(LimbIKSolver* solver, GameTime now) {
    const int32_t count = solver->fourLimbs != 0 ? 4 : 2;
    // A two-limb solver leaves chains 2 and 3 as they were.
    for (int32_t i = 0; i < count; ++i) solver->chains[i] = Chain{0, now, 0};
}

bool LimbIKSolver::IsEligible(const WorldEntity* character) {
    return character != nullptr && Entity::GetAnimationComponent(character) != nullptr;
}

void LimbIKSolver::Step(LimbIKSolver* solver, const LimbTargets& targets) {
    solver->targets = targets;
    g_steps.fetch_add(1, std::memory_order_relaxed);
}

void LimbIKSolver::LateStep(LimbIKSolver* solver) {
    solver->settled = solver->targets;
    g_settled.fetch_add(1, std::memory_order_relaxed);
}
