// pc/'s emulated PC speaker (timer channel 2, port 61h, the band-limited renderer) as a
// WebAssembly module for the page's audio worklet: port writes at timer clocks in, samples out.
#include <stdint.h>

#include "platform.h"
#include "pc/pc_speaker.h"

// A broken contract in the speaker, named to the page by the worklet.
extern "C" void __attribute__((import_module("worklet"), import_name("contract_broken")))
worklet_contract_broken(const char* file, int line, const char* condition, const char* reason);

namespace {

const size_t MAX_FRAMES = 4096;  // the most frames one render() call gives
PcSpeaker* speaker = nullptr;
float samples[MAX_FRAMES];

}  // namespace

#define EXPORT(name) __attribute__((export_name(#name))) name

extern "C" {

// A fresh speaker at `sample_rate`, silent, port 61h clear.
void EXPORT(speaker_start)(uint32_t sample_rate) {
    delete speaker;
    speaker = new PcSpeaker(sample_rate);
}

// A port write at timer clock `clock` (a whole number below 2^53, from the worklet's double).
void EXPORT(speaker_port_write)(uint32_t port, uint32_t value, double clock) {
    speaker->port_write((uint16_t)port, (uint8_t)value, (uint64_t)clock);
}

double EXPORT(speaker_rendered_clock)(void) { return (double)speaker->rendered_clock(); }

// Renders the next `frames` samples (at most MAX_FRAMES) and returns where they are.
float* EXPORT(speaker_render)(uint32_t frames) {
    if (frames > MAX_FRAMES) frames = MAX_FRAMES;
    speaker->render(samples, frames);
    return samples;
}

void contract_broken(const char* file, int line, const char* condition, const char* reason) {
    worklet_contract_broken(file, line, condition, reason);
    __builtin_trap();
}

}  // extern "C"
