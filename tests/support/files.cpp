/*
 * Gives tests a temporary folder and a temporary change of working folder, both undone by
 * destructors, plus whole-file reading, writing and a sorted listing. Constructors and the read
 * and write functions throw on failure, while the destructors and the listing take filesystem
 * errors through an error_code.
 */
#include "files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quartex-test-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so the pattern has to be a writable string, and it
    // holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    owner_ = static_cast<int>(getpid());
}

TempFolder::~TempFolder() {
    if (static_cast<int>(getpid()) != owner_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ScopedWorkingFolder::ScopedWorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

std::string readFileBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

void writeFileBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows up here too, since writing to a failed stream leaves it failed.
    if (!stream) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets error in the constructor, so the loop body never runs.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
