#pragma once

// The eleven final classes over variant D that the world spawns for throwing characters. They
// differ in their keys, their tuning constant and their type-name hash; each keeps one table
// of named points for all its instances, built on the first update of any of them. D1, D2,
// D3, D5 and D11 add one behaviour each.

#include <cstdint>

#include "character/variants/character_variant_d.h"
#include "engine/world/named_points.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

// The two tuning constants the finals answer; the second is the one variant D's update uses.
constexpr float kFinalTuningFirst = 0.4f;
constexpr float kFinalTuningSecond = CharacterVariantD::kClassTuning;

// What a class's table of named points looks like, the same for every final class, and the
// engine's descriptor handed with it.
namespace FinalPointTable {
constexpr int32_t kCount = 17;
constexpr int32_t kMode = 10;
constexpr int32_t kDescriptorEntries = 10;
extern const uint64_t kDescriptor[kDescriptorEntries];
// Fills the table as variant E fills its points, but record 1 keeps its static name, vectors
// and bytes.
void Build(NamedPointRecord* table);
// How many tables the final classes have built in the process, and how many instances
// spawned and handed their table, for the run's summary.
uint64_t BuiltCount();
void CountSpawn();
// One update handing `table`; the distinct tables handed since ResetCounts are counted too.
void CountUpdate(const NamedPointRecord* table);
int32_t TablesHanded();
void ResetCounts();
}  // namespace FinalPointTable

// The byte parameters 0x6f90ea24cba33952 and 0x248a136f41cc0c60 of the character's parameter
// set: the first into the first slot; the second into the second when the first was found,
// else into the first.
void ReadByteParameters(CharacterVariantD* character, const SpawnParameterSet* params);

// The definition binding D3 and C1 add to the base's: the named record the character's
// definition holds, when its group knows it, becomes the definition reference and out reads as
// a success; otherwise out and the reference stay as the base left them.
constexpr uint64_t kDefinitionNamedGroup = 0x3976b46019a423a6;
void BindDefinitionNamedRecord(Character* character, SpawnResult* out);

// The carrier notice of D1 and D4: the occupancy policy of the process's distinguished carrier
// while it lives (told twice), else variant D's own notice.
void* NotifyDistinguishedCarrier(CharacterVariantD* character, int32_t a, int32_t b, int32_t p);

// The part the eleven share: `Final` names the class, its constants and its descriptor.
template <typename Final>
class VariantDFinal : public CharacterVariantD {
public:
    static constexpr uint64_t kParentHash = CharacterVariantD::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0xeb000;
    // The stance profile's words the class fills as its components are registered.
    static constexpr int32_t kProfileFlagWord = 4;
    static constexpr int32_t kProfileKeyWords[2] = {9, 10};

    VariantDFinal() {
        typeRecord = TypeRegistry::RecordOf(Final::Descriptor());
        pointSetHeader = NamedPointSetHeader{};
    }
    static void* Create(void* /*context*/, void* memory) { return FactoryCreate<Final>(memory); }

    // Variant D's spawn first; then the class record, the type names and the byte parameters
    // again from the character's parameter set.
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override {
        *out = SpawnResult{};
        CharacterVariantD::InitialiseFromSpawn(out, params);
        if (out->code >= 1) return;
        Entity::SetClassRecord(&classNames, ClassRecord());
        Entity::SetTypeNames(&classNames, Final::kTypeNameKey, 0, Final::kTypeNameKey);
        ReadByteParameters(this, params);
        FinalPointTable::CountSpawn();
    }
    void OnComponentsRegistered() override {
        CharacterVariantD::OnComponentsRegistered();
        stanceProfile[kProfileFlagWord] = 1;
        stanceProfile[kProfileKeyWords[0]] = Final::kProfileKeys[0];
        stanceProfile[kProfileKeyWords[1]] = Final::kProfileKeys[1];
    }
    void UpdateNamedPoints() override {
        CharacterVariantD::UpdateNamedPoints();
        NamedPointTable::Update(NamedPointTable::GetRegistry(), this, 0, FinalPointTable::kCount,
                                PointTable(), 0, 0, 0, 0, FinalPointTable::kMode,
                                FinalPointTable::kDescriptor, 0, 0, &pointSetHeader, true, true, true, true,
                                false);
        FinalPointTable::CountUpdate(PointTable());
    }
    float GetClassTuning() const override { return Final::kTuning; }
    uint64_t* GetClassKey(uint64_t* out) const override { return &(*out = Final::kClassKey); }
    uint64_t* GetTypeNameKey(uint64_t* out) const override { return &(*out = Final::kTypeNameKey); }

    // The class's one table, built on the first call in the process under the guard; later
    // calls read it without a lock.
    static const NamedPointRecord* PointTable() {
        static NamedPointRecord table[FinalPointTable::kCount];
        static const bool built = (FinalPointTable::Build(table), true);
        (void)built;
        return table;
    }

    NamedPointSetHeader pointSetHeader;
    // The class record the engine keeps for every instance of the class.
    static const void* ClassRecord() {
        static const uint64_t record = Final::kTypeNameKey;
        return &record;
    }
};

// D1: its constructor empties the process's distinguished carrier; it answers a variant key.
class CharacterVariantD1 : public VariantDFinal<CharacterVariantD1> {
public:
    static constexpr uint64_t kTypeHash = 0xf46f927358ab6273;
    static constexpr uint64_t kClassKey = 0x5e9a9c9813881347;
    static constexpr uint64_t kTypeNameKey = 0xc9e19167573aee93;
    static constexpr uint64_t kProfileKeys[2] = {0x924c0f355a295570, 0xacd43bfa904baed};
    static constexpr float kTuning = kFinalTuningFirst;
    static ClassDescriptor* Descriptor();
    static constexpr uint64_t kVariantKeys[2] = {0x40ba2ad9f005e1ff, 0x8fbf01663489a844};
    CharacterVariantD1();
    uint64_t* GetVariantKey(uint64_t* out, bool flag) const override {
        return &(*out = flag ? kVariantKeys[0] : kVariantKeys[1]);
    }
    void Update() override { CharacterVariantD::Update(); }
    void* NotifyOccupancyPolicy(int32_t a, int32_t b, int32_t p) override {
        return NotifyDistinguishedCarrier(this, a, b, p);
    }
};

// D2: whether its boarding began less than 150 units ago.
class CharacterVariantD2 : public VariantDFinal<CharacterVariantD2> {
public:
    static constexpr uint64_t kTypeHash = 0xca5dd416850fa877;
    static constexpr uint64_t kClassKey = 0x74903bc1a0878686;
    static constexpr uint64_t kTypeNameKey = 0xb418ecb4faf90117;
    static constexpr uint64_t kProfileKeys[2] = {0xf58695197c9fc013, 0x6e24244545a4fe36};
    static constexpr float kTuning = kFinalTuningSecond;
    static ClassDescriptor* Descriptor();
    static constexpr GameTime kRecentBoarding = Units(150);
    bool IsBoardingRecent() const override;
};

// D3: binds the named record of its definition as its definition reference.
class CharacterVariantD3 : public VariantDFinal<CharacterVariantD3> {
public:
    static constexpr uint64_t kTypeHash = 0xd15f0516888f9c69;
    static constexpr uint64_t kClassKey = 0x4c40b816bda9b0e1;
    static constexpr uint64_t kTypeNameKey = 0xbe801db5015c1e09;
    static constexpr uint64_t kProfileKeys[2] = {0xa0571aa4fe7eba2, 0x295bb7665596210f};
    static constexpr float kTuning = kFinalTuningFirst;
    static ClassDescriptor* Descriptor();
    void ResolveDefinitionRef(SpawnResult* out) override;
};

class CharacterVariantD4 : public VariantDFinal<CharacterVariantD4> {
public:
    static constexpr uint64_t kTypeHash = 0x6c43f1ea2ab27c9f;
    static constexpr uint64_t kClassKey = 0x74903bc1a0878686;
    static constexpr uint64_t kTypeNameKey = 0x41b5f0de294208bf;
    static constexpr uint64_t kProfileKeys[2] = {0xf58695197c9fc013, 0x6e24244545a4fe36};
    static constexpr float kTuning = kFinalTuningSecond;
    static ClassDescriptor* Descriptor();
    void* NotifyOccupancyPolicy(int32_t a, int32_t b, int32_t p) override {
        return NotifyDistinguishedCarrier(this, a, b, p);
    }
};

// D5: a variant key, and whether its slot-15 component is engaged in kind 1.
class CharacterVariantD5 : public VariantDFinal<CharacterVariantD5> {
public:
    static constexpr uint64_t kTypeHash = 0x2515a219b8a23774;
    static constexpr uint64_t kClassKey = 0xca09274415d498cc;
    static constexpr uint64_t kTypeNameKey = 0x127282191dcc5414;
    static constexpr uint64_t kProfileKeys[2] = {0x78b66f7f4d3b9cc1, 0x15d659f7c1070014};
    static constexpr float kTuning = kFinalTuningFirst;
    static ClassDescriptor* Descriptor();
    static constexpr uint64_t kVariantKeys[2] = {0x3b0ce15723271a94, 0x6948f7a01b84fd6b};
    static constexpr int32_t kEngagedKind = 1;
    uint64_t* GetVariantKey(uint64_t* out, bool flag) const override {
        return &(*out = flag ? kVariantKeys[0] : kVariantKeys[1]);
    }
    bool IsComponent15Engaged(int32_t a, int32_t b, int32_t c) const override;
};

class CharacterVariantD6 : public VariantDFinal<CharacterVariantD6> {
public:
    static constexpr uint64_t kTypeHash = 0xb592b20b8c3478be;
    static constexpr uint64_t kClassKey = 0x74903bc1a0878686;
    static constexpr uint64_t kTypeNameKey = 0xf938caa51d024f5e;
    static constexpr uint64_t kProfileKeys[2] = {0xf58695197c9fc013, 0x6e24244545a4fe36};
    static constexpr float kTuning = kFinalTuningSecond;
    static ClassDescriptor* Descriptor();
};

class CharacterVariantD7 : public VariantDFinal<CharacterVariantD7> {
public:
    static constexpr uint64_t kTypeHash = 0x1e266519b5325551;
    static constexpr uint64_t kClassKey = 0x3d745c2d273cd829;
    static constexpr uint64_t kTypeNameKey = 0x81d4519177948f1;
    static constexpr uint64_t kProfileKeys[2] = {0x1651607a28d7100a, 0xc54ffb2f30661f47};
    static constexpr float kTuning = kFinalTuningFirst;
    static ClassDescriptor* Descriptor();
};

class CharacterVariantD8 : public VariantDFinal<CharacterVariantD8> {
public:
    static constexpr uint64_t kTypeHash = 0x667214c6d2b6bd7b;
    static constexpr uint64_t kClassKey = 0x18e37817d46cbc8f;
    static constexpr uint64_t kTypeNameKey = 0x3be513bad147fc9b;
    static constexpr uint64_t kProfileKeys[2] = {0x81aabd6bf8f350c8, 0x324c9bf00ff820d5};
    static constexpr float kTuning = kFinalTuningFirst;
    static ClassDescriptor* Descriptor();
};

class CharacterVariantD9 : public VariantDFinal<CharacterVariantD9> {
public:
    static constexpr uint64_t kTypeHash = 0xf420a9c04934bcac;
    static constexpr uint64_t kClassKey = 0x74903bc1a0878686;
    static constexpr uint64_t kTypeNameKey = 0xccf8a8b44aa771cc;
    static constexpr uint64_t kProfileKeys[2] = {0xf58695197c9fc013, 0x6e24244545a4fe36};
    static constexpr float kTuning = kFinalTuningSecond;
    static ClassDescriptor* Descriptor();
};

class CharacterVariantD10 : public VariantDFinal<CharacterVariantD10> {
public:
    static constexpr uint64_t kTypeHash = 0xaffeb1e3a32ddaf1;
    static constexpr uint64_t kClassKey = 0x767cc80524f76249;
    static constexpr uint64_t kTypeNameKey = 0xf3a4ca7d33fbb191;
    static constexpr uint64_t kProfileKeys[2] = {0xa0571aa4fe7eba2, 0x295bb7665596210f};
    static constexpr float kTuning = kFinalTuningFirst;
    static ClassDescriptor* Descriptor();
};

// D11: after variant D's update, its driving parameter: the second tuning constant for its
// three kinds, else 0.
class CharacterVariantD11 : public VariantDFinal<CharacterVariantD11> {
public:
    static constexpr uint64_t kTypeHash = 0xc817fb558b0c0212;
    static constexpr uint64_t kClassKey = 0x74903bc1a0878686;
    static constexpr uint64_t kTypeNameKey = 0xa0effa498c7eb732;
    static constexpr uint64_t kProfileKeys[2] = {0xf58695197c9fc013, 0x6e24244545a4fe36};
    static constexpr float kTuning = kFinalTuningFirst;
    static ClassDescriptor* Descriptor();
    static constexpr uint64_t kDrivenKinds[3] = {0x75c31251a544b84, 0xa0effa498c7eb732, 0xf71e0e508cbbf857};
    static constexpr const char* kDrivingParameterName = "throwReadiness";
    static constexpr uint32_t kDrivingFlags = 0x10000;
    // The 32-bit hash of the parameter's name, computed once in the process.
    static uint32_t DrivingParameterHash();
    void Update() override;
};
