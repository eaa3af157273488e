/*
 * Turns the curve lists of a data record into Curve objects and files them with
 * RegisterEventCurves. The filing keeps bare pointers, so the points and curves live here in a
 * store until Reset.
 */
#include "navigation/event_curve_records.h"

#include <map>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/curve_points.h"
#include "engine/data/data_loader.h"
#include "navigation/event_hearing.h"

namespace {

struct StoredCurves {
    std::vector<CurvePoint> unawarePoints;
    std::vector<CurvePoint> awarePoints;
    Curve unaware{};
    Curve aware{};
};

// Map nodes stay in place, so the registered curves live as long as their records.
std::map<uint64_t, StoredCurves>& Store() {
    static auto* store = new std::map<uint64_t, StoredCurves>;
    return *store;
}

// A missing list gives no curve; a list that is not one gives false.
bool ReadCurve(const PropertyTree* record, const char* name, std::vector<CurvePoint>* points) {
    const PropertyValue* list = record->Find(HashName64(name));
    return list == nullptr || ReadCurvePoints(list, points);
}

const Curve* CurveOf(Curve* curve, const std::vector<CurvePoint>& points) {
    // No points means no curve: a null is filed, for which EventRiseTimeAt answers 0.
    if (points.empty()) return nullptr;
    *curve = Curve{points.data(), static_cast<int32_t>(points.size())};
    return curve;
}

}  // namespace

namespace EventCurveRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    // Read into a local first, so a refused record leaves curves already stored under the key
    // untouched.
    StoredCurves read;
    if (!ReadCurve(record, "unaware", &read.unawarePoints) ||
        !ReadCurve(record, "aware", &read.awarePoints)) {
        *whyRefused = "a curve is not a list of [x, y] points with x ascending";
        return false;
    }
    StoredCurves& stored = Store()[key];
    stored = std::move(read);
    // Built from `stored`, not `read`: the table keeps these addresses, and `read` ends with this
    // call.
    RegisterEventCurves(key, CurveOf(&stored.unaware, stored.unawarePoints),
                        CurveOf(&stored.aware, stored.awarePoints));
    return true;
}

void Reset() {
    // Unfiled before the store is cleared, or the table would point at freed curves.
    ResetEventCurves();
    Store().clear();
}

}  // namespace EventCurveRecords
