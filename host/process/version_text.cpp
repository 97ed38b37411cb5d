/*
 * The fixed version and licence notice, one string joined at compile time from adjacent literals;
 * WAVOR_VERSION must therefore be a string literal itself.
 */
#include "process/version_text.h"

const char VERSION_TEXT[] = "wavor " WAVOR_VERSION
                            "\n"
                            "Copyright (C) 2026 the wavor developers\n"
                            "Released under the MIT License <https://opensource.org/license/mit>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";
