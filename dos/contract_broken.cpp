// A broken contract in WAVOR.COM: named on standard error (handle 2, so a redirected
// transcript stays as it was), the speaker switched off, and back to DOS with exit code 255,
// which no ordinary end gives.
#include "console/number_text.h"
#include "dos_calls.h"
#include "platform.h"
#include "sound/speaker.h"

namespace {

const uint16_t STANDARD_ERROR = 2;
const uint8_t CONTRACT_EXIT_CODE = 255;

void write_error(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') ++length;
    DosRegisters r = {0x4000, STANDARD_ERROR, length, near_offset(text)};
    dos_call(r);
}

}  // namespace

extern "C" void contract_broken(const char* file, int line, const char* condition,
                                const char* reason) {
    speaker_off();
    char number[12];
    format_decimal(number, line);
    write_error("wavor: contract broken at ");
    write_error(file);
    write_error(":");
    write_error(number);
    write_error(": ");
    write_error(reason);
    write_error(" (");
    write_error(condition);
    write_error(")\r\n");
    dos_exit(CONTRACT_EXIT_CODE);
}
