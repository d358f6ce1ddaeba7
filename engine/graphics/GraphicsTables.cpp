/*
 * Builds lookup tables so that drawing can blend, recolour and light 16-bit pixels without
 * per-pixel arithmetic. InitGraphics reads the settings, drops old blend maps, fills the
 * format-dependent tables and then sets up the run-length tables, block mover and effect
 * converters. Blend maps are left out there: BlendMap makes each one when it is first asked for
 * and keeps it in the shared record. Pointers to blend maps, ramps or the luminance map must not
 * be kept across InitGraphics or DoneGraphics.
 */
#include "engine/graphics/GraphicsTables.h"

#include "engine/core/Pools.h"
#include "engine/graphics/EffectConverters.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/RleBlitters.h"
#include "engine/graphics/TerrainDraw.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kRampColors[kRampCount] = {0x285ADC, 0xFF0000, 0x00FF00, 0xFFFF00, 0x00FFFF,
                                           0x800000, 0x008000, 0x505050, 0xB44646, 0x3CA0F0,
                                           0xFFFF00, 0x505050, 0xC00A0A};

struct TGraphicsTables {
    BYTE* blendA[kBlendLevels] = {};
    BYTE* blendB[kBlendLevels] = {};
    BYTE* blendC[kBlendLevels] = {};
    std::vector<BYTE> luminance;
    std::vector<WORD> ramps; // kRampCount x kRampSize
    std::int32_t sine[kSineCount] = {};
    BYTE lightCurve[kLightCurveSize] = {};
    WORD keyGreen = 0x03E0;
    WORD keyMagenta = 0x7C1F;
};

TGraphicsTables g_tables;

// Clearing each slot lets BlendMap build that level again and makes a second call harmless.
void FreeMaps(BYTE** maps) {
    for (int i = 0; i < kBlendLevels; ++i) {
        if (maps[i])
            GetPtrPool().Free(maps[i]);
        maps[i] = nullptr;
    }
}

enum EBlendKind { kBlendA, kBlendB, kBlendC };

const BYTE* BlendMap(BYTE** maps, int level, EBlendKind kind) {
    if (level < 0 || level > 100)
        return nullptr;
    if (maps[level])
        return maps[level];
    // When the allocation fails the slot stays null, so a later call for the same level tries
    // again.
    auto* map = static_cast<BYTE*>(GetPtrPool().Alloc(kBlendMapSize));
    if (!map)
        return nullptr;
    for (int s = 0; s < 32; ++s) {
        for (int d = 0; d < 32; ++d) {
            int v = 0;
            switch (kind) {
            case kBlendA:
                // Weighted mean: level 0 keeps d, level 100 gives s. Level 50 with s = 31 and d =
                // 0 gives 1550 / 100 = 15.
                v = (level * s + (100 - level) * d) / 100;
                break;
            case kBlendB:
                // Moves d towards 31 in proportion to s and the level. Level 50, s = 31, d = 10
                // adds 32550 / 3100 = 10 and gives 20; the sum cannot pass 31.
                v = d + (31 - d) * s * level / 3100;
                break;
            case kBlendC:
                // Scales d down as s gets darker. Level 50, s = 0, d = 20 takes off 31000 / 3100 =
                // 10; s = 31 leaves d unchanged.
                v = d - (31 - s) * level * d / 3100;
                break;
            }
            map[s * 32 + d] = BYTE(v);
        }
    }
    maps[level] = map;
    return map;
}

void BuildLuminance(bool use565) {
    const DWORD count = use565 ? 65536 : 32768;
    g_tables.luminance.assign(count, 0);
    for (DWORD v = 0; v < count; ++v) {
        DWORD r8, g8, b8;
        if (use565) {
            r8 = ((v >> 11) & 31) << 3;
            g8 = ((v >> 5) & 63) << 2;
            b8 = (v & 31) << 3;
        } else {
            r8 = ((v >> 10) & 31) << 3;
            g8 = ((v >> 5) & 31) << 3;
            b8 = (v & 31) << 3;
        }
        // 0.29 red + 0.6 green + 0.11 blue in double precision, truncated:
        // sums that come out a hair below a whole number (8, 8, 8 gives
        // 7.999...) keep the lower value. The build's strict floating-point
        // settings make it the same on every machine.
        g_tables.luminance[v] = BYTE(0.29 * double(r8) + 0.6 * double(g8) + 0.11 * double(b8));
    }
}

void BuildRamps(bool use565) {
    g_tables.ramps.assign(std::size_t(kRampCount) * kRampSize, 0);
    for (int n = 0; n < kRampCount; ++n) {
        const DWORD c[3] = {(kRampColors[n] >> 16) & 0xFF, (kRampColors[n] >> 8) & 0xFF,
                            kRampColors[n] & 0xFF};
        for (int k = 0; k < kRampSize; ++k) {
            DWORD rgb = 0;
            for (int i = 0; i < 3; ++i) {
                // The lower half climbs from black to the full colour at k = 127, the upper half
                // goes on towards white. A channel of 0 ends at 127 * 255 / 128 = 253, so the last
                // entry is just short of white.
                const DWORD ch = k < 128 ? DWORD(k) * c[i] / 127 : c[i] + DWORD(k - 128) * (255 - c[i]) / 128;
                rgb = rgb << 8 | (ch > 255 ? 255 : ch);
            }
            g_tables.ramps[std::size_t(n) * kRampSize + k] = RgbTo16(rgb, use565);
        }
    }
}

void BuildSine() {
    const double twoPi = 6.283185307179586476925286766559;
    // One full turn takes 1024 steps: entry 256 is 65536 and entry 768 is -65536.
    for (int k = 0; k < kSineCount; ++k)
        g_tables.sine[k] = std::int32_t(std::sin(k * twoPi / kSineCount) * 65536.0);
}

void BuildLightCurve() {
    const double c = 50.0 * 1.2 / 255.0 + 0.2;
    for (int d = 0; d < 32; ++d) {
        // The exponent runs from about 0.78 at d = 0 to about 1.22 at d = 31, so low levels
        // brighten and high ones darken. Channel 15 becomes 17 at d = 0 and 12 at d = 31, while 0
        // and 31 stay put.
        const double e = d * c / 31.0 - c / 2.0 + 1.0;
        for (int i = 0; i < 32; ++i)
            g_tables.lightCurve[d * 32 + i] = BYTE(31.0 * std::pow(i / 31.0, e));
    }
}

} // namespace

// Low bits are cut off, not rounded: 0x3CA0F0 in 5-6-5 has fields 7, 40 and 30, which pack to
// 0x3D1E.
WORD RgbTo16(DWORD rgb, bool use565) {
    const DWORD r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (use565)
        return WORD((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    return WORD((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

TError InitGraphics() {
    const TGraphicsSettings& settings = GetGraphicsSettings();
    FreeMaps(g_tables.blendA);
    FreeMaps(g_tables.blendB);
    FreeMaps(g_tables.blendC);
    BuildLuminance(settings.use565);
    BuildRamps(settings.use565);
    if (settings.screenKind == 3) {
        g_tables.keyGreen = 0x03E0;
        g_tables.keyMagenta = 0x7C1F;
    } else {
        // This green has its lowest bit clear, the 5-5-5 key 0x03E0 moved up one bit. RgbTo16
        // would give 0x07E0 for full green, which does not equal the key.
        g_tables.keyGreen = 0x07C0;
        g_tables.keyMagenta = 0xF81F;
    }
    SelectRleTables(settings.flags);
    SetBlockMover(MoveBlock);
    BuildSine();
    BuildLightCurve();
    FillEffectConverters();
    GetRleTable(RLE_TABLE_PLAIN); // fills the run-length tables
    return nullptr;
}

void DoneGraphics() {
    FreeMaps(g_tables.blendA);
    FreeMaps(g_tables.blendB);
    FreeMaps(g_tables.blendC);
    // Swapping with an empty vector gives the memory back, which clear() need not do, and the
    // getters then return null.
    std::vector<BYTE>().swap(g_tables.luminance);
    std::vector<WORD>().swap(g_tables.ramps);
}

const BYTE* BlendMapA(int level) {
    return BlendMap(g_tables.blendA, level, kBlendA);
}
const BYTE* BlendMapB(int level) {
    return BlendMap(g_tables.blendB, level, kBlendB);
}
const BYTE* BlendMapC(int level) {
    return BlendMap(g_tables.blendC, level, kBlendC);
}

const WORD* Ramp(int n) {
    if (n < 0 || n >= kRampCount || g_tables.ramps.empty())
        return nullptr;
    return g_tables.ramps.data() + std::size_t(n) * kRampSize;
}

const BYTE* GetLuminanceMap(DWORD* pSize) {
    if (pSize)
        *pSize = DWORD(g_tables.luminance.size());
    return g_tables.luminance.empty() ? nullptr : g_tables.luminance.data();
}

const BYTE* GetLightCurve() {
    return g_tables.lightCurve;
}
const std::int32_t* GetSineTable() {
    return g_tables.sine;
}
WORD GetKeyGreen() {
    return g_tables.keyGreen;
}
WORD GetKeyMagenta() {
    return g_tables.keyMagenta;
}
