// A path's extension is its own name's: a dot in a folder's name is none, and the types that
// go by the extension are told apart whatever its case.
#include <gtest/gtest.h>

#include "base/path_extension.h"

namespace {

struct ExtensionCase {
    const char* path;
    const char* as_written;
    const char* lower;
};

const ExtensionCase CASES[] = {
    {"take.1.WAV", ".WAV", "wav"},
    {"/tmp/runs/log.JSONL", ".JSONL", "jsonl"},
    {"runs.wav/take", "", ""},  // the dot is the folder's
    {"./take", "", ""},
    {"/tmp/.flac", "", ""},  // a hidden file's name, no extension
    {"take", "", ""},
    {"music/take.flac", ".flac", "flac"},
};

TEST(PathExtension, IsTheLastComponentsOwn) {
    for (const ExtensionCase& c : CASES) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extension_of(c.path), c.as_written);
        EXPECT_EQ(lower_extension_of(c.path), c.lower);
    }
}

}  // namespace
