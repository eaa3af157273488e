/*
 * Switches between stacks, telling the sanitizers of each switch, and carves the fibers' stacks
 * out of one mapping. Reserve must succeed before Bottom, MakeContext or DescribeSide has a stack
 * to give. For AddressSanitizer a switch is announced before the jump and finished on the stack it
 * lands on: after the jump in SwitchContext for a context that resumes, in EnterFreshFiber for one
 * that starts.
 */
#include "engine/jobs/fiber.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#if defined(__SANITIZE_ADDRESS__)
#define JOBS_TELL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOBS_TELL_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define JOBS_TELL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define JOBS_TELL_TSAN 1
#endif
#endif

#ifdef JOBS_TELL_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef JOBS_TELL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

void DescribeThreadSide(SwitchSide* side) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* bottom = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &bottom, &size) == 0) {
            side->stackBottom = bottom;
            side->stackSize = size;
        }
        pthread_attr_destroy(&attributes);
    }
#ifdef JOBS_TELL_TSAN
    side->sanitizerFiber = __tsan_get_current_fiber();
#endif
}

FiberTransfer SwitchContext(SwitchSide* from, SwitchSide* to, FiberContext target, void* data) {
#ifdef JOBS_TELL_ASAN
    __sanitizer_start_switch_fiber(&from->fakeStack, to->stackBottom, to->stackSize);
#endif
#ifdef JOBS_TELL_TSAN
    __tsan_switch_to_fiber(to->sanitizerFiber, 0);
#endif
    (void)to;
    FiberTransfer transfer = boost::context::detail::jump_fcontext(target, data);
#ifdef JOBS_TELL_ASAN
    // Reached only once something switches back here, perhaps on another thread; it restores the
    // fake stack this context saved before it left.
    __sanitizer_finish_switch_fiber(from->fakeStack, nullptr, nullptr);
#endif
    (void)from;
    return transfer;
}

void EnterFreshFiber() {
#ifdef JOBS_TELL_ASAN
    __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
}

namespace {

size_t PageBytes() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

int32_t FiberStacks::Reserve(int32_t count, int32_t minimum, size_t stackBytes, int* error) {
    *error = 0;
    if (count_ > 0) return count_;
    const size_t page = PageBytes();
    // Rounded up because mprotect works on whole pages: with 4096-byte pages, 10000 bytes become
    // 12288 and the stride 16384.
    stackBytes_ = (stackBytes + page - 1) / page * page;
    strideBytes_ = stackBytes_ + page;  // the guard page sits below each stack
    *error = 0;
    // Each failure halves the request: from 512 with a minimum of 32 it tries 512, 256, 128, 64
    // and 32.
    for (int32_t tried = count; tried >= minimum && tried > 0; tried /= 2) {
        const size_t total = strideBytes_ * static_cast<size_t>(tried);
        void* mapping = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED) {
            *error = errno;
            continue;
        }
        base_ = static_cast<uint8_t*>(mapping);
        int32_t usable = 0;
        // The mapping starts inaccessible, and opening only what lies past each stride's first
        // page leaves that page as the guard.
        while (usable < tried && mprotect(base_ + strideBytes_ * static_cast<size_t>(usable) + page,
                                          stackBytes_, PROT_READ | PROT_WRITE) == 0) {
            ++usable;
        }
        // Set even when enough stacks remain, so the caller can report the shortfall; read before
        // munmap, which may change errno.
        if (usable < tried) *error = errno;
        count_ = usable;
        if (usable >= minimum) return usable;
        munmap(mapping, total);
        base_ = nullptr;
        count_ = 0;
    }
    return 0;
}

void* FiberStacks::Bottom(int32_t index) const {
    return base_ + strideBytes_ * static_cast<size_t>(index) + PageBytes();
}

FiberContext FiberStacks::MakeContext(int32_t index, FiberMainFunction main) const {
    uint8_t* top = static_cast<uint8_t*>(Bottom(index)) + stackBytes_;
    return boost::context::detail::make_fcontext(top, stackBytes_, main);
}

void FiberStacks::DescribeSide(int32_t index, SwitchSide* side) const {
    side->stackBottom = Bottom(index);
    side->stackSize = stackBytes_;
#ifdef JOBS_TELL_TSAN
    side->sanitizerFiber = __tsan_create_fiber(0);
#endif
}
