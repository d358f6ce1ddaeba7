// Random generators. A generator whose seed is known gives the same sequence on
// every machine: the random map generator and the game's shared random source
// rely on that, so the arithmetic below is fixed to 32 and 16 bits.
//
//   CStdRnd     over the C library's rand/srand (not reproducible across machines)
//   CRCRnd      16-bit linear congruential generator
//   CParityRnd  32-bit shift register with a parity feedback bit
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

class QUOR_API CRnd {
public:
    CRnd() = default;
    CRnd(const CRnd&) = default;
    CRnd& operator=(const CRnd&) = default;
    virtual ~CRnd();

    // Seeds the generator again with the stored seed.
    virtual void Reset();
    // Seeds from a block of bytes.
    virtual void SetSeed(const void* data, DWORD length) = 0;
    virtual void SetSeed(DWORD seed) = 0;
    virtual DWORD GetSeed() const;
    // A number from the closed range [lo, hi].
    virtual LONG Get(LONG lo, LONG hi) = 0;
    // Seeds from something that differs between runs.
    virtual void Randomize() = 0;

protected:
    // Maps a raw value r from [0, m_dwRangeMax] onto [lo, hi] (either order),
    // rounding to the nearest step: both ends can occur.
    LONG Scale(LONG lo, LONG hi, DWORD r) const;

    DWORD m_dwSeed = 0;
    DWORD m_dwRangeMax = 0;
};

class QUOR_API CStdRnd : public CRnd {
public:
    CStdRnd();
    CStdRnd(const CStdRnd&) = default;
    CStdRnd& operator=(const CStdRnd&) = default;

    // Uses the first 32-bit little-endian word of `data`; a shorter block is
    // padded with zero bytes.
    void SetSeed(const void* data, DWORD length) override;
    // Stores the seed and seeds the C library's generator with it.
    void SetSeed(DWORD seed) override;
    LONG Get(LONG lo, LONG hi) override;
    void Randomize() override;
};

class QUOR_API CRCRnd : public CRnd {
public:
    CRCRnd();
    CRCRnd(WORD multiplier, WORD increment);
    CRCRnd(const CRCRnd&) = default;
    CRCRnd& operator=(const CRCRnd&) = default;

    // As CStdRnd: the first 32-bit little-endian word, zero-padded.
    void SetSeed(const void* data, DWORD length) override;
    void SetSeed(DWORD seed) override;
    LONG Get(LONG lo, LONG hi) override;
    void Randomize() override;

    // Advances the state: state = multiplier * state + increment, in 16 bits.
    // The new state becomes the seed and is returned.
    WORD RandomCode();

private:
    WORD m_wIncrement = 7;
    WORD m_wMultiplier = 3;
};

class QUOR_API CParityRnd : public CRnd {
public:
    CParityRnd() = default;
    CParityRnd(const CParityRnd&) = default;
    CParityRnd& operator=(const CParityRnd&) = default;

    // Does nothing: this generator is seeded by number only.
    void SetSeed(const void* data, DWORD length) override;
    // Starts the sequence at `seed`. The seed is also kept in the base field, so
    // that Reset starts the same sequence again.
    void SetSeed(DWORD seed) override;
    // The current state.
    DWORD GetSeed() const override;
    // lo + Random() mod (hi - lo + 1) when lo < hi; otherwise lo, without
    // advancing the sequence.
    LONG Get(LONG lo, LONG hi) override;
    void Randomize() override;

    // Advances the state by 32 shift-register steps and returns it. The
    // register shifts left 32 times, each time feeding in bit 31 XOR bit 30
    // of the shifted value, so the 32 new bits replace the old ones entirely.
    // Bit b of the result (b >= 2) is old bit b - 1 XOR old bit b - 2; bit 1
    // is old bit 0 XOR new bit 31, and bit 0 is new bit 31 XOR new bit 30.
    // In line: the height maps draw hundreds of thousands of numbers.
    DWORD Random() {
        const DWORD x = m_dwParitySeed + 1;
        DWORD r = (x << 1) ^ (x << 2);
        r ^= ((r >> 31) & 1) << 1;
        r ^= ((r >> 31) ^ (r >> 30)) & 1;
        m_dwParitySeed = r;
        return r;
    }

private:
    DWORD m_dwParitySeed = 0;
};
