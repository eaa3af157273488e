#pragma once

// Which heap owns an address. Heaps enter the ranges they hand blocks out of; a free looks
// its block up here whatever heap scope is current. Lookups take no lock, so a free on any
// thread costs a short search; entering and removing a range is rare (heap start-up, a heap
// initialised again, a page manager reserving its range).

#include <cstddef>

class Allocator;
class PageManager;

// Enters [base, base + size) as owned by `owner`. Ranges may nest (a heap over a block of
// another heap): the smallest range that holds an address owns it, the newest of equal ones.
void AddOwnedRange(const void* base, size_t size, Allocator* owner);
// Enters a page manager's reserved range: the owner of an address there is the owner of
// its page unit (PageManager::UnitOwner).
void AddPageRange(const void* base, size_t size, const PageManager* pages);
// Removes every range entered for `owner` (or for `pages`).
void RemoveOwnedRanges(const Allocator* owner);
void RemovePageRange(const PageManager* pages);

// The heap that owns `block`, or null when no range holds it.
Allocator* FindRangeOwner(const void* block);
