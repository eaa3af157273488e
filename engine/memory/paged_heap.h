#pragma once

// A heap of pages taken from the page managers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/memory/heap.h"
#include "engine/memory/page_manager.h"

// A heap of pages: bump allocation within pages of `pageUnits` units, bigger blocks on
// page runs of their own. A page whose blocks are all freed goes back; up to `keepPages`
// spare pages are kept for reuse. Reset gives every block back at once.
class PagedHeap : public Heap {
public:
    using Heap::Heap;
    ~PagedHeap() override;
    // `reservePages` pages are taken at once; the heap's id is `sourceId`.
    void Init(PageManager* main, PageManager* second, int32_t reservePages, PageSource* source,
              const char* name, int32_t pageUnits, int32_t keepPages, int32_t sourceId);
    void Reset() override;
    size_t PageCount() const;
    size_t SparePageCount() const;
    size_t PageBytes() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    bool DoOwns(const void* block) const override;
    bool DoClaims(const void* block) const override;
    void DoForget() override;

private:
    struct Page {
        char* base;
        size_t units;
        PageManager* manager;
        size_t used;
        size_t live;
        size_t liveBytes;
    };
    Page* FindPage(const void* block);
    const Page* FindPage(const void* block) const;
    bool TakePage(size_t units);
    void GivePage(size_t index);

    PageManager* main_ = nullptr;
    PageManager* second_ = nullptr;
    PageSource* source_ = nullptr;
    size_t pageUnits_ = 1;
    size_t keepPages_ = 0;
    int32_t sourceId_ = 0;
    std::vector<Page> pages_;  // the last one is the page being filled
    std::vector<Page> spare_;
};
