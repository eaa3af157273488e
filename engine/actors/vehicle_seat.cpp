/*
 * Maps entities to their seats in one table behind a mutex, and finds a seat's reaction clip by
 * kind.
 */
#include "engine/actors/vehicle_seat.h"

#include <mutex>
#include <unordered_map>

namespace {

struct SeatTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, VehicleSeat*> seats;
};

SeatTable& Table() {
    static SeatTable table;
    return table;
}

}  // namespace

uint64_t VehicleSeat::GetReactionClip(const VehicleSeat* seat, int32_t kind) {
    // The second bound keeps a clipCount above kMaxClips from reading past the array. If a kind
    // appears twice, the first entry wins.
    for (int32_t i = 0; i < seat->clipCount && i < kMaxClips; ++i)
        if (seat->clips[i].kind == kind) return seat->clips[i].clip;
    return 0;
}

namespace Entity {

VehicleSeat* GetVehicleSeat(const WorldEntity* entity) {
    SeatTable& table = Table();
    // The lock covers the map only, not the seat whose pointer is returned.
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.seats.find(entity);
    return found != table.seats.end() ? found->second : nullptr;
}

void SetVehicleSeat(const WorldEntity* entity, VehicleSeat* seat) {
    SeatTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    // Null erases the entry, so entities without a seat take no room.
    if (seat == nullptr) {
        table.seats.erase(entity);
    } else {
        table.seats[entity] = seat;
    }
}

}  // namespace Entity
