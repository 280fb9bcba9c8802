/*
 * Synthesises cue sounds as float samples and packs them into a 16-bit mono WAV. Cues are built by
 * adding notes into one buffer, and wav scales the sum by its peak, so gains mainly set the
 * balance within a cue.
 */
#include "sound.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr int rate = 44100;

// At bright 1 this is the first three terms of a square wave's series, scaled by 0.8.
double tone(double phase, double bright)
{
    const double s = std::sin(phase);
    // A few odd harmonics make it brighter.
    return (1 - bright) * s + bright * (s + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5) * 0.8;
}

void addNote(std::vector<float> &out, double start, double length, double frequency, double bright, double gain)
{
    const size_t first = size_t(start * rate);
    const size_t count = size_t(length * rate);
    // The buffer grows only when needed, and samples are added, so overlapping notes mix. The
    // start must not be negative.
    if (out.size() < first + count)
        out.resize(first + count, 0.f);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        // The 5 ms rise avoids a click; the decay reaches about 5% at the end, whatever the
        // length.
        const double envelope = std::min(1.0, t * 200) * std::exp(-3.0 * t / length);
        out[first + i] += float(gain * envelope * tone(2 * M_PI * frequency * t, bright));
    }
}

} // namespace

std::vector<float> timerCue(const Voice &voice)
{
    // Four ticks, then a higher beep: the last seconds of a countdown.
    std::vector<float> out;
    for (int i = 0; i < 4; ++i)
        addNote(out, i * 0.5, 0.06, voice.pitch * 2, voice.bright, 0.6);
    addNote(out, 2.0, 0.45, voice.pitch * 3, voice.bright, 0.5);
    return out;
}

std::vector<float> wheelCue(const Voice &voice, double seconds)
{
    // A whirr under a ratchet whose clicks slow down as the wheel comes to rest.
    std::vector<float> out(size_t(seconds * rate), 0.f);
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        const double speed = 1 - t / seconds;
        // Accumulating phase keeps the wave continuous while the frequency falls from 1.5 to 0.5
        // times the pitch.
        phase += 2 * M_PI * voice.pitch * (0.5 + speed) / rate;
        out[i] += float(0.15 * speed * tone(phase, 0.3) * (0.6 + 0.4 * std::sin(2 * M_PI * 7 * speed * t)));
    }
    double t = 0;
    // The margin exceeds the 0.03 s click, so clicks never lengthen the cue.
    while (t < seconds - 0.05) {
        addNote(out, t, 0.03, voice.pitch * 4, voice.bright, 0.35);
        const double speed = 1 - t / seconds;
        // Gaps grow from 0.04 s towards 0.34 s; halfway the gap is 0.115 s.
        t += 0.04 + 0.3 * (1 - speed) * (1 - speed);
    }
    return out;
}

std::vector<float> winCue(const Voice &voice)
{
    // A short fanfare: a rising major arpeggio and a held chord.
    std::vector<float> out;
    const double steps[] = {1.0, 1.26, 1.5, 2.0};
    for (int i = 0; i < 4; ++i)
        addNote(out, i * 0.14, 0.25, voice.pitch * steps[i], voice.bright, 0.35);
    for (double step : {1.0, 1.26, 1.5, 2.0})
        addNote(out, 0.6, 1.1, voice.pitch * step, voice.bright, 0.18);
    return out;
}

QByteArray wav(const std::vector<float> &samples)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // WAV fields are little-endian, while QDataStream defaults to big-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataSize = quint32(samples.size() * 2);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    // The floor prevents division by zero on silence.
    float peak = 0.01f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    for (float s : samples)
        out << qint16(std::lround(s / peak * 0.8 * 32767));
    return bytes;
}

} // namespace assetgen
