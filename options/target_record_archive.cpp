/*
 * Writes a character record into an archive as one object of members under 64-bit keys, and fills
 * a record from such an object. SerializeRecordA writes the members in a fixed order, while
 * DeserializeRecordA looks each one up by its key, so the order in the archive doesn't matter to
 * it. The persistent block has its own pair of functions, which the two record functions call.
 * Writer and reader agree only through the key constants and the layouts they share, so a change
 * on one side needs its match on the other.
 */
#include "options/target_record_archive.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "options/target_eval_record.h"

namespace {

constexpr uint64_t kRotationKey = 0xc8cc89b8e76297c0;
constexpr uint64_t kPositionKey = 0xd769dab8eee4f263;
constexpr uint64_t kEntriesKey = 0xafabfa5cfed3d388;
constexpr uint64_t kEntryCountKey = 0x8a13c2def56b4511;
constexpr uint64_t kStateCodeKey = 0x966cca1c4a8cbf4f;
constexpr uint64_t kKindIdKey = 0x20e3de7c622625e8;
constexpr uint64_t kKindParamAKey = 0xb75ccb3d3e1854e7;
constexpr uint64_t kKindParamBKey = 0x4de142ea27064018;
constexpr uint64_t kNameTextKey = 0xd150ca18d2edd013;
constexpr uint64_t kEffectiveNameKey = 0x62261f9a50565461;
constexpr uint64_t kValueKeyKey = 0x2214e2517b345d8b;
constexpr uint64_t kTeamKey = 0x18a10a43cfda74f6;
constexpr uint64_t kFlagAKey = 0xaf5ca97df3eeaf4;
constexpr uint64_t kZeroKey = 0x2a9b037d8d612e35;
constexpr uint64_t kBlockKey = 0x1244f287a7f59d55;
constexpr uint64_t kItemCountKey = 0x9c93b770af53b297;
constexpr uint64_t kItemIdsKey = 0xf9399b246d7ec9d1;
constexpr uint64_t kStateStoredKey = 0x7985dcff2e2e6163;
constexpr uint64_t kFirstAttributeKey = 0xa096a27232aca96c;
constexpr uint64_t kNameDigitStep = 0x100000001b3;  // the hash of "name1" from "name0", and on
constexpr uint64_t kLinkedKeyKey = 0x862cf0c0210ea36b;
constexpr uint64_t kWeightedValueKey = 0x838b9bb31e425b6f;
constexpr uint64_t kWeightKey = 0x1a43db5277a51ff9;
constexpr uint64_t kExtraValueKey = 0x8f42b9dc45980bda;
// Has to equal the number of members SerializeRecordA writes: 22 keys used once, and
// kFirstAttributeKey used for three attributes, make 25.
constexpr uint32_t kMemberCount = 25;
// One array of values, 14 pairs and the flag: 1 + 14 + 1 = 16. A block of another length is
// ignored on reading, so changing this count makes older blocks unreadable.
constexpr int32_t kBlockElements = 16;
constexpr int32_t kPairCount = 14;
constexpr int32_t kValueCount = 16;

// Rotation and position are saved as two raw 64-bit words each, the entries as four.
template <typename T, int N>
void ToWords(const T& value, uint64_t (&words)[N]) {
    // Ties the word count to the type: 16 bytes for two words, 32 for four. The floats are copied
    // as bit patterns, not converted: on a little-endian machine the position (1, 0, 0, 1) becomes
    // 0x3f800000 and 0x3f80000000000000.
    static_assert(sizeof(T) == sizeof(words));
    std::memcpy(words, &value, sizeof words);
}

template <typename T, int N>
void FromWords(T* value, const uint64_t (&words)[N]) {
    static_assert(sizeof(T) == sizeof(words));
    std::memcpy(static_cast<void*>(value), words, sizeof words);
}

void WriteWords(VariantWriter* writer, const uint64_t* words, uint32_t count) {
    VariantWriter::BeginArray(writer, count, 0);
    for (uint32_t i = 0; i < count; ++i) VariantWriter::WriteValue(writer, static_cast<int64_t>(words[i]));
    VariantWriter::EndArray(writer);
}

void WriteIntMember(VariantWriter* writer, uint64_t key, uint64_t value) {
    VariantWriter::WriteKey(writer, key);
    VariantWriter::WriteValue(writer, static_cast<int64_t>(value));
}

void WriteFloatMember(VariantWriter* writer, uint64_t key, float value) {
    VariantWriter::WriteKey(writer, key);
    VariantWriter::WriteFloat(writer, value);
}

void WriteBoolMember(VariantWriter* writer, uint64_t key, uint8_t value) {
    VariantWriter::WriteKey(writer, key);
    VariantWriter::WriteBool(writer, value);
}

// The raw value of an element; 0 when missing. Pairs take their elements unchecked.
uint64_t RawAt(const VariantCursor& array, int32_t index) {
    // The tag isn't looked at, so an element of another kind gives its raw bits. IntOf is the
    // variant that checks.
    VariantCursor element = VariantCursor::ElementAt(array, index);
    return VariantCursor::Current(&element).value;
}

// The member, when it is an array; else the default pair.
template <typename T>
void ReadPair(T* field, const VariantCursor& object, uint64_t key, const T& fallback) {
    VariantCursor member = VariantCursor::FindChild(object, key);
    if (VariantCursor::Current(&member).tag != kVariantArray) {
        *field = fallback;
        return;
    }
    // A short array still counts as present: a missing second word reads as 0, which for the
    // position makes z and w 0 instead of taking the fallback.
    uint64_t words[2] = {RawAt(member, 0), RawAt(member, 1)};
    FromWords(field, words);
}

void ReadEntries(TargetEvalRecord* record, const VariantCursor& object) {
    VariantCursor member = VariantCursor::FindChild(object, kEntriesKey);
    if (VariantCursor::Current(&member).tag != kVariantArray) return;
    // Caps a longer archive table at the 32 entries the record has room for.
    const int32_t count = std::min(VariantCursor::Count(member), TargetEvalRecord::kEntryCount);
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        VariantCursor element = VariantCursor::ElementAt(member, i);
        const uint8_t tag = VariantCursor::Current(&element).tag;
        // An empty element uses up no slot, so later ones move down: A, empty, B land in slots 0
        // and 1.
        if (tag == kVariantNone) continue;
        TargetEvalRecord::CarriedEntry& entry = record->entries[next++];
        // The slot is already taken here, so an element that isn't an array leaves a slot with its
        // old content and the next one goes after it.
        if (tag != kVariantArray) continue;
        uint64_t words[4] = {RawAt(element, 0), RawAt(element, 1), RawAt(element, 2), RawAt(element, 3)};
        FromWords(&entry, words);
    }
}

void ReadItemIds(TargetEvalRecord* record, const VariantCursor& object) {
    VariantCursor member = VariantCursor::FindChild(object, kItemIdsKey);
    if (VariantCursor::Current(&member).tag != kVariantArray) return;
    // next can't overtake i, so this cap also keeps the writes below inside the four item words.
    const int32_t count = std::min(VariantCursor::Count(member), TargetEvalRecord::kItemCapacity);
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        VariantCursor element = VariantCursor::ElementAt(member, i);
        const VariantElement& value = VariantCursor::Current(&element);
        if (value.tag == kVariantNone) continue;
        uint64_t& word = record->itemIds[next++];
        // An element of another kind uses up its slot but leaves the old id there: 5, empty, a
        // text, 7 sets slots 0 and 2 and leaves slot 1 alone.
        if (value.tag == kVariantInt) word = value.value;
    }
}

// Texts read from an archive outlive it: each distinct one is kept once for the program's life.
const char* InternText(const char* text) {
    static std::mutex mutex;
    static std::unordered_set<std::string> texts;
    const std::lock_guard hold(mutex);
    // A repeated text yields the string already stored. The elements of an unordered_set stay in
    // place when it rehashes and nothing is erased here, so pointers handed out earlier stay
    // valid. The text must not be null.
    return texts.emplace(text).first->c_str();
}

int64_t IntOf(const VariantCursor& element) {
    VariantCursor copy = element;
    const VariantElement& value = VariantCursor::Current(&copy);
    // Anything but an integer reads as 0, so a damaged element can't put another kind's raw bits
    // into the block.
    return value.tag == kVariantInt ? static_cast<int64_t>(value.value) : 0;
}

}  // namespace

void SerializeRecordABlock(const TargetEvalRecord* record, VariantWriter* writer) {
    const TargetEvalRecord::PersistBlock& block = record->persistBlock;
    VariantWriter::BeginArray(writer, kBlockElements, 0);
    VariantWriter::BeginArray(writer, kValueCount, 0);
    for (int64_t value : block.values) VariantWriter::WriteValue(writer, value);
    VariantWriter::EndArray(writer);
    for (const auto& pair : block.pairs) {
        VariantWriter::BeginArray(writer, 2, 0);
        // The second half goes first: a pair {3, 9} is stored as 9, 3. DeserializeRecordABlock
        // swaps them back, so both orders have to change together.
        VariantWriter::WriteValue(writer, pair[1]);
        VariantWriter::WriteValue(writer, pair[0]);
        VariantWriter::EndArray(writer);
    }
    VariantWriter::WriteBool(writer, record->hasExtraBlock);
    VariantWriter::EndArray(writer);
}

void SerializeRecordA(const TargetEvalRecord* record, VariantWriter* writer) {
    VariantWriter::BeginObject(writer, kMemberCount);
    uint64_t pair[2];
    ToWords(record->rotation, pair);
    VariantWriter::WriteKey(writer, kRotationKey);
    WriteWords(writer, pair, 2);
    // The buffer can be reused because WriteWords has already handed the rotation's words to the
    // writer by value.
    ToWords(record->position, pair);
    VariantWriter::WriteKey(writer, kPositionKey);
    WriteWords(writer, pair, 2);
    VariantWriter::WriteKey(writer, kEntriesKey);
    // The whole table is written, whatever entryCount says, so the array has 32 elements even for
    // a character that carries nothing.
    VariantWriter::BeginArray(writer, TargetEvalRecord::kEntryCount, 0);
    for (const TargetEvalRecord::CarriedEntry& entry : record->entries) {
        uint64_t words[4];
        ToWords(entry, words);
        WriteWords(writer, words, 4);
    }
    VariantWriter::EndArray(writer);
    // The byte is saved with its flag bit: 3 entries with the flag set are stored as 0x83, or 131.
    WriteIntMember(writer, kEntryCountKey, record->entryCount);
    WriteIntMember(writer, kStateCodeKey, record->stateCode);
    WriteIntMember(writer, kKindIdKey, record->kindId);
    WriteIntMember(writer, kKindParamAKey, record->kindParamA);
    WriteIntMember(writer, kKindParamBKey, record->kindParamB);
    VariantWriter::WriteKey(writer, kNameTextKey);
    VariantWriter::WriteText(writer, record->nameText, -1);
    WriteIntMember(writer, kEffectiveNameKey, record->effectiveName);
    WriteIntMember(writer, kValueKeyKey, record->valueKey);
    WriteIntMember(writer, kTeamKey, record->team);
    WriteBoolMember(writer, kFlagAKey, record->flagA);
    // No field stands behind this member and DeserializeRecordA doesn't ask for it, but it is one
    // of the 25 announced.
    WriteIntMember(writer, kZeroKey, 0);
    // The key is written here because SerializeRecordABlock writes the bare array. Reading
    // differs: DeserializeRecordABlock takes the enclosing object and looks the key up itself.
    VariantWriter::WriteKey(writer, kBlockKey);
    SerializeRecordABlock(record, writer);
    WriteIntMember(writer, kItemCountKey, record->itemCount);
    VariantWriter::WriteKey(writer, kItemIdsKey);
    WriteWords(writer, record->itemIds, TargetEvalRecord::kItemCapacity);
    WriteBoolMember(writer, kStateStoredKey, record->stateStored);
    WriteFloatMember(writer, kFirstAttributeKey, record->attribute4);
    // The three attributes share one base key: attribute4 has the key itself, attribute5 one step
    // more and attribute6 two steps more.
    WriteFloatMember(writer, kFirstAttributeKey + kNameDigitStep, record->attribute5);
    WriteFloatMember(writer, kFirstAttributeKey + 2 * kNameDigitStep, record->attribute6);
    WriteIntMember(writer, kLinkedKeyKey, record->linkedKey);
    WriteIntMember(writer, kWeightedValueKey, record->weightedValue);
    WriteFloatMember(writer, kWeightKey, record->weight);
    WriteIntMember(writer, kExtraValueKey, record->extraValue);
    VariantWriter::EndObject(writer);
}

void DeserializeRecordABlock(TargetEvalRecord* record, const VariantCursor& cursor) {
    VariantCursor member = VariantCursor::FindChild(cursor, kBlockKey);
    // Checked before the first write, so a rejected block leaves the values, the pairs and the
    // flag as they were.
    if (VariantCursor::Current(&member).tag == kVariantNone || VariantCursor::Count(member) != kBlockElements)
        return;
    TargetEvalRecord::PersistBlock& block = record->persistBlock;
    const VariantCursor values = VariantCursor::ElementAt(member, 0);
    for (int32_t i = 0; i < kValueCount; ++i) block.values[i] = IntOf(VariantCursor::ElementAt(values, i));
    for (int32_t k = 0; k < kPairCount; ++k) {
        const VariantCursor pair = VariantCursor::ElementAt(member, k + 1);
        // Only the low 16 bits are kept: 65537 would come back as 1.
        block.pairs[k][1] = static_cast<uint16_t>(IntOf(VariantCursor::ElementAt(pair, 0)));
        block.pairs[k][0] = static_cast<uint16_t>(IntOf(VariantCursor::ElementAt(pair, 1)));
    }
    VariantCursor flag = VariantCursor::ElementAt(member, kBlockElements - 1);
    const VariantElement& value = VariantCursor::Current(&flag);
    // Only a true boolean sets the flag; an integer 1 in its place reads as 0.
    record->hasExtraBlock = value.tag == kVariantBool && value.value != 0 ? 1 : 0;
}

// Call Init first on a fresh record: the entries, item words and block can keep their old content,
// and fields that aren't archived, such as source, heldPosition and unsavedValue, aren't touched.
void DeserializeRecordA(TargetEvalRecord* record, const VariantCursor& cursor) {
    ReadPair(&record->rotation, cursor, kRotationKey, Quat{});
    ReadPair(&record->position, cursor, kPositionKey, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    ReadEntries(record, cursor);
    const auto intOf = [&cursor](uint64_t key) {
        // Ids are stored as signed integers. The cast back restores the same 64 bits, so an id
        // with its top bit set survives the trip.
        return static_cast<uint64_t>(VariantCursor::GetInt64Or(cursor, key, 0));
    };
    record->entryCount = static_cast<uint8_t>(intOf(kEntryCountKey));
    record->stateCode = static_cast<uint8_t>(intOf(kStateCodeKey));
    record->kindId = intOf(kKindIdKey);
    record->kindParamA = static_cast<uint32_t>(intOf(kKindParamAKey));
    record->kindParamB = static_cast<uint32_t>(intOf(kKindParamBKey));
    VariantCursor name = VariantCursor::FindChild(cursor, kNameTextKey);
    const VariantElement& text = VariantCursor::Current(&name);
    // The element's value is the address of its text, which is interned so that the record doesn't
    // depend on the archive's memory.
    record->nameText =
        text.tag == kVariantText ? InternText(reinterpret_cast<const char*>(text.value)) : nullptr;
    record->effectiveName = intOf(kEffectiveNameKey);
    record->valueKey = intOf(kValueKeyKey);
    record->team = static_cast<uint8_t>(intOf(kTeamKey));
    record->flagA = VariantCursor::GetBoolOr(cursor, kFlagAKey, false) ? 1 : 0;
    DeserializeRecordABlock(record, cursor);
    // The record holds 4 item ids, whatever count a file gives.
    const auto items = static_cast<uint8_t>(intOf(kItemCountKey));
    record->itemCount = std::min<uint8_t>(items, TargetEvalRecord::kItemCapacity);
    ReadItemIds(record, cursor);
    record->stateStored = VariantCursor::GetBoolOr(cursor, kStateStoredKey, false) ? 1 : 0;
    record->attribute4 = VariantCursor::GetFloatOr(cursor, kFirstAttributeKey, 0.0f);
    record->attribute5 = VariantCursor::GetFloatOr(cursor, kFirstAttributeKey + kNameDigitStep, 0.0f);
    record->attribute6 = VariantCursor::GetFloatOr(cursor, kFirstAttributeKey + 2 * kNameDigitStep, 0.0f);
    record->linkedKey = intOf(kLinkedKeyKey);
    record->weightedValue = intOf(kWeightedValueKey);
    record->weight = VariantCursor::GetFloatOr(cursor, kWeightKey, 0.0f);
    record->extraValue = intOf(kExtraValueKey);
}
