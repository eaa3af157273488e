/*
 * Holds the look profiles in one table that starts out filled with the default. Get returns a
 * pointer into that table, so a later Set or Reset shows through it.
 */
#include "knowledge/look_profiles.h"

namespace {

constexpr LookProfile kDefaultProfile{{Vec4{}, Vec4{}}, 1.0f, 1.0f};

struct ProfileTable {
    LookProfile profiles[LookProfiles::kCount][LookProfiles::kVariants];

    ProfileTable() { Fill(); }
    void Fill() {
        for (auto& row : profiles)
            for (LookProfile& profile : row) profile = kDefaultProfile;
    }
};

ProfileTable g_table;

bool InTable(int32_t index) {
    return index >= 0 && index < LookProfiles::kCount;
}

}  // namespace

const LookProfile* LookProfiles::Get(int32_t index, bool variant) {
    // The caller gets the constant default and never null, so the result can be read unchecked.
    if (!InTable(index)) return &kDefaultProfile;
    return &g_table.profiles[index][variant ? 1 : 0];
}

void LookProfiles::Set(int32_t index, bool variant, const LookProfile& profile) {
    if (InTable(index)) g_table.profiles[index][variant ? 1 : 0] = profile;
}

void LookProfiles::Reset() {
    g_table.Fill();
}
