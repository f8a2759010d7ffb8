/*
 * Synthesises the sound effects and the looping tune and writes them as MP3. Each sound starts as
 * an empty or silent mono buffer; tones and noise bursts are added into it at given times in
 * seconds, and the buffer grows when one runs past its end. Before encoding, the loudest sample is
 * scaled to a fixed peak, so gains only balance the parts within one sound and don't set its final
 * loudness. Noise and random pitches use fixed seeds.
 */
#include "Sound.h"

#include <sndfile.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include "Files.h"
#include "Paint.h"

namespace resgen {

namespace {

constexpr int kRate = 44100;
using Buf = std::vector<float>;

// Note 69 is 440 Hz and 12 steps double the frequency, so 81 gives 880 Hz. Fractions are allowed
// and serve for small pitch slides.
double noteHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Deterministic white noise.
struct Noise {
    uint32_t s = 0x12345678;
    float next() {
        // The arithmetic wraps at 32 bits, and reading the result as signed scales it to the range
        // from -1 up to 1. A given seed repeats the same noise.
        s = s * 1664525u + 1013904223u;
        return float(int32_t(s) / 2147483648.0);
    }
};

// Adds a tone with an attack/decay envelope; shape 0 sine, 1 square-ish, 2 triangle, 3 bell (sine partials).
void tone(Buf& b, double start, double dur, double f0, double f1, double gain, int shape,
          double attack = 0.005, double decay = 0) {
    const int s0 = int(start * kRate), n = int(dur * kRate);
    // Grows the buffer with silence and keeps what it holds; samples are added below, so
    // overlapping sounds mix.
    if (int(b.size()) < s0 + n) b.resize(s0 + n, 0.f);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate, u = double(i) / n;
        // The pitch glides by equal ratios, so both frequencies must be above zero. From 320 to
        // 760 Hz the halfway point is about 493 Hz, not 540.
        const double f = f0 * std::pow(f1 / f0, u);
        // The phase is summed step by step, which keeps the wave continuous while the frequency
        // changes.
        phase += 2 * kPi * f / kRate;
        double v;
        switch (shape) {
            case 1:
                v = std::tanh(3 * std::sin(phase)) * 0.8;
                break;
            case 2:
                v = 2 / kPi * std::asin(std::sin(phase));
                break;
            case 3:
                // The upper partials lie slightly off 2 and 4 times the pitch and fade faster than
                // the base tone, which gives the metallic start of a bell.
                v = std::sin(phase) + 0.4 * std::sin(2.01 * phase) * std::exp(-t * 8) +
                    0.25 * std::sin(3.98 * phase) * std::exp(-t * 14);
                break;
            default:
                v = std::sin(phase);
        }
        double env = t < attack ? t / attack : 1.0;
        // A positive decay fades exponentially at that rate per second. Zero, the default, gives a
        // straight fall to silence over the whole length.
        env *= decay > 0 ? std::exp(-(t - attack) * decay) : (1 - u);
        env *= std::min(1.0, (n - i) / (0.004 * kRate));  // no click at the end
        b[s0 + i] += float(v * env * gain);
    }
}

// Band-limited noise burst: a one-pole low-pass from lo to hi cutoff.
void noise(Buf& b, double start, double dur, double gain, double cut0, double cut1, double decay,
           uint32_t seed, bool highpass = false) {
    const int s0 = int(start * kRate), n = int(dur * kRate);
    if (int(b.size()) < s0 + n) b.resize(s0 + n, 0.f);
    Noise nz;
    nz.s = seed;
    double lp = 0;
    for (int i = 0; i < n; ++i) {
        const double u = double(i) / n, t = double(i) / kRate;
        const double cut = cut0 * std::pow(cut1 / cut0, u);
        // Turns the cutoff into the share of the gap to the input that the filter closes per
        // sample: about 0.57 at 6000 Hz and 0.30 at 2500 Hz. A lower cutoff follows more slowly
        // and sounds duller.
        const double a = 1 - std::exp(-2 * kPi * cut / kRate);
        const double x = nz.next();
        lp += a * (x - lp);
        // Taking the low part away from the input leaves the high part.
        const double v = highpass ? x - lp : lp;
        double env = std::min(1.0, t / 0.002) * std::exp(-t * decay);
        env *= std::min(1.0, (n - i) / (0.004 * kRate));
        b[s0 + i] += float(v * env * gain);
    }
}

void normalise(Buf& b, double peak) {
    float m = 0;
    for (float v : b) m = std::max(m, std::fabs(v));
    // A silent buffer is left alone, which avoids a division by zero.
    if (m > 0)
        for (float& v : b) v = float(v / m * peak);
}

// Takes the buffer by value, since scaling it must not change the caller's samples.
void writeMp3(Output& out, const std::string& name, Buf b) {
    normalise(b, 0.85);
    // libsndfile writes to a file; use a private temporary one and hand the bytes to the output.
    char path[] = "/tmp/resgen-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    // Only the unique file made by mkstemp is needed here; libsndfile opens it again by its path.
    close(fd);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (!f) {
        unlink(path);
        throw std::runtime_error(std::string("mp3: ") + sf_strerror(nullptr));
    }
    double quality = 0.5;  // VBR quality: small files, clean enough for effects
    sf_command(f, SFC_SET_COMPRESSION_LEVEL, &quality, sizeof quality);
    sf_writef_float(f, b.data(), sf_count_t(b.size()));
    // Closing finishes the MP3 stream, so it must come before the file is read back.
    sf_close(f);
    std::string bytes, reason;
    const bool read = readRegularFile(path, bytes, &reason);
    // The file is removed before the result is checked, so a failed read leaves nothing behind
    // either.
    unlink(path);
    if (!read) throw std::runtime_error(std::string("mp3: cannot read ") + path + ": " + reason);
    out.write(name, bytes);
}

Buf chime(double n1, double n2) {
    Buf b;
    // The second note enters after 0.06 s while the first still sounds, and a faint sine an octave
    // higher brightens it.
    tone(b, 0, 0.12, noteHz(n1), noteHz(n1), 0.6, 3, 0.002, 18);
    tone(b, 0.06, 0.35, noteHz(n2), noteHz(n2), 0.7, 3, 0.002, 9);
    tone(b, 0.06, 0.3, noteHz(n2 + 12), noteHz(n2 + 12), 0.15, 0, 0.002, 14);
    return b;
}

// The looping tune: 16 bars at 128 beats a minute (30 s), I-V-vi-IV with bass, pluck lead and drums.
Buf tune() {
    const double beat = 60.0 / 128;
    const int bars = 16;
    // 64 beats of 0.46875 s make 30 s, or 1323000 samples.
    Buf b(size_t(bars * 4 * beat * kRate), 0.f);
    const int roots[4] = {48, 43, 45, 41};  // C G A F
    const int chordTones[4][3] = {{0, 4, 7}, {0, 4, 7}, {0, 3, 7}, {0, 4, 7}};
    // Lead melody per two bars (scale degrees in C major, -1 rests), eighth notes.
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    const int phrases[4][16] = {
        {4, -1, 4, 5, 7, -1, 5, 4, 2, -1, 4, -1, 1, 2, 0, -1},
        {4, 5, 7, -1, 8, 7, 5, 4, 5, -1, 4, 2, 4, -1, -1, -1},
        {7, -1, 7, 8, 9, -1, 8, 7, 5, -1, 7, -1, 4, 5, 2, -1},
        {4, 5, 4, 2, 1, -1, 2, 4, 0, -1, -1, 2, 0, -1, -1, -1},
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int chord = bar % 4;
        const double t0 = bar * 4 * beat;
        const int root = roots[chord];
        // Bass: root on 1 and 3, fifth on the off-beats.
        for (int q = 0; q < 8; ++q) {
            // Eighth notes alternate between the root an octave down and its fifth: 36 and 43 in
            // the first bar.
            const int n = root - 12 + ((q % 2) ? 7 : 0);
            tone(b, t0 + q * beat / 2, beat / 2 * 0.9, noteHz(n), noteHz(n), 0.32, 2, 0.004, 5);
        }
        // Pad-like arpeggio in sixteenths.
        if (bar >= 2) {
            for (int s = 0; s < 16; ++s) {
                // Climbs the three chord tones, then repeats them an octave higher. Bar 2, with
                // root 45 and a minor chord, starts 57, 60, 64, 69, 72, 76.
                const int n = root + 12 + chordTones[chord][s % 3] + (s % 6 >= 3 ? 12 : 0);
                tone(b, t0 + s * beat / 4, beat / 4, noteHz(n), noteHz(n), 0.07, 0, 0.003, 16);
            }
        }
        // Lead from bar 4 on.
        if (bar >= 4) {
            const int* ph = phrases[((bar - 4) / 2) % 4];
            for (int e = 0; e < 8; ++e) {
                // A phrase spans two bars, and odd bars read its second half. In bar 7 the third
                // eighth is entry 10 of the second phrase, degree 4, which is 7 steps above 72 and
                // so note 79.
                const int d = ph[(bar % 2) * 8 + e];
                if (d < 0) continue;
                const int n = 72 + scale[d];
                tone(b, t0 + e * beat / 2, beat / 2 * 0.95, noteHz(n), noteHz(n), 0.2, 1, 0.004, 6);
                tone(b, t0 + e * beat / 2, beat / 2 * 0.95, noteHz(n + 12), noteHz(n + 12), 0.05, 3, 0.004,
                     9);
            }
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, hats on eighths.
        for (int q = 0; q < 4; ++q) {
            const double t = t0 + q * beat;
            if (q % 2 == 0) tone(b, t, 0.18, 150, 45, 0.7, 0, 0.001, 20);
            // Bar and beat go into the seed so that the hits don't repeat the same noise.
            if (q % 2 == 1 && bar >= 1) noise(b, t, 0.16, 0.35, 6000, 2500, 22, 77u + bar * 4 + q);
            if (bar >= 1) {
                noise(b, t, 0.04, 0.12, 9000, 9000, 80, 991u + bar * 8 + q, true);
                noise(b, t + beat / 2, 0.03, 0.08, 9000, 9000, 90, 1777u + bar * 8 + q, true);
            }
        }
    }
    b.resize(size_t(bars * 4 * beat * kRate));  // exact loop length: tails are cut at the seam
    return b;
}

}  // namespace

void writeSounds(Output& out) {
    writeMp3(out, "jewel.mp3", chime(83, 88));
    writeMp3(out, "jewel1.mp3", chime(86, 91));
    {
        Buf b;
        const int notes[] = {84, 88, 91, 96};
        for (int i = 0; i < 4; ++i)
            tone(b, i * 0.045, 0.3, noteHz(notes[i]), noteHz(notes[i]), 0.5, 3, 0.002, 12);
        writeMp3(out, "jewel2.mp3", b);
    }
    {
        Buf b;
        noise(b, 0, 0.35, 0.9, 8000, 3000, 10, 5u, true);
        Rng rng(42);
        // Nine short pings at random pitches, 45 ms apart, ring over the burst of high noise.
        for (int i = 0; i < 9; ++i) {
            const double f = rng.range(2500, 6000);
            tone(b, 0.02 + i * 0.045, 0.25, f, f * 0.98, 0.25, 3, 0.001, 25);
        }
        writeMp3(out, "broken.mp3", b);
    }
    {
        Buf b;
        noise(b, 0, 0.05, 0.6, 5000, 2000, 60, 9u);
        tone(b, 0.04, 0.5, noteHz(88), noteHz(88), 0.5, 3, 0.002, 7);
        tone(b, 0.04, 0.5, noteHz(92), noteHz(92), 0.35, 3, 0.002, 7);
        tone(b, 0.1, 0.45, noteHz(95), noteHz(95), 0.3, 3, 0.002, 8);
        writeMp3(out, "buy.mp3", b);
    }
    {
        Buf b;
        tone(b, 0, 0.35, 110, 160, 0.25, 1, 0.02, 4);
        noise(b, 0, 0.3, 0.2, 800, 1500, 6, 11u);
        const int notes[] = {72, 76, 79, 84, 88, 91};
        // The rising notes begin at 0.3 s, just as the noise ends, and overlap because each lasts
        // 0.6 s.
        for (int i = 0; i < 6; ++i)
            tone(b, 0.3 + i * 0.08, 0.6, noteHz(notes[i]), noteHz(notes[i]), 0.4, 3, 0.003, 6);
        writeMp3(out, "openBox.mp3", b);
    }
    {
        Buf b;
        // With no decay given, the rising tone fades in a straight line over its 0.2 s.
        tone(b, 0, 0.2, 320, 760, 0.5, 1, 0.005);
        noise(b, 0, 0.22, 0.25, 1500, 4000, 12, 21u);
        writeMp3(out, "jump.mp3", b);
    }
    {
        Buf b;
        tone(b, 0, 0.12, 480, 900, 0.45, 1, 0.004);
        tone(b, 0.09, 0.16, 620, 1250, 0.45, 1, 0.004);
        noise(b, 0, 0.25, 0.22, 2500, 6000, 10, 23u);
        writeMp3(out, "jump2.mp3", b);
    }
    {
        Buf b;
        tone(b, 0, 0.3, 700, 90, 0.55, 1, 0.002);
        noise(b, 0, 0.3, 0.45, 3000, 400, 12, 31u);
        writeMp3(out, "enemyDied.mp3", b);
    }
    {
        Buf b;
        tone(b, 0, 0.3, 180, 60, 0.8, 0, 0.001, 10);
        tone(b, 0, 0.25, 95, 80, 0.3, 1, 0.002, 12);
        noise(b, 0, 0.2, 0.5, 1200, 300, 18, 37u);
        writeMp3(out, "hinderHurt.mp3", b);
    }
    {
        Buf b;
        const int notes[] = {72, 76, 79, 84, 88};
        for (int i = 0; i < 5; ++i)
            tone(b, i * 0.09, 0.5, noteHz(notes[i]), noteHz(notes[i]), 0.45, 3, 0.003, 6);
        tone(b, 0, 0.9, noteHz(60), noteHz(60), 0.2, 2, 0.05);
        writeMp3(out, "addLife.mp3", b);
    }
    {
        Buf b;
        tone(b, 0, 0.5, 90, 35, 1.0, 0, 0.001, 7);
        noise(b, 0, 0.45, 0.5, 600, 150, 8, 41u);
        writeMp3(out, "bigLoad.mp3", b);
    }
    {
        Buf b;
        tone(b, 0, 0.07, 1300, 900, 0.6, 0, 0.001, 40);
        tone(b, 0, 0.05, 2600, 1800, 0.15, 0, 0.001, 60);
        writeMp3(out, "menu.mp3", b);
    }
    {
        Buf b;
        const double notes[][3] = {{72, 0, 0.14},   {76, 0.14, 0.14}, {79, 0.28, 0.14},
                                   {84, 0.42, 0.3}, {79, 0.74, 0.12}, {84, 0.88, 0.9}};
        // Rows hold note, start and length. The extra 0.1 s lets a note ring into the next; the
        // last one starts at 0.88 s together with the chord and noise below.
        for (auto& n : notes) {
            tone(b, n[1], n[2] + 0.1, noteHz(n[0]), noteHz(n[0]), 0.35, 1, 0.005, 3);
            tone(b, n[1], n[2] + 0.1, noteHz(n[0] - 12), noteHz(n[0] - 12), 0.25, 2, 0.005, 3);
        }
        tone(b, 0.88, 1.0, noteHz(76), noteHz(76), 0.2, 3, 0.005, 3);
        tone(b, 0.88, 1.0, noteHz(79), noteHz(79), 0.2, 3, 0.005, 3);
        noise(b, 0.88, 0.8, 0.15, 8000, 4000, 4, 51u, true);
        writeMp3(out, "win.mp3", b);
    }
    {
        Buf b;
        const double notes[][3] = {{67, 0, 0.3}, {66, 0.32, 0.3}, {65, 0.64, 0.3}, {64, 0.96, 0.8}};
        for (auto& n : notes) {
            // The notes step down by semitones and each sags a little; the last, 64, slides 0.6 of
            // a semitone instead of 0.15.
            tone(b, n[1], n[2], noteHz(n[0]), noteHz(n[0] - (n[0] == 64 ? 0.6 : 0.15)), 0.45, 1, 0.02, 2);
            tone(b, n[1], n[2], noteHz(n[0] - 12), noteHz(n[0] - 12.3), 0.3, 2, 0.02, 2);
        }
        writeMp3(out, "lose.mp3", b);
    }
    writeMp3(out, "background.mp3", tune());
}

}  // namespace resgen
