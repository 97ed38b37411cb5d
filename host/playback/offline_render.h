// Offline rendering: no device and no waiting. The program's clock is the rendered audio
// itself: a clock read that would wait for the next hundredth, or a key test that finds no
// key, renders that much audio into the recording instead, so a run of hours is written in
// seconds with every hold exactly as long as it would be live.
#ifndef WAVOR_HOST_OFFLINE_RENDER_H
#define WAVOR_HOST_OFFLINE_RENDER_H

#include <stdint.h>

#include <vector>

class PcSpeaker;
class RecordingWriter;

class OfflineRender {
public:
    OfflineRender(PcSpeaker& speaker, RecordingWriter& recording);

    // The render's time: the audio rendered so far.
    int64_t now_ns() const;
    // Renders until the render's time has reached `deadline_ns`. False when the recording
    // cannot take any more.
    bool render_until_ns(int64_t deadline_ns);
    // The recording starts at this frame (the tone's first); until it is set, nothing is
    // recorded.
    void record_from_frame(uint64_t frame) { record_from_ = frame; }

private:
    PcSpeaker& speaker_;
    RecordingWriter& recording_;
    std::vector<float> buffer_;
    uint64_t record_from_ = UINT64_MAX;
};

#endif
