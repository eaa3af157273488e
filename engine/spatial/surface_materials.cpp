/*
 * Keeps just the names of forbidding parts: being in the table is the whole answer, so an entry
 * carries no further value.
 */
#include "engine/spatial/surface_materials.h"

#include "engine/sync/locked_table.h"

namespace {

// Hits are evaluated on the frame's workers.
LockedTable<uint64_t, 64> g_forbidding;

auto Of(uint64_t partName) {
    return [partName](uint64_t entry) { return entry == partName; };
}

}  // namespace

bool SurfaceMaterials::ForbidsReports(uint64_t partName) {
    // The empty callback reads nothing; With's own result tells whether the name was found.
    return g_forbidding.With(Of(partName), [](uint64_t) {});
}

bool SurfaceMaterials::SetForbidsReports(uint64_t partName, bool forbids) {
    if (!forbids) {
        // Allowing is the lack of an entry, so this needs no free place.
        g_forbidding.Remove(Of(partName));
        return true;
    }
    return g_forbidding.Upsert(
        Of(partName), [](uint64_t) {}, partName);
}

void SurfaceMaterials::Reset() {
    g_forbidding.Clear();
}
