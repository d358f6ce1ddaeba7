/*
 * Computes test pictures and sound from formulas alone, with no random input or stored state, so
 * the same arguments give the same result. Pictures depend on the frame number and sound on the
 * sample index. The two functions are independent and can be called in any order.
 */
#include "tools/ddv/DdvSamples.h"

#include <algorithm>
#include <cmath>
#include <numbers>

DdvPicture MakeDdvTestPicture(int width, int height, int frame) {
    DdvPicture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // The centre swings between -0.1 and 0.7 of the width, so the disc partly leaves the picture
    // on the left.
    const double cx = width * (0.3 + 0.4 * std::sin(frame * 0.15));
    const double cy = height * (0.5 + 0.3 * std::cos(frame * 0.1));
    const double radius = std::max(4.0, std::min(width, height) / 6.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            double r = 40 + 160.0 * x / width;
            double g = 60 + 140.0 * y / height;
            double b = 200 - 120.0 * (x + y) / (width + height);
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < radius) {
                // Soft-edged disc.
                const double t = std::min(1.0, (radius - d) / 3.0);
                // One pixel inside the rim t is 1/3; from three pixels inwards the disc colour is
                // full. Mixing keeps values within 0 to 255, so no clamp is needed.
                r = r * (1 - t) + 250 * t;
                g = g * (1 - t) + 230 * t;
                b = b * (1 - t) + 90 * t;
            }
            px[0] = static_cast<std::uint8_t>(std::lround(r));
            px[1] = static_cast<std::uint8_t>(std::lround(g));
            px[2] = static_cast<std::uint8_t>(std::lround(b));
        }
    }
    return p;
}

std::vector<std::int16_t> MakeDdvTestSound(DWORD rate, int channels, int bits, std::size_t frames) {
    std::vector<std::int16_t> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int ch = 0; ch < channels; ++ch) {
            // Since f is multiplied by t again below, the pitch heard rises by 400 Hz per second,
            // not 200.
            const double f = (440.0 + 200.0 * t) * (ch == 0 ? 1.0 : 1.5);
            const double v =
                std::sin(2 * std::numbers::pi * f * t) * (0.6 + 0.3 * std::sin(2 * std::numbers::pi * 3 * t));
            // The envelope peaks at 0.9, which gives about ±27000, or 20 to 236 for 8-bit sound.
            s[i * channels + ch] = bits == 16 ? static_cast<std::int16_t>(std::lround(v * 30000))
                                              : static_cast<std::int16_t>(std::lround(128 + v * 120));
        }
    }
    return s;
}
