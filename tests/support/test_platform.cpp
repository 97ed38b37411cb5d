/*
 * Stands in for the machine the core runs on, keeping keyboard, console, ports, clock and
 * interrupt vectors in memory. Tests script the input and inspect the records through the
 * functions in test_platform; the core calls the platform operations at the end, which act on the
 * same single Machine. reset() must come before each test, since it is what fills the vector table
 * with default handles and sets the starting time. Time moves as the calendar is read, not by
 * itself, so runs are repeatable.
 */
#include "test_platform.h"

#include <stdio.h>
#include <stdlib.h>

#include <deque>
#include <mutex>

#include "sound/speaker.h"

namespace test_platform {
namespace {

struct ScriptedKey {
    uint8_t code;
    // Compared with the count of key tests since reset(), not since the key was queued; 0 makes
    // the key ready at once.
    long available_after;
};

struct Entry {
    InterruptBody body;
    // Points at the caller's variable, which must outlive the entry; its value is read when the
    // interrupt runs.
    const InterruptVector* chain;
};

// Vectors are tagged handles: defaults are 0x1000 + number, entries 0x2000 + index.
const InterruptVector DEFAULT_BASE = 0x1000;
const InterruptVector ENTRY_BASE = 0x2000;

// A key script that runs dry would leave the keyboard loop spinning for ever; after this many
// idle key tests the test gets Esc and keys_ran_out() says so.
const long DEFAULT_IDLE_TESTS_BEFORE_ESC = 100000;

struct Machine {
    // Recursive because raise_interrupt() holds it while a handler body runs, and that body may
    // call platform operations that lock it again on the same thread.
    std::recursive_mutex lock;
    std::deque<ScriptedKey> keys;
    long key_tests = 0;
    long idle_tests = 0;
    long idle_tests_before_esc = DEFAULT_IDLE_TESTS_BEFORE_ESC;
    bool ran_out = false;
    std::string output;
    std::vector<std::string> writes;
    std::vector<size_t> writes_before_reads;
    std::vector<PortAccess> ports;
    // Parallel to ports: item i is the length of the output when access i was made, so the two are
    // filled and cleared together.
    std::vector<size_t> port_positions;
    uint8_t port61 = 0x30;
    uint8_t channel2_low = 0;
    bool channel2_expect_high = false;
    uint16_t divisor = 0;
    std::vector<uint16_t> loads;
    std::vector<RecordedToneEvent> tone_events;
    int64_t now = 0;
    int64_t step = 1;
    int64_t time_of_day_offset = 0;  // hundredths
    long readings = 0;
    bool break_refused = false;
    InterruptVector vectors[256] = {};
    std::vector<Entry> entries;
    long default_runs[256] = {};
};

Machine& machine() {
    static Machine instance;
    return instance;
}

}  // namespace

void reset() {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.keys.clear();
    m.key_tests = 0;
    m.idle_tests = 0;
    m.idle_tests_before_esc = DEFAULT_IDLE_TESTS_BEFORE_ESC;
    m.ran_out = false;
    m.output.clear();
    m.writes.clear();
    m.writes_before_reads.clear();
    m.ports.clear();
    m.port_positions.clear();
    m.port61 = 0x30;
    m.channel2_low = 0;
    m.channel2_expect_high = false;
    m.divisor = 0;
    m.loads.clear();
    m.tone_events.clear();
    // 2026-12-22 10:00:00.00 UTC
    m.now = INT64_C(1798538400) * 100;
    m.step = 1;
    m.time_of_day_offset = 0;
    m.readings = 0;
    m.break_refused = false;
    for (int i = 0; i < 256; ++i) {
        m.vectors[i] = DEFAULT_BASE + (InterruptVector)i;
        m.default_runs[i] = 0;
    }
    // Handles from interrupt_entry() are indexes into this table, so those obtained before a reset
    // must not be used after it.
    m.entries.clear();
}

void type_keys(const std::string& keys) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    for (char c : keys) m.keys.push_back({(uint8_t)c, 0});
}

// With key_tests 50, the 50th test since reset() is the first to report the key. The queue keeps
// its order, so keys behind it wait as well, even those ready at once.
void type_key_after(uint8_t code, long key_tests) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.keys.push_back({code, key_tests});
}

bool keys_ran_out() { return machine().ran_out; }
void set_idle_key_tests_before_esc(long tests) { machine().idle_tests_before_esc = tests; }
long key_tests() { return machine().key_tests; }
size_t keys_left() { return machine().keys.size(); }

// Refers to the live string, which grows with later writes and is emptied by reset(); copy it to
// keep a snapshot.
const std::string& output() { return machine().output; }

size_t count_in_output(const std::string& text) {
    const std::string& all = machine().output;
    size_t count = 0;
    // Moves on by one character after a match, so overlapping ones count: "aa" is found twice in
    // "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
}

const std::vector<std::string>& console_writes() { return machine().writes; }
const std::vector<size_t>& writes_before_key_reads() { return machine().writes_before_reads; }

const std::vector<PortAccess>& port_log() { return machine().ports; }
const std::vector<size_t>& port_output_positions() { return machine().port_positions; }
void clear_port_log() {
    machine().ports.clear();
    machine().port_positions.clear();
}
void set_port_61(uint8_t value) { machine().port61 = value; }
uint8_t port_61() { return machine().port61; }
uint16_t channel2_divisor() { return machine().divisor; }
const std::vector<uint16_t>& channel2_loads() { return machine().loads; }
const std::vector<RecordedToneEvent>& tone_events() { return machine().tone_events; }

void set_clock(int64_t hundredths_since_1970) { machine().now = hundredths_since_1970; }
void set_clock_step(int64_t hundredths) { machine().step = hundredths; }
// One minute is 6000 hundredths. The offset shifts the time of day but not the calendar seconds.
void set_time_of_day_offset(int minutes) { machine().time_of_day_offset = (int64_t)minutes * 6000; }
int64_t clock_now() { return machine().now; }
long clock_readings() { return machine().readings; }

void refuse_break(bool refused) { machine().break_refused = refused; }

InterruptVector default_vector(uint8_t number) { return DEFAULT_BASE + number; }
long default_handler_runs(uint8_t number) { return machine().default_runs[number]; }

static void run_handler(uint8_t number, InterruptVector handler) {
    Machine& m = machine();
    if (handler >= ENTRY_BASE && handler < ENTRY_BASE + m.entries.size()) {
        // A copy, because the body may register another entry and so move the vector's storage.
        Entry entry = m.entries[handler - ENTRY_BASE];
        entry.body();
        // The chain is read after the body has run. If vector 0x1C holds entry 0x2000 and its
        // chain holds 0x101C, the body runs and then the default count of 0x1C goes up by one. A
        // chain must not lead back to its own entry, or this recursion does not end.
        run_handler(number, __atomic_load_n(entry.chain, __ATOMIC_RELAXED));
    } else if (handler >= DEFAULT_BASE && handler < DEFAULT_BASE + 256) {
        // Counted under the number in the handle, which differs from the raised number if a vector
        // holds another one's default.
        ++m.default_runs[handler - DEFAULT_BASE];
    }
}

void raise_interrupt(uint8_t number) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    run_handler(number, m.vectors[number]);
}

}  // namespace test_platform

using namespace test_platform;

// ---- The platform operations the core calls -----------------------------------------------

void console_write(const char* text, size_t length) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.output.append(text, length);
    m.writes.emplace_back(text, length);
}

bool key_waiting(void) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    ++m.key_tests;
    if (!m.keys.empty()) {
        m.idle_tests = 0;
        // A key that is queued but not yet due gives false and also restarts the idle count, so no
        // Esc is slipped in ahead of it.
        return m.keys.front().available_after <= m.key_tests;
    }
    if (++m.idle_tests >= m.idle_tests_before_esc) {
        // Counted afresh from here: the loop that reads every key typed ahead tests again
        // after the Esc, and must then find none.
        m.idle_tests = 0;
        m.ran_out = true;
        m.keys.push_back({27, 0});
        return true;
    }
    return false;
}

uint8_t key_read(void) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.writes_before_reads.push_back(m.writes.size());
    // An empty script gives Esc at once instead of blocking, so the test can go on and see
    // keys_ran_out().
    if (m.keys.empty()) {
        m.ran_out = true;
        return 27;
    }
    // Waiting for a key that is not there yet: it arrives while we wait.
    uint8_t code = m.keys.front().code;
    m.keys.pop_front();
    return code;
}

bool ignore_break(void) { return !machine().break_refused; }

TimeOfDay read_time_of_day(void) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    const int64_t day = 24 * 360000;
    // The second remainder brings a negative time into the day: a clock of 0 with an offset of -60
    // minutes is -360000, which becomes 8280000, or 23:00.
    int64_t of_day = ((m.now + m.time_of_day_offset) % day + day) % day;
    TimeOfDay time;
    time.hour = (uint8_t)(of_day / 360000);
    time.minute = (uint8_t)(of_day / 6000 % 60);
    time.second = (uint8_t)(of_day / 100 % 60);
    time.hundredths = (uint8_t)(of_day % 100);
    return time;
}

int64_t read_calendar_seconds(void) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    int64_t seconds = m.now / 100;
    ++m.readings;
    // Advances after the value is taken. At the default step of 1 and a start on a whole second,
    // 100 readings give the same second and the 101st the next; a step of 0 stops the clock.
    m.now += m.step;
    return seconds;
}

uint8_t port_read(uint16_t port) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    uint8_t value = port == SYSTEM_CONTROL_PORT ? m.port61 : 0xFF;
    m.ports.push_back({false, port, value});
    m.port_positions.push_back(m.output.size());
    return value;
}

void port_write(uint16_t port, uint8_t value) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.ports.push_back({true, port, value});
    m.port_positions.push_back(m.output.size());
    if (port == SYSTEM_CONTROL_PORT) {
        m.port61 = value;
    } else if (port == TIMER_MODE_PORT) {
        // A mode write, whatever its value, makes the next channel 2 byte a low byte again,
        // dropping a half-finished load.
        m.channel2_expect_high = false;
    } else if (port == TIMER_CHANNEL2_PORT) {
        if (!m.channel2_expect_high) {
            m.channel2_low = value;
            m.channel2_expect_high = true;
        } else {
            // The low byte comes first, then the high one: 0xA9 and 0x04 give 0x04A9, or 1193. The
            // divisor and the list of loads change at this second byte, not at the first.
            m.divisor = (uint16_t)(m.channel2_low | (value << 8));
            m.loads.push_back(m.divisor);
            m.channel2_expect_high = false;
        }
    }
}

void tone_event(const ToneEvent* event) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    // The two sizes place the event among the port accesses and the output; the port count starts
    // again after clear_port_log().
    m.tone_events.push_back({*event, m.ports.size(), m.output.size()});
}

InterruptVector get_interrupt_vector(uint8_t number) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    return m.vectors[number];
}

void set_interrupt_vector(uint8_t number, InterruptVector handler) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.vectors[number] = handler;
}

InterruptVector interrupt_entry(InterruptBody body, const InterruptVector* chain) {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    for (size_t i = 0; i < m.entries.size(); ++i) {
        // The same body and chain give the same handle again, so installing a handler twice adds
        // no entry and the handles compare equal.
        if (m.entries[i].body == body && m.entries[i].chain == chain) return ENTRY_BASE + i;
    }
    m.entries.push_back({body, chain});
    return ENTRY_BASE + (m.entries.size() - 1);
}

void contract_broken(const char* file, int line, const char* condition, const char* reason) {
    fprintf(stderr, "wavor: contract broken at %s:%d: %s (%s)\n", file, line, reason, condition);
    abort();
}
