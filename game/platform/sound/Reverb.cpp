/*
 * Turns a mono send signal into a decaying room tail and adds it to the mix. SetRate sizes the
 * delay lines and must come before Process, which does nothing while the rate is 0. Tune derives
 * the loop gains and the low-pass from the parameters; Process reads the volume directly.
 */
#include "game/platform/sound/Reverb.h"

#include <algorithm>
#include <cmath>

namespace {

// Delay lengths in seconds: mutually prime-ish comb lengths of a small room
// and two short diffusers.
constexpr double kCombSeconds[4] = {0.0297, 0.0371, 0.0411, 0.0437};
constexpr double kAllPassSeconds[2] = {0.0050, 0.0017};
constexpr float kAllPassGain = 0.5f;
// The heaviest low-pass in the comb loops (damping 0).
constexpr float kMaxDamp = 0.7f;

// Rounds to whole samples, so 0.0297 s at 44100 Hz gives 1310. The minimum of one keeps position 0
// valid in every line.
std::size_t Samples(double seconds, std::uint32_t rate) {
    return std::max<std::size_t>(1, std::size_t(seconds * rate + 0.5));
}

} // namespace

void CReverb::SetRate(std::uint32_t dwRate) {
    m_dwRate = dwRate;
    for (int i = 0; i < 4; ++i)
        m_combs[i].line.assign(Samples(kCombSeconds[i], dwRate), 0.0f);
    for (int i = 0; i < 2; ++i)
        m_allPasses[i].line.assign(Samples(kAllPassSeconds[i], dwRate), 0.0f);
    Clear();
    Tune();
}

// The delay lines are left alone, so a tail already sounding goes on with the new settings.
void CReverb::SetParams(const TReverbParams& params) {
    m_params = params;
    Tune();
}

void CReverb::Clear() {
    for (TComb& comb : m_combs) {
        std::fill(comb.line.begin(), comb.line.end(), 0.0f);
        comb.pos = 0;
        comb.store = 0.0f;
    }
    for (TAllPass& pass : m_allPasses) {
        std::fill(pass.line.begin(), pass.line.end(), 0.0f);
        pass.pos = 0;
    }
}

void CReverb::Tune() {
    // The limits keep the divisor above zero and every loop gain below 1, without which the tail
    // would never die. A decay of 1 s gives the first comb about 0.81.
    const double decay = std::clamp<double>(m_params.fDecayTime, 0.1, 20.0);
    for (int i = 0; i < 4; ++i) {
        // The loop gain that loses 60 dB in the decay time.
        m_combs[i].feedback = float(std::pow(10.0, -3.0 * kCombSeconds[i] / decay));
    }
    const float damping = std::clamp(m_params.fDamping, 0.0f, 2.0f);
    // Damping 0.5 gives 0.35; from 1 upwards the low-pass is off.
    m_fDamp = damping >= 1.0f ? 0.0f : (1.0f - damping) * kMaxDamp;
}

void CReverb::Process(const std::int32_t* pSend, std::int32_t* pMix, int nSides, std::int32_t nFrames) {
    if (m_dwRate == 0 || nFrames <= 0)
        return;
    const float volume = std::clamp(m_params.fVolume, 0.0f, 1.0f);
    for (std::int32_t f = 0; f < nFrames; ++f) {
        const float in = float(pSend[f]);
        float out = 0.0f;
        for (TComb& comb : m_combs) {
            const float delayed = comb.line[comb.pos];
            comb.store = delayed * (1.0f - m_fDamp) + comb.store * m_fDamp;
            comb.line[comb.pos] = in + comb.store * comb.feedback;
            comb.pos = comb.pos + 1 == comb.line.size() ? 0 : comb.pos + 1;
            out += delayed;
        }
        // Averages the four combs.
        out *= 0.25f;
        for (TAllPass& pass : m_allPasses) {
            const float delayed = pass.line[pass.pos];
            const float stage = delayed - kAllPassGain * out;
            pass.line[pass.pos] = out + kAllPassGain * stage;
            pass.pos = pass.pos + 1 == pass.line.size() ? 0 : pass.pos + 1;
            out = stage;
        }
        // The limit keeps the conversion to a 32-bit integer in range.
        const float wet = std::clamp(out * volume, -268435456.0f, 268435456.0f);
        const std::int32_t add = std::int32_t(wet);
        for (int s = 0; s < nSides; ++s)
            pMix[std::size_t(f) * std::size_t(nSides) + std::size_t(s)] += add;
    }
}
