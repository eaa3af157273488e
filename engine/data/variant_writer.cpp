#include "engine/data/variant_writer.h"

#include <algorithm>
#include <utility>

VariantWriter::VariantWriter() {
    root.isList_ = true;
}

void VariantWriter::Fail(VariantWriter* writer, const char* error) {
    if (writer->error == nullptr) writer->error = error;
}

// Puts the value in the innermost open container (the root list when none is open).
bool VariantWriter::Place(VariantWriter* writer, PropertyValue&& value) {
    if (writer->error != nullptr) return false;
    if (writer->open_.empty()) {
        value.key = writer->root.values_.size();
        writer->root.values_.push_back(std::move(value));
        return true;
    }
    Open& into = writer->open_.back();
    if (into.written == into.declared) {
        Fail(writer, "more values than the container was opened with");
        return false;
    }
    auto& values = into.tree->values_;
    if (into.tree->isList_) {
        value.key = values.size();
        values.push_back(std::move(value));
    } else {
        if (!into.hasKey) {
            Fail(writer, "an object member without a key");
            return false;
        }
        into.hasKey = false;
        auto at = std::lower_bound(values.begin(), values.end(), into.key,
                                   [](const PropertyValue& v, uint64_t k) { return v.key < k; });
        if (at != values.end() && at->key == into.key) {
            Fail(writer, "a key written twice in one object");
            return false;
        }
        value.key = into.key;
        values.insert(at, std::move(value));
    }
    ++into.written;
    return true;
}

void VariantWriter::BeginObject(VariantWriter* writer, uint32_t memberCount) {
    PropertyValue value;
    value.kind = PropertyKind::kTree;
    value.tree = new PropertyTree();
    PropertyTree* tree = value.tree;
    if (!Place(writer, std::move(value))) {
        delete tree;
        return;
    }
    writer->open_.push_back(Open{tree, memberCount, 0, false, 0});
}

void VariantWriter::BeginArray(VariantWriter* writer, uint32_t elementCount, uint32_t /*flags*/) {
    PropertyValue value;
    value.kind = PropertyKind::kList;
    value.tree = new PropertyTree();
    value.tree->isList_ = true;
    PropertyTree* tree = value.tree;
    if (!Place(writer, std::move(value))) {
        delete tree;
        return;
    }
    writer->open_.push_back(Open{tree, elementCount, 0, false, 0});
}

void VariantWriter::WriteKey(VariantWriter* writer, uint64_t key) {
    if (writer->error != nullptr) return;
    if (writer->open_.empty() || writer->open_.back().tree->isList_)
        return Fail(writer, "a key outside an object");
    Open& into = writer->open_.back();
    if (into.hasKey) return Fail(writer, "two keys for one member");
    into.hasKey = true;
    into.key = key;
}

void VariantWriter::WriteValue(VariantWriter* writer, int64_t value) {
    PropertyValue element;
    element.kind = PropertyKind::kInt;
    element.intValue = value;
    Place(writer, std::move(element));
}

void VariantWriter::End(VariantWriter* writer, bool object) {
    if (writer->error != nullptr) return;
    if (writer->open_.empty() || writer->open_.back().tree->isList_ == object)
        return Fail(writer,
                    object ? "an object ended that was not open" : "an array ended that was not open");
    const Open& closing = writer->open_.back();
    if (closing.hasKey) return Fail(writer, "a key without its value");
    if (closing.written != closing.declared)
        return Fail(writer, "fewer values than the container was opened with");
    writer->open_.pop_back();
}

void VariantWriter::EndObject(VariantWriter* writer) {
    End(writer, true);
}

void VariantWriter::EndArray(VariantWriter* writer) {
    End(writer, false);
}

bool VariantWriter::IsComplete(const VariantWriter* writer) {
    return writer->error == nullptr && writer->open_.empty();
}
