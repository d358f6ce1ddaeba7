// CReverb: the mixer's room reverb. The reverb send of every buffer is summed
// into one mono signal, which runs through four parallel feedback combs (each
// with a low-pass in its loop) and two all-pass stages; the result, scaled by
// the reverb volume, is added to every output side.
//
// The decay time is the time in which the reverb tail falls by 60 dB; the
// damping is the ratio of the decay time of high frequencies to that of low
// ones (1 keeps them alike, below 1 high frequencies die sooner).
#pragma once

#include <cstdint>
#include <vector>

struct TReverbParams {
    std::int32_t nEnvironment = 0; // the room kind the preset describes
    float fVolume = 0.0f;          // 0.0..1.0
    float fDecayTime = 0.1f;       // seconds, 0.1..20.0
    float fDamping = 1.0f;         // 0.0..2.0
};

class CReverb {
public:
    // Sets the sample rate; the delay lines are cleared.
    void SetRate(std::uint32_t dwRate);
    void SetParams(const TReverbParams& params);
    const TReverbParams& GetParams() const { return m_params; }
    // Clears the tail.
    void Clear();
    // Runs `nFrames` samples of the mono send through the reverb and adds the
    // result to the interleaved mix of `nSides` sides.
    void Process(const std::int32_t* pSend, std::int32_t* pMix, int nSides, std::int32_t nFrames);

private:
    struct TComb {
        std::vector<float> line;
        std::size_t pos = 0;
        float feedback = 0.0f;
        float store = 0.0f;
    };
    struct TAllPass {
        std::vector<float> line;
        std::size_t pos = 0;
    };
    void Tune();

    TReverbParams m_params;
    std::uint32_t m_dwRate = 0;
    TComb m_combs[4];
    TAllPass m_allPasses[2];
    float m_fDamp = 0.0f;
};
