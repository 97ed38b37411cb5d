#include "playback/pipewire_output.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <atomic>
#include <vector>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include "playback/audio_driver.h"

struct PipewireOutput::Listeners {
    PipewireOutput* owner = nullptr;
    pw_thread_loop* loop = nullptr;
    spa_hook core{};
    spa_hook registry{};
    spa_hook stream{};
    // The server's sinks (description, node name), as the registry lists them.
    std::vector<std::pair<std::string, std::string>> sinks;
    int sync_seq = -1;
    bool synced = false;
    bool core_failed = false;
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    std::string stream_error;
    // The connection or the stream broke: written on the loop's thread, read on any.
    std::atomic<bool> lost{false};
};

namespace {

using Listeners = PipewireOutput::Listeners;

// How long the server is given to list its sinks and to take the stream.
const int SERVER_WAIT_S = 2;

void on_core_done(void* data, uint32_t id, int seq) {
    auto* l = static_cast<Listeners*>(data);
    if (id == PW_ID_CORE && seq == l->sync_seq) l->synced = true;
    pw_thread_loop_signal(l->loop, false);
}

void on_core_error(void* data, uint32_t id, int, int, const char*) {
    auto* l = static_cast<Listeners*>(data);
    if (id == PW_ID_CORE) {
        l->core_failed = true;
        l->lost.store(true, std::memory_order_release);
    }
    pw_thread_loop_signal(l->loop, false);
}

// The sinks SDL lists as output devices: Audio/Sink nodes with a description and a name.
void on_global(void* data, uint32_t, uint32_t, const char* type, uint32_t, const spa_dict* props) {
    auto* l = static_cast<Listeners*>(data);
    if (props == nullptr || strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
    const char* media_class = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
    const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
    const char* node_name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
    if (media_class == nullptr || strcmp(media_class, "Audio/Sink") != 0 ||
        description == nullptr || node_name == nullptr)
        return;
    l->sinks.emplace_back(description, node_name);
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* l = static_cast<Listeners*>(data);
    l->state = state;
    if (error != nullptr) l->stream_error = error;
    if (state == PW_STREAM_STATE_ERROR) l->lost.store(true, std::memory_order_release);
    pw_thread_loop_signal(l->loop, false);
}

// Runs on the data thread, in real time: it takes the buffer PipeWire offers, has it filled
// and hands it back. Nothing here waits (the fill is LiveOutput's, which does not either).
void on_process(void* data) {
    auto* l = static_cast<Listeners*>(data);
    l->owner->process();
}

const pw_core_events CORE_EVENTS = [] {
    pw_core_events e = {};
    e.version = PW_VERSION_CORE_EVENTS;
    e.done = on_core_done;
    e.error = on_core_error;
    return e;
}();

const pw_registry_events REGISTRY_EVENTS = [] {
    pw_registry_events e = {};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global = on_global;
    return e;
}();

// The thread loop locked while this is alive.
class LoopLocked {
public:
    explicit LoopLocked(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~LoopLocked() { pw_thread_loop_unlock(loop_); }
    LoopLocked(const LoopLocked&) = delete;
    LoopLocked& operator=(const LoopLocked&) = delete;

private:
    pw_thread_loop* loop_;
};

const pw_stream_events STREAM_EVENTS = [] {
    pw_stream_events e = {};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = on_state_changed;
    e.process = on_process;
    return e;
}();

}  // namespace

bool PipewireOutput::wanted() {
    const char* chosen = getenv("SDL_AUDIODRIVER");
    return chosen == nullptr || *chosen == '\0' || strcasecmp(chosen, "pipewire") == 0;
}

PipewireOutput::PipewireOutput() = default;
PipewireOutput::~PipewireOutput() { close(); }

void PipewireOutput::process() {
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
    if (buffer == nullptr) return;
    spa_data& d = buffer->buffer->datas[0];
    if (d.data != nullptr) {
        uint32_t frames = d.maxsize / sizeof(float);
        // What the graph asks for this cycle (one period), never more than the buffer holds.
        uint64_t requested = knows_requested_ ? buffer->requested : 0;
        uint32_t asked = requested > 0 ? (uint32_t)requested : period_frames_;
        if (asked < frames) frames = asked;
        fill_(user_, static_cast<float*>(d.data), frames);
        d.chunk->offset = 0;
        d.chunk->stride = sizeof(float);
        d.chunk->size = frames * sizeof(float);
    }
    pw_stream_queue_buffer(stream_, buffer);
}

AudioSink::Opened PipewireOutput::open(const SinkRequest& request, SinkFigures& figures,
                                       std::string& error) {
    if (!wanted()) return Opened::Absent;
    fill_ = request.fill;
    user_ = request.user;
    // Whatever a connection that did not get through had made is undone in one place.
    Opened opened = connect(request.name, request.rate, request.period_frames, error);
    if (opened != Opened::Yes) {
        close();
        return opened;
    }
    figures.rate = request.rate;
    figures.buffer_frames = request.period_frames;
    figures.device = true;
    figures.real_time = true;
    figures.runs_real_time = true;
    return Opened::Yes;
}

AudioSink::Opened PipewireOutput::connect(const std::string& name, uint32_t rate,
                                          uint32_t period_frames, std::string& error) {
    period_frames_ = period_frames;
    pw_init(nullptr, nullptr);
    // The buffer's `requested` field is there from 0.3.49 on (the package takes any 0.3).
    unsigned major = 0, minor = 0, micro = 0;
    sscanf(pw_get_library_version(), "%u.%u.%u", &major, &minor, &micro);
    knows_requested_ = major > 0 || minor > 3 || (minor == 3 && micro >= 49);
    listeners_ = std::make_unique<Listeners>();
    listeners_->owner = this;
    // PipeWire's threads (the loop's, the real-time data thread) leave signals to the main thread.
    SignalsBlockedForNewThreads blocked;
    loop_ = pw_thread_loop_new("wavor-pipewire", nullptr);
    if (loop_ == nullptr) return Opened::Absent;
    listeners_->loop = loop_;
    // client-rt.conf: the data thread made real-time, as for PipeWire's own players.
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_),
                              pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (context_ == nullptr || pw_thread_loop_start(loop_) != 0) return Opened::Absent;
    LoopLocked locked(loop_);
    core_ = pw_context_connect(context_, nullptr, 0);
    if (core_ == nullptr) return Opened::Absent;
    pw_core_add_listener(core_, &listeners_->core, &CORE_EVENTS, listeners_.get());

    // The sinks, to find the one named.
    pw_registry* registry = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(registry, &listeners_->registry, &REGISTRY_EVENTS, listeners_.get());
    listeners_->sync_seq = pw_core_sync(core_, PW_ID_CORE, 0);
    while (!listeners_->synced && !listeners_->core_failed) {
        if (pw_thread_loop_timed_wait(loop_, SERVER_WAIT_S) != 0) break;
    }
    spa_hook_remove(&listeners_->registry);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    if (!listeners_->synced) return Opened::Absent;
    std::string target;
    if (!name.empty()) {
        for (const auto& sink : listeners_->sinks) {
            if (sink.first == name) {
                target = sink.second;
                break;
            }
        }
        if (target.empty()) return Opened::NoSuchName;
    }

    pw_properties* props =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                          PW_KEY_MEDIA_ROLE, "Music", PW_KEY_APP_NAME, "wavor", PW_KEY_NODE_NAME,
                          "wavor", PW_KEY_MEDIA_NAME, "PC speaker", nullptr);
    // One period a cycle, at the speaker's own rate (PipeWire resamples for the sink).
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", period_frames, rate);
    pw_properties_setf(props, PW_KEY_NODE_RATE, "1/%u", rate);
    if (!target.empty()) pw_properties_set(props, PW_KEY_TARGET_OBJECT, target.c_str());
    stream_ = pw_stream_new(core_, "PC speaker", props);
    if (stream_ == nullptr) {
        error = "PipeWire refused the stream";
        return Opened::Failed;
    }
    pw_stream_add_listener(stream_, &listeners_->stream, &STREAM_EVENTS, listeners_.get());

    uint8_t pod_space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(pod_space, sizeof(pod_space));
    spa_audio_info_raw info = {};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = rate;
    info.channels = 1;
    info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    int connected =
        pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          (pw_stream_flags)(PW_STREAM_FLAG_AUTOCONNECT |
                                            PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS),
                          params, 1);
    // Ready once the server has taken the stream (it goes on to play when linked).
    while (connected == 0 && listeners_->state == PW_STREAM_STATE_UNCONNECTED) {
        if (pw_thread_loop_timed_wait(loop_, SERVER_WAIT_S) != 0) break;
    }
    while (connected == 0 && listeners_->state == PW_STREAM_STATE_CONNECTING) {
        if (pw_thread_loop_timed_wait(loop_, SERVER_WAIT_S) != 0) break;
    }
    bool ready = connected == 0 && (listeners_->state == PW_STREAM_STATE_PAUSED ||
                                    listeners_->state == PW_STREAM_STATE_STREAMING);
    if (!ready) {
        error = listeners_->stream_error.empty() ? "PipeWire did not take the stream"
                                                 : listeners_->stream_error;
        return Opened::Failed;
    }
    return Opened::Yes;
}

bool PipewireOutput::lost() const {
    return listeners_ != nullptr && listeners_->lost.load(std::memory_order_acquire);
}

void PipewireOutput::set_active(bool active) {
    if (stream_ == nullptr) return;
    LoopLocked locked(loop_);
    pw_stream_set_active(stream_, active);
}

void PipewireOutput::close() {
    if (loop_ != nullptr) pw_thread_loop_lock(loop_);
    // Disconnecting takes the stream off the data thread: no process callback after it.
    if (stream_ != nullptr) {
        pw_stream_disconnect(stream_);
        pw_stream_destroy(stream_);
        stream_ = nullptr;
    }
    if (core_ != nullptr) {
        pw_core_disconnect(core_);
        core_ = nullptr;
    }
    if (loop_ != nullptr) {
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_stop(loop_);
    }
    if (context_ != nullptr) {
        pw_context_destroy(context_);
        context_ = nullptr;
    }
    if (loop_ != nullptr) {
        pw_thread_loop_destroy(loop_);
        loop_ = nullptr;
    }
    listeners_.reset();
}
