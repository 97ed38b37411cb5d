// Where the live speaker's samples go: a device that asks for a buffer each period and has it
// filled by a callback, or a clock that asks in the same way when there is no device. Each
// backend is one implementation; LiveOutput tries them in order and talks to whichever
// opened through this interface alone.
#ifndef WAVOR_HOST_AUDIO_SINK_H
#define WAVOR_HOST_AUDIO_SINK_H

#include <stdint.h>

#include <memory>
#include <string>

// What a sink is asked to open.
struct SinkRequest {
    std::string name;        // the device's name; empty: the default one
    uint32_t rate;           // frames a second, mono floats
    uint32_t period_frames;  // frames asked for at a time
    // Called for each buffer, on the sink's own thread: `frames` mono floats to fill.
    void (*fill)(void* user, float* out, uint32_t frames);
    void* user;
};

// What the sink opened turned out to be.
struct SinkFigures {
    uint32_t rate = 0;            // the device's own rate (its driver converts)
    uint32_t buffer_frames = 0;   // the frames it asks for at a time; 0: no device
    bool device = false;          // a device plays it (not only a clock)
    bool real_time = false;       // it asks in real time: a late call means it ran dry
    bool runs_real_time = false;  // its callback's thread is real-time already, at its own priority
};

class AudioSink {
public:
    // Absent: not to be had here, the next sink is tried. NoSuchName: no device has the name
    // asked for. Failed: there is a driver but no device plays (why in the error); only a
    // sink that is no device is tried after it.
    enum class Opened { Yes, Absent, NoSuchName, Failed };

    virtual ~AudioSink() = default;
    // Opened, the callback may already be called (it is to give silence until the tone).
    virtual Opened open(const SinkRequest& request, SinkFigures& figures, std::string& error) = 0;
    // The tone begins.
    virtual void start() = 0;
    // No callbacks while paused (the process stopped by Ctrl-Z), then again.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // No callback runs once it returns. Repeatable.
    virtual void close() = 0;
    // The device has gone away (the sound server ended, the device unplugged): no more
    // callbacks are to be counted on. Safe from any thread.
    virtual bool lost() const { return false; }
    // A new sink of the same kind, to open the same device again once it is back (the sound
    // server started again); null for a sink that is never lost.
    virtual std::unique_ptr<AudioSink> again() const { return nullptr; }
};

#endif
