/*
 * Each write goes through Place, which adds one element to the innermost open container or the
 * root list, and the caller then fills in its value. Begin also pushes the new container on the
 * open_ stack, and End pops it once its kind, pending key and value count agree. All of them share
 * the error field: once it is set, later writes do nothing and IsComplete stays false.
 */
#include "engine/data/variant_writer.h"

#include <algorithm>
#include <utility>

VariantWriter::VariantWriter() {
    root.isList_ = true;
}

void VariantWriter::Fail(VariantWriter* writer, const char* error) {
    // Keeps the first error. The pointer is stored as it is, so the message must outlive the
    // writer; the callers here pass string literals.
    if (writer->error == nullptr) writer->error = error;
}

// Puts an element of that kind in the innermost open container (the root list when none is
// open) and returns it; null, with the misuse recorded, when it has no place there.
PropertyValue* VariantWriter::Place(VariantWriter* writer, PropertyKind kind) {
    if (writer->error != nullptr) return nullptr;
    PropertyValue element;
    element.kind = kind;
    if (writer->open_.empty()) {
        // List elements are keyed by position, so the first top-level value gets key 0.
        element.key = writer->root.values_.size();
        return &writer->root.values_.emplace_back(std::move(element));
    }
    Open& into = writer->open_.back();
    if (into.written == into.declared) {
        Fail(writer, "more values than the container was opened with");
        return nullptr;
    }
    auto& values = into.tree->values_;
    ++into.written;
    if (into.tree->isList_) {
        element.key = values.size();
        return &values.emplace_back(std::move(element));
    }
    if (!into.hasKey) {
        Fail(writer, "an object member without a key");
        return nullptr;
    }
    into.hasKey = false;
    // Members stay sorted by key, whatever order they are written in, which the binary search
    // relies on. With keys 4 and 9 present, 7 goes in before 9, and a second 9 lands on the first
    // and is refused.
    auto at = std::lower_bound(values.begin(), values.end(), into.key,
                               [](const PropertyValue& v, uint64_t k) { return v.key < k; });
    if (at != values.end() && at->key == into.key) {
        Fail(writer, "a key written twice in one object");
        return nullptr;
    }
    element.key = into.key;
    return &*values.insert(at, std::move(element));
}

void VariantWriter::Begin(VariantWriter* writer, bool list, uint32_t count) {
    PropertyValue* placed = Place(writer, list ? PropertyKind::kList : PropertyKind::kTree);
    if (placed == nullptr) return;
    // The stack entry points at the tree, not at the element holding it, because a later insert
    // into the parent's vector can move its elements.
    placed->tree = new PropertyTree();
    placed->tree->isList_ = list;
    writer->open_.push_back(Open{placed->tree, count, 0, false, 0});
}

void VariantWriter::BeginObject(VariantWriter* writer, uint32_t memberCount) {
    Begin(writer, false, memberCount);
}

void VariantWriter::BeginArray(VariantWriter* writer, uint32_t elementCount, uint32_t /*flags*/) {
    Begin(writer, true, elementCount);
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
    if (PropertyValue* placed = Place(writer, PropertyKind::kInt)) placed->intValue = value;
}

void VariantWriter::WriteBool(VariantWriter* writer, uint8_t value) {
    if (PropertyValue* placed = Place(writer, PropertyKind::kBool)) placed->boolValue = value != 0;
}

void VariantWriter::WriteFloat(VariantWriter* writer, float value) {
    if (PropertyValue* placed = Place(writer, PropertyKind::kFloat)) placed->floatValue = value;
}

void VariantWriter::WriteText(VariantWriter* writer, const char* text, int64_t length) {
    PropertyValue* placed = Place(writer, PropertyKind::kText);
    // A null text still leaves its element placed and counted towards the container.
    if (placed == nullptr || text == nullptr) return;
    if (length < 0)
        placed->text = text;
    else
        placed->text.assign(text, static_cast<size_t>(length));
}

void VariantWriter::End(VariantWriter* writer, bool object) {
    if (writer->error != nullptr) return;
    // An isList_ equal to object means the wrong kind is open: EndObject passes true and meets a
    // list, or EndArray passes false and meets an object.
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
