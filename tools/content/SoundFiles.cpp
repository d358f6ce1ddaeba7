// SOUND\*.wav, synthesised, and DATA\sounds.ini naming them.
#include "tools/content/ContentGenerator.h"

#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr int kRate = 22050;

// A short sound: a tone that slides from one pitch to another, mixed with
// noise, under an attack-decay envelope. Deterministic: the noise comes from
// a fixed linear congruential sequence.
struct TTone {
    double startHz, endHz;
    double noise; // 0..1
    int ms;
    double volume;
};

std::vector<std::int16_t> Synthesize(const TTone& t, std::uint32_t seed) {
    const int n = kRate * t.ms / 1000;
    std::vector<std::int16_t> out(std::size_t(n > 0 ? n : 1), 0);
    double phase = 0;
    std::uint32_t state = seed * 2654435761u + 1;
    double smooth = 0;
    for (int i = 0; i < n; ++i) {
        const double f = double(i) / n;
        const double hz = t.startHz + (t.endHz - t.startHz) * f;
        phase += 2.0 * 3.14159265358979 * hz / kRate;
        state = state * 1664525u + 1013904223u;
        const double white = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
        smooth = smooth * 0.6 + white * 0.4;
        const double attack = std::min(1.0, i / (kRate * 0.005));
        const double env = attack * (1.0 - f) * (1.0 - f);
        const double v = ((1.0 - t.noise) * std::sin(phase) + t.noise * smooth) * env * t.volume;
        out[std::size_t(i)] = std::int16_t(std::lround(std::max(-1.0, std::min(1.0, v)) * 32000));
    }
    return out;
}

std::vector<std::uint8_t> Wave(const std::vector<std::int16_t>& samples, std::uint32_t rate = kRate) {
    std::vector<std::uint8_t> b;
    ByteWriter w(b);
    const std::uint32_t data = std::uint32_t(samples.size() * 2);
    w.Raw("RIFF", 4);
    w.U32(36 + data);
    w.Raw("WAVE", 4);
    w.Raw("fmt ", 4);
    w.U32(16);
    w.U16(1); // PCM
    w.U16(1); // mono
    w.U32(rate);
    w.U32(rate * 2); // bytes per second
    w.U16(2);        // block align
    w.U16(16);
    w.Raw("data", 4);
    w.U32(data);
    for (std::int16_t s : samples)
        w.U16(std::uint16_t(s));
    return b;
}

struct TSoundSpec {
    const char* name;
    int priority;
    std::vector<TTone> variants;
};

const std::vector<TSoundSpec>& Sounds() {
    static const std::vector<TSoundSpec> sounds = {
        {"click", 1, {{1200, 1100, 0.1, 40, 0.5}}},
        {"unit_select", 2, {{520, 660, 0.05, 160, 0.6}, {600, 720, 0.05, 160, 0.6}}},
        {"unit_ack", 2, {{660, 520, 0.05, 150, 0.6}, {700, 600, 0.05, 150, 0.6}}},
        {"unit_ready", 3, {{440, 880, 0.0, 300, 0.6}}},
        {"beast_select", 2, {{180, 120, 0.4, 250, 0.7}}},
        {"machine_select", 2, {{90, 80, 0.7, 250, 0.6}}},
        {"building_select", 2, {{300, 300, 0.1, 200, 0.5}}},
        {"build_done", 4, {{523, 784, 0.0, 400, 0.6}}},
        {"attack_blade", 3, {{2400, 1800, 0.6, 120, 0.7}, {2600, 2000, 0.6, 110, 0.7}}},
        {"attack_bow", 3, {{900, 300, 0.5, 180, 0.6}}},
        {"attack_blunt", 3, {{160, 90, 0.8, 140, 0.8}}},
        {"attack_siege", 4, {{80, 40, 0.9, 500, 0.9}}},
        {"magic", 4, {{880, 1760, 0.2, 450, 0.6}}},
        {"die_person", 3, {{400, 150, 0.3, 400, 0.7}, {350, 120, 0.3, 380, 0.7}}},
        {"die_beast", 3, {{220, 60, 0.5, 500, 0.8}}},
        {"collapse", 5, {{70, 30, 0.95, 900, 0.9}}},
        {"splash", 3, {{300, 100, 0.9, 500, 0.7}}},
        {"horn", 5, {{220, 220, 0.05, 700, 0.7}}},
        {"ambient_birds", 1, {{2600, 3200, 0.1, 300, 0.3}}},
        {"ambient_wind", 1, {{100, 100, 1.0, 1500, 0.3}}},
        {"ambient_waves", 1, {{120, 80, 0.9, 1500, 0.4}}},
        {"ambient_crickets", 1, {{4200, 4000, 0.2, 400, 0.2}}},
    };
    return sounds;
}

// The rain's sounds play one after another, each starting 700 ms before the
// last one ends: a steady hiss of drops at 11,025 Hz, with single drops
// ticking through it. `shape` 0 is a loop (its ends fade over the overlap),
// 1 the start (fading in), 2 the end (fading out).
constexpr int kRainRate = 11025;

std::vector<std::int16_t> RainSound(int strength, int shape, std::uint32_t seed) {
    const int ms = shape == 0 ? 2500 : 2000;
    const int n = kRainRate * ms / 1000;
    const double overlap = kRainRate * 0.7;
    std::vector<std::int16_t> out(std::size_t(n), 0);
    std::uint32_t state = seed * 2654435761u + 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    double low = 0, hiss = 0, drop = 0, dropLevel = 0;
    const double level = 0.12 + 0.09 * strength;
    const double dropsPerSecond = 12.0 + 18.0 * strength;
    for (int i = 0; i < n; ++i) {
        const double white = next() * 2.0 - 1.0;
        low = low * 0.85 + white * 0.15; // the body of the rain
        hiss = hiss * 0.3 + white * 0.7; // the drops on leaves
        if (next() < dropsPerSecond / kRainRate)
            dropLevel = 0.3 + 0.4 * next();
        drop = drop * 0.5 + white * dropLevel;
        dropLevel *= 0.993;
        double env = 1.0;
        if (shape == 1)
            env = double(i) / n;
        else if (shape == 2)
            env = 1.0 - double(i) / n;
        else
            env = std::min(1.0, std::min(i / overlap, (n - i) / overlap) * 0.5 + 0.5);
        const double v = (low * 1.6 + hiss * 0.5 + drop * 0.6) * level * env;
        out[std::size_t(i)] = std::int16_t(std::lround(std::max(-1.0, std::min(1.0, v)) * 32000));
    }
    return out;
}

// SOUND\rain\light, mid and heavy, each with "rain start.wav", "rain 1.wav"
// to "rain 6.wav" and "rain end.wav".
void WriteRainSounds(CContentTree& tree) {
    const char* const kFolders[3] = {"light", "mid", "heavy"};
    std::uint32_t seed = 500;
    for (int strength = 0; strength < 3; ++strength) {
        const std::string folder = std::string("SOUND\\rain\\") + kFolders[strength] + "\\";
        tree.WriteBytes(folder + "rain start.wav", Wave(RainSound(strength, 1, seed++), kRainRate));
        for (int k = 1; k <= 6; ++k)
            tree.WriteBytes(folder + "rain " + std::to_string(k) + ".wav",
                            Wave(RainSound(strength, 0, seed++), kRainRate));
        tree.WriteBytes(folder + "rain end.wav", Wave(RainSound(strength, 2, seed++), kRainRate));
    }
}

} // namespace

void WriteSounds(CContentTree& tree) {
    WriteRainSounds(tree);
    std::string ini;
    std::string priority = "[priority]\n";
    std::uint32_t seed = 1;
    for (const TSoundSpec& s : Sounds()) {
        ini += std::string("[") + s.name + "]\n";
        for (std::size_t v = 0; v < s.variants.size(); ++v) {
            const std::string file =
                std::string(s.name) + (s.variants.size() > 1 ? std::to_string(v + 1) : "") + ".wav";
            tree.WriteBytes("SOUND\\" + file, Wave(Synthesize(s.variants[v], seed++)));
            ini += file + " = 10\n";
        }
        priority += std::string(s.name) + " = " + std::to_string(s.priority) + "\n";
    }
    // The priorities of the kinds of sound that the sound channels weigh
    // against each other: speech and acknowledgements under combat, the
    // notifications of finished work above all.
    static const std::pair<const char*, int> kKindPriorities[] = {
        {"obj_select", 2}, {"obj_order", 2},      {"obj_create", 3},
        {"chop", 2},       {"build", 2},          {"dig", 2},
        {"fire", 3},       {"attack_far", 3},     {"attack_close", 3},
        {"explosion", 4},  {"mapedit_object", 1}, {"mapedit_action", 1},
        {"death", 3},      {"obj_unit_ready", 5}, {"obj_building_ready", 5},
        {"obj_taunt", 4},
    };
    for (const auto& [name, value] : kKindPriorities)
        priority += std::string(name) + " = " + std::to_string(value) + "\n";
    tree.WriteText("DATA\\sounds.ini", ini + priority);
}
