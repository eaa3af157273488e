/*
 * Allocates by moving a fill mark up through pages taken from a main page manager, or from a
 * second one when the main has no room. Blocks carry no header: a page only counts its live blocks
 * and their bytes, and is emptied as a whole when the count reaches zero. The last entry of pages_
 * is the one being filled, an order that allocation and freeing both rely on. Emptied pages of the
 * regular size may wait in spare_, still owned by this heap, and are used before a manager is
 * asked.
 */
#include "engine/memory/paged_heap.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/memory/address_space.h"

// The pages must go back here, while the page lists still exist; the base destructor runs after
// they are gone.
PagedHeap::~PagedHeap() {
    DoForget();
}

void PagedHeap::Init(PageManager* main, PageManager* second, int32_t reservePages, PageSource* source,
                     const char* name, int32_t pageUnits, int32_t keepPages, int32_t sourceId) {
    Hold hold(*this);
    if (!main) return;
    // Comes before the new settings: TakePage assumes that each spare page has pageUnits_ units,
    // which old spares might not. A null main manager returns earlier and leaves the heap as it
    // was.
    DoForget();
    main_ = main;
    second_ = second;
    source_ = source;
    pageUnits_ = static_cast<size_t>(std::max(pageUnits, 1));
    keepPages_ = static_cast<size_t>(std::max(keepPages, 0));
    sourceId_ = sourceId;
    if (name) SetName(name);
    BindRange(nullptr, 0);
    for (int32_t i = 0; i < reservePages && TakePage(pageUnits_); ++i) {
        spare_.push_back(pages_.back());
        pages_.pop_back();
    }
}

size_t PagedHeap::PageCount() const {
    Hold hold(*this);
    return pages_.size();
}

size_t PagedHeap::SparePageCount() const {
    Hold hold(*this);
    return spare_.size();
}

size_t PagedHeap::PageBytes() const {
    Hold hold(*this);
    return pageUnits_ * PageManager::kUnitBytes;
}

// On success the page is the last in pages_. A reused spare does not count in pagesTaken, and a
// run of several units counts once.
bool PagedHeap::TakePage(size_t units) {
    if (units == pageUnits_ && !spare_.empty()) {
        pages_.push_back(spare_.back());
        spare_.pop_back();
        return true;
    }
    PageManager* manager = main_;
    void* base = main_->TakeUnits(units, 1, this);
    if (!base && second_) {
        manager = second_;
        base = second_->TakeUnits(units, 1, this);
    }
    if (!base) return false;
    // The page remembers its manager, because it must go back to the one it came from.
    pages_.push_back({static_cast<char*>(base), units, manager, 0, 0, 0});
    if (source_) {
        ++source_->pagesTaken;
        source_->pagesPeak = std::max<uint64_t>(source_->pagesPeak, pages_.size() + spare_.size());
        if (source_->diagnostics) LogToChannel(1, "heap %s: took %zu units", Name(), units);
    }
    return true;
}

// Erasing shifts the later pages, so pointers and indexes into pages_ do not survive this call.
void PagedHeap::GivePage(size_t index) {
    Page page = pages_[index];
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    page.used = page.live = page.liveBytes = 0;
    if (page.units == pageUnits_ && spare_.size() < keepPages_) {
        spare_.push_back(page);
        return;
    }
    page.manager->GiveUnits(page.base, page.units);
    if (source_ && source_->diagnostics) LogToChannel(1, "heap %s: gave back %zu units", Name(), page.units);
}

void* PagedHeap::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    const size_t pageBytes = pageUnits_ * PageManager::kUnitBytes;
    // Page bases are aligned only to a unit, so a stricter alignment reserves room for the
    // padding. With 64 KB pages, 65000 bytes aligned to 4096 need up to 69096, which makes the
    // block big and takes 2 units.
    const size_t slack = alignment > kMinAlignment ? alignment : 0;
    // Keeps the sums below from wrapping round.
    if (size > SIZE_MAX / 2 - slack) return nullptr;
    auto fits = [&](const Page& page) {
        char* block = AlignUp(page.base + page.used, alignment);
        return block + size <= page.base + page.units * PageManager::kUnitBytes;
    };
    const bool big = size + slack > pageBytes;
    if (big) {
        const size_t units = (size + slack + PageManager::kUnitBytes - 1) / PageManager::kUnitBytes;
        if (!TakePage(units)) return nullptr;
        // Keep the page being filled last.
        if (pages_.size() >= 2) std::swap(pages_[pages_.size() - 1], pages_[pages_.size() - 2]);
    } else if (pages_.empty() || !fits(pages_.back())) {
        if (!TakePage(pageUnits_)) return nullptr;
    }
    // A big run that is the heap's only page stays last, so later small blocks may fill what is
    // left of it.
    Page& page = big && pages_.size() >= 2 ? pages_[pages_.size() - 2] : pages_.back();
    char* block = AlignUp(page.base + page.used, alignment);
    page.used = static_cast<size_t>(block - page.base) + size;
    ++page.live;
    page.liveBytes += size;
    *taken = size;
    return block;
}

PagedHeap::Page* PagedHeap::FindPage(const void* block) {
    for (Page& page : pages_) {
        if (InRange(block, page.base, page.units * PageManager::kUnitBytes)) return &page;
    }
    return nullptr;
}

const PagedHeap::Page* PagedHeap::FindPage(const void* block) const {
    return const_cast<PagedHeap*>(this)->FindPage(block);
}

// Returns the bytes released, not the block's size: with blocks of 100 and 200 bytes on a page,
// the first free returns 0 and the second 300.
size_t PagedHeap::DoFree(void* block) {
    Page* page = FindPage(block);
    if (!::Check(page && page->live > 0, "live page block", "freed block is not live in this paged heap"))
        return 0;
    --page->live;
    // Blocks of a page have no size of their own: the page's bytes leave together.
    if (page->live > 0) return 0;
    const size_t given = page->liveBytes;
    const size_t index = static_cast<size_t>(page - pages_.data());
    const bool filling = index + 1 == pages_.size() && page->units == pageUnits_;
    // The page being filled stays in place and starts again from its base, which avoids a round
    // trip through the manager.
    if (filling) {
        page->used = page->liveBytes = 0;
    } else {
        GivePage(index);
    }
    return given;
}

void PagedHeap::Reset() {
    // Taking pages from the back means the erase in GivePage moves no others.
    Hold hold(*this);
    while (!pages_.empty()) GivePage(pages_.size() - 1);
    SetBytesInUse(0);
}

bool PagedHeap::DoCheck() const {
    for (const Page& page : pages_) {
        // used also holds alignment padding: 100 bytes and then 50 aligned to 64 give used 178 and
        // liveBytes 150.
        if (page.used > page.units * PageManager::kUnitBytes || page.liveBytes > page.used) return false;
    }
    return true;
}

// Answers by unit owner without walking the page list, so addresses in spare pages are claimed
// too, while DoOwns covers pages_ only.
bool PagedHeap::DoClaims(const void* block) const {
    return (main_ && main_->UnitOwner(block) == this) || (second_ && second_->UnitOwner(block) == this);
}

bool PagedHeap::DoOwns(const void* block) const {
    return FindPage(block) != nullptr;
}

// Bypasses GivePage, so no page is kept as a spare.
void PagedHeap::DoForget() {
    for (Page& page : pages_) page.manager->GiveUnits(page.base, page.units);
    for (Page& page : spare_) page.manager->GiveUnits(page.base, page.units);
    pages_.clear();
    spare_.clear();
}
