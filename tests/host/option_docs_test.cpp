// The help, the man page and the shell completion name every host option the parser knows,
// each the way it is written (--name=VALUE for one that takes a value), and none it does not.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "process/host_options.h"
#include "recording/stream_type.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The options as the parser knows them, with "--" that ends them.
std::vector<HostOptionName> documented_options() {
    std::vector<HostOptionName> options = known_host_options();
    options.push_back({"--", false});
    return options;
}

bool is_option_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Whether `text` holds `name` as a word of its own, followed by '=' when `with_value`.
bool names(const std::string& text, const std::string& name, bool with_value) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at > 0 && is_option_char(text[at - 1])) continue;
        char next = at + name.size() < text.size() ? text[at + name.size()] : '\n';
        if (with_value ? next == '=' : !is_option_char(next)) return true;
    }
    return false;
}

// Every word that looks like a long option ("--name", "--"); short ones ("-c") are other
// programs' in the examples.
std::set<std::string> option_words(const std::string& text) {
    std::set<std::string> words;
    std::regex option(R"((^|[^a-z0-9-])(--[a-z][a-z0-9-]*|--)(?=[^a-z0-9-]|$))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        words.insert((*it)[2]);
    }
    return words;
}

// The man page as its reader sees the options: "\-" is a hyphen.
std::string man_text(const std::string& roff) {
    return std::regex_replace(roff, std::regex(R"(\\-)"), "-");
}

// The lines that name the items of the HOST OPTIONS section (each line after a .TP).
std::string host_option_tags(const std::string& man) {
    size_t begin = man.find(".SH \"HOST OPTIONS\"");
    size_t end = man.find("\n.SH ", begin + 1);
    if (begin == std::string::npos) return "";
    std::istringstream section(man.substr(begin, end - begin));
    std::string tags, line;
    bool after_tp = false;
    while (std::getline(section, line)) {
        if (after_tp) tags += line + "\n";
        after_tp = line == ".TP";
    }
    return tags;
}

// A list the completion script sets, as in: local flags='--help --version'
std::string completion_list(const std::string& script, const std::string& variable) {
    std::smatch match;
    if (!std::regex_search(script, match, std::regex("local " + variable + "='([^']*)'")))
        return "";
    return " " + match[1].str() + " ";
}

TEST(OptionDocuments, HelpNamesEveryOptionAsItIsWritten) {
    for (const HostOptionName& option : documented_options()) {
        EXPECT_TRUE(names(HOST_USAGE, option.name, option.takes_value))
            << option.name << (option.takes_value ? "=VALUE" : "") << " is not in --help";
    }
}

TEST(OptionDocuments, ManPageHasAnItemForEveryOptionAndNoOther) {
    std::string man = man_text(read_file(WAVOR_SOURCE_DIR "/man/wavor.1"));
    ASSERT_FALSE(man.empty());
    std::string tags = host_option_tags(man);
    ASSERT_FALSE(tags.empty()) << "no HOST OPTIONS section with .TP items";
    std::set<std::string> known;
    for (const HostOptionName& option : documented_options()) {
        known.insert(option.name);
        EXPECT_TRUE(names(tags, option.name, option.takes_value))
            << option.name << (option.takes_value ? "=VALUE" : "")
            << " has no item under HOST OPTIONS in man/wavor.1";
    }
    for (const std::string& word : option_words(man)) {
        EXPECT_TRUE(known.count(word))
            << "man/wavor.1 names " << word << ", which wavor does not know";
    }
}

TEST(OptionDocuments, CompletionOffersEveryOptionAndNoOther) {
    std::string script = read_file(WAVOR_SOURCE_DIR "/completion/wavor");
    std::string flags = completion_list(script, "flags");
    std::string valued = completion_list(script, "valued");
    ASSERT_FALSE(flags.empty() || valued.empty()) << "the completion's option lists are not found";
    std::set<std::string> known;
    for (const HostOptionName& option : documented_options()) {
        known.insert(option.name);
        const std::string& list = option.takes_value ? valued : flags;
        EXPECT_NE(list.find(" " + option.name + " "), std::string::npos)
            << option.name << " is not among the completion's "
            << (option.takes_value ? "valued" : "flags");
    }
    for (const std::string& word : option_words(flags + valued)) {
        EXPECT_TRUE(known.count(word))
            << "the completion offers " << word << ", which wavor does not know";
    }
}

// The extensions named in `text` (".wav", ".flac"), each with the type a stream of it is.
std::set<std::string> extensions_in(const std::string& text) {
    std::set<std::string> found;
    std::regex extension(R"(\.([a-z0-9]+)\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), extension);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[1]);
    }
    return found;
}

// What each document says of a FIFO, from `begin` to `end`.
std::string passage(const std::string& text, const std::string& begin, const std::string& end) {
    size_t at = text.find(begin);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find(end, at) - at);
}

// A FIFO is streamed by its extension: --help, the man page and the README name the same
// types, each one a FIFO takes.
TEST(OptionDocuments, FifoTypesAgreeWithTheStreams) {
    std::string readme = read_file(WAVOR_SOURCE_DIR "/README.md");
    std::string man = man_text(read_file(WAVOR_SOURCE_DIR "/man/wavor.1"));
    struct Document {
        const char* name;
        std::string passage;
    } documents[] = {{"--help", passage(HOST_USAGE, "a FIFO named", "\n  --")},
                     {"man/wavor.1", passage(man, "A FIFO given as", ".TP")},
                     {"README.md", passage(readme, "A FIFO named", "\n\n")}};
    const std::set<std::string> streamed = {"wav", "flac", "au", "ogg", "opus"};
    for (const std::string& extension : streamed) {
        StreamType type;
        EXPECT_TRUE(stream_type_of_extension(extension, type)) << "no stream takes ." << extension;
    }
    for (const Document& document : documents) {
        ASSERT_FALSE(document.passage.empty()) << document.name << " says nothing of a FIFO";
        EXPECT_EQ(extensions_in(document.passage), streamed)
            << document.name << ": " << document.passage;
    }
}

TEST(OptionDocuments, ManPageNamesThisVersion) {
    std::string man = read_file(WAVOR_SOURCE_DIR "/man/wavor.1");
    EXPECT_TRUE(man.starts_with(".TH WAVOR 1 ")) << man.substr(0, 80);
    EXPECT_NE(man.substr(0, man.find('\n')).find("\"wavor " WAVOR_VERSION "\""), std::string::npos)
        << man.substr(0, man.find('\n'));
}

}  // namespace
