// Measurements on rendered or recorded sound: a tone's frequency, the energy it has away from
// its harmonics, the amplitude of one component. Shared by the host tests and the benchmarks.
#ifndef WAVOR_TESTS_AUDIO_MEASURE_H
#define WAVOR_TESTS_AUDIO_MEASURE_H

#include <stddef.h>

#include <vector>

// Positions (in samples, interpolated between the two samples around it) of the rising zero
// crossings of `samples`. A crossing counts only after the signal has been below
// -`hysteresis` since the previous one, so ringing near zero is not taken for a period.
std::vector<double> rising_crossings(const float* samples, size_t count, double hysteresis);

// The frequency in Hz of a periodic signal: a least-squares line through its rising zero
// crossings (crossing time against period number). Hysteresis: a quarter of the signal's RMS.
// Returns 0 when fewer than three crossings are found.
double measure_frequency(const float* samples, size_t count, double sample_rate);

// The frequency in Hz of a band-limited square wave from the centres of its rising edges: each
// edge's steps (sample to sample) weighed by their position over `half_width` samples either
// side of its crossing. A symmetric band-limited edge's centre comes out exact wherever it falls
// between samples, so a few periods measure to well within a ppm, where interpolated zero
// crossings vary with the edges' sub-sample phase. Returns 0 when fewer than three edges lie
// wholly within `samples`.
double measure_edge_frequency(const float* samples, size_t count, double sample_rate,
                              size_t half_width = 32);

// Energy away from the harmonics of `fundamental_hz` (DC counts as harmonic 0) relative to the
// energy of the fundamental, in dB. Measured on the longest power-of-two stretch at the end of
// `samples` under a 7-term Blackman-Harris window (sidelobes below -180 dB); each harmonic owns
// the bins within `guard_hz` of it (at least the window's main lobe).
double non_harmonic_db(const float* samples, size_t count, double sample_rate,
                       double fundamental_hz, double guard_hz = 2.0);

// Amplitude (peak) of the sinusoid at `hz` in `samples`, from a Hann-windowed DFT at that
// frequency.
double amplitude_at(const float* samples, size_t count, double sample_rate, double hz);

#endif
