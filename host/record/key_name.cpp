#include "record/key_name.h"

#include <stdio.h>

#include "platform.h"

namespace {

struct ExtendedName {
    uint8_t code;
    const char* name;
};

// The second codes of the extended keys a terminal can send (see seam/key_decoder.cpp); the
// function keys are named in extended_name().
const ExtendedName EXTENDED_NAMES[] = {
    {15, "Shift-Tab"},      {71, "Home"},          {72, "Up"},             {73, "PgUp"},
    {75, "Left"},           {76, "Keypad 5"},      {77, "Right"},          {79, "End"},
    {80, "Down"},           {81, "PgDn"},          {82, "Ins"},            {83, "Del"},
    {115, "Ctrl-Left"},     {116, "Ctrl-Right"},   {117, "Ctrl-End"},      {118, "Ctrl-PgDn"},
    {119, "Ctrl-Home"},     {132, "Ctrl-PgUp"},    {141, "Ctrl-Up"},       {143, "Ctrl-Keypad 5"},
    {145, "Ctrl-Down"},     {146, "Ctrl-Ins"},     {147, "Ctrl-Del"},      {151, "Alt-Home"},
    {152, "Alt-Up"},        {153, "Alt-PgUp"},     {155, "Alt-Left"},      {157, "Alt-Right"},
    {159, "Alt-End"},       {160, "Alt-Down"},     {161, "Alt-PgDn"},      {162, "Alt-Ins"},
    {163, "Alt-Del"},
};

std::string hex(uint8_t code) {
    char text[8];
    snprintf(text, sizeof text, "0x%02x", code);
    return text;
}

// F1..F10 are 59..68, then with Shift, Ctrl and Alt held in blocks of ten from 84; F11 and
// F12 are 133 and 134, then with Shift, Ctrl and Alt in pairs from 135.
std::string function_key_name(uint8_t code) {
    const char* const HELD[] = {"", "Shift-", "Ctrl-", "Alt-"};
    if (code >= 59 && code <= 68) return "F" + std::to_string(code - 58);
    if (code >= 84 && code <= 113) {
        return HELD[1 + (code - 84) / 10] + ("F" + std::to_string((code - 84) % 10 + 1));
    }
    if (code >= 133 && code <= 140) {
        return HELD[(code - 133) / 2] + ("F" + std::to_string((code - 133) % 2 + 11));
    }
    return "";
}

std::string extended_name(uint8_t code) {
    for (const ExtendedName& entry : EXTENDED_NAMES) {
        if (entry.code == code) return entry.name;
    }
    std::string function_key = function_key_name(code);
    return function_key.empty() ? "0x00 " + hex(code) : function_key;
}

}  // namespace

std::string key_name(uint16_t key) {
    if (key & EXTENDED_KEY) return extended_name((uint8_t)key);
    switch (key) {
        case ' ': return "Space";
        case 13: return "Enter";
        case 27: return "Esc";
        case 8: return "Backspace";
        case 9: return "Tab";
        case 127: return "Backspace";  // what a Linux terminal's Backspace key sends
        default: break;
    }
    if (key > ' ' && key < 127) return std::string(1, (char)key);
    // The other control codes as typed: Ctrl-@ is 0, Ctrl-A 1, ... Ctrl-_ 31.
    if (key < ' ') return std::string("Ctrl-") + (char)('@' + key);
    return hex((uint8_t)key);
}
