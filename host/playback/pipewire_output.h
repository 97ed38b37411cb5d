// The sound played through libpipewire directly, not through SDL: a playback stream whose
// process callback runs on PipeWire's real-time data thread and fills the buffer there, as
// native PipeWire players (pw-play) do.
// (SDL's PipeWire driver runs the callback on a thread of its own instead, which the data
// thread must wake every period: more CPU for the same sound.)
//
// Used when SDL would choose its PipeWire driver (SDL_AUDIODRIVER unset or "pipewire") and a
// PipeWire server answers; SDL plays in every other case. The devices have the names SDL
// gives them (each sink's description), so --list-devices and --device are the same either way.
#ifndef WAVOR_HOST_PIPEWIRE_OUTPUT_H
#define WAVOR_HOST_PIPEWIRE_OUTPUT_H

#include <stdint.h>

#include <memory>
#include <string>

#include "playback/audio_sink.h"

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;

class PipewireOutput : public AudioSink {
public:
    PipewireOutput();
    ~PipewireOutput() override;
    PipewireOutput(const PipewireOutput&) = delete;
    PipewireOutput& operator=(const PipewireOutput&) = delete;

    // Connects a stream of mono floats at the request's rate, a period at a time, to the sink
    // whose description is the name asked for (empty: the default sink). Absent: the user
    // chose another driver, or no PipeWire server answers; NoSuchName: it has no such sink;
    // Failed: the stream did not start (why in `error`).
    Opened open(const SinkRequest& request, SinkFigures& figures, std::string& error) override;
    void start() override {}
    // Stops and restarts the callbacks.
    void pause() override { set_active(false); }
    void resume() override { set_active(true); }
    // Disconnects; no callback runs once it returns. Repeatable.
    void close() override;
    // The server has gone, or the stream has failed.
    bool lost() const override;
    std::unique_ptr<AudioSink> again() const override { return std::make_unique<PipewireOutput>(); }

    // The data thread's work each cycle: a buffer taken, filled and handed back.
    void process();
    // What PipeWire's callbacks see (the server's answers, the stream's state).
    struct Listeners;

private:
    // The user has left the driver to wavor or named PipeWire's.
    static bool wanted();
    // What open() does; one that fails leaves its pieces for close().
    Opened connect(const std::string& name, uint32_t rate, uint32_t period_frames,
                   std::string& error);
    void set_active(bool active);

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    std::unique_ptr<Listeners> listeners_;
    void (*fill_)(void* user, float* out, uint32_t frames) = nullptr;
    void* user_ = nullptr;
    uint32_t period_frames_ = 0;
    bool knows_requested_ = false;
};

#endif
