/*
 * Recognises carriers through registered source functions, so no carrier class has to be known
 * here. AsCarrier asks the sources in registration order, and the first that accepts the entity
 * decides the view. IsCarrier and AcceptsPassengers are built on that same search.
 */
#include "engine/world/carrier_view.h"

#include <array>

namespace {

constexpr size_t kMaxSources = 8;

struct SourceTable {
    std::array<CarrierViewSource, kMaxSources> sources{};
    size_t count = 0;
};

// Filled before main by static initialisers and only read afterwards.
SourceTable& Sources() {
    // Built on first use, so a static initialiser in another source file can register whatever
    // order the initialisers run in.
    static SourceTable table;
    return table;
}

}  // namespace

namespace Entity {

bool RegisterCarrierSource(CarrierViewSource source) {
    SourceTable& table = Sources();
    if (source == nullptr || table.count >= kMaxSources) return false;
    for (size_t i = 0; i < table.count; ++i)
        if (table.sources[i] == source) return true;
    table.sources[table.count++] = source;
    return true;
}

bool AsCarrier(WorldEntity* entity, CarrierView* out) {
    *out = CarrierView{};
    if (entity == nullptr) return false;
    const SourceTable& table = Sources();
    for (size_t i = 0; i < table.count; ++i) {
        // A source may write to the view and still refuse, so the view is cleared again before the
        // next one is asked.
        if (table.sources[i](entity, out)) {
            out->carrier = entity;
            return true;
        }
        *out = CarrierView{};
    }
    return false;
}

bool IsCarrier(WorldEntity* entity) {
    CarrierView view;
    return AsCarrier(entity, &view);
}

bool AcceptsPassengers(WorldEntity* entity) {
    CarrierView view;
    return AsCarrier(entity, &view) && view.acceptsPassengers != 0;
}

}  // namespace Entity
