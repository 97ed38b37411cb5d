/*
 * Cuts the extension off a path, as written or normalised.
 */
#include "base/path_extension.h"

#include <ctype.h>

#include <filesystem>

std::string extension_of(const std::string& path) {
    return std::filesystem::path(path).extension().string();
}

std::string lower_extension_of(const std::string& path) {
    std::string extension = extension_of(path);
    if (!extension.empty()) extension.erase(0, 1);
    // tolower is undefined for negative values, which a plain char above 0x7f can be.
    for (char& c : extension) c = (char)tolower((unsigned char)c);
    return extension;
}
