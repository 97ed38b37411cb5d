// Keys from standard input: a terminal in raw mode, or a pipe or file read as keys typed
// ahead. The key test waits up to a hundredth of a second when nothing is there (input ends
// the wait at once), so the tone loop's polling costs next to nothing; at the end of the
// input (or a terminal hang-up) the test keeps answering "no key", paced the same way, and a
// key read, which could never be answered, ends the run as an ordinary end.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "base/run_end.h"
#include "base/signals.h"
#include "base/time_units.h"
#include "platform.h"
#include "record/run_record.h"
#include "run/run_settings.h"
#include "run/tone_loop.h"
#include "seam/key_decoder.h"
#include "seam/keyboard.h"
#include "seam/scripted_keys.h"
#include "seam/underrun_notes.h"

namespace {

// Input wakes the wait at once, so this bounds only how often an idle loop polls: a hundred
// times a second.
const int64_t KEY_TEST_WAIT_NS = 10 * NS_PER_MILLISECOND;
const uint8_t ESC_KEY = 27;

KeyDecoder decoder;
bool input_ended = false;
bool next_test_at_once = false;

void mark_input_ended(void) {
    input_ended = true;
    decoder.end_of_input();
}

// The keys the decoder made from index `from` on have just arrived: each that does not
// retune the tone (nor is Esc, which stops it) goes into the record with the time it came.
// An extended key (0, then its code) acts as the key of its code.
void record_arrived_keys(size_t from) {
    for (size_t i = from; i < decoder.key_count(); ++i) {
        uint16_t key = decoder.key_at(i);
        if (key == 0) {
            if (i + 1 == decoder.key_count()) break;  // its code is still to come
            key = EXTENDED_KEY | decoder.key_at(++i);
        }
        if (key != ESC && !is_tuning_key(key & 0xFF)) run_record_key(key);
    }
}

// Waits at most `timeout_ns` (-1: without limit) for input, a signal or the end of an
// escape wait, and passes what arrived to the decoder, stamped with when it came.
void gather_input(int64_t timeout_ns) {
    size_t keys_before = decoder.key_count();
    int64_t deadline = decoder.deadline_ns();
    if (deadline >= 0) {
        int64_t left_ns = deadline - monotonic_ns();
        if (left_ns < 0) left_ns = 0;
        if (timeout_ns < 0 || left_ns < timeout_ns) timeout_ns = left_ns;
    }
    // Standard input at its end is not watched: it would answer at once, again and again.
    pollfd waits[2] = {{input_ended ? -1 : STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    timespec timeout = {(time_t)(timeout_ns / NS_PER_SECOND), (long)(timeout_ns % NS_PER_SECOND)};
    int ready = ppoll(waits, 2, timeout_ns < 0 ? nullptr : &timeout, nullptr);
    if (ready < 0 || waits[1].revents != 0) handle_pending_signals();
    if (ready > 0 && waits[0].revents != 0) {
        uint8_t bytes[256];
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count > 0) {
            decoder.receive(bytes, (size_t)count, monotonic_ns());
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // End of file, or a terminal that hung up (EIO), or no input at all.
            mark_input_ended();
        }
    }
    decoder.expire(monotonic_ns());
    record_arrived_keys(keys_before);
}

}  // namespace

void answer_next_key_test_at_once(void) { next_test_at_once = true; }

bool esc_typed_while_waiting(void) {
    gather_input(0);
    while (!decoder.has_key() && decoder.deadline_ns() >= 0 && !input_ended) {
        gather_input(KEY_TEST_WAIT_NS);
    }
    return decoder.has_key() && decoder.peek_key() == ESC_KEY;
}

void end_run_at_esc_while_waiting(void) {
    if (esc_typed_while_waiting()) {
        decoder.take_key();
        note_run_end_cause(StopCause::Esc);
        end_run(0);
    }
}

void wait_for_input_ns(int64_t ns) { gather_input(ns); }

extern "C" bool key_waiting(void) {
    handle_pending_signals();
    note_underruns();
    bool at_once = next_test_at_once;
    next_test_at_once = false;
    bool scripted_waiting;
    if (scripted_key_test(at_once, &scripted_waiting)) return scripted_waiting;
    if (decoder.has_key()) return true;
    if (input_ended) {
        if (!at_once) gather_input(KEY_TEST_WAIT_NS);
        return false;
    }
    gather_input(at_once ? 0 : KEY_TEST_WAIT_NS);
    // An Esc still waiting for the rest of a sequence is settled here, at most the escape
    // wait later: the bytes may have lain unread through a whole hold, and answering "no
    // key" now would let the sweep begin another one before the Esc counts.
    while (!decoder.has_key() && decoder.deadline_ns() >= 0 && !input_ended) {
        gather_input(KEY_TEST_WAIT_NS);
    }
    return decoder.has_key();
}

extern "C" uint8_t key_read(void) {
    uint8_t scripted;
    if (scripted_key_read(&scripted)) return scripted;
    for (;;) {
        handle_pending_signals();
        if (decoder.has_key()) {
            next_test_at_once = true;
            return decoder.take_key();
        }
        if (input_ended) {
            note_run_end_cause(StopCause::InputEnd);
            end_run(0);
        }
        gather_input(-1);
    }
}
