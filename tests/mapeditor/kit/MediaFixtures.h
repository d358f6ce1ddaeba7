// Small media files for the editors' tests: a bitmap of a given depth, a
// PCM wave and a format-0 MIDI song with one note.
#pragma once

#include "engine/core/ByteOrder.h"

#include <cstdint>
#include <string>

// A 2 x 2 bitmap with the file and information headers and `bits` a pixel.
inline std::string BitmapBytes(unsigned bits) {
    const unsigned row = ((2 * bits + 31) / 32) * 4;
    const unsigned palette = bits <= 8 ? (1u << bits) * 4 : 0;
    const unsigned data = row * 2;
    ByteWriter w;
    w.Raw("BM", 2);
    w.U32(54 + palette + data);
    w.U32(0);
    w.U32(54 + palette);
    w.U32(40);
    w.U32(2);
    w.U32(2);
    w.U16(1);
    w.U16(std::uint16_t(bits));
    w.U32(0);
    w.U32(data);
    w.U32(2835);
    w.U32(2835);
    w.U32(0);
    w.U32(0);
    w.Zeros(palette + data);
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

// A PCM wave file of `frames` silent frames.
inline std::string WaveBytes(unsigned rate, unsigned channels, unsigned bits, unsigned frames) {
    const unsigned align = channels * bits / 8;
    const unsigned data = frames * align;
    ByteWriter w;
    w.Raw("RIFF", 4);
    w.U32(36 + data);
    w.Raw("WAVEfmt ", 8);
    w.U32(16);
    w.U16(1);
    w.U16(std::uint16_t(channels));
    w.U32(rate);
    w.U32(rate * align);
    w.U16(std::uint16_t(align));
    w.U16(std::uint16_t(bits));
    w.Raw("data", 4);
    w.U32(data);
    w.Zeros(data);
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

// A format-0 MIDI file with one note.
inline std::string MidiBytes() {
    const std::string track = std::string("\x00\x90\x3C\x40\x60\x80\x3C\x40\x00\xFF\x2F\x00", 12);
    std::string s = "MThd";
    s += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 10);
    s += "MTrk";
    s += std::string("\x00\x00\x00", 3) + char(track.size());
    return s + track;
}
