// The console on DOS: output through handle 1, so that redirection works; keys from the
// keyboard through DOS, or from standard input's file when it is redirected.
#include "dos_calls.h"
#include "platform.h"
#include "sound/speaker.h"

extern "C" void break_handler(void);

namespace {

const uint16_t STANDARD_INPUT = 0;
const uint16_t STANDARD_OUTPUT = 1;

void write_bytes(const char* bytes, uint16_t count) {
    if (count == 0) return;
    DosRegisters r = {0x4000, STANDARD_OUTPUT, count, near_offset(bytes)};
    dos_call(r);
}

// Standard input: the keyboard, or a file read one key ahead.
enum InputKind : uint8_t { NotChecked, Keyboard, File };
InputKind input_kind = NotChecked;
bool file_key_held = false;
bool file_ended = false;
uint8_t file_key = 0;

InputKind input(void) {
    if (input_kind == NotChecked) {
        // IOCTL "get device information": bit 7 set for a device, clear for a file.
        DosRegisters r = {0x4400, STANDARD_INPUT, 0, 0};
        bool failed = dos_call(r);
        input_kind = (!failed && (r.dx & 0x80) == 0) ? File : Keyboard;
    }
    return input_kind;
}

// Reads the next key of the file into `file_key` unless one is held already; false at the
// file's end.
bool hold_file_key(void) {
    if (file_key_held) return true;
    if (file_ended) return false;
    DosRegisters r = {0x3F00, STANDARD_INPUT, 1, near_offset(&file_key)};
    if (dos_call(r) || r.ax == 0) {
        file_ended = true;
        return false;
    }
    file_key_held = true;
    return true;
}

}  // namespace

extern "C" {

void console_write(const char* text, size_t length) {
    // DOS text output ends its lines with CR LF.
    char chunk[128];
    uint16_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        if (used >= sizeof chunk - 1) {
            write_bytes(chunk, used);
            used = 0;
        }
        if (text[i] == '\n') chunk[used++] = '\r';
        chunk[used++] = text[i];
    }
    write_bytes(chunk, used);
}

bool key_waiting(void) {
    if (input() == File) return hold_file_key();
    DosRegisters r = {0x0B00, 0, 0, 0};
    dos_call(r);
    return (r.ax & 0xFF) != 0;
}

uint8_t key_read(void) {
    if (input() == File) {
        if (!hold_file_key()) {
            // The keys have run out: nobody is left to press one, so the run ends here, as
            // quietly as an Esc would end it.
            speaker_off();
            dos_exit(0);
        }
        file_key_held = false;
        return file_key;
    }
    DosRegisters r = {0x0800, 0, 0, 0};
    dos_call(r);
    return (uint8_t)r.ax;
}

bool ignore_break(void) {
    // DOS calls interrupt 23h on Ctrl-C and Ctrl-Break; the handler returns at once, and DOS
    // puts the program's original vector back from the PSP when the program ends.
    DosRegisters r = {0x2523, 0, 0, near_offset((const void*)&break_handler)};
    dos_call(r);  // DS is already the program's segment.
    return true;
}

}  // extern "C"
