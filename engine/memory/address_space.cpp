/*
 * Maps private anonymous ranges and gives whole pages back, after which a touch reads zeros at the
 * same addresses.
 */
#include "engine/memory/address_space.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

void* ReserveAddressSpace(size_t size) {
    void* base =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void* ReserveAddressSpaceFor(size_t size, const char* what) {
    void* base = ReserveAddressSpace(size);
    if (base == nullptr) {
        // Saved first, as the calls that follow may change errno.
        const int error = errno;
        LogToChannel(1, "memory: could not reserve %.1f MB of address space for %s: %s", size / 1048576.0,
                     what, std::strerror(error));
    }
    return base;
}

void DecommitPages(char* begin, char* end) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds inward: with 4096-byte pages, 5000 to 13000 drops only 8192 to 12288, and a span
    // holding no whole page drops nothing.
    char* first = AlignUp(begin, page);
    char* last = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(end) & ~(uintptr_t{page} - 1));
    if (last > first) madvise(first, static_cast<size_t>(last - first), MADV_DONTNEED);
}
