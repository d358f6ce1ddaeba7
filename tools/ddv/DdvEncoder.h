// Writes .ddv movies from pictures and sound made in code: key frames, delta
// frames that code a block as a change to the previous frame, unchanged
// (skipped) frames, escaped coefficients, and linear or companded sound. The
// game only reads movies; tests and the starter content make theirs with this.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <vector>

// A picture of 8-bit red, green and blue, three bytes per pixel, rows top down.
struct DdvPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

enum class EDdvFrameCoding {
    Auto,      // key frame at the start of each group, else per block the cheaper of delta and full coding
    Key,       // every block coded in full (the group's key frames are always so)
    Unchanged, // the previous picture again: empty delta blocks (no picture needed)
};

struct DdvEncoderSettings {
    bool hasVideo = true;
    int width = 0;
    int height = 0;
    DWORD frameRate = 15;
    DWORD keyInterval = 1; // below 2: every frame stands alone
    int quantScale = 2;    // 0 to 65535; 0 is the finest

    bool hasAudio = false;
    int channels = 1;       // 1 or 2
    int bitsPerSample = 16; // 8 or 16
    DWORD sampleRate = 22050;
    DWORD samplesPerPart = 0; // per channel and frame; 0: sampleRate / frameRate
    DWORD preloadCount = 0;   // audio parts ahead of the first frame (at most the frame count)
    bool companded = false;   // code the sound in the companded domain (lossy)
};

class CDdvEncoder {
public:
    explicit CDdvEncoder(const DdvEncoderSettings& settings);

    // Adds the next frame. `quantScale` (-1: the settings' value) takes effect
    // at key frames; a group keeps the scale of its key frame. For an
    // Unchanged frame `picture` may be null. Without video, call with null.
    void AddFrame(const DdvPicture* picture, EDdvFrameCoding coding = EDdvFrameCoding::Auto,
                  int quantScale = -1);
    // Appends interleaved samples to the sound track (8-bit sound: the values
    // 0 to 255). The track is cut or padded with silence to frame count x
    // samples per part when the movie is finished.
    void AddSamples(const std::int16_t* samples, std::size_t frames);

    // The whole file.
    std::vector<std::uint8_t> Finish() const;

    DWORD SamplesPerPart() const { return m_dwSamplesPerPart; }
    DWORD FrameCount() const { return static_cast<DWORD>(m_Frames.size()); }
    // Statistics of the coded frames, for tests: blocks coded as a delta,
    // coefficients written with an escape, sound blocks in the companded mode.
    int DeltaBlocks() const { return m_nDeltaBlocks; }
    int EscapedTokens() const { return m_nEscapes; }
    int CompandedBlocks() const;

private:
    struct TBlockLevels {
        int dc = 0;
        int levels[64] = {}; // by zig-zag position; [0] unused
    };
    struct TFrame {
        std::vector<std::uint8_t> video; // the video part
        DWORD tokens = 0;
    };

    void CodePicture(const DdvPicture& picture, std::vector<TBlockLevels>& blocks, int scale) const;
    TFrame CodeFrame(const std::vector<TBlockLevels>& wanted, bool key, int scale);
    std::vector<std::uint8_t> CodeAudioPart(DWORD part, int* companded) const;

    DdvEncoderSettings m_Settings;
    DWORD m_dwSamplesPerPart = 0;
    int m_nMbCols = 0;
    int m_nMbRows = 0;
    std::vector<TFrame> m_Frames;
    std::vector<TBlockLevels> m_Previous; // what the decoder holds after the last frame
    std::vector<TBlockLevels> m_Wanted;   // the last coded picture
    int m_nGroupScale = 0;
    int m_nDeltaBlocks = 0;
    int m_nEscapes = 0;
    std::vector<std::int16_t> m_Samples;
};
