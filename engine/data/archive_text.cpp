/*
 * Turns a keyed archive into JSON text and back with two recursive walks. Writing starts at the
 * first value of the writer's document and descends through its trees; reading parses the whole
 * text first, then replays it as calls on a VariantWriter. Both directions share one form of
 * member name, 0x and sixteen hexadecimal digits. A failed read passes its reason out through
 * every level in why.
 */
#include "engine/data/archive_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/data/json_text.h"

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteKeyText(JsonWriter* out, uint64_t key) {
    // Room for 0x, sixteen digits and the terminating null. Key 0xa1 becomes 0x00000000000000a1,
    // the 18 characters ParseKey insists on.
    char text[19];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, key);
    out->Key(text, 18);
}

// Floats keep a point or an exponent, so they read back as floats and not as integers.
void WriteFloatText(JsonWriter* out, double value) {
    char text[40];
    // Nine significant digits bring a 32-bit float back unchanged. 2.0 first prints as "2", which
    // has no mark of a float, so it is printed again as "2.0"; 1e9 already prints as "1e+09" and
    // stays.
    int length = std::snprintf(text, sizeof text, "%.9g", value);
    if (std::strpbrk(text, ".eEn") == nullptr) length = std::snprintf(text, sizeof text, "%.1f", value);
    out->RawValue(text, static_cast<size_t>(length), rapidjson::kNumberType);
}

void WriteValueText(JsonWriter* out, const PropertyValue& value) {
    switch (value.kind) {
        case PropertyKind::kBool:
            out->Bool(value.boolValue);
            return;
        case PropertyKind::kInt:
            out->Int64(value.intValue);
            return;
        case PropertyKind::kFloat:
            WriteFloatText(out, value.floatValue);
            return;
        case PropertyKind::kText:
            out->String(value.text.c_str(), static_cast<rapidjson::SizeType>(value.text.size()));
            return;
        case PropertyKind::kList:
        case PropertyKind::kTree: {
            const bool list = value.kind == PropertyKind::kList;
            if (list)
                out->StartArray();
            else
                out->StartObject();
            for (size_t i = 0; i < value.tree->Count(); ++i) {
                const PropertyValue* child = value.tree->At(i);
                // Only the children of a tree are named; in an array the position is all that
                // tells them apart.
                if (!list) WriteKeyText(out, child->key);
                WriteValueText(out, *child);
            }
            if (list)
                out->EndArray();
            else
                out->EndObject();
            return;
        }
        case PropertyKind::kNone:
            out->Null();
            return;
    }
}

bool ParseKey(const rapidjson::Value& name, uint64_t* key) {
    const char* text = name.GetString();
    // The length is tested first, so a short name is never read past its end. Capital digits are
    // accepted, but 0xa1 without its leading zeros is not. Sixteen digits fill 64 bits exactly, so
    // the conversion cannot overflow.
    if (name.GetStringLength() != 18 || text[0] != '0' || text[1] != 'x') return false;
    for (int i = 2; i < 18; ++i)
        if (std::strchr("0123456789abcdefABCDEF", text[i]) == nullptr) return false;
    *key = std::strtoull(text + 2, nullptr, 16);
    return true;
}

// The parse bounded the nesting, so this walk stays shallow.
bool ReadValueText(const rapidjson::Value& value, VariantWriter* into, std::string* why) {
    if (value.IsObject()) {
        VariantWriter::BeginObject(into, value.MemberCount());
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
            uint64_t key = 0;
            if (!ParseKey(member->name, &key)) {
                *why = std::string("a member is named \"") + member->name.GetString() +
                       "\", not by a 64-bit key in hexadecimal";
                return false;
            }
            VariantWriter::WriteKey(into, key);
            if (!ReadValueText(member->value, into, why)) return false;
        }
        VariantWriter::EndObject(into);
    } else if (value.IsArray()) {
        VariantWriter::BeginArray(into, value.Size(), 0);
        for (const auto& element : value.GetArray())
            if (!ReadValueText(element, into, why)) return false;
        VariantWriter::EndArray(into);
    } else if (value.IsBool()) {
        VariantWriter::WriteBool(into, value.GetBool() ? 1 : 0);
    } else if (value.IsInt64()) {
        // The integer tests come before IsNumber, which is true for whole numbers as well and
        // would turn them into floats.
        VariantWriter::WriteValue(into, value.GetInt64());
    } else if (value.IsUint64()) {
        // Only values above the signed range get here. They keep their bits, so
        // 18446744073709551615 is stored as -1.
        VariantWriter::WriteValue(into, static_cast<int64_t>(value.GetUint64()));
    } else if (value.IsNumber()) {
        VariantWriter::WriteFloat(into, static_cast<float>(value.GetDouble()));
    } else if (value.IsString()) {
        VariantWriter::WriteText(into, value.GetString(), value.GetStringLength());
    } else {
        *why = "it holds a null";
        return false;
    }
    // The writer reports trouble in its error field and not by a return value, so the field is
    // looked at after each value, a closed object or array included. Nothing is undone on failure:
    // what was written before it stays in the writer.
    if (into->error != nullptr) {
        *why = into->error;
        return false;
    }
    return true;
}

}  // namespace

std::string WriteArchiveText(const VariantWriter* writer) {
    if (writer->root.Count() == 0) return std::string();
    rapidjson::StringBuffer buffer;
    JsonWriter out(buffer);
    WriteValueText(&out, *writer->root.At(0));
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool ReadArchiveText(const char* text, size_t length, VariantWriter* into, std::string* why) {
    rapidjson::Document document;
    const JsonTextResult parsed = ParseJsonText(&document, text, length);
    if (parsed != JsonTextResult::kParsed) {
        *why = parsed == JsonTextResult::kTooDeep ? "it is nested too deep" : "it does not parse as JSON";
        return false;
    }
    return ReadValueText(document, into, why);
}
