/*
 * Keeps one fixed array of record pointers behind a view that callers read; adds and resets change
 * that view's count under the lock.
 */
#include "engine/data/record_catalog.h"

#include <mutex>

namespace {

struct Catalog {
    std::mutex lock;
    const CatalogRecord* records[RecordCatalog::kCapacity] = {};
    RecordCatalog view{0, records};
};

Catalog& TheCatalog() {
    static auto* catalog = new Catalog;
    return *catalog;
}

}  // namespace

const RecordCatalog* RecordCatalog::Get() {
    return &TheCatalog().view;
}

bool RecordCatalog::Add(const CatalogRecord* record) {
    Catalog& catalog = TheCatalog();
    const std::lock_guard hold(catalog.lock);
    if (catalog.view.count >= kCapacity) return false;
    catalog.records[catalog.view.count++] = record;
    return true;
}

void RecordCatalog::Reset() {
    Catalog& catalog = TheCatalog();
    const std::lock_guard hold(catalog.lock);
    // The pointers stay in the array and just the count drops, so the next Add writes slot 0
    // again.
    catalog.view.count = 0;
}
