// Kinds of data that the archive coder meets, made from fixed seeds so that
// every run makes the same bytes: game-like content, picture gradients, runs
// and random bytes. The coder's speed bench and its digest test compress them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace samplebytes {

using Bytes = std::vector<std::uint8_t>;

// Definition text with repeated keys and numbers, and stretches of image rows
// with runs and noise.
inline Bytes GameLike(std::size_t size) {
    std::mt19937 rng(1234);
    Bytes d;
    const char* keys[] = {"Name", "HitPoints", "Armor", "Speed", "Sight", "Cost", "BuildTime", "Image"};
    while (d.size() < size) {
        if (rng() % 3 != 0) {
            char line[96];
            std::snprintf(line, sizeof line, "%s=%u,%u\r\n", keys[rng() % 8],
                          static_cast<unsigned>(rng() % 500), static_cast<unsigned>(rng() % 40));
            d.insert(d.end(), line, line + std::strlen(line));
        } else {
            const std::uint8_t colour = static_cast<std::uint8_t>(rng());
            const std::size_t run = 4 + rng() % 60;
            for (std::size_t i = 0; i < run; ++i)
                d.push_back(rng() % 8 == 0 ? static_cast<std::uint8_t>(rng()) : colour);
        }
    }
    d.resize(size);
    return d;
}

// Rows of a shaded picture: ramps of every slope, the case that once turned the
// coder's search tree into a list.
inline Bytes Gradients(std::size_t size) {
    Bytes d;
    for (std::size_t y = 0; d.size() < size; ++y)
        for (std::size_t x = 0; x < 256; ++x)
            d.push_back(static_cast<std::uint8_t>(x * (1 + y % 4) / 4 + y));
    d.resize(size);
    return d;
}

// Long runs of four byte values.
inline Bytes Runs(std::size_t size) {
    std::mt19937 rng(77);
    Bytes d;
    while (d.size() < size)
        d.insert(d.end(), 1 + rng() % 2000, static_cast<std::uint8_t>(rng() % 4));
    d.resize(size);
    return d;
}

inline Bytes Noise(std::size_t size) {
    std::mt19937 rng(78);
    Bytes d(size);
    for (auto& b : d)
        b = static_cast<std::uint8_t>(rng());
    return d;
}

} // namespace samplebytes
