/*
 * Asks the registered sources in order and stops at the first that claims the entity; the
 * yes-or-no queries build a full view and discard it.
 */
#include "engine/actors/carrier_view.h"

#include "engine/core/callback_list.h"

namespace {

// Filled before main by static initialisers and only read afterwards.
CallbackList<CarrierViewSource, 8>& Sources() {
    // Built on first use, so sources can register from static initialisers in whatever order those
    // run.
    static CallbackList<CarrierViewSource, 8> sources;
    return sources;
}

}  // namespace

namespace Entity {

bool RegisterCarrierSource(CarrierViewSource source) {
    return source != nullptr && Sources().Register(source);
}

bool AsCarrier(WorldEntity* entity, CarrierView* out) {
    *out = CarrierView{};
    if (entity == nullptr) return false;
    const CallbackList<CarrierViewSource, 8>& sources = Sources();
    for (int32_t i = 0; i < sources.Count(); ++i) {
        // A source that declines may have written to the view, hence the reset before the next
        // one.
        if (sources.At(i)(entity, out)) {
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
