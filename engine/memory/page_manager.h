#pragma once

// Sources of 64 KB page units over reserved ranges, and the page accounting of paged heaps.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class Allocator;

// What a page manager counts, as the memory report reads it: a run of units is taken in whole
// groups of `groupUnits` (0 for a manager that keeps no groups).
struct PageManagerCounters {
    uint64_t unitsInUse;
    uint64_t groupUnits;
    uint64_t unitBytes;
    uint64_t peakUnits;
    uint64_t reservedBytes;
};

// The bytes of the whole groups in use: (units - units mod group) x unit bytes; 0 for a manager
// without groups, which has nothing to divide by.
uint64_t GroupedBytes(const PageManagerCounters& counters);

// A source of 64 KB page units over one reserved range: runs of units are taken and given
// back; given-back pages return their memory to the system.
class PageManager {
public:
    static constexpr size_t kUnitBytes = size_t{64} << 10;

    PageManager(const char* name, size_t reserveBytes, size_t groupUnits = 1);
    ~PageManager();
    PageManager(const PageManager&) = delete;
    PageManager& operator=(const PageManager&) = delete;

    // A run of `units` units whose base is aligned to `alignUnits` units; null when full.
    // `owner` is the heap whose blocks the units hold (null for memory that is no heap's).
    void* TakeUnits(size_t units, size_t alignUnits = 1, Allocator* owner = nullptr);
    void GiveUnits(void* base, size_t units);
    // The owner the unit holding `address` was taken for; null when none. Takes no lock.
    Allocator* UnitOwner(const void* address) const;
    size_t UnitsInUse() const;
    size_t ReservedBytes() const { return reserveBytes_; }
    const char* Name() const { return name_; }
    PageManagerCounters Counters() const;
    // The developer's page-manager action: writes the manager's counters on channel 1.
    void RunAction();
    int32_t ActionsRun() const;
    // Gives every unit back (tests start from an empty manager).
    void ResetForTests();

private:
    bool Reserve();
    bool UnitFree(size_t unit) const;
    void MarkUnits(size_t first, size_t count, bool used);

    mutable std::mutex mutex_;
    const char* name_;
    size_t reserveBytes_;
    char* base_ = nullptr;
    std::vector<uint64_t> used_;
    std::unique_ptr<std::atomic<Allocator*>[]> owners_;  // one per unit
    size_t unitsInUse_ = 0;
    size_t peakUnits_ = 0;
    size_t groupUnits_;
    int32_t actionsRun_ = 0;
    bool reserveFailed_ = false;
};

PageManager* GetMainPageManager();
// The second manager, used when the main one is full.
PageManager* GetSecondPageManager();

// The accounting record of one paged heap's pages.
struct PageSource {
    int32_t id;
    int32_t kind;
    int32_t diagnostics;  // when non-zero, every page taken or given writes a log line
    uint64_t pagesTaken;
    uint64_t pagesPeak;
};

constexpr int32_t kPageSourceCount = 16;
// The page source `id` (0..15), set afresh; null for an id out of range.
PageSource* CreatePageSource(int32_t id, int32_t kind, int32_t diagnostics);
void ResetPageSources();
