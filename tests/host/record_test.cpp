// The record's pieces: the log's lines, the texts of its columns, the plot's axes and its
// XML, the last word, and cue points added to a finished WAV or AIFF file.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "recording/recording_cues.h"
#include "record/last_word.h"
#include "record/log_format.h"
#include "record/run_plot.h"
#include "record/tone_row.h"
#include "platform.h"

namespace {

// Builds the row that the log test prints in both formats; the key is its one variable part. The
// other values are picked to show how digits are dropped: 12060000400 ns prints as 12.060000,
// requested 44012 is in hundredths of a hertz and prints as 440.12, and 1193180 / 2711 =
// 440.1254149... prints as 440.125414.
ToneRow retune_row(uint16_t key) {
    ToneRow row;
    row.utc_ns = 1798538400123456789LL;  // 2026-12-29 10:00:00.123456789 UTC
    row.since_ns = 12060000400;
    row.event = RowEvent::Retune;
    row.key = key;
    row.requested = 44012;
    row.divisor = 2711;
    return row;
}

TEST(RecordLog, CsvQuotesWhatNeedsItAndJsonEscapesIt) {
    // One key in its two spellings. CSV quotes a field only when it holds a comma or a quote, and
    // doubles the quote, so a lone quote becomes four; a backslash stays bare. JSON quotes each
    // key and escapes both the quote and the backslash. Space and the extended key are written by
    // name.
    struct Case {
        uint16_t key;
        const char* csv_key;
        const char* json_key;
    } cases[] = {{'q', "q", "\"q\""},           {',', "\",\"", "\",\""},
                 {'"', "\"\"\"\"", "\"\\\"\""}, {'\\', "\\", "\"\\\\\""},
                 {' ', "Space", "\"Space\""},   {EXTENDED_KEY | 81, "PgDn", "\"PgDn\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv_key);
        ToneRow row = retune_row(c.key);
        // The empty CSV fields are the ones JSON gives as null: why, count and frame. They keep
        // their commas, so each value stays in its column.
        EXPECT_EQ(log_line(LogFormat::Csv, row), "2026-12-29T10:00:00.123Z,12.060000,retune," +
                                                     std::string(c.csv_key) +
                                                     ",,440.12,2711,440.125414,,\n");
        EXPECT_EQ(log_line(LogFormat::JsonLines, row),
                  "{\"utc\":\"2026-12-29T10:00:00.123Z\",\"seconds\":12.060000,\"event\":"
                  "\"retune\",\"key\":" +
                      std::string(c.json_key) +
                      ",\"why\":null,\"requested_hz\":440.12,\"divisor\":2711,\"produced_hz\":"
                      "440.125414,\"count\":null,\"frame\":null}\n");
    }
}

TEST(RecordLog, FormatFollowsTheExtension) {
    EXPECT_EQ(log_format_for("run.jsonl"), LogFormat::JsonLines);
    EXPECT_EQ(log_format_for("RUN.JSONL"), LogFormat::JsonLines);
    EXPECT_EQ(log_format_for("run.csv"), LogFormat::Csv);
    // Only .jsonl, in either case, selects JSON lines here; the near miss .json falls back to CSV.
    EXPECT_EQ(log_format_for("run.json"), LogFormat::Csv);
    // JSON lines carry their field names in each line, so there is no header to write.
    EXPECT_EQ(log_header(LogFormat::JsonLines), "");
}

TEST(RecordColumns, TextsAsTheProgramShowsThem) {
    EXPECT_EQ(requested_hz_text(3500), "35");
    EXPECT_EQ(requested_hz_text(65535), "655.35");
    // 1193180 / divisor, cut off at six decimals.
    EXPECT_EQ(produced_hz_text(34090), "35.000880");
    // The exact quotient is 18.2067597..., so rounding would give 18.206760; this value tells the
    // cut from rounding.
    EXPECT_EQ(produced_hz_text(65535), "18.206759");
    EXPECT_EQ(produced_hz_text(1), "1193180.000000");
    EXPECT_EQ(seconds_text(0), "0.000000");
    // Seconds are rounded, unlike the produced frequency: 2.0099995 s becomes 2.010000, where a
    // cut would give 2.009999.
    EXPECT_EQ(seconds_text(2009999500), "2.010000");
    EXPECT_EQ(utc_text(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(date_text(1798538400123456789LL), "2026-12-29 10:00 UTC");
    EXPECT_EQ(tone_text(34090), "35.000880 Hz (divisor 34090)");
}

TEST(RecordLastWord, DurationsReadAtAGlance) {
    // Larger units come in only when needed, and hundredths go once hours appear: 7402.4 s is 2 h,
    // 3 min and 22.4 s, shown as 22 s.
    EXPECT_EQ(duration_text(12.061), "12.06 s");
    EXPECT_EQ(duration_text(202.05), "3 min 22.05 s");
    EXPECT_EQ(duration_text(7402.4), "2 h 03 min 22 s");
}

TEST(RecordLastWord, CountsTonesAndNamesTheFiles) {
    ToneRow start;
    start.event = RowEvent::Start;
    start.requested = 3500;
    start.divisor = 34090;
    ToneRow step = start;
    step.event = RowEvent::Step;
    step.since_ns = 2'010'000'000;
    step.requested = 3600;
    step.divisor = 33143;
    // The stop row is a copy of the last step, so it still carries 36 Hz, yet it must not count as
    // a third tone.
    ToneRow stop = step;
    stop.event = RowEvent::Stop;
    stop.since_ns = 4'020'000'000;
    // One end time for each row, in the same order: the first tone ends where the step begins, the
    // second at the stop, and the stop row ends at its own time and so adds nothing to the 4.02 s.
    std::vector<int64_t> ends = {2'010'000'000, 4'020'000'000, 4'020'000'000};
    EXPECT_EQ(last_word({start, step, stop}, ends, "r.wav", "r.csv"),
              "wavor: 2 tones, 4.02 s of tone; the last 36 Hz (produced 36.000965 Hz); "
              "recorded in r.wav; logged in r.csv");
}

TEST(RecordLastWord, WrapsWithinEightyColumnsAfterItsParts) {
    const std::string word =
        "wavor: 2 tones, 4.02 s of tone; the last 36 Hz (produced 36.000965 Hz); "
        "recorded in r.wav; logged in r.csv";
    // Breaks fall only after a semicolon. The first line is 71 columns long and the next part with
    // its space would bring it to 90, so it moves down, indented by the width of "wavor: ".
    EXPECT_EQ(wrapped_word(word, 80),
              "wavor: 2 tones, 4.02 s of tone; the last 36 Hz (produced 36.000965 Hz);\n"
              "       recorded in r.wav; logged in r.csv");
    EXPECT_EQ(wrapped_word("wavor: 1 tone, 0.30 s of tone", 80), "wavor: 1 tone, 0.30 s of tone");
    // A part longer than a line keeps one of its own.
    std::string path(90, 'x');
    EXPECT_EQ(wrapped_word("wavor: 1 tone; recorded in " + path + "; logged in r.csv", 80),
              "wavor: 1 tone;\n       recorded in " + path + ";\n       logged in r.csv");
}

// ---- The plot ----------------------------------------------------------------------------

TEST(RecordPlot, RoundTicksAPersonReadsAtAGlance) {
    // In these rows the step is the smallest 1, 2 or 5 times a power of ten that is not below
    // (high - low) / wanted: 8.04 / 8 = 1.005 gives 2. The first tick is the first multiple of the
    // step inside the range, so 17.2 with step 200 starts at 200. `wanted` limits the intervals
    // rather than the ticks: 440.0 to 440.3 asks for 6 and gets 7 ticks.
    struct Case {
        double low, high;
        int wanted;
        double first, step;
        int count, decimals;
    } cases[] = {
        {0, 8.04, 8, 0, 2, 5, 0},         {34.7, 38.3, 6, 35, 1, 4, 0},
        {0, 202, 8, 0, 50, 5, 0},         {440.0, 440.3, 6, 440.0, 0.05, 7, 2},
        {17.2, 656.6, 6, 200, 200, 3, 0}, {35.9, 36.1, 6, 35.9, 0.05, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        Ticks t = round_ticks(c.low, c.high, c.wanted);
        // Steps such as 0.05 have no exact binary form, so the ticks are compared within a
        // tolerance.
        EXPECT_NEAR(t.first, c.first, 1e-9);
        EXPECT_NEAR(t.step, c.step, 1e-12);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.decimals, c.decimals);
    }
}

// Plots two tones that meet at the middle of the run, the second one flagged, so that a test can
// vary the length alone.
std::string svg_for_length(double seconds) {
    return plot_svg({{0, seconds / 2, 35.000880, false}, {seconds / 2, seconds, 36.000965, true}},
                    "wavor 35 36", "2026-12-22T10:00:00.000Z");
}

TEST(RecordPlot, TimeAxisInTheUnitTheRunsLengthSuits) {
    EXPECT_NE(svg_for_length(20).find("time (s)"), std::string::npos);
    EXPECT_NE(svg_for_length(600).find("time (min)"), std::string::npos);
    EXPECT_NE(svg_for_length(5 * 3600).find("time (h)"), std::string::npos);
    EXPECT_NE(svg_for_length(20).find("class=\"turn\""), std::string::npos);
}

// The title holds markup characters, two bytes that are never valid UTF-8, a control character
// that XML 1.0 forbids even when escaped, and a valid two-byte letter that has to come through
// unchanged.
TEST(RecordPlot, AnyCommandLineMakesValidXml) {
    std::string svg = plot_svg({{0, 2.01, 440.125414, false}},
                               "wavor <a & \"b\"> \xff\xfe \x01 \xc3\xa9", "2026-12-22");
    char path[] = "/tmp/wavor-plot-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    fputs(svg.c_str(), file);
    // Closing flushes the text to disk; before that xmllint could read an incomplete document.
    fclose(file);
    // The result is 0 only if xmllint ran and accepted the file, so a host without xmllint fails
    // here too.
    EXPECT_EQ(system(("xmllint --noout " + std::string(path)).c_str()), 0) << svg;
    remove(path);
    EXPECT_NE(svg.find("&lt;a &amp; &quot;b&quot;&gt;"), std::string::npos);
    EXPECT_NE(svg.find("\xc3\xa9"), std::string::npos);
}

// ---- Cue points in a finished recording ---------------------------------------------------

class CuePoints : public testing::TestWithParam<int> {};

// mkstemp needs its template to end in the six X's, so the extension is added afterwards. The path
// returned names no existing file: the caller creates it and removes it at the end.
std::string scratch_file(const char* extension) {
    char path[] = "/tmp/wavor-cues-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    remove(path);
    return std::string(path) + extension;
}

// `value` in `bytes` bytes, least significant first.
void put_le(std::string& out, uint64_t value, int bytes) {
    // The cast keeps the low eight bits of each shift, so 16 in 4 bytes gives 10 00 00 00. `bytes`
    // must be at most 8, the width of the value.
    for (int i = 0; i < bytes; ++i) out += (char)(value >> (8 * i));
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_P(CuePoints, AddedToTheClosedFileAndReadBackWithTheSamples) {
    int format = GetParam();
    bool wav = (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF;
    std::string path = scratch_file(wav ? ".wav" : ".aiff");
    SF_INFO info = {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // The title is there to show that adding cues keeps the metadata already in the file.
    sf_set_string(file, SF_STR_TITLE, "wavor 35 36");
    // 8001 samples of 3 bytes leave the data chunk odd: the cues follow its pad byte.
    std::vector<float> samples(8001, 0.25f);
    sf_write_float(file, samples.data(), (sf_count_t)samples.size());
    // Closing completes the header's sizes, which add_cue_points needs to find in agreement with
    // the file.
    sf_close(file);

    std::string error;
    // The last cue sits at 8001, one past the last frame (8000), as a stop at the very end does.
    // Labels of odd and even length are both used.
    ASSERT_TRUE(add_cue_points(
        path, {{0, "35.000880 Hz (divisor 34090)"}, {4000, "odd"}, {8001, "stop (esc)"}}, error))
        << error;
    file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.frames, 8001);
    SF_CUES cues = {};
    ASSERT_TRUE(sf_command(file, SFC_GET_CUE, &cues, sizeof cues));
    ASSERT_EQ(cues.cue_count, 3u);
    EXPECT_EQ(cues.cue_points[1].sample_offset, 4000u);
    EXPECT_STREQ(cues.cue_points[0].name, "35.000880 Hz (divisor 34090)");
    EXPECT_STREQ(cues.cue_points[2].name, "stop (esc)");
    EXPECT_STREQ(sf_get_string(file, SF_STR_TITLE), "wavor 35 36");
    std::vector<float> back(8001);
    EXPECT_EQ(sf_read_float(file, back.data(), 8001), 8001);
    // Exact equality is fair even for 24-bit files, since 0.25 is 2097152 / 8388608 and loses
    // nothing.
    EXPECT_EQ(back, samples);
    sf_close(file);
    remove(path.c_str());
}

// Both containers are tried with an even and an odd data chunk: 8001 floats take 32004 bytes, 8001
// samples of 24 bits take 24003.
INSTANTIATE_TEST_SUITE_P(Formats, CuePoints,
                         testing::Values(SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                                         SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
                                         SF_FORMAT_AIFF | SF_FORMAT_PCM_24));

TEST(CuePointsRefused, AFileWhoseSizeIsNotItsHeadersIsLeftAsItWas) {
    std::string path = scratch_file(".wav");
    // The size field says 16, which means a file of 24 bytes with the 8 before the count, but the
    // file has 41. The explicit length 4 is needed because the field contains zero bytes, which
    // would end a C string.
    std::string bytes = std::string("RIFF") + std::string("\x10\x00\x00\x00", 4) + "WAVEjunk";
    bytes += "more than the header says";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the call below.
    std::ofstream(path, std::ios::binary) << bytes;
    std::string error;
    EXPECT_FALSE(add_cue_points(path, {{0, "a"}}, error));
    EXPECT_NE(error.find("does not match"), std::string::npos) << error;
    EXPECT_EQ(contents(path), bytes);
    remove(path.c_str());
}

// A whole file just short of 4 GiB (sparse: its samples take no room) that the chunks would
// take past what its 32-bit sizes count: left as it was, said, and no failure of the file's.
TEST(CuePointsRefused, AFileTheyWouldTakePast4GiBIsLeftWholeWithoutThem) {
    std::string path = scratch_file(".wav");
    // Exactly 2^32 bytes: the RIFF size leaves out its first 8 bytes and the data size the 44 of
    // the header, so both still fit in 32 bits, with no room for more chunks.
    const uint64_t size = uint64_t(1) << 32;
    std::string header = "RIFF";
    put_le(header, size - 8, 4);
    header += "WAVEfmt ";
    put_le(header, 16, 4);
    put_le(header, 1, 2);  // PCM
    put_le(header, 1, 2);  // mono
    put_le(header, 8000, 4);
    // Bytes per second: 8000 frames of 2 bytes. The next two fields are the 2 bytes per frame and
    // the 16 bits per sample.
    put_le(header, 16000, 4);
    put_le(header, 2, 2);
    put_le(header, 16, 2);
    header += "data";
    put_le(header, size - 44, 4);
    std::ofstream(path, std::ios::binary) << header;
    // Extends the file from its 44 header bytes to the full size; the added range reads as zeros.
    ASSERT_EQ(truncate(path.c_str(), (off_t)size), 0);
    std::string error;
    // True together with a text in `error` means the recording stands but its cues were left out;
    // a header that disagrees with the file returns false instead.
    EXPECT_TRUE(add_cue_points(path, {{0, "a"}, {100, "stop (esc)"}}, error));
    EXPECT_NE(error.find("past 4 GiB"), std::string::npos) << error;
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ((uint64_t)after.st_size, size);
    // Only the size and the header are compared, which spares reading 4 GiB: an added chunk would
    // change one or both.
    std::string head(header.size(), '\0');
    std::ifstream(path, std::ios::binary).read(head.data(), (std::streamsize)head.size());
    EXPECT_EQ(head, header);
    remove(path.c_str());
}

TEST(CuePointsRefused, OtherTypesAreLeftAlone) {
    std::string path = scratch_file(".flac");
    std::ofstream(path, std::ios::binary) << "fLaC and the rest";
    std::string error;
    // A type that takes no cues counts as success, and its content need not even be a valid FLAC
    // stream.
    EXPECT_TRUE(add_cue_points(path, {{0, "a"}}, error));
    EXPECT_EQ(contents(path), "fLaC and the rest");
    remove(path.c_str());
}

}  // namespace

namespace {

// Opening a FIFO for reading normally blocks until a writer comes, and none does here, so an
// attempt to open it that way would show as a test that hangs.
TEST(CuePointsRefused, AFifoIsNeitherOpenedNorWaitedOn) {
    std::string path = scratch_file(".wav");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string error;
    EXPECT_TRUE(add_cue_points(path, {{0, "a"}}, error));
    remove(path.c_str());
}

}  // namespace
