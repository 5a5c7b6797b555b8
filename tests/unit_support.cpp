/*
 * Generates the partition list files once per process and gives tests their path, their bytes or
 * the loaded list, next to helpers for words, scratch files and fatal exits. Generation runs on
 * the first call of listFolder; the byte reader and the loader both go through it, so tests need
 * no setup step. Loading fills the one shared partitionList, so a test must load the size it needs
 * before reading it.
 */
#include "unit_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "dialogue_list.h"
#include "list_file.h"
#include "rows.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder removed at the end of the process that made it; the
// children of death tests, which exit through the same destructors, leave it.
struct OwnedFolder {
    fs::path path;
    pid_t owner = 0;

    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;
    explicit OwnedFolder(const char* stem) {
        std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and
        // pattern then holds the real path.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        owner = getpid();
    }
    ~OwnedFolder() {
        if (getpid() != owner) return;
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which would end the process
        // from a destructor.
        fs::remove_all(path, ignored);
    }
};

OwnedFolder& scratchFolder() {
    static OwnedFolder folder("quartex-unit-scratch");
    return folder;
}

}  // namespace

const fs::path& listFolder() {
    static OwnedFolder folder("quartex-unit-lists");
    static const bool written = [] {
        const fs::path previous = fs::current_path();
        // The list writer is given only a size, not a path, so the working directory decides where
        // its file lands.
        fs::current_path(folder.path);
        setFirstRow();
        generateRows();
        for (int k = 2; k <= kMaxListSize; ++k) {
            sortRows(firstRow[k], lastRow[k]);
            writeListFile(k);
        }
        fs::current_path(previous);
        return true;
    }();
    (void)written;
    return folder.path;
}

std::string listFileBytes(int n) {
    std::ifstream in(listFolder() / (std::to_string(n) + ".txt"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string loadList(int n) {
    const fs::path file = listFolder() / (std::to_string(n) + ".txt");
    std::FILE* handle = std::fopen(file.c_str(), "rb");
    if (handle == nullptr) throw std::runtime_error("cannot open " + file.string());
    testing::internal::CaptureStdout();
    const ListLoadOutcome outcome = loadPartitionList(partitionList, handle);
    const std::string shown = testing::internal::GetCapturedStdout();
    // Checked only after the capture has ended; throwing earlier would leave stdout captured for
    // the tests that follow.
    if (outcome != ListLoadOutcome::ok) throw std::runtime_error("cannot load " + file.string());
    return shown;
}

PartitionWord wordOf(const std::string& text) {
    PartitionWord word{};
    if (parsePartition(text, word) != ParseOutcome::ok) throw std::runtime_error("does not parse: " + text);
    return word;
}

std::string bytesOf(const PartitionWord& word) {
    std::string text = "[";
    for (int p = 0; p < kWordLength; ++p) {
        if (p > 0) text += ' ';
        text += std::to_string(word.at[p]);
    }
    return text + "]";
}

fs::path scratchFile(const std::string& name, const std::string& bytes) {
    const fs::path file = scratchFolder().path / name;
    // A second call with the same name replaces the earlier content. The stream closes on return,
    // so the bytes are flushed before the caller opens the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return file;
}

void prepareFatalChild() {
    // Flushed before the descriptor changes, or text already buffered would come out on standard
    // error and upset the match.
    std::fflush(stdout);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

std::string fatalPattern(const std::string& message) {
    std::string escaped;
    for (const char c : "Error " + message) {
        // Escapes regular expression characters so that the message matches literally: "n.txt"
        // becomes "n\.txt".
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped + "\nHit <enter> to quit\n";
}
