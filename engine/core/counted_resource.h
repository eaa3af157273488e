#pragma once

// A resource shared by reference count: each holder keeps one reference and lets it go when
// done; the last reference let go destroys the resource.

#include <atomic>
#include <cstdint>

class CountedResource {
public:
    virtual ~CountedResource() = default;

    void AddReference() { references_.fetch_add(1, std::memory_order_relaxed); }
    int32_t References() const { return references_.load(std::memory_order_acquire); }

    // Clears the holder's field first, then lets its reference go; a null field does nothing.
    static void ReleaseField(CountedResource** field) {
        CountedResource* resource = *field;
        if (resource == nullptr) return;
        *field = nullptr;
        if (resource->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete resource;
    }

private:
    std::atomic<int32_t> references_{1};
};
