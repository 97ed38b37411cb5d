// Offline rendering: no device and no waiting. The program's clock is the rendered audio
// itself: a clock read that would wait for the next hundredth, or a key test that finds no
// key, renders that much audio instead, so a run of hours is written in seconds with every
// hold exactly as long as it would be live.
//
// The program's thread only moves the speaker's model on, keeping the steps of its level;
// stretches of them go to threads of the render's own, which work out their samples side by
// side and hand them to the recording in the order they come. The render's time is the
// model's. Everything rendered has reached the recording once the render is destroyed.
#ifndef WAVOR_HOST_OFFLINE_RENDER_H
#define WAVOR_HOST_OFFLINE_RENDER_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/sound_stretch.h"

class PcSpeaker;
class RecordingWriter;

class OfflineRender {
public:
    OfflineRender(PcSpeaker& speaker, RecordingWriter& recording);
    ~OfflineRender();
    OfflineRender(const OfflineRender&) = delete;
    OfflineRender& operator=(const OfflineRender&) = delete;

    // The render's time: the audio rendered so far.
    int64_t now_ns() const;
    // Renders until the render's time has reached `deadline_ns`. False when the recording
    // cannot take any more.
    bool render_until_ns(int64_t deadline_ns);
    // The recording starts at this frame (the tone's first); until it is set, nothing is
    // recorded.
    void record_from_frame(uint64_t frame) { record_from_ = frame; }

private:
    // A stretch handed over, with where the recording began when it was.
    struct Handed {
        SoundStretch stretch;
        uint64_t end_clock = 0;
        uint64_t record_from = UINT64_MAX;
    };
    void hand_over();          // the stretch rendered so far, to the workers
    void work(size_t worker);  // a worker's thread: every WORKERS-th stretch from `worker` on
    // A thread that sleeps until a change it waits for, and the one that makes the change
    // wakes it only where it sleeps.
    struct Sleeper {
        std::atomic<bool> asleep{false};
        std::condition_variable wake;
    };
    template <class Done>
    void sleep_until(Sleeper& sleeper, Done done);
    void wake(Sleeper& sleeper);

    PcSpeaker& speaker_;
    RecordingWriter& recording_;
    uint64_t record_from_ = UINT64_MAX;
    SoundStretch rendering_;  // the program's thread's: the stretch being rendered
    // Stretch n waits in handed_[n % size]; its worker takes it once `ready_` (the count
    // handed over) is past n, and records it once `recorded_` has reached n (all before it
    // are in the recording).
    std::vector<Handed> handed_;
    uint64_t handed_count_ = 0;  // the program's thread's
    std::atomic<uint64_t> ready_{0};
    std::atomic<uint64_t> recorded_{0};
    std::mutex lock_;
    Sleeper renderer_;                     // the program's thread, waiting for room
    std::vector<Sleeper> workers_asleep_;  // each worker, waiting for its next stretch
    std::vector<Sleeper> turns_asleep_;    // ... or for its turn to record it
    std::vector<std::thread> workers_;
};

#endif
