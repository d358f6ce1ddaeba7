// Standard MIDI Files for the sound tests, built in memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// A track of a Standard MIDI File being written.
struct SmfTrack {
    std::vector<std::uint8_t> bytes;
    // Writes groups of 7 bits, highest first, with the top bit set on all but the last: 200
    // becomes 0x81 0x48. Zero still gives one byte, and 32 bits need at most five groups.
    SmfTrack& Delta(std::uint32_t delta) {
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = std::uint8_t(delta & 0x7F);
            delta >>= 7;
        } while (delta);
        while (n > 1)
            bytes.push_back(std::uint8_t(groups[--n] | 0x80));
        bytes.push_back(groups[0]);
        return *this;
    }
    SmfTrack& Raw(std::initializer_list<std::uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    // A note-on for channel 0 with velocity 100; no note-off follows. The status byte is written
    // each time, so running status has to be built with Raw.
    SmfTrack& Note(std::uint32_t delta, std::uint8_t key) { return Delta(delta).Raw({0x90, key, 100}); }
    // The tempo is stored in 3 bytes, so 500000 becomes 07 A1 20 and bits above 24 are lost.
    SmfTrack& Tempo(std::uint32_t delta, std::uint32_t tempo) {
        return Delta(delta).Raw(
            {0xFF, 0x51, 3, std::uint8_t(tempo >> 16), std::uint8_t(tempo >> 8), std::uint8_t(tempo)});
    }
    SmfTrack& End(std::uint32_t delta = 0) { return Delta(delta).Raw({0xFF, 0x2F, 0}); }
};

inline void PutBig32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.insert(v.end(), {std::uint8_t(x >> 24), std::uint8_t(x >> 16), std::uint8_t(x >> 8), std::uint8_t(x)});
}

// The track count comes from `tracks`. Six header bytes are written even when headerLength is
// smaller, and a larger one is filled up with zeros, so tests can state a wrong length.
inline std::vector<std::uint8_t> MakeSmf(std::uint16_t format, std::uint16_t division,
                                         const std::vector<SmfTrack>& tracks,
                                         std::uint32_t headerLength = 6) {
    std::vector<std::uint8_t> v = {'M', 'T', 'h', 'd'};
    PutBig32(v, headerLength);
    v.insert(v.end(), {std::uint8_t(format >> 8), std::uint8_t(format), std::uint8_t(tracks.size() >> 8),
                       std::uint8_t(tracks.size()), std::uint8_t(division >> 8), std::uint8_t(division)});
    for (std::uint32_t i = 6; i < headerLength; ++i)
        v.push_back(0);
    for (const SmfTrack& t : tracks) {
        v.insert(v.end(), {'M', 'T', 'r', 'k'});
        PutBig32(v, std::uint32_t(t.bytes.size()));
        v.insert(v.end(), t.bytes.begin(), t.bytes.end());
    }
    return v;
}
