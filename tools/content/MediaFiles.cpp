// Sounds, songs and movies of the interface, all made by code:
//  - SOUND\notify: the notification sounds (attack, building done, unit
//    ready, discovery, improvement, chat lines), SOUND\Gamble: winning and
//    losing, SOUND\Taunts: the spoken taunts, SOUND\Story: the spoken line
//    of the campaign's opening story, SOUND\ambient: a loop of the country
//    per kind of terrain;
//  - MUSIC: standard MIDI files composed from a few rules (a mode, a chord
//    progression, an A A' B A form with a melody that walks the scale and
//    lands on chord tones on strong beats) for General MIDI instruments;
//  - MOVIES: the intro movie and two short emblem movies, drawn frame by
//    frame and encoded as .ddv with a sound track.
#include "tools/content/MediaFiles.h"

#include "engine/core/ByteOrder.h"
#include "tools/content/ArtKit.h"
#include "tools/content/ImageFiles.h"
#include "tools/ddv/DdvEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

// ---- sound synthesis ----

// A deterministic noise source.
class CNoise {
public:
    explicit CNoise(std::uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    double Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return double(m_state >> 8) / double(1u << 24) * 2.0 - 1.0;
    }

private:
    std::uint32_t m_state;
};

// A buffer of samples in -1..1 that notes are mixed into.
struct TMix {
    std::vector<double> s;
    explicit TMix(double seconds) : s(std::size_t(seconds * kRate) + 1, 0.0) {}
    // A plucked or struck tone: partials with their own decay.
    void Tone(double at, double hz, double seconds, double volume, double decay, int partials = 4,
              double brightness = 0.5) {
        const int start = int(at * kRate), n = int(seconds * kRate);
        for (int i = 0; i < n && start + i < int(s.size()); ++i) {
            const double t = double(i) / kRate;
            const double attack = std::min(1.0, t / 0.006);
            const double release = std::min(1.0, (seconds - t) / 0.02);
            double v = 0;
            double amp = 1.0;
            for (int k = 1; k <= partials; ++k) {
                v += amp * std::sin(2 * kPi * hz * k * t) * std::exp(-decay * k * t);
                amp *= brightness;
            }
            s[std::size_t(start + i)] += v * volume * attack * std::max(release, 0.0);
        }
    }
    // A blown tone (horn, flute): steady partials with a slow swell.
    void Blown(double at, double hz, double seconds, double volume, double brightness) {
        const int start = int(at * kRate), n = int(seconds * kRate);
        for (int i = 0; i < n && start + i < int(s.size()); ++i) {
            const double t = double(i) / kRate;
            const double env = std::min(1.0, t / 0.05) * std::min(1.0, (seconds - t) / 0.08);
            const double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t);
            double v = 0, amp = 1.0;
            for (int k = 1; k <= 6; ++k) {
                v += amp * std::sin(2 * kPi * hz * vib * k * t);
                amp *= brightness;
            }
            s[std::size_t(start + i)] += v * volume * std::max(env, 0.0);
        }
    }
    // Filtered noise: `smooth` near 1 is a low rumble, near 0 a hiss.
    void Noise(double at, double seconds, double volume, double smooth, std::uint32_t seed,
               double wobbleHz = 0.0) {
        CNoise noise(seed);
        const int start = int(at * kRate), n = int(seconds * kRate);
        double f = 0;
        for (int i = 0; i < n && start + i < int(s.size()); ++i) {
            const double t = double(i) / kRate;
            f = f * smooth + noise.Next() * (1.0 - smooth);
            const double env = std::min(1.0, t / 0.2) * std::min(1.0, (seconds - t) / 0.2);
            const double wobble = wobbleHz > 0 ? 0.6 + 0.4 * std::sin(2 * kPi * wobbleHz * t) : 1.0;
            s[std::size_t(start + i)] += f * volume * env * wobble / std::max(1.0 - smooth, 0.05) * 0.3;
        }
    }
    // A voice: a buzzing source with a pitch contour, shaped into vowels by
    // two resonators per syllable.
    void Voice(double at, double baseHz, const std::vector<int>& vowels, double syllable, double volume,
               std::uint32_t seed) {
        static const double kFormants[5][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};
        CNoise noise(seed);
        const int start = int(at * kRate);
        const int n = int(syllable * kRate * double(vowels.size()));
        double phase = 0;
        double y1[2] = {0, 0}, y2[2] = {0, 0};
        for (int i = 0; i < n && start + i < int(s.size()); ++i) {
            const double t = double(i) / kRate;
            const int syl = std::min(int(t / syllable), int(vowels.size()) - 1);
            const double inSyl = t - syl * syllable;
            const double contour = 1.0 + 0.15 * std::sin(kPi * t / (syllable * vowels.size())) -
                                   0.1 * (t / (syllable * vowels.size()));
            phase += baseHz * contour / kRate;
            phase -= std::floor(phase);
            const double source = (phase * 2.0 - 1.0) + 0.05 * noise.Next();
            const double env = std::min(1.0, inSyl / 0.02) * std::min(1.0, (syllable - inSyl) / 0.04);
            double out = 0;
            for (int k = 0; k < 2; ++k) {
                // A two-pole resonator at the vowel's formant.
                const double fc = kFormants[vowels[std::size_t(syl)] % 5][k];
                const double r = 0.985;
                const double a1 = 2 * r * std::cos(2 * kPi * fc / kRate), a2 = -r * r;
                const double y = source * (1 - r) + a1 * y1[k] + a2 * y2[k];
                y2[k] = y1[k];
                y1[k] = y;
                out += y * (k == 0 ? 1.0 : 0.6);
            }
            s[std::size_t(start + i)] += out * env * volume * 4.0;
        }
    }
    std::vector<std::int16_t> Samples() const {
        double peak = 0;
        for (double v : s)
            peak = std::max(peak, std::fabs(v));
        const double gain = peak > 0.9 ? 0.9 / peak : 1.0;
        std::vector<std::int16_t> out(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            out[i] = std::int16_t(std::lround(s[i] * gain * 32000));
        return out;
    }
};

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

std::vector<std::uint8_t> Wave(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> b;
    ByteWriter w(b);
    const std::uint32_t data = std::uint32_t(samples.size() * 2);
    w.Raw("RIFF", 4);
    w.U32(36 + data);
    w.Raw("WAVE", 4);
    w.Raw("fmt ", 4);
    w.U32(16);
    w.U16(1);
    w.U16(1);
    w.U32(kRate);
    w.U32(kRate * 2);
    w.U16(2);
    w.U16(16);
    w.Raw("data", 4);
    w.U32(data);
    for (std::int16_t s : samples)
        w.U16(std::uint16_t(s));
    return b;
}

// The notification sounds, by the names the notifications use.
TMix NotifySound(const std::string& name) {
    TMix m(1.2);
    if (name == "attack") {
        // An alarm horn: two falling calls.
        m.Blown(0.0, Midi(62), 0.35, 0.3, 0.6);
        m.Blown(0.4, Midi(57), 0.5, 0.3, 0.6);
    } else if (name == "bldgdone") {
        // Three hammer knocks and a rising chime.
        for (int i = 0; i < 3; ++i)
            m.Tone(i * 0.12, 180, 0.1, 0.4, 40, 6, 0.8);
        for (int i = 0; i < 3; ++i)
            m.Tone(0.4 + i * 0.1, Midi(72 + i * 4), 0.6, 0.25, 5);
    } else if (name == "unitdone") {
        // A short trumpet call.
        m.Blown(0.0, Midi(67), 0.15, 0.3, 0.7);
        m.Blown(0.17, Midi(72), 0.4, 0.3, 0.7);
    } else if (name == "techdone") {
        // A bell chord.
        for (int n : {72, 76, 79, 84})
            m.Tone(0.0, Midi(n), 1.1, 0.2, 3, 5, 0.6);
    } else if (name == "upgrdone") {
        // An anvil ring and a fifth above.
        m.Tone(0.0, 1250, 0.6, 0.3, 8, 3, 0.9);
        m.Tone(0.15, Midi(79), 0.8, 0.2, 4);
        m.Tone(0.3, Midi(86), 0.8, 0.2, 4);
    } else if (name == "chat") {
        m.Tone(0.0, Midi(84), 0.15, 0.3, 20, 2);
    } else { // chat location
        m.Tone(0.0, Midi(84), 0.15, 0.3, 20, 2);
        m.Tone(0.18, Midi(88), 0.2, 0.3, 15, 2);
    }
    return m;
}

// The ambient loops by terrain: what the land sounds like.
TMix AmbientSound(int kind, std::uint32_t seed) {
    TMix m(3.0);
    CNoise pick(seed);
    switch (kind) {
    case 0: // meadow: soft wind and bird calls
        m.Noise(0, 3.0, 0.15, 0.97, seed, 0.3);
        for (int i = 0; i < 6; ++i) {
            const double at = 0.2 + i * 0.45 + 0.1 * pick.Next();
            m.Tone(at, 2800 + 400 * pick.Next(), 0.08, 0.12, 25, 2);
            m.Tone(at + 0.1, 3200 + 400 * pick.Next(), 0.06, 0.1, 25, 2);
        }
        break;
    case 1: // forest: rustling leaves and a woodpecker
        m.Noise(0, 3.0, 0.25, 0.8, seed, 0.7);
        for (int i = 0; i < 8; ++i)
            m.Tone(1.2 + i * 0.07, 900, 0.04, 0.2, 60, 3, 0.9);
        break;
    case 2: // water: waves rolling in
        m.Noise(0, 3.0, 0.5, 0.985, seed, 0.35);
        break;
    case 3: // sand: dry wind
        m.Noise(0, 3.0, 0.3, 0.9, seed, 0.2);
        break;
    case 4: // snow: a high cold wind
        m.Noise(0, 3.0, 0.2, 0.6, seed, 0.25);
        break;
    default: // swamp: frogs
        m.Noise(0, 3.0, 0.1, 0.98, seed);
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 4; ++k)
                m.Tone(0.3 + i * 0.55 + k * 0.05, 160 + 20 * pick.Next(), 0.05, 0.3, 30, 5, 0.9);
        break;
    }
    return m;
}

// ---- standard MIDI files ----

struct TEvent {
    int tick;
    int order; // note-offs before note-ons at the same tick
    std::vector<std::uint8_t> bytes;
};

void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t buf[5];
    int n = 0;
    buf[n++] = std::uint8_t(v & 0x7F);
    while ((v >>= 7) != 0)
        buf[n++] = std::uint8_t(0x80 | (v & 0x7F));
    while (n > 0)
        out.push_back(buf[--n]);
}

void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t b[4];
    StoreBE16(b, std::uint16_t(v >> 16));
    StoreBE16(b + 2, std::uint16_t(v));
    for (std::uint8_t byte : b)
        out.push_back(byte);
}

std::vector<std::uint8_t> TrackChunk(std::vector<TEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> body;
    int last = 0;
    for (const TEvent& e : events) {
        PutVarLen(body, std::uint32_t(e.tick - last));
        last = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
    PutBE32(chunk, std::uint32_t(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

constexpr int kTicks = 96; // per quarter note

struct TSongStyle {
    const char* name;
    int tonic;   // MIDI note of the key's root (octave 4)
    int mode[7]; // semitones of the scale degrees
    int bpm;
    const int* progression; // scale degrees, one per bar
    int progressionLength;
    int melody, pad, bass; // General MIDI programs (0-based)
    int drums;             // 0 none, 1 march, 2 dance
    std::uint32_t seed;
    int sections; // of 8 bars each: A A' B A for 4
};

const int kAeolian[7] = {0, 2, 3, 5, 7, 8, 10};
const int kDorian[7] = {0, 2, 3, 5, 7, 9, 10};
const int kIonian[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMixolydian[7] = {0, 2, 4, 5, 7, 9, 10};

const int kProgA[8] = {0, 5, 3, 4, 0, 5, 3, 4};
const int kProgB[8] = {0, 3, 0, 4, 5, 3, 4, 0};
const int kProgC[8] = {0, 6, 5, 6, 0, 6, 3, 0};
const int kProgD[8] = {0, 3, 4, 3, 0, 3, 4, 0};

int ScaleNote(const TSongStyle& st, int degree, int octave) {
    const int d = ((degree % 7) + 7) % 7;
    const int o = (degree - d) / 7;
    return st.tonic + st.mode[d] + 12 * (o + octave);
}

void Note(std::vector<TEvent>& ev, int channel, int note, int tick, int length, int velocity) {
    ev.push_back({tick, 1, {std::uint8_t(0x90 | channel), std::uint8_t(note), std::uint8_t(velocity)}});
    ev.push_back({tick + length, 0, {std::uint8_t(0x80 | channel), std::uint8_t(note), 0}});
}

std::vector<std::uint8_t> ComposeSong(const TSongStyle& st) {
    const int bar = 4 * kTicks;
    std::vector<TEvent> meta, melody, pad, bass, drums;
    // Tempo, 4/4, name.
    const std::uint32_t uspq = std::uint32_t(60000000 / st.bpm);
    meta.push_back(
        {0, 0, {0xFF, 0x51, 0x03, std::uint8_t(uspq >> 16), std::uint8_t(uspq >> 8), std::uint8_t(uspq)}});
    meta.push_back({0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}});
    std::vector<std::uint8_t> name = {0xFF, 0x03, std::uint8_t(std::string(st.name).size())};
    name.insert(name.end(), st.name, st.name + std::string(st.name).size());
    meta.push_back({0, 0, name});
    melody.push_back({0, 0, {0xC0, std::uint8_t(st.melody)}});
    pad.push_back({0, 0, {0xC1, std::uint8_t(st.pad)}});
    pad.push_back({0, 0, {0xB1, 7, 70}});
    bass.push_back({0, 0, {0xC2, std::uint8_t(st.bass)}});
    // Rhythms of a bar in eighths.
    static const std::vector<std::vector<int>> kRhythms = {
        {2, 2, 2, 2}, {4, 2, 2}, {3, 1, 2, 2}, {2, 2, 4}, {1, 1, 2, 2, 2}, {2, 1, 1, 4}, {6, 2}, {8},
    };
    const int form[4] = {0, 1, 2, 0}; // section kinds: A, A', B, A
    const int sections = std::max(1, std::min(st.sections, 4));
    int barIndex = 0;
    for (int sec = 0; sec < sections; ++sec) {
        const int kind = form[sec];
        CNoise rng(st.seed * 31u + std::uint32_t(kind == 1 ? 0 : kind) * 977u);
        int degree = kind == 2 ? 4 : 2; // B starts higher
        for (int b = 0; b < 8; ++b, ++barIndex) {
            const int t0 = barIndex * bar;
            const int chord = st.progression[(b + (kind == 2 ? 3 : 0)) % st.progressionLength];
            const bool last = sec == sections - 1 && b == 7;
            // Pad: the chord held through the bar.
            for (int k = 0; k < 3; ++k)
                Note(pad, 1, ScaleNote(st, chord + 2 * k, -1), t0, bar - 4, 52);
            // Bass: root on beat 1, fifth on beat 3.
            Note(bass, 2, ScaleNote(st, chord, -2), t0, 2 * kTicks - 6, 80);
            Note(bass, 2, ScaleNote(st, chord + 4, -2), t0 + 2 * kTicks, 2 * kTicks - 6, 70);
            // Melody: a rhythm, each note a step or two from the last, chord
            // tones on strong beats; A' varies the last two bars.
            if (last) {
                Note(melody, 0, ScaleNote(st, 0, 0), t0, bar - 8, 90);
                continue;
            }
            const std::vector<int>& rhythm =
                kRhythms[std::size_t((rng.Next() + 1.0) * 3.99) % kRhythms.size()];
            int pos = 0;
            for (int len : rhythm) {
                const bool strong = pos % 4 == 0;
                const int step = int(std::lround(rng.Next() * 2.0));
                degree += step == 0 ? 1 : step;
                degree = std::max(0, std::min(degree, 11));
                if (strong) {
                    // Move to the nearest chord tone.
                    int best = degree, bestDist = 99;
                    for (int k = -1; k <= 4; ++k) {
                        const int tone = chord + 2 * k;
                        if (tone < 0 || tone > 11)
                            continue;
                        const int dist = std::abs(tone - degree);
                        if (dist < bestDist) {
                            best = tone;
                            bestDist = dist;
                        }
                    }
                    degree = best;
                }
                if (kind == 1 && b >= 6)
                    degree = std::max(0, degree - 1);
                const int tick = t0 + pos * kTicks / 2;
                Note(melody, 0, ScaleNote(st, degree, 0), tick, len * kTicks / 2 - 6, strong ? 96 : 80);
                pos += len;
            }
        }
    }
    // Drums on channel 10: a march (drum and tambourine) or a dance.
    if (st.drums) {
        for (int b = 0; b < barIndex; ++b) {
            const int t0 = b * bar;
            Note(drums, 9, 36, t0, 20, 90);
            if (st.drums == 1) {
                Note(drums, 9, 38, t0 + 2 * kTicks, 20, 70);
                Note(drums, 9, 38, t0 + 3 * kTicks + kTicks / 2, 20, 55);
            } else {
                Note(drums, 9, 36, t0 + kTicks + kTicks / 2, 20, 70);
                Note(drums, 9, 38, t0 + 2 * kTicks, 20, 70);
            }
            for (int e = 0; e < 8; e += 2)
                Note(drums, 9, 54, t0 + e * kTicks / 2, 10, 45);
        }
    }
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    PutBE32(file, 6);
    const int tracks = st.drums ? 5 : 4;
    std::uint8_t header[6];
    StoreBE16(header, 1);
    StoreBE16(header + 2, std::uint16_t(tracks));
    StoreBE16(header + 4, kTicks);
    file.insert(file.end(), header, header + 6);
    for (auto* t : {&meta, &melody, &pad, &bass}) {
        const std::vector<std::uint8_t> chunk = TrackChunk(*t);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    if (st.drums) {
        const std::vector<std::uint8_t> chunk = TrackChunk(drums);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

// The songs: six numbered pieces, the intro and the outro.
std::vector<TSongStyle> Songs() {
    return {
        {"Morning in the Valley", 62, {0}, 96, kProgA, 8, 73, 48, 32, 0, 11u, 4},
        {"The March of Kings", 60, {0}, 112, kProgB, 8, 56, 48, 42, 1, 23u, 4},
        {"Market Day", 67, {0}, 132, kProgD, 8, 74, 24, 32, 2, 37u, 4},
        {"Long Winter", 57, {0}, 80, kProgC, 8, 71, 49, 42, 0, 41u, 4},
        {"Sails on the Bay", 65, {0}, 104, kProgA, 8, 68, 46, 32, 0, 53u, 4},
        {"Steel and Banners", 62, {0}, 120, kProgC, 8, 60, 48, 43, 1, 67u, 4},
        {"Intro", 60, {0}, 88, kProgB, 8, 60, 48, 42, 1, 71u, 3},
        {"Outro", 60, {0}, 72, kProgD, 8, 73, 49, 42, 0, 83u, 2},
    };
}

void SetMode(TSongStyle& st, const int* mode) {
    std::copy(mode, mode + 7, st.mode);
}

// ---- movies ----

constexpr int kMovieW = 320, kMovieH = 240, kMovieFps = 15;

DdvPicture ToPicture(const CCanvas& c) {
    DdvPicture p;
    p.width = c.Width();
    p.height = c.Height();
    p.rgb.reserve(std::size_t(p.width * p.height * 3));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const TContentRGB rgb = PixelRGB(c.At(x, y), 1, TContentRGB{0, 0, 0});
            p.rgb.push_back(rgb.r);
            p.rgb.push_back(rgb.g);
            p.rgb.push_back(rgb.b);
        }
    return p;
}

// The intro: the sun rises over the hills, the castle shows against the sky
// and the name of the game comes down on a banner.
CCanvas IntroFrame(int frame, int frames) {
    CCanvas c(kMovieW, kMovieH);
    const int light = std::min(6, frame * 8 / std::max(frames / 2, 1));
    for (int y = 0; y < kMovieH; ++y)
        c.FillRect(0, y, kMovieW - 1, y, Ink(RAMP_BLUE, std::max(2, light + 7 - y * 5 / kMovieH)));
    const int sunY = 150 - frame * 110 / frames;
    c.FillEllipse(70, sunY, 16, 16, Ink(RAMP_SAND, 14));
    for (int x = 0; x < kMovieW; ++x) {
        const int hill = 150 + (x % 160 < 80 ? x % 80 : 80 - x % 80) / 4;
        c.FillRect(x, hill, x, kMovieH - 1, Ink(RAMP_GREEN, 3 + light / 2));
    }
    const int cx = 220;
    c.FillRect(cx - 30, 120, cx + 30, 160, Ink(RAMP_GREY, 2 + light / 2));
    c.FillRect(cx - 38, 100, cx - 24, 160, Ink(RAMP_GREY, 3 + light / 2));
    c.FillRect(cx + 24, 100, cx + 38, 160, Ink(RAMP_GREY, 3 + light / 2));
    if (frame > frames / 2) {
        const int drop = std::min(60, (frame - frames / 2) * 6);
        FillMaterial(c, 60, drop - 50, 259, drop, MAT_CLOTH, -1);
        Bevel(c, 60, drop - 50, 259, drop, 2, true, RAMP_RED);
        TextCentred(c, 160, drop - 25, "QUOR", 5, Ink(RAMP_SAND, 14));
    }
    return c;
}

// An emblem movie: a shield turns to face the viewer and a gear or a crown
// shines on it.
CCanvas EmblemFrame(int frame, int frames, int kind) {
    CCanvas c(kMovieW, kMovieH);
    c.FillRect(0, 0, kMovieW - 1, kMovieH - 1, Ink(RAMP_GREY, 1));
    const int w = std::max(4, 60 * std::min(frame, frames / 2) / std::max(frames / 2, 1));
    const int ramp = kind == 0 ? RAMP_BLUE : RAMP_RED;
    c.ShadedRect(160 - w, 60, 160 + w, 140, ramp, 8);
    c.FillTriangle(160 - w, 140, 160 + w, 140, 160, 190, Ink(ramp, 6));
    if (frame >= frames / 2)
        Glyph(c, 160, 115, 70, kind == 0 ? GLYPH_GEAR : GLYPH_CROWN, Ink(RAMP_SAND, 10 + (frame % 6) / 2));
    return c;
}

std::vector<std::uint8_t> EncodeMovie(int frames, const std::function<CCanvas(int)>& draw,
                                      const TMix& sound) {
    DdvEncoderSettings settings;
    settings.width = kMovieW;
    settings.height = kMovieH;
    settings.frameRate = kMovieFps;
    settings.keyInterval = 15;
    settings.quantScale = 4;
    settings.hasAudio = true;
    settings.channels = 1;
    settings.bitsPerSample = 16;
    settings.sampleRate = kRate;
    // Half a second of sound ahead of the first picture.
    settings.preloadCount = kMovieFps / 2;
    CDdvEncoder encoder(settings);
    for (int f = 0; f < frames; ++f) {
        const DdvPicture picture = ToPicture(draw(f));
        encoder.AddFrame(&picture);
    }
    const std::vector<std::int16_t> samples = sound.Samples();
    encoder.AddSamples(samples.data(), samples.size());
    return encoder.Finish();
}

} // namespace

const std::vector<std::string>& NotificationSoundNames() {
    static const std::vector<std::string> names = {"attack",   "bldgdone", "unitdone",     "techdone",
                                                   "upgrdone", "chat",     "chat location"};
    return names;
}

const std::vector<std::string>& AmbientSoundNames() {
    static const std::vector<std::string> names = {"meadow", "forest", "water", "sand", "snow", "swamp"};
    return names;
}

int TauntCount() {
    return 10;
}

int SongCount() {
    return 6;
}

void WriteInterfaceSounds(CContentTree& tree) {
    for (const std::string& name : NotificationSoundNames())
        tree.WriteBytes("SOUND\\notify\\" + name + ".wav", Wave(NotifySound(name).Samples()));
    {
        TMix win(1.4);
        for (int i = 0; i < 6; ++i)
            win.Tone(i * 0.06, 2400 + 300 * (i % 3), 0.25, 0.15, 12, 3, 0.9);
        for (int i = 0; i < 4; ++i)
            win.Tone(0.4 + i * 0.1, Midi(72 + (i == 3 ? 12 : i * 4)), 0.8, 0.25, 4);
        tree.WriteBytes("SOUND\\Gamble\\win.wav", Wave(win.Samples()));
        TMix lose(1.2);
        for (int i = 0; i < 3; ++i)
            lose.Blown(i * 0.3, Midi(60 - i * 3), 0.35, 0.25, 0.5);
        tree.WriteBytes("SOUND\\Gamble\\lose.wav", Wave(lose.Samples()));
    }
    // Taunts: a few syllables each, in a low or a high voice.
    for (int i = 1; i <= TauntCount(); ++i) {
        std::vector<int> vowels;
        for (int k = 0; k < 3 + i % 4; ++k)
            vowels.push_back((i * 7 + k * 3) % 5);
        TMix m(0.2 * double(vowels.size()) + 0.2);
        m.Voice(0.05, i % 2 ? 110.0 : 170.0, vowels, 0.2, 0.5, std::uint32_t(i));
        tree.WriteBytes("SOUND\\Taunts\\taunt" + std::to_string(i) + ".wav", Wave(m.Samples()));
    }
    // The spoken lines of the campaign's stories: a slow voice over a low
    // horn, each mission in its own voice and key.
    {
        const struct {
            const char* name;
            std::vector<int> vowels;
            int horn;
            double pitch;
            std::uint32_t seed;
        } lines[] = {
            {"lake", {0, 3, 1, 4, 2, 0, 3, 2, 1, 4, 0, 2}, 43, 120.0, 77},
            {"fords", {2, 4, 0, 1, 3, 2, 4, 1, 0, 3}, 41, 135.0, 78},
            {"strait", {1, 0, 4, 2, 3, 1, 0, 2, 4, 3, 1}, 38, 110.0, 79},
        };
        for (const auto& line : lines) {
            TMix m(0.3 * double(line.vowels.size()) + 1.0);
            m.Blown(0.0, Midi(line.horn), 1.5, 0.15, 0.5);
            m.Voice(0.4, line.pitch, line.vowels, 0.3, 0.5, line.seed);
            tree.WriteBytes(std::string("SOUND\\Story\\") + line.name + ".wav", Wave(m.Samples()));
        }
    }
    std::uint32_t seed = 100;
    int kind = 0;
    for (const std::string& name : AmbientSoundNames())
        tree.WriteBytes("SOUND\\ambient\\" + name + ".wav", Wave(AmbientSound(kind++, seed++).Samples()));
}

std::vector<std::uint8_t> SongFile(int index) {
    std::vector<TSongStyle> songs = Songs();
    TSongStyle st = songs[std::size_t(std::max(0, std::min(index, int(songs.size()) - 1)))];
    const int* modes[8] = {kDorian, kIonian, kMixolydian, kAeolian, kIonian, kDorian, kIonian, kAeolian};
    SetMode(st, modes[std::size_t(index) % 8]);
    return ComposeSong(st);
}

void WriteMusic(CContentTree& tree) {
    for (int i = 0; i < SongCount(); ++i)
        tree.WriteBytes("MUSIC\\" + std::to_string(i + 1) + ".mid", SongFile(i));
    tree.WriteBytes("MUSIC\\intro.mid", SongFile(6));
    tree.WriteBytes("MUSIC\\outro.mid", SongFile(7));
    // The CD: a few short tracks, a melody of horns over a plucked bass each,
    // played as the music when CD audio is on.
    const int melody[8] = {0, 4, 7, 12, 9, 7, 4, 2};
    for (int track = 0; track < 3; ++track) {
        const int base = 50 + track * 5;
        TMix m(8.0);
        for (int i = 0; i < 8; ++i) {
            m.Blown(i * 0.9, Midi(base + melody[(i + track * 3) % 8]), 1.1, 0.3, 0.4 + 0.1 * track);
            m.Tone(i * 0.9, Midi(base - 12), 0.8, 0.25, 3.0);
        }
        tree.WriteBytes("CD\\Track0" + std::to_string(track + 1) + ".wav", Wave(m.Samples()));
    }
}

void WriteMovies(CContentTree& tree) {
    // The intro: eight seconds with a horn call and a bell.
    {
        const int frames = 8 * kMovieFps;
        TMix sound(8.0);
        sound.Noise(0, 8.0, 0.1, 0.97, 5, 0.3);
        const int call[5] = {60, 67, 72, 67, 72};
        for (int i = 0; i < 5; ++i)
            sound.Blown(1.0 + i * 0.5, Midi(call[i]), i == 4 ? 1.5 : 0.45, 0.25, 0.65);
        for (int n : {60, 64, 67, 72})
            sound.Tone(5.0, Midi(n), 2.8, 0.15, 1.5, 5, 0.6);
        tree.WriteBytes("MOVIES\\quor.ddv", EncodeMovie(
                                                frames, [=](int f) { return IntroFrame(f, frames); }, sound));
    }
    // Two short emblem movies with a chime.
    const char* names[2] = {"MOVIES\\rovo.ddv", "MOVIES\\zyk.ddv"};
    for (int k = 0; k < 2; ++k) {
        const int frames = 3 * kMovieFps;
        TMix sound(3.0);
        for (int i = 0; i < 3; ++i)
            sound.Tone(1.5 + i * 0.12, Midi(k ? 67 + i * 5 : 72 + i * 4), 1.3, 0.2, 3);
        tree.WriteBytes(names[k], EncodeMovie(
                                      frames, [=](int f) { return EmblemFrame(f, frames, k); }, sound));
    }
}
