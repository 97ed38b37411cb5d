#include "seam/key_decoder.h"

#include "contract.h"

namespace {

const uint8_t ESC_BYTE = 27;

// A key of the PC keyboard that a terminal sends as a sequence, and the second code DOS reads
// for it alone and with Shift, Ctrl or Alt held (the enhanced keyboard's codes; 0: that
// combination gives no key).
struct PcKey {
    uint8_t plain, shift, ctrl, alt;
};

const PcKey UP = {72, 72, 141, 152}, DOWN = {80, 80, 145, 160}, LEFT = {75, 75, 115, 155},
            RIGHT = {77, 77, 116, 157}, HOME = {71, 71, 119, 151}, END = {79, 79, 117, 159},
            PAGE_UP = {73, 73, 132, 153}, PAGE_DOWN = {81, 81, 118, 161},
            INSERT = {82, 82, 146, 162}, DELETE = {83, 83, 147, 163},
            KEYPAD_5 = {76, 76, 143, 0}, SHIFT_TAB = {15, 15, 0, 0}, F11 = {133, 135, 137, 139},
            F12 = {134, 136, 138, 140}, NO_KEY = {0, 0, 0, 0};

// F1..F10: 59..68, with Shift 84..93, with Ctrl 94..103, with Alt 104..113.
PcKey function_key(int number) {
    if (number == 11) return F11;
    if (number == 12) return F12;
    uint8_t offset = (uint8_t)(number - 1);
    return {(uint8_t)(59 + offset), (uint8_t)(84 + offset), (uint8_t)(94 + offset),
            (uint8_t)(104 + offset)};
}
PcKey shifted(PcKey key) { return {key.shift, key.shift, key.ctrl, key.alt}; }

// The final letter of "ESC [ ... X" or "ESC O X".
PcKey key_of_letter(char letter) {
    switch (letter) {
        case 'A': return UP;
        case 'B': return DOWN;
        case 'C': return RIGHT;
        case 'D': return LEFT;
        case 'H': return HOME;
        case 'F': return END;
        case 'E': return KEYPAD_5;  // xterm
        case 'G': return KEYPAD_5;  // Linux console
        case 'Z': return SHIFT_TAB;
        case 'P': return function_key(1);
        case 'Q': return function_key(2);
        case 'R': return function_key(3);
        case 'S': return function_key(4);
        default: return NO_KEY;
    }
}

// The number of "ESC [ n ~" (VT220 editing and function keys).
PcKey key_of_tilde(int number) {
    switch (number) {
        case 1: return HOME;
        case 2: return INSERT;
        case 3: return DELETE;
        case 4: return END;
        case 5: return PAGE_UP;
        case 6: return PAGE_DOWN;
        case 7: return HOME;  // rxvt
        case 8: return END;   // rxvt
        case 11: case 12: case 13: case 14: case 15: return function_key(number - 10);
        case 17: case 18: case 19: case 20: case 21: return function_key(number - 11);
        case 23: return F11;
        case 24: return F12;
        // The Linux console's Shift-F3..Shift-F10 (its Shift-F1 and Shift-F2 are F11 and F12).
        case 25: case 26: return shifted(function_key(number - 22));
        case 28: case 29: return shifted(function_key(number - 23));
        case 31: case 32: case 33: case 34: return shifted(function_key(number - 24));
        default: return NO_KEY;
    }
}

// xterm's modifier parameter is 1 + (Shift: 1) + (Alt: 2) + (Ctrl: 4); as on the PC, Alt
// outranks Ctrl and Ctrl outranks Shift.
uint8_t code_with_modifier(PcKey key, int modifier) {
    int held = modifier >= 2 && modifier <= 16 ? modifier - 1 : 0;
    if (held & 2) return key.alt;
    if (held & 4) return key.ctrl;
    if (held & 1) return key.shift;
    return key.plain;
}

// The numbers of a sequence's parameters, "1;5" as 1 and 5 (0 where one is left out).
struct Parameters {
    int first = 0, second = 0;
};
Parameters parameters_of(const std::string& body) {
    Parameters found;
    int* number = &found.first;
    for (char byte : body) {
        if (byte == ';') {
            if (number == &found.second) break;
            number = &found.second;
        } else if (byte >= '0' && byte <= '9' && *number < 1000) {
            *number = *number * 10 + (byte - '0');
        }
    }
    return found;
}

bool is_parameter_or_intermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool is_final(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::receive(const uint8_t* bytes, size_t count, int64_t now_ns) {
    // A wait that ran out before these bytes came is resolved first.
    expire(now_ns);
    for (size_t i = 0; i < count; ++i) step(bytes[i]);
    if (count > 0) last_byte_ns_ = now_ns;
}

void KeyDecoder::expire(int64_t now_ns) {
    if (!pending_.empty() && now_ns >= deadline_ns()) resolve_as_typed();
}

void KeyDecoder::end_of_input() {
    if (!pending_.empty()) resolve_as_typed();
}

int64_t KeyDecoder::deadline_ns() const {
    return pending_.empty() ? -1 : last_byte_ns_ + ESCAPE_WAIT_NS;
}

uint8_t KeyDecoder::peek_key() const {
    CONTRACT(has_key(), "a key is looked at only once has_key() has found one");
    return keys_.front();
}

uint8_t KeyDecoder::take_key() {
    CONTRACT(has_key(), "a key is taken only once has_key() has found one");
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::extended(uint8_t scan_code) {
    keys_.push_back(0);
    keys_.push_back(scan_code);
}

void KeyDecoder::resolve_as_typed() {
    if (!overlong_) {
        for (char byte : pending_) keys_.push_back((uint8_t)byte);
    }
    pending_.clear();
    overlong_ = false;
}

void KeyDecoder::step(uint8_t byte) {
    if (pending_.empty()) {
        if (byte == ESC_BYTE) {
            pending_.push_back((char)byte);
        } else {
            keys_.push_back(byte);
        }
        return;
    }
    if (pending_.size() == 1) {
        if (byte == '[' || byte == 'O') {
            pending_.push_back((char)byte);
            return;
        }
        // Esc followed by anything else was a lone Esc.
        keys_.push_back(ESC_BYTE);
        pending_.clear();
        step(byte);
        return;
    }
    // "ESC [ [" opens the Linux console's F1..F5 ("ESC [ [ A" .. "ESC [ [ E").
    bool linux_console_prefix = pending_ == "\x1b[" && byte == '[';
    if (is_final(byte) && !linux_console_prefix) {
        finish_sequence(byte);
        return;
    }
    if (is_parameter_or_intermediate(byte) || linux_console_prefix) {
        // Past MAX_SEQUENCE the bytes are only counted off: the sequence yields nothing.
        if (pending_.size() < MAX_SEQUENCE) {
            pending_.push_back((char)byte);
        } else {
            overlong_ = true;
        }
        return;
    }
    // A control byte breaks the sequence off; the byte is read afresh.
    pending_.clear();
    overlong_ = false;
    step(byte);
}

void KeyDecoder::finish_sequence(uint8_t final_byte) {
    CONTRACT(pending_.size() >= 2, "a sequence is finished only after its Esc and introducer");
    std::string body = pending_.substr(2);  // between the introducer and the final byte
    bool csi = pending_[1] == '[';
    bool overlong = overlong_;
    pending_.clear();
    overlong_ = false;
    if (overlong) return;

    uint8_t scan_code = 0;
    if (csi && body == "[") {
        // The Linux console's F1..F5: "ESC [ [ A" .. "ESC [ [ E".
        if (final_byte >= 'A' && final_byte <= 'E') scan_code = function_key(final_byte - 'A' + 1).plain;
    } else {
        Parameters parameters = parameters_of(body);
        PcKey key = csi && final_byte == '~' ? key_of_tilde(parameters.first)
                                             : key_of_letter((char)final_byte);
        // "ESC [ 1 ; 5 A", "ESC [ 6 ; 3 ~"; the old "ESC O 2 P" has the modifier alone.
        int modifier = csi ? parameters.second : parameters.first;
        scan_code = code_with_modifier(key, modifier);
    }
    if (scan_code != 0) extended(scan_code);
}
