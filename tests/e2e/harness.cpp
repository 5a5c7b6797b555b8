// Session files
// =============
//
// One scripted run of one program per file, tests/sessions/<program>/<case>.session.
// A session file is a header, then "--- input" and the standard input, then
// "--- output" and the expected standard output:
//
//     # A second run finds 2.txt and stops.        <- comment, header only
//     program: partitions                          <- partitions, quartex or quartex-slim
//     status: 0                                    <- expected exit status
//     lists: 2 3 4 5 6 7 8 9                       <- list files copied into the folder
//     files: 2.txt 3.txt 4.txt 5.txt 6.txt 7.txt 8.txt 9.txt
//     --- input
//     <one line per input line>
//     --- output
//     <one line per output line, clock readings written as H:M:S.MS>
//
// Header keys (each optional except program and status):
//   program:  which built program runs; a session of a program that this
//             build lacks is skipped.
//   status:   the expected exit status. With status 0 standard error must be
//             empty, with any other status it must hold a report.
//   lists:    numbers n whose list file n.txt (as the built partitions
//             program writes it) is copied into the folder first. The run
//             must leave every copied file as it was.
//   prepare:  a special set-up, one keyword per line:
//               blocked-K       K.txt is a symbolic link into a folder that
//                               does not exist: it can be neither opened nor
//                               created (this works for root too);
//               removed-folder  the working folder is removed once the
//                               program is inside it: nothing can be created.
//   file:     NAME = TEXT writes the file NAME with TEXT (escapes as below,
//             no line end added; \x20 for a final blank) into the folder
//             before the run, e.g. "file: 4.txt = only one line\r\n".
//   files:    the complete list of names in the folder after the run.
//   timeout:  seconds before a hung program is killed (default 60).
//
// Bodies: every line of the file stands for that line followed by LF, taken
// byte for byte except for these escapes:
//   \\  a backslash       \r  CR         \t  tab       \xHH  the byte HH
//   \   at the very end of a line: no LF after this line (so "8\" as the
//       last input line is input without a final line end).
// "--- input" directly followed by "--- output" is empty input; an empty line
// is a line end alone. The output body runs to the end of the file.
// In output lines that hold "(hour:min:second.millisec)" or
// "(hour:min:seconc.millisecond)" the clock reading is written H:M:S.MS.

#include "harness.h"

#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "files.h"

namespace fs = std::filesystem;

namespace {

struct BuiltProgram {
    const char* name;
    const char* path;
};

const BuiltProgram kBuiltPrograms[] = {
#include "built_programs.inc"
    {nullptr, nullptr}};

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

int toInt(const std::string& text, const std::string& where) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw std::runtime_error(where + ": not a number: " + text);
    return value;
}

}  // namespace

std::string builtProgram(const std::string& name) {
    for (const BuiltProgram& program : kBuiltPrograms) {
        if (program.name != nullptr && name == program.name) return program.path;
    }
    return "";
}

ProcessResult runBatchInFreshFolder(const std::vector<std::string>& arguments) {
    TempFolder folder;
    RunOptions options;
    options.arguments = arguments;
    options.folder = folder.path().string();
    options.timeout = std::chrono::milliseconds(120000);
    return runProgram(builtProgram("quartex-batch"), options);
}

ProcessResult runBatchInFolder(const fs::path& folder, const std::vector<std::string>& arguments, int signal,
                               std::chrono::milliseconds after, const std::string& afterFile, int afterCount) {
    RunOptions options;
    options.arguments = arguments;
    options.folder = folder.string();
    options.signal = signal;
    options.signalAfter = after;
    if (!afterFile.empty()) options.signalAfterFile = (folder / afterFile).string();
    options.signalAfterCount = afterCount;
    options.timeout = std::chrono::milliseconds(300000);
    return runProgram(builtProgram("quartex-batch"), options);
}

ProcessResult runBatchScript(const fs::path& folder, const std::string& script) {
    RunOptions options;
    options.arguments = {"-c", "QB='" + builtProgram("quartex-batch") + "'\n" + script};
    options.folder = folder.string();
    options.timeout = std::chrono::milliseconds(240000);
    return runProgram("/bin/bash", options);
}

ProcessResult runBatchInFolderUntil(const fs::path& folder, const std::vector<std::string>& arguments, int signal,
                                    const std::string& text, int count) {
    RunOptions options;
    options.arguments = arguments;
    options.folder = folder.string();
    options.signal = signal;
    options.signalAfterText = text;
    options.signalAfterCount = count;
    options.timeout = std::chrono::milliseconds(300000);
    return runProgram(builtProgram("quartex-batch"), options);
}

const fs::path& generatedLists() {
    static TempFolder folder;
    static bool made = false;
    if (!made) {
        const std::string partitions = builtProgram("partitions");
        if (partitions.empty()) throw std::runtime_error("the build has no partitions program");
        RunOptions options;
        options.input = "\n";
        options.folder = folder.path();
        const ProcessResult run = runProgram(partitions, options);
        if (!run.exited || run.status != 0) {
            throw std::runtime_error("partitions could not make the list files: " + run.describe() + "\n" + run.err);
        }
        made = true;
    }
    return folder.path();
}

void copyLists(const std::vector<int>& ns, const fs::path& folder) {
    for (int n : ns) {
        const std::string name = std::to_string(n) + ".txt";
        fs::copy_file(generatedLists() / name, folder / name, fs::copy_options::overwrite_existing);
        // An old time that a rewrite of the file would change.
        const timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
        if (utimes((folder / name).c_str(), times) != 0) throw std::runtime_error("utimes failed");
    }
}

namespace {

// Length of a reading digits:digits:digits.digits starting at from, or 0.
std::size_t clockReadingLength(const std::string& line, std::size_t from) {
    std::size_t at = from;
    for (const char separator : {':', ':', '.', '\0'}) {
        const std::size_t digitsStart = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
        if (at == digitsStart) return 0;
        if (separator == '\0') break;
        if (at == line.size() || line[at] != separator) return 0;
        ++at;
    }
    return at - from;
}

}  // namespace

std::string maskClockTimes(const std::string& output) {
    std::string masked;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(start, end - start);
        start = end;
        if (line.find("(hour:min:second.millisec)") == std::string::npos &&
            line.find("(hour:min:seconc.millisecond)") == std::string::npos) {
            masked += line;
            continue;
        }
        for (std::size_t i = 0; i < line.size();) {
            const bool atWordStart = i == 0 || !std::isdigit(static_cast<unsigned char>(line[i - 1]));
            const std::size_t length = atWordStart ? clockReadingLength(line, i) : 0;
            if (length > 0) {
                masked += "H:M:S.MS";
                i += length;
            } else {
                masked += line[i++];
            }
        }
    }
    return masked;
}

std::string decodeEscapes(const std::string& text, bool& noLineEnd) {
    std::string bytes;
    noLineEnd = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 == text.size()) {
            noLineEnd = true;
            break;
        }
        const char code = text[++i];
        if (code == '\\') {
            bytes += '\\';
        } else if (code == 'r') {
            bytes += '\r';
        } else if (code == 't') {
            bytes += '\t';
        } else if (code == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            throw std::runtime_error("unknown escape \\" + std::string(1, code));
        }
    }
    return bytes;
}

Session readSession(const fs::path& file) {
    Session session;
    session.file = file;
    std::istringstream lines(readFileBytes(file));
    enum class Part { header, input, output } part = Part::header;
    bool sawProgram = false, sawStatus = false;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::string where = file.filename().string() + ":" + std::to_string(number);
        if (line == "--- input" && part == Part::header) {
            part = Part::input;
            continue;
        }
        if (line == "--- output" && part == Part::input) {
            part = Part::output;
            continue;
        }
        if (part != Part::header) {
            bool noLineEnd = false;
            std::string bytes;
            try {
                bytes = decodeEscapes(line, noLineEnd);
            } catch (const std::runtime_error& error) {
                throw std::runtime_error(where + ": " + error.what());
            }
            if (!noLineEnd) bytes += '\n';
            (part == Part::input ? session.input : session.output) += bytes;
            continue;
        }
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) throw std::runtime_error(where + ": expected \"key: value\"");
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "program") {
            session.program = value;
            sawProgram = true;
        } else if (key == "status") {
            session.status = toInt(value, where);
            sawStatus = true;
        } else if (key == "lists") {
            for (const std::string& n : words(value)) session.lists.push_back(toInt(n, where));
        } else if (key == "prepare") {
            session.prepare.push_back(value);
        } else if (key == "file") {
            const auto equals = value.find('=');
            if (equals == std::string::npos) throw std::runtime_error(where + ": expected \"file: NAME = TEXT\"");
            std::string text = value.substr(equals + 1);
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            bool noLineEnd = false;
            session.files[trim(value.substr(0, equals))] = decodeEscapes(text, noLineEnd);
        } else if (key == "files") {
            std::vector<std::string> names = words(value);
            std::sort(names.begin(), names.end());
            session.expectFiles = names;
        } else if (key == "timeout") {
            session.timeoutSeconds = toInt(value, where);
        } else {
            throw std::runtime_error(where + ": unknown key \"" + key + "\"");
        }
    }
    if (!sawProgram || !sawStatus) throw std::runtime_error(file.string() + ": needs program: and status:");
    if (part != Part::output) throw std::runtime_error(file.string() + ": needs \"--- input\" and \"--- output\"");
    return session;
}

std::vector<fs::path> findSessions(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".session") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}
