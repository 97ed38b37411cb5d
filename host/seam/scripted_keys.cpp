#include "seam/scripted_keys.h"

#include "playback/sound.h"
#include "base/time_units.h"
#include "run/run_settings.h"
#include "seam/render_progress.h"

namespace {

const uint8_t ENTER = 13;

int64_t duration_ns = 0;
bool answer_pages = false;
bool esc_given = false;

bool pages_answered_here(void) { return answer_pages && sound_tone_start_ns() < 0; }

bool esc_due(void) {
    if (duration_ns <= 0) return false;
    return sound_tone_sounded_ns() >= duration_ns;
}

}  // namespace

void scripted_keys_begin(int64_t duration, bool answer) {
    duration_ns = duration;
    answer_pages = answer;
}

bool scripted_key_test(bool at_once, bool* waiting) {
    if (esc_due()) {
        *waiting = !esc_given;
        return true;
    }
    if (!sound_renders_offline()) {
        if (!pages_answered_here()) return false;
        *waiting = false;
        return true;
    }
    *waiting = false;
    int64_t start = sound_tone_start_ns();
    // Before the tone nothing waits on time; in it, an idle key test lets a hundredth pass
    // (or what is left of --duration, if less). A test that is a single look after other
    // work (a hold's clock readings) lets no time pass, as on the live path.
    if (start >= 0 && !at_once) {
        int64_t now = sound_now_ns();
        int64_t next = (now / NS_PER_HUNDREDTH + 1) * NS_PER_HUNDREDTH;
        if (duration_ns > 0 && start + duration_ns < next) next = start + duration_ns;
        sound_render_until_ns(next);
        render_progress_tick();
        if (esc_due()) *waiting = true;
    }
    return true;
}

bool scripted_esc_given(void) { return esc_given; }

bool scripted_key_read(uint8_t* key) {
    if (esc_due()) {
        esc_given = true;
        *key = ESC;
        return true;
    }
    if (!sound_renders_offline() && !pages_answered_here()) return false;
    *key = ENTER;
    return true;
}
