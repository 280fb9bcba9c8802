#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Synthesised cue sounds, 44.1 kHz mono.
namespace assetgen {

struct Voice {
    double pitch;  // base frequency in Hz
    double bright; // 0 (soft sine) to 1 (bright square-ish)
};

std::vector<float> timerCue(const Voice &voice);
std::vector<float> wheelCue(const Voice &voice, double seconds);
std::vector<float> winCue(const Voice &voice);
QByteArray wav(const std::vector<float> &samples);

} // namespace assetgen
