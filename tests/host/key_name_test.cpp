/*
 * Checks the text key_name gives for a 16-bit key, which is either a character code as it stands
 * or EXTENDED_KEY combined with the code of an extended key. Keys without a name of their own are
 * given as hex bytes.
 */
#include "record/key_name.h"

#include <gtest/gtest.h>

#include "platform.h"

namespace {

// A control code is named after the character 64 above it: 1 gives 'A' (65) and 31 gives '_' (95).
// Enter, Esc, Tab and Backspace lie in the same range, so their own names must win over Ctrl-M and
// the like.
TEST(KeyName, NamesKeysAsPeopleDo) {
    struct Case {
        uint16_t key;
        const char* name;
    } cases[] = {
        {'q', "q"},
        {'Q', "Q"},
        {'~', "~"},
        {' ', "Space"},
        {13, "Enter"},
        {27, "Esc"},
        {9, "Tab"},
        {8, "Backspace"},
        {127, "Backspace"},
        {1, "Ctrl-A"},
        {0, "Ctrl-@"},
        {31, "Ctrl-_"},
        {0xe9, "0xe9"},
        {EXTENDED_KEY | 72, "Up"},
        {EXTENDED_KEY | 80, "Down"},
        {EXTENDED_KEY | 75, "Left"},
        {EXTENDED_KEY | 77, "Right"},
        {EXTENDED_KEY | 71, "Home"},
        {EXTENDED_KEY | 79, "End"},
        {EXTENDED_KEY | 73, "PgUp"},
        {EXTENDED_KEY | 81, "PgDn"},
        {EXTENDED_KEY | 82, "Ins"},
        {EXTENDED_KEY | 83, "Del"},
        {EXTENDED_KEY | 76, "Keypad 5"},
        {EXTENDED_KEY | 15, "Shift-Tab"},
        {EXTENDED_KEY | 59, "F1"},
        {EXTENDED_KEY | 68, "F10"},
        {EXTENDED_KEY | 133, "F11"},
        {EXTENDED_KEY | 134, "F12"},
        {EXTENDED_KEY | 84, "Shift-F1"},
        {EXTENDED_KEY | 93, "Shift-F10"},
        {EXTENDED_KEY | 94, "Ctrl-F1"},
        {EXTENDED_KEY | 113, "Alt-F10"},
        {EXTENDED_KEY | 135, "Shift-F11"},
        {EXTENDED_KEY | 138, "Ctrl-F12"},
        {EXTENDED_KEY | 140, "Alt-F12"},
        {EXTENDED_KEY | 141, "Ctrl-Up"},
        {EXTENDED_KEY | 161, "Alt-PgDn"},
        {EXTENDED_KEY | 150, "0x00 0x96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_name(c.key), c.name);
    }
}

}  // namespace
