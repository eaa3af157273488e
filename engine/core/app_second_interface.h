#pragma once

// The second interface part of the engine's application state: questions the engine asks the
// application through a second table. Each base body is the engine's own answer and is counted,
// so a test can tell the application's answer from the engine's. FlagQuery01 is asked through
// both tables and reaches the same body.

#include <atomic>
#include <cstdint>

// The out record a pair question clears.
struct AppOutPair {
    int32_t word;
    uint64_t value;
};

class AppSecondInterface {
public:
    virtual ~AppSecondInterface() = default;

    virtual bool FlagQuery01() { return SecondUnanswered(false); }
    virtual bool SecondFlag01() { return SecondUnanswered(false); }
    virtual bool SecondFlag02() { return SecondUnanswered(false); }
    virtual bool SecondFlag03() { return SecondUnanswered(false); }
    virtual bool SecondFlag04() { return SecondUnanswered(false); }
    virtual bool SecondFlag05() { return SecondUnanswered(false); }
    virtual bool SecondFlag06() { return SecondUnanswered(false); }
    virtual bool SecondFlag07() { return SecondUnanswered(false); }
    virtual bool SecondFlag08() { return SecondUnanswered(false); }
    virtual bool SecondFlag09() { return SecondUnanswered(false); }
    virtual bool SecondFlag10() { return SecondUnanswered(false); }
    virtual bool SecondFlag11() { return SecondUnanswered(false); }
    virtual bool SecondFlag12() { return SecondUnanswered(false); }
    virtual bool SecondFlag13() { return SecondUnanswered(false); }
    virtual bool SecondFlag14() { return SecondUnanswered(false); }
    virtual bool SecondFlag15() { return SecondUnanswered(false); }
    virtual bool SecondFlag16() { return SecondUnanswered(false); }
    virtual bool SecondSwitch01() { return SecondUnanswered(true); }
    virtual bool SecondSwitch02() { return SecondUnanswered(true); }
    virtual bool SecondSwitch03() { return SecondUnanswered(true); }
    virtual bool SecondSwitch04() { return SecondUnanswered(true); }
    virtual bool SecondSwitch05() { return SecondUnanswered(true); }
    virtual bool SecondSwitch06() { return SecondUnanswered(true); }
    virtual bool SecondSwitch07() { return SecondUnanswered(true); }
    virtual bool SecondSwitch08() { return SecondUnanswered(true); }
    virtual uint64_t SecondWord01() { return SecondUnanswered(uint64_t{0}); }
    virtual uint64_t SecondWord02() { return SecondUnanswered(uint64_t{0}); }
    virtual uint64_t SecondWord03() { return SecondUnanswered(uint64_t{0}); }
    virtual uint64_t SecondWord04() { return SecondUnanswered(uint64_t{0}); }
    virtual uint64_t SecondWord05() { return SecondUnanswered(uint64_t{0}); }
    virtual uint64_t SecondWord06() { return SecondUnanswered(uint64_t{0}); }
    virtual void SecondNotice01() { SecondUnanswered(0); }
    virtual void SecondNotice02() { SecondUnanswered(0); }
    virtual void SecondNotice03() { SecondUnanswered(0); }
    virtual void SecondNotice04() { SecondUnanswered(0); }
    virtual void SecondNotice05() { SecondUnanswered(0); }
    virtual void SecondNotice06() { SecondUnanswered(0); }
    virtual void SecondNotice07() { SecondUnanswered(0); }
    virtual void SecondNotice08() { SecondUnanswered(0); }
    virtual float SecondFloat01() { return SecondUnanswered(0.0f); }
    virtual float SecondFloat02() { return SecondUnanswered(0.0f); }
    virtual float SecondTuning01() { return SecondUnanswered(0.0f); }
    virtual float SecondTuning02() { return SecondUnanswered(0.0f); }
    virtual AppOutPair* SecondPair01(AppOutPair* out) { return ClearUnanswered(out); }
    virtual AppOutPair* SecondPair02(AppOutPair* out) { return ClearUnanswered(out); }
    virtual AppOutPair* SecondPair03(AppOutPair* out) { return ClearUnanswered(out); }
    virtual uint8_t* SecondByte01(uint8_t* out) {
        *out = 0;
        return SecondUnanswered(out);
    }
    virtual bool SecondByte02(uint8_t* out) {
        *out = 0;
        return SecondUnanswered(false);
    }
    // The keyed question the first forward asks with 0 inserted before its key.
    virtual bool SecondKeyed(int32_t /*index*/, uint64_t /*key*/) { return SecondUnanswered(false); }
    virtual bool SecondForward01(uint64_t /*key*/) { return SecondUnanswered(false); }
    virtual void SecondForward02(uint64_t /*a*/, uint64_t /*b*/) { SecondUnanswered(0); }
    virtual int32_t GetValueWordA() { return SecondUnanswered(0); }
    virtual void SetValueWordA(int32_t /*value*/) { SecondUnanswered(0); }
    virtual int32_t GetValueWordB() { return SecondUnanswered(0); }
    virtual float GetScaleValue() { return SecondUnanswered(0.0f); }
    virtual bool GetFlagA1() { return SecondUnanswered(false); }
    virtual uint8_t GetFlagByteB() { return SecondUnanswered(uint8_t{0}); }
    virtual bool IsFlagC3Clear() { return SecondUnanswered(false); }

    // How many second-table questions the engine answered itself.
    mutable std::atomic<uint64_t> secondEngineAnswers{0};

protected:
    template <typename T>
    T SecondUnanswered(T answer) const {
        secondEngineAnswers.fetch_add(1, std::memory_order_relaxed);
        return answer;
    }
    AppOutPair* ClearUnanswered(AppOutPair* out) const {
        *out = AppOutPair{0, 0};
        return SecondUnanswered(out);
    }
};

// The engine routine the second forward hands its arguments to: it keeps the last pair.
void NoteSecondInterfacePair(uint64_t a, uint64_t b);
struct SecondInterfacePair {
    uint64_t a;
    uint64_t b;
    uint32_t count;
};
SecondInterfacePair GetSecondInterfacePair();
