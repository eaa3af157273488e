#include "engine/data/curve_points.h"

#include "engine/data/data_loader.h"

bool ReadDataNumber(const PropertyValue* value, float* out) {
    if (value->kind == PropertyKind::kFloat) {
        *out = static_cast<float>(value->floatValue);
        return true;
    }
    if (value->kind != PropertyKind::kInt) return false;
    *out = static_cast<float>(value->intValue);
    return true;
}

bool ReadCurvePoints(const PropertyValue* list, std::vector<CurvePoint>* out) {
    if (list->kind != PropertyKind::kList || list->tree == nullptr) return false;
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* pair = list->tree->At(i);
        if (pair->kind != PropertyKind::kList || pair->tree == nullptr || pair->tree->Count() != 2)
            return false;
        CurvePoint point{};
        if (!ReadDataNumber(pair->tree->At(0), &point.x) || !ReadDataNumber(pair->tree->At(1), &point.y))
            return false;
        if (!out->empty() && !(point.x > out->back().x)) return false;
        out->push_back(point);
    }
    return true;
}
