/*
 * Turns a slot number into a newly built module. BuildBehaviourModule chooses the class by slot,
 * and the Build template does the shared work: it takes a block of memory, zeroes it and runs the
 * class's constructor there. The object does not yet know its character or its slot; the module
 * table passes both to BehaviourModule::Init straight after the build. A null result means either
 * that the number has no kind or that memory ran out, and the caller cannot tell which.
 */
#include "behaviour/behaviour_module_kinds.h"

#include <cstring>

#include "behaviour/behaviour_module0.h"
#include "engine/memory/memory.h"

namespace {

// T must derive from BehaviourModule and have a constructor that takes no arguments. The caller
// owns the result and deletes it through the base pointer.
template <typename T>
BehaviourModule* Build() {
    // Alignments up to 16 count as 16 and go to plain MemAlloc; only a wider type takes the
    // aligned call. A class aligned to 8 gives 16 and uses MemAlloc, while BehaviourModule41,
    // aligned to 32, gives 32 and uses MemAllocAligned.
    constexpr size_t kAlignment = alignof(T) > 16 ? alignof(T) : 16;
    void* block = kAlignment > 16 ? MemAllocAligned(sizeof(T), kAlignment) : MemAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    // Zeroing has to come before construction: done afterwards, it would wipe the virtual table
    // pointer and the name the constructor has just set.
    std::memset(block, 0, sizeof(T));
    return new (block) T();
}

}  // namespace

BehaviourModule* BuildBehaviourModule(int32_t slot) {
    // The class is a template argument, fixed at compile time, so each slot needs a case of its
    // own. Case number and class number must agree, because the table files the result under the
    // slot it asked for.
    switch (slot) {
        case 0:
            return Build<BehaviourModule0>();
        case 1:
            return Build<BehaviourModule1>();
        case 2:
            return Build<BehaviourModule2>();
        case 3:
            return Build<BehaviourModule3>();
        case 4:
            return Build<BehaviourModule4>();
        case 5:
            return Build<BehaviourModule5>();
        case 6:
            return Build<BehaviourModule6>();
        case 7:
            return Build<BehaviourModule7>();
        case 8:
            return Build<BehaviourModule8>();
        case 9:
            return Build<BehaviourModule9>();
        case 10:
            return Build<BehaviourModule10>();
        case 11:
            return Build<BehaviourModule11>();
        case 13:
            return Build<BehaviourModule13>();
        case 14:
            return Build<BehaviourModule14>();
        case 15:
            return Build<BehaviourModule15>();
        case 16:
            return Build<BehaviourModule16>();
        case 17:
            return Build<BehaviourModule17>();
        case 18:
            return Build<BehaviourModule18>();
        case 19:
            return Build<BehaviourModule19>();
        case 20:
            return Build<BehaviourModule20>();
        case 21:
            return Build<BehaviourModule21>();
        case 22:
            return Build<BehaviourModule22>();
        case 23:
            return Build<BehaviourModule23>();
        case 24:
            return Build<BehaviourModule24>();
        case 25:
            return Build<BehaviourModule25>();
        case 26:
            return Build<BehaviourModule26>();
        case 27:
            return Build<BehaviourModule27>();
        case 28:
            return Build<BehaviourModule28>();
        case 29:
            return Build<BehaviourModule29>();
        case 30:
            return Build<BehaviourModule30>();
        case 31:
            return Build<BehaviourModule31>();
        case 32:
            return Build<BehaviourModule32>();
        case 33:
            return Build<BehaviourModule33>();
        case 34:
            return Build<BehaviourModule34>();
        case 35:
            return Build<BehaviourModule35>();
        case 36:
            return Build<BehaviourModule36>();
        case 37:
            return Build<BehaviourModule37>();
        case 38:
            return Build<BehaviourModule38>();
        case 39:
            return Build<BehaviourModule39>();
        case 40:
            return Build<BehaviourModule40>();
        case 41:
            return Build<BehaviourModule41>();
        case 42:
            return Build<BehaviourModule42>();
        case 43:
            return Build<BehaviourModule43>();
        case 44:
            return Build<BehaviourModule44>();
        case 45:
            return Build<BehaviourModule45>();
        case 46:
            return Build<BehaviourModule46>();
        case 47:
            return Build<BehaviourModule47>();
        case 48:
            return Build<BehaviourModule48>();
        case 49:
            return Build<BehaviourModule49>();
        case 50:
            return Build<BehaviourModule50>();
        case 51:
            return Build<BehaviourModule51>();
        case 52:
            return Build<BehaviourModule52>();
        case 53:
            return Build<BehaviourModule53>();
        case 54:
            return Build<BehaviourModule54>();
        case 55:
            return Build<BehaviourModule55>();
        case 56:
            return Build<BehaviourModule56>();
        case 57:
            return Build<BehaviourModule57>();
        case 58:
            return Build<BehaviourModule58>();
        case 59:
            return Build<BehaviourModule59>();
        case 60:
            return Build<BehaviourModule60>();
        case 61:
            return Build<BehaviourModule61>();
        case 62:
            return Build<BehaviourModule62>();
        // Reached by slot 12, which has no case, by negative numbers and by 63 and above.
        default:
            return nullptr;
    }
}
