#include "animation/limb_ik.h"

#include <new>

#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"

void* LimbIKSolver::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void LimbIKSolver::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

void LimbIKSolver::ResetChains(LimbIKSolver* solver, GameTime now) {
    const int32_t count = solver->fourLimbs != 0 ? 4 : 2;
    for (int32_t i = 0; i < count; ++i) solver->chains[i] = Chain{0, now, 0};
}

bool LimbIKSolver::IsEligible(const WorldEntity* character) {
    return character != nullptr && Entity::GetAnimationComponent(character) != nullptr;
}
