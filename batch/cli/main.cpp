// quartex-batch: the questions of quartex from the command line, for
// scripts and long runs. Records on standard output, everything else on
// standard error, and an exit status a script can test (status.h).
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>
#include <string>
#include <thread>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "audit.h"
#include "commands.h"
#include "distributed.h"
#include "draw.h"
#include "file_replace.h"
#include "free_partition.h"
#include "interrupt.h"
#include "list.h"
#include "number_text.h"
#include "profile.h"
#include "quoting.h"
#include "status.h"
#include "survey_command.h"

namespace {

constexpr const char* kVersion = "quartex-batch 1.0";

constexpr const char* kStatuses =
    "Exit status:\n"
    "  0    every answer asked for was given (whatever the verdicts)\n"
    "  2    wrong usage, a bad partition, or a sets file that cannot be read or holds a bad line\n"
    "  3    internal error, never expected: a found set failed the independent check, or the\n"
    "       audit of a search found a rejected candidate that generates (no answer is given for\n"
    "       that height), or the list built in memory failed its check\n"
    "  4    standard output (also when it is closed), a picture file of --draw or --output, or a\n"
    "       certificate file cannot be written\n"
    "  130  interrupted by SIGINT (Ctrl-C); 143: by SIGTERM; 129: by SIGHUP (a closed terminal\n"
    "       or ssh session; ignored under nohup). The running height's record has verdict\n"
    "       INTERRUPTED, and with --checkpoint the checkpoint is written. A second signal\n"
    "       within 2 seconds of the first is the same request; a later one ends the program at\n"
    "       once, without a record.\n";

constexpr const char* kSyntax =
    "Partitions of {1,...,N}: the list files' syntax \"1 2 0 3 0\" (each block closed by 0,\n"
    "a final -1 may follow), block notation \"12|3\" (digits) or \"1,2|3\" (any element), or\n"
    "nested lists \"[[1,2],[3]]\" or \"{{1,2},{3}}\" (quoted for the shell); blocks and elements\n"
    "in any order; elements not written are singletons. Digits run together (\"12\") are\n"
    "read only while N <= 9: from N = 10 on use commas (\"1,10|2,3\") or the list syntax.\n";

// The size of the base set as text; sizeOf checks and reads it.
CLI::Option* addSizeArgument(CLI::App* command, std::string& n, int largest = kEngineMaxN) {
    return command->add_option("N", n, "Size of the base set {1,...,N}, " + std::to_string(kMinN) + " to " +
                                           std::to_string(largest))
        ->required()
        ->type_name("");
}

// The four partitions of generates and draw.
CLI::Option* addPartitionArguments(CLI::App* command, std::vector<std::string>& partitions,
                                   const std::string& description) {
    return command->add_option("PARTITION", partitions, description)->type_name("");
}

// CLI11 splits a value that starts with "[" and ends with "]" at its commas
// into several values (its syntax for a list of values given at once), so
// the partition "[[1,2],[3,4]]" would reach generates as the four arguments
// "[1", "2]", "[3", "4]". The arguments of the command line that are no
// option's value and have that form get a blank at their end, which CLI11
// leaves alone and the partition syntax ignores (keptWhole removes it
// again). Writes the arguments to pass to CLI11 into storage and pointers.
void protectBracketedArguments(int argc, char** argv, std::vector<std::string>& storage,
                               std::vector<char*>& pointers) {
    storage.assign(argv, argv + argc);
    for (std::size_t q = 2; q < storage.size(); ++q) {
        const std::string& word = storage[q];
        const bool optionValue = storage[q - 1].size() > 1 && storage[q - 1][0] == '-' &&
                                 storage[q - 1].find('=') == std::string::npos;
        if (!optionValue && word.size() >= 2 && word.front() == '[' && word.back() == ']') storage[q] += ' ';
    }
    pointers.clear();
    for (std::string& word : storage) pointers.push_back(word.data());
    pointers.push_back(nullptr);
}

// The partitions as written: without the blank protectBracketedArguments
// put after a bracketed one.
void keptWhole(std::vector<std::string>& partitions) {
    for (std::string& text : partitions) {
        if (text.size() >= 3 && text.front() == '[' && text.back() == ' ' && text[text.size() - 2] == ']') text.pop_back();
    }
}

// The format option as text; formatOf checks it and turns it into the
// record format.
CLI::Option* addFormatOption(CLI::App* command, std::string& format) {
    return command->add_option("--format", format, "Records as tsv (one header row, the default) or json (JSON Lines)")
        ->type_name("tsv|json");
}

// --notation of the commands that write partitions; what says where.
CLI::Option* addNotationOption(CLI::App* command, std::string& notation, const std::string& what) {
    return command->add_option("--notation", notation,
                               "Partitions in " + what + " in the list syntax (\"1 2 0 3 4 0 5 0\") or block "
                               "notation (\"12|34\", commas from N = 10 on: \"1,10|2,3\")")
        ->type_name("list|blocks");
}

// --layout of the pictures (draw.h).
CLI::Option* addLayoutOption(CLI::App* command, std::string& layout) {
    return command->add_option("--layout", layout,
                               "The picture's layout: ring (the elements on a circle, a block a rounded hull) or "
                               "rows (the elements in a row, a block a bar below them); default: ring up to N = 9, "
                               "rows from N = 10 on")
        ->type_name("ring|rows");
}

// "" when the notation is not given ("") or is list or blocks (set then),
// else the message.
std::string notationFault(const std::string& text, Notation& notation) {
    if (text.empty() || notationNamed(text, notation)) return "";
    return "--notation: " + quotedInput(text) + " is not a notation (list or blocks)";
}

// "" when the layout is not given ("") or is ring or rows (set then), else
// the message.
std::string layoutFault(const std::string& text, DrawLayout& layout) {
    if (text.empty() || drawLayoutNamed(text, layout)) return "";
    return "--layout: " + quotedInput(text) + " is not a layout (ring or rows)";
}

// The style of the --draw pictures: the layout asked for, captions in the
// notation asked for, else in block notation (a picture is for a reader;
// records keep the list syntax by default, for the scripts that read them).
std::string pictureStyleFault(const std::string& notation, const std::string& layout, DrawStyle& style) {
    std::string fault = notationFault(notation, style.captions);
    if (fault.empty()) fault = layoutFault(layout, style.layout);
    return fault;
}

// Every usage error is one line that says what was wrong and what is
// accepted; CLI11's own messages (two lines, without the program's name)
// are never shown.
int refuseUsage(bool speaks, const std::string& message) {
    if (speaks) std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
    return kUsageStatus;
}

// Checks a whole-number value; "" when it is fine, else the message.
std::string wholeNumberFault(const std::string& name, const std::string& text, long long low, long long high,
                             long long& value) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    switch (readWholeNumber(text, low, high, value)) {
        case WholeNumber::inRange:
            return "";
        case WholeNumber::outside:
            return name + ": " + shownInput(text) + " is outside " + range;
        case WholeNumber::notANumber:
            break;
    }
    return name + ": " + quotedInput(text) + " is not a whole number (" + range + ")";
}

// The seconds between checkpoints: a decimal number from 0.01 to 1e9.
std::string secondsFault(const std::string& text, double& value) {
    const std::string accepted = "0.01 to 1e9 seconds";
    if (!readDecimal(text, value)) return "--checkpoint-every: " + quotedInput(text) + " is not a number (" + accepted + ")";
    if (!(value >= 0.01 && value <= 1e9)) return "--checkpoint-every: " + shownInput(text) + " is outside " + accepted;
    return "";
}

// The share of the rejected candidates audited: a decimal number from 0
// to 1; a share above 0 but below kSmallestAuditShare is refused, as the
// sampler cannot draw it (audit.h).
std::string auditFault(const std::string& text, double& value) {
    const std::string accepted = "a share of the rejected candidates, from 0 (no audit) to 1";
    if (!readDecimal(text, value)) return "--audit: " + quotedInput(text) + " is not a number (" + accepted + ")";
    if (!(value >= 0.0 && value <= 1.0)) return "--audit: " + shownInput(text) + " is outside 0 to 1 (" + accepted + ")";
    if (!auditRuleValid(AuditRule{false, value})) {
        return "--audit: " + shownInput(text) + " is below 1e-18, the smallest share sampled (0 turns the audit off)";
    }
    return "";
}

// Reads --not-antichain and --containing into search: with one of them the
// search is of a profile (the one of --heights or --blocks, or the four
// equal heights of a single --height). "" when that fits, else the message.
std::string constraintFault(bool notAntichain, const std::string& containing, bool heightGiven, SearchOptions& search) {
    if (!notAntichain && containing.empty()) return "";
    if (notAntichain && !containing.empty()) return "--not-antichain and --containing: give one constraint";
    const char* option = notAntichain ? "--not-antichain" : "--containing";
    if (!search.profileAsked) {
        if (!heightGiven || search.heights.size() != 1) {
            return std::string(option) + " needs one profile: --heights, --blocks or a single --height";
        }
        search.profileAsked = true;
        search.profile = uniformProfile(search.n, search.heights[0]);
    }
    if (notAntichain && isUniform(search.profile)) {
        return "--not-antichain: members of one height are never comparable, so the profile " +
               profileText(search.profile) + " has no such set; give two heights at least";
    }
    search.constraint = notAntichain ? ProfileConstraint::notAntichain : ProfileConstraint::containing;
    search.containing = containing;
    return "";
}

// Reads --heights or --blocks (whichever was given; at most one, and not
// with an explicit --height) into profile. "" when neither was given
// (asked false) or the one given is a profile; else the message.
std::string profileOptionFault(const std::string& heightsText, const std::string& blocksText, bool heightGiven,
                               std::int32_t n, bool& asked, Profile& profile) {
    asked = !heightsText.empty() || !blocksText.empty();
    if (!asked) return "";
    if ((!heightsText.empty() && !blocksText.empty()) || heightGiven) {
        return "give one of --height, --heights and --blocks";
    }
    const bool heights = !heightsText.empty();
    const std::string& text = heights ? heightsText : blocksText;
    ProfileFault fault;
    if (parseProfile(text, n, heights ? ProfileUnit::heights : ProfileUnit::blocks, profile, fault)) return "";
    return profileFaultMessage(fault, heights ? "--heights" : "--blocks", n,
                               fault.kind == ProfileFaultKind::notANumber ? quotedPiece(text, fault.piece) : "");
}

// The fault of --checkpoint and --checkpoint-every as given (everyText ""
// when not), or ""; what names what the checkpoint keeps ("search",
// "count"). Writes every.
std::string checkpointFault(const std::string& checkpoint, const std::string& everyText, std::size_t heights,
                            const char* what, double& every) {
    if (!everyText.empty()) {
        if (checkpoint.empty()) return "--checkpoint-every needs --checkpoint FILE (it says how often FILE is written)";
        const std::string fault = secondsFault(everyText, every);
        if (!fault.empty()) return fault;
    }
    if (!checkpoint.empty() && heights != 1) {
        return std::string("--checkpoint keeps the state of one ") + what + ": give one height";
    }
    return "";
}

// The budgets of the list-free path of generates: --seconds a decimal
// number from 0.001 to 1e9, --memory a whole number of bytes, or of K, M or
// G (powers of 1024), from 1M to 1024G. Writes them into options.
std::string freeBudgetFault(const std::string& secondsText, const std::string& memoryText, GenerationOptions& options) {
    if (!secondsText.empty()) {
        double value = 0;
        if (!readDecimal(secondsText, value)) return "--seconds: \"" + secondsText + "\" is not a number (0.001 to 1e9 seconds)";
        if (!(value >= 0.001 && value <= 1e9)) return "--seconds: " + secondsText + " is outside 0.001 to 1e9 seconds";
        options.seconds = value;
    }
    if (!memoryText.empty()) {
        std::string digits = memoryText;
        long long unit = 1;
        const char last = digits.back();
        if (last == 'K' || last == 'k') unit = 1LL << 10;
        if (last == 'M' || last == 'm') unit = 1LL << 20;
        if (last == 'G' || last == 'g') unit = 1LL << 30;
        if (unit > 1) digits.pop_back();
        long long value = 0;
        const std::string accepted = "bytes, or K, M or G; 1M to 1024G";
        if (readWholeNumber(digits, 1, (1LL << 40) / unit, value) != WholeNumber::inRange ||
            value * unit < (1LL << 20)) {
            return "--memory: \"" + memoryText + "\" is not a size from 1M to 1024G (" + accepted + ")";
        }
        options.memory = value * unit;
        options.memoryGiven = true;
    }
    return "";
}

// "" when the format is tsv or json (set then), else the message.
std::string formatFault(const std::string& text, RecordFormat& format) {
    if (text != "tsv" && text != "json") return "--format: " + quotedInput(text) + " is not a record format (tsv or json)";
    format = text == "json" ? RecordFormat::json : RecordFormat::tsv;
    return "";
}

// Flushes standard output at the end of --help or --version; status 4 when
// it cannot be written, with a message as for a record (none for a reader
// that has gone).
int finishStandardOutput() {
    std::cout.flush();
    if (std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return kAnsweredStatus;
    if (errno != EPIPE) std::fputs("quartex-batch: standard output cannot be written\n", stderr);
    return kOutputFailureStatus;
}

// --draw FILE of search and generates.
CLI::Option* addDrawOption(CLI::App* command, std::string& file, const std::string& what) {
    return command->add_option("--draw", file,
                               "Draw " + what + " in FILE as the draw command does, in the format of its "
                               "extension: TikZ for .tex or .tikz, SVG for .svg")
        ->type_name("FILE");
}

// A picture file whose extension names no format (--draw pic.png, --output
// set.pdf) is refused before any work is done, not after a long search, and
// rather than filled with TikZ or SVG under a name that promises something
// else. option is the option's name; formatAllowed tells whether the
// command has a --format for the picture that would override the extension
// (draw), for the message. A given --format is checked by the caller.
bool drawFileAccepted(const std::string& option, const std::string& file, bool formatAllowed, bool speaks) {
    DrawFormat format = DrawFormat::tikz;
    if (file.empty() || drawFormatOfFile(file, format)) return true;
    if (speaks) {
        std::fprintf(stderr, "quartex-batch: %s %s: the extension names the format: .tex or .tikz (TikZ), .svg%s\n",
                     option.c_str(), shownInput(file).c_str(), formatAllowed ? ", or give --format tikz|svg" : "");
    }
    return false;
}

// A file option given an empty name, the mark of an unset shell variable
// ("--checkpoint $CP"), would be taken for no option at all: a chain of jobs
// would start from nothing every time, and no file would be written. ""
// when every FILE option of the command has a name, else the refusal
// naming the first that has none.
std::string emptyFileNameFault(const CLI::App* command) {
    for (const CLI::Option* option : command->get_options()) {
        if (option->get_type_name() != "FILE") continue;
        for (const std::string& value : option->results()) {
            if (value.empty()) return option->get_name() + ": \"\" is not a file name (an unset shell variable?)";
        }
    }
    return "";
}

// An output file that exists and is no regular file (a fifo would block
// the write until a reader comes, a folder cannot be written) is refused
// before any work. "" when the file is fine or not asked for, else the
// refusal naming the option.
std::string outputFileFault(const std::string& option, const std::string& file) {
    if (file.empty()) return "";
    const std::string kind = notRegularFault(file);
    return kind.empty() ? "" : option + " " + shownInput(file) + " " + kind;
}

// Opens /dev/null on each of the descriptors 0 to 2 that is closed, so that
// no file this program opens later (a lock file, a --list-orbits file) takes
// one of them and receives what is meant for standard output or error.
// Writes which of the three were closed.
void openStandardDescriptors(bool closed[3]) {
    for (int fd = 0; fd <= 2; ++fd) {
        closed[fd] = fcntl(fd, F_GETFD) == -1;
        // open takes the lowest free descriptor: this one, as those below it
        // are open by now.
        if (closed[fd]) static_cast<void>(open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
    }
}

// What a height command (search, count) is given as text until checked.
struct HeightText {
    std::string heights = "all";
    bool heightGiven = false;     // --height was given (not the default)
    std::string profileHeights;   // --heights, "" when not given
    std::string profileBlocks;    // --blocks, "" when not given
    bool all = false;             // count --all: every profile
    std::string threads;  // "" for the default
    std::string every;    // --checkpoint-every, "" when not given
    std::string format = "tsv";
    std::string notation;
};

// Everything the command line can give, as CLI11 fills it: the options of
// each command, their values as text until checked. Only one command is
// parsed, so N is shared.
struct Arguments {
    std::string sizeText;
    bool inputClosed = false;  // standard input was closed when the program started
    SearchOptions search{0, {}, 0, RecordFormat::tsv, false, "", 60.0, false, "", ""};
    HeightText searchText;
    CLI::Option* searchHeight = nullptr;  // --height of search, to tell it given from its default
    bool notAntichain = false;
    std::string containing;
    std::string auditText;
    std::string searchLayout;
    GenerationOptions generation{};
    std::string generationFormat = "tsv";
    std::string generationNotation;
    std::string generationLayout;
    std::string generationSeconds;
    std::string generationMemory;
    CountOptions counting{0, {}, 0, RecordFormat::tsv, false, "", "", 60.0};
    HeightText countText;
    CLI::Option* countHeight = nullptr;
    ListOptions list{0, RecordFormat::tsv};
    std::string listFormat = "tsv";
    std::string listNotation;
    DrawOptions drawing{0, {}, "", ""};
    std::string drawNotation;
    std::string drawLayout;
    SurveyOptions survey{};
    std::string surveyWidth;
    bool surveyConsecutive = false;
    std::string surveyEvery;
    std::string surveyThreads;
    std::string surveyFormat = "tsv";
    std::string surveyNotation;
};

// The checks that search and count share, in their order: the format, the
// threads, the notation, the heights of n, the checkpoint (what: what it
// keeps). "" when all hold (the values then written), else the first fault.
std::string heightTextFault(const HeightText& text, std::int32_t n, const std::string& checkpoint, const char* what,
                            RecordFormat& format, int& threads, Notation& notation,
                            std::vector<std::int32_t>& heights, double& every, bool& profileAsked, Profile& profile) {
    std::string fault = formatFault(text.format, format);
    long long value = 0;
    if (fault.empty() && !text.threads.empty()) {
        fault = wholeNumberFault("--threads", text.threads, 1, 1024, value);
        threads = static_cast<int>(value);
    }
    if (fault.empty()) fault = notationFault(text.notation, notation);
    // A profile (--heights, --blocks) in place of --height: its least height
    // stands for it where one height is counted (the checkpoint's rule).
    if (fault.empty()) {
        fault = profileOptionFault(text.profileHeights, text.profileBlocks, text.heightGiven, n, profileAsked, profile);
    }
    if (fault.empty() && text.all && (profileAsked || text.heightGiven)) {
        fault = "--all counts every profile: give no --height, --heights or --blocks with it";
    }
    if (fault.empty() && !profileAsked && !text.all) parseHeights(text.heights, n, heights, fault);
    if (fault.empty() && profileAsked) heights = {profile.heights[0]};
    if (fault.empty() && text.all) heights = {1};  // one checkpoint file per profile
    if (fault.empty()) fault = checkpointFault(checkpoint, text.every, heights.size(), what, every);
    return fault;
}

// ---- The commands ----------------------------------------------------------
//
// Each command is a row of kCommands: its name, the usage line of its
// errors, its largest N, whether every process of an MPI job runs it, the
// procedure that declares its options (and its --help) and the one that
// checks them and runs it. Help, usage lines, the names in messages and the
// dispatch all come from the table.

CLI::App* defineSearch(CLI::App& app, Arguments& a) {
    CLI::App* command = app.add_subcommand(
        "search", "Question (b): does Eq(N) have a 4-element generating set of height H? One record per height");
    addSizeArgument(command, a.sizeText);
    a.searchHeight = command->add_option("--height", a.searchText.heights, "Heights to decide, in this order: H[,H...] or all (1 to N-2; the default)")
        ->type_name("H[,H...]|all");
    command->add_option("--heights", a.searchText.profileHeights,
                        "A height profile: four heights, 1 to N-2, in any order, searched in the profile's "
                        "candidate order (README); four equal heights are --height H")
        ->type_name("H1,H2,H3,H4");
    command->add_option("--blocks", a.searchText.profileBlocks,
                        "The same profile as block counts N - H, 2 to N-1, in any order")
        ->type_name("B1,B2,B3,B4");
    command->add_flag("--not-antichain", a.notAntichain,
                      "Only sets with two comparable members (needs --heights or --blocks with two heights at least)");
    command->add_option("--containing", a.containing,
                        "Only sets that hold the partition P, whose height is one of the profile's (with "
                        "--heights, --blocks, or one --height)")
        ->type_name("P");
    command->add_option("--threads", a.searchText.threads, "Worker threads, 1 to 1024 (default: one per hardware thread)")
        ->type_name("T");
    addFormatOption(command, a.searchText.format);
    command->add_flag("--quiet", a.search.quiet, "No progress on standard error");
    command->add_option("--checkpoint", a.search.checkpoint,
                              "Keep FILE up to date with the state of the search (one height), and resume from it "
                              "when it exists")
        ->type_name("FILE");
    command->add_option("--checkpoint-every", a.searchText.every,
                              "Seconds between checkpoints, 0.01 to 1e9 (default 60; needs --checkpoint); one is also "
                              "written at the end, at SIGINT, SIGTERM and SIGHUP")
        ->type_name("SECONDS");
    addDrawOption(command, a.search.drawFile,
                  "the set of each YES (with several heights, one file each: -h<H> before the extension)");
    addNotationOption(command, a.searchText.notation,
                      "the records' set and the certificates' comments (default: list) and in the captions of "
                      "--draw (default: blocks)");
    addLayoutOption(command, a.searchLayout);
    command->add_flag("--unit-times", a.search.unitTimes,
                            "Under mpirun: after each height, the work units' times and the workers' busy share on "
                            "standard error");
    command->add_option("--certificate", a.search.certificate,
                              "For each YES, write to FILE the joins and meets that give every atom from the set "
                              "(with several heights, one file per height: FILE with .hH before its extension)")
        ->type_name("FILE");
    command->add_option("--audit", a.auditText,
                              "Decide again, by the independent plain closure, this share (1e-18 to 1; 0: none) of "
                              "the rejected candidates, a random sample by trial number that is the same in every "
                              "run. Default: A candidates per doubling of the trial number (trial t sampled with "
                              "probability min(1, A / 2^floor(log2 t))), A = 0.5 up to N = 10, 0.2 for 11, 0.05 for "
                              "12: about A * (log2 R + 1) candidates in a search that rejects R. A resumed search "
                              "keeps its checkpoint's rule; another --audit is refused. A rejected candidate that "
                              "generates is an internal error: status 3 and no record")
        ->type_name("FRACTION");
    command->footer(std::string(
        "Fields: n h verdict trial candidates rejected set ranks seconds threads\n"
        "verdict is YES, NO or INTERRUPTED; trial is the trial number of the set found (empty or\n"
        "null without one); INTERRUPTED with a set and trial: the search found that set and was\n"
        "stopped during its independent check, so it is not yet checked and is no answer.\n"
        "candidates is the number of candidate sets up to automorphism;\n"
        "rejected the candidates rejected, in order, before the verdict. threads is the number of\n"
        "worker threads: under mpirun -np P (P > 1) those of ranks 1 to P-1 together, as rank 0\n"
        "only hands out the work and writes the records. After them: certificate fields (with\n"
        "--certificate), decided_by_RULE for each rule, then audited (the rejected candidates that the\n"
        "audit decided again, of all runs with --checkpoint) and audit_disagreements (always 0).\n"
        "With --heights, --blocks or a constraint, last: heights, constraint (none, not_antichain,\n"
        "containing), contains (P) and candidates_filtered (false: candidates counts the profile's\n"
        "candidates without the constraint); h is then the least height.\n\n"
        "Checkpoints: with --checkpoint FILE the search of one height can be killed at any moment and\n"
        "started again with the same command; it resumes from FILE and gives the record of an\n"
        "uninterrupted run (seconds: the search time of all runs). FILE is replaced atomically.\n"
        "FILE.lock beside it is locked while a run keeps FILE: a second run on FILE is refused.\n"
        "A symbolic link FILE is followed: the file it names is kept (its lock beside it); a FILE\n"
        "with several names (hard links) or one that is no regular file is refused.\n\n"
        "Examples:\n"
        "  quartex-batch search 9 --height 3,5 --threads 2 --format json\n"
        "  quartex-batch search 9 --height 3 --checkpoint h3.checkpoint\n"
        "  quartex-batch search 6 --height 2,3 --draw sets.svg   (writes sets-h2.svg, sets-h3.svg)\n\n") + kStatuses);
    return command;
}

int runSearchArguments(Arguments& a, std::int32_t n, bool speaks) {
    SearchOptions& search = a.search;
    search.n = n;
    a.searchText.heightGiven = a.searchHeight->count() > 0;
    std::string fault = heightTextFault(a.searchText, n, search.checkpoint, "search", search.format, search.threads,
                                        search.notation, search.heights, search.checkpointEvery, search.profileAsked,
                                        search.profile);
    if (fault.empty()) fault = constraintFault(a.notAntichain, a.containing, a.searchText.heightGiven, search);
    // The search of a mixed profile or a constraint (profile_search.h) runs
    // its threads on one process, and has no audit of its own.
    const bool ownOrder =
        search.profileAsked && (!isUniform(search.profile) || search.constraint != ProfileConstraint::none);
    if (fault.empty() && ownOrder && processCount() > 1) {
        fault = "a profile with mixed heights, --not-antichain and --containing are searched on one process: "
                "start quartex-batch without mpirun";
    }
    if (fault.empty() && ownOrder && !a.auditText.empty()) {
        fault = "--audit: the search of a profile with mixed heights or a constraint has no audit";
    }
    if (fault.empty() && !a.auditText.empty()) fault = auditFault(a.auditText, search.audit);
    if (fault.empty()) fault = pictureStyleFault(a.searchText.notation, a.searchLayout, search.picture);
    // With several heights the files are named by height; each is checked
    // as it is written.
    if (fault.empty() && search.heights.size() == 1) fault = outputFileFault("--certificate", search.certificate);
    if (fault.empty() && search.heights.size() == 1) fault = outputFileFault("--draw", search.drawFile);
    if (!fault.empty()) return refuseUsage(speaks, fault);
    if (!drawFileAccepted("--draw", search.drawFile, false, speaks)) return kUsageStatus;
    return runSearchCommand(search);
}

CLI::App* defineGenerates(CLI::App& app, Arguments& a) {
    CLI::App* command =
        app.add_subcommand("generates", "Question (a): does the set X of four partitions generate Eq(N)?");
    addSizeArgument(command, a.sizeText, kFreeMaxN);
    addPartitionArguments(command, a.generation.partitions, "The four partitions of X");
    command->add_option("--sets", a.generation.setsFile,
                                  "Read one set per line from FILE (- for standard input), the four partitions "
                                  "separated by \" ; \"; blank lines and lines starting with # are skipped. Each "
                                  "record is written as soon as its set is answered")
        ->type_name("FILE");
    command->add_option("--certificate", a.generation.certificate,
                                  "For a set that generates, write to FILE the joins and meets that give every atom "
                                  "from it (with --sets, FILE with .sK before its extension for the "
                                  "K-th set)")
        ->type_name("FILE");
    command->add_flag("--free", a.generation.free,
                                "Decide without the list of Eq(N) (the default for N > 13; see the README)");
    command->add_option("--seconds", a.generationSeconds,
                                  "List-free path: give up on a set after S seconds (its record says UNKNOWN)")
        ->type_name("S");
    command->add_option("--memory", a.generationMemory,
                                  "List-free path: the bytes a set's closure may hold, as a number or with K, M, G "
                                  "(powers of 1024; default 4G)")
        ->type_name("BYTES");
    command->add_option("--witness", a.generation.witness,
                                  "List-free path: for a set that does not generate, write to FILE the proper "
                                  "sublattice that holds it (with --sets, FILE.sK as for --certificate)")
        ->type_name("FILE");
    addFormatOption(command, a.generationFormat);
    addDrawOption(command, a.generation.drawFile, "the set (whether it generates or not)");
    addNotationOption(command, a.generationNotation,
                      "the records' set and the certificates' comments (default: list) and in the caption of "
                      "--draw (default: blocks)");
    addLayoutOption(command, a.generationLayout);
    command->footer(std::string("Fields: n set ranks size generates seconds; without the list (N > 13 or --free)\n"
                                          "also verdict method members operations budget peak_bytes [witness]\n\n"
                                          "Examples:\n"
                                          "  quartex-batch generates 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\"\n"
                                          "  quartex-batch generates 6 --sets sets.txt --format json\n"
                                          "  quartex-batch generates 20 --sets sets.txt --seconds 60 --witness w.txt\n\n") +
                              kSyntax + "\n" + kStatuses);
    return command;
}

int runGenerationArguments(Arguments& a, std::int32_t n, bool) {
    GenerationOptions& generation = a.generation;
    generation.n = n;
    std::string fault = formatFault(a.generationFormat, generation.format);
    if (fault.empty()) fault = notationFault(a.generationNotation, generation.notation);
    if (fault.empty()) fault = pictureStyleFault(a.generationNotation, a.generationLayout, generation.picture);
    if (fault.empty() && generation.setsFile.empty()) fault = outputFileFault("--certificate", generation.certificate);
    if (fault.empty()) fault = outputFileFault("--draw", generation.drawFile);
    if (fault.empty() && generation.setsFile.empty()) fault = outputFileFault("--witness", generation.witness);
    if (fault.empty()) fault = freeBudgetFault(a.generationSeconds, a.generationMemory, generation);
    if (!fault.empty()) return refuseUsage(true, fault);
    generation.standardInputClosed = a.inputClosed;
    if (!drawFileAccepted("--draw", generation.drawFile, false, true)) return kUsageStatus;
    return runGenerationCommand(generation);
}

CLI::App* defineList(CLI::App& app, Arguments& a) {
    CLI::App* command = app.add_subcommand(
        "list", "The partitions of {1,...,N} in the order of the list file N.txt: rank, height, partition");
    addSizeArgument(command, a.sizeText);
    addFormatOption(command, a.listFormat);
    addNotationOption(command, a.listNotation, "the partition field (default: list)");
    command->footer(std::string("Fields: rank height partition\n\n"
                                    "Example:\n"
                                    "  quartex-batch list 4\n\n") +
                        kStatuses);
    return command;
}

int runListArguments(Arguments& a, std::int32_t n, bool) {
    a.list.n = n;
    std::string fault = formatFault(a.listFormat, a.list.format);
    if (fault.empty()) fault = notationFault(a.listNotation, a.list.notation);
    if (!fault.empty()) return refuseUsage(true, fault);
    return runListCommand(a.list);
}

CLI::App* defineDraw(CLI::App& app, Arguments& a) {
    CLI::App* command = app.add_subcommand(
        "draw", "Pictures for papers: the four partitions as block diagrams, one panel each, labelled a to d");
    addSizeArgument(command, a.sizeText);
    addPartitionArguments(command, a.drawing.partitions, "The four partitions, drawn as a, b, c, d");
    command->add_option("--format", a.drawing.format,
                            "tikz (a tikzpicture environment for a document with \\usepackage{tikz}) or svg; "
                            "default: the extension of --output (.svg, .tex, .tikz), else tikz")
        ->type_name("tikz|svg")
        ->check(CLI::IsMember({"tikz", "svg"}).description(""));
    command->add_option("--output", a.drawing.output,
                            "Write the picture to FILE (default: standard output); its extension names the format "
                            "unless --format is given")
        ->type_name("FILE");
    addNotationOption(command, a.drawNotation, "the captions and the TikZ comments (default: blocks)");
    addLayoutOption(command, a.drawLayout);
    command->footer(std::string("Layout ring (the default up to N = 9): each panel puts 1..N clockwise on a circle;\n"
                                    "a block of two or more elements is a rounded hull in a colour of its own, a\n"
                                    "singleton a plain dot; the caption stands below. Layout rows (the default from\n"
                                    "N = 10 on): 1..N in a row, each block of two or more elements a bar of its own\n"
                                    "below them with a dot in each of its columns; the four panels one below the other,\n"
                                    "each caption to its right. Captions in block notation list every block, unless\n"
                                    "more than half of the blocks are singletons: then those are left out and\n"
                                    "\"(rest singletons)\" follows. The same partitions give the same bytes.\n\n"
                                    "Examples:\n"
                                    "  quartex-batch draw 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\" > set.tex\n"
                                    "  quartex-batch draw 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\" --output set.svg\n\n") +
                        kSyntax + "\n" + kStatuses);
    return command;
}

int runDrawArguments(Arguments& a, std::int32_t n, bool) {
    DrawOptions& drawing = a.drawing;
    drawing.n = n;
    std::string fault = outputFileFault("--output", drawing.output);
    if (fault.empty()) fault = pictureStyleFault(a.drawNotation, a.drawLayout, drawing.style);
    if (!fault.empty()) return refuseUsage(true, fault);
    if (drawing.format.empty() && !drawFileAccepted("--output", drawing.output, true, true)) return kUsageStatus;
    return runDrawCommand(drawing);
}

CLI::App* defineCount(CLI::App& app, Arguments& a) {
    CLI::App* command = app.add_subcommand(
        "count", "Every 4-element generating set of height H of Eq(N), counted as sets and up to permutations of "
                 "{1,...,N}. One record per height");
    addSizeArgument(command, a.sizeText);
    a.countHeight = command->add_option("--height", a.countText.heights, "Heights to count, in this order: H[,H...] or all (1 to N-2; the default)")
        ->type_name("H[,H...]|all");
    command->add_option("--heights", a.countText.profileHeights,
                        "A height profile: four heights, 1 to N-2, in any order; its generating sets counted in "
                        "the profile's candidate order")
        ->type_name("H1,H2,H3,H4");
    command->add_option("--blocks", a.countText.profileBlocks, "The same profile as block counts N - H, 2 to N-1")
        ->type_name("B1,B2,B3,B4");
    command->add_flag("--all", a.countText.all,
                      "Every profile of N in turn, then the total: every 4-element generating set of Eq(N)");
    command->add_option("--threads", a.countText.threads, "Worker threads, 1 to 1024 (default: one per hardware thread)")
        ->type_name("T");
    addFormatOption(command, a.countText.format);
    command->add_flag("--quiet", a.counting.quiet, "No progress on standard error");
    command->add_option("--list-orbits", a.counting.listOrbits,
                             "Write one representative of each orbit to FILE, one set a line as generates --sets "
                             "reads them, each height after a line \"# n = N h = H\"")
        ->type_name("FILE");
    command->add_option("--checkpoint", a.counting.checkpoint,
                             "Keep FILE up to date with the state of the count (one height), and resume from it "
                             "when it exists")
        ->type_name("FILE");
    addNotationOption(command, a.countText.notation, "the records' first and the --list-orbits file (default: list)");
    command->add_option("--checkpoint-every", a.countText.every,
                             "Seconds between checkpoints, 0.01 to 1e9 (default 60; needs --checkpoint); one is also "
                             "written at the end, at SIGINT, SIGTERM and SIGHUP")
        ->type_name("SECONDS");
    command->footer(std::string(
        "Fields: n h status sets orbits orbit_sizes by_type first first_ranks candidates decided seconds threads\n"
        "status is COMPLETE, or INTERRUPTED when a signal stopped the count: its counts then cover the\n"
        "first decided candidates, in order. sets counts the 4-element subsets of the layer that generate\n"
        "Eq(N); orbits counts them up to permutations of {1,...,N}. orbit_sizes lists SIZE:ORBITS (an\n"
        "orbit's size is N! over the order of its set stabiliser); the sizes times their orbits add up\n"
        "to sets. by_type lists T1,T2,T3,T4:ORBITS, the block sizes of the four members, most orbits\n"
        "first. first is the set search reports (the least of its orbit). With --heights, --blocks or\n"
        "--all, last: heights (all for the total that --all ends with, h 0).\n\n"
        "Checkpoints: with --checkpoint FILE the count of one height can be killed at any moment and\n"
        "started again with the same command; it resumes from FILE, which keeps every count so far, and\n"
        "gives the record of an uninterrupted run (seconds: the count time of all runs). With\n"
        "--list-orbits, a resumed run lists only the orbits it counts itself.\n\n"
        "Examples:\n"
        "  quartex-batch count 6\n"
        "  quartex-batch count 8 --height 4 --checkpoint count-8-4.checkpoint\n"
        "  quartex-batch count 8 --height 3 --format json --list-orbits orbits-8-3.txt\n\n") + kStatuses);
    return command;
}

int runCountArguments(Arguments& a, std::int32_t n, bool speaks) {
    CountOptions& counting = a.counting;
    counting.n = n;
    a.countText.heightGiven = a.countHeight->count() > 0;
    counting.all = a.countText.all;
    std::string fault = heightTextFault(a.countText, n, counting.checkpoint, "count", counting.format,
                                        counting.threads, counting.notation, counting.heights,
                                        counting.checkpointEvery, counting.profileAsked, counting.profile);
    if (fault.empty() && (counting.profileAsked || counting.all) && !counting.listOrbits.empty()) {
        fault = "--list-orbits lists the orbits of --height only";
    }
    if (fault.empty() && (counting.profileAsked || counting.all) && processCount() > 1) {
        fault = "--heights, --blocks and --all are counted on one process: start quartex-batch without mpirun";
    }
    if (!fault.empty()) return refuseUsage(speaks, fault);
    return runCountCommand(counting);
}

CLI::App* defineSurvey(CLI::App& app, Arguments& a) {
    CLI::App* command = app.add_subcommand(
        "survey", "For every height profile of Eq(N) (four heights 1 to N-2), does a 4-element generating set of "
                  "that profile exist? One record per profile");
    addSizeArgument(command, a.sizeText, kSurveyMaxN);
    command->add_option("--width", a.surveyWidth, "Only the profiles whose block counts differ by at most W")
        ->type_name("W");
    command->add_flag("--consecutive", a.surveyConsecutive,
                      "Only the profiles of four consecutive block counts (k, k+1, k+2, k+3)");
    command->add_option("--containing", a.survey.containing,
                        "Only sets that hold the partition P (any syntax of partitions), the profiles that "
                        "hold P's height")
        ->type_name("P");
    command->add_flag("--not-antichain", a.survey.notAntichain,
                      "Only sets with two comparable members (profiles of two heights or more)");
    command->add_option("--threads", a.surveyThreads, "Worker threads, 1 to 1024 (default: one per hardware thread)")
        ->type_name("T");
    addFormatOption(command, a.surveyFormat);
    addNotationOption(command, a.surveyNotation, "the records' set and the certificates' comments (default: list)");
    command->add_flag("--quiet", a.survey.quiet, "No progress on standard error");
    command->add_option("--checkpoint", a.survey.checkpoint,
                        "Keep FILE up to date with the profiles decided and the point of the one being "
                        "decided, and resume from it when it exists")
        ->type_name("FILE");
    command->add_option("--checkpoint-every", a.surveyEvery,
                        "Seconds between checkpoints, 0.01 to 1e9 (default 60; needs --checkpoint); one is also "
                        "written after each profile and at SIGINT, SIGTERM and SIGHUP")
        ->type_name("SECONDS");
    command->add_option("--certificates", a.survey.certificates,
                        "Write the certificate of each YES into the folder DIR, as "
                        "survey-N-H1-H2-H3-H4[-not-antichain|-containing-rRANK].certificate")
        ->type_name("DIR");
    command->footer(std::string(
        "Fields: n heights blocks constraint verdict trial candidates candidates_filtered rejected set\n"
        "ranks seconds threads, then certificate certificate_steps certificate_depth with --certificates.\n"
        "Each profile is searched in its candidate order (README, \"Height profiles\");\n"
        "verdict is YES (the first set, its trial number), NO, or INTERRUPTED for the profile a signal\n"
        "stopped. candidates counts those that pass the constraint (candidates_filtered true), or with\n"
        "--not-antichain the profile's own (false).\n\n"
        "Checkpoints: with --checkpoint FILE the survey can be killed at any moment and started again\n"
        "with the same command; the profiles it finished are given again as they were, not decided\n"
        "again, and the profile it was deciding goes on from the point it reached.\n\n"
        "Examples:\n"
        "  quartex-batch survey 6\n"
        "  quartex-batch survey 10 --width 2 --checkpoint survey-10-w2.checkpoint\n"
        "  quartex-batch survey 8 --containing \"12\" --format json\n\n") + kStatuses);
    return command;
}

// A survey runs on rank 0 alone (not everyRank), so speaks holds here.
int runSurveyArguments(Arguments& a, std::int32_t n, bool speaks) {
    SurveyOptions& survey = a.survey;
    survey.n = n;
    long long value = 0;
    std::string fault = formatFault(a.surveyFormat, survey.format);
    if (fault.empty() && !a.surveyThreads.empty()) {
        fault = wholeNumberFault("--threads", a.surveyThreads, 1, 1024, value);
        survey.threads = static_cast<int>(value);
    }
    if (fault.empty() && !a.surveyWidth.empty()) {
        fault = wholeNumberFault("--width", a.surveyWidth, 0, n - 3, value);
        survey.selection = SurveySelection::width;
        survey.width = static_cast<std::int32_t>(value);
    }
    if (fault.empty() && a.surveyConsecutive && !a.surveyWidth.empty()) fault = "give --width or --consecutive, not both";
    if (a.surveyConsecutive) survey.selection = SurveySelection::consecutive;
    if (fault.empty() && survey.notAntichain && !survey.containing.empty()) {
        fault = "give --not-antichain or --containing, not both";
    }
    if (fault.empty()) fault = notationFault(a.surveyNotation, survey.notation);
    if (fault.empty()) fault = checkpointFault(survey.checkpoint, a.surveyEvery, 1, "survey", survey.checkpointEvery);
    if (!fault.empty()) return refuseUsage(speaks, fault);
    return runSurveyCommand(survey);
}

struct Command {
    const char* name;
    // The usage line of its errors (after "usage: quartex-batch "); nullptr:
    // the errors point to its --help.
    const char* usage;
    int largestN;
    // Run by every process of an MPI job (the others serve rank 0's work
    // units); a command without it is rank 0's alone.
    bool everyRank;
    CLI::App* (*define)(CLI::App& app, Arguments& a);
    int (*run)(Arguments& a, std::int32_t n, bool speaks);
};

// In the order of --help and of the messages that name them.
constexpr Command kCommands[] = {
    {"search",
     "search N [--height H[,H...]|all] [--threads T] [--format tsv|json] [--quiet] "
     "[--checkpoint FILE [--checkpoint-every SECONDS]] [--unit-times] [--audit FRACTION]",
     kEngineMaxN, true, defineSearch, runSearchArguments},
    {"generates", "generates N P1 P2 P3 P4 [--format tsv|json], or generates N --sets FILE [--format tsv|json]",
     kFreeMaxN, false, defineGenerates, runGenerationArguments},
    {"list", "list N [--format tsv|json]", kEngineMaxN, false, defineList, runListArguments},
    {"draw", nullptr, kEngineMaxN, false, defineDraw, runDrawArguments},
    {"count",
     "count N [--height H[,H...]|all] [--threads T] [--format tsv|json] [--quiet] [--list-orbits FILE] "
     "[--checkpoint FILE [--checkpoint-every SECONDS]]",
     kEngineMaxN, true, defineCount, runCountArguments},
    // Its profiles of mixed heights keep 64-bit counts (profile_run.cpp).
    {"survey",
     "survey N [--width W|--consecutive] [--not-antichain|--containing P] [--threads T] [--format tsv|json] "
     "[--quiet] [--checkpoint FILE [--checkpoint-every SECONDS]] [--certificates DIR]",
     kSurveyMaxN, false, defineSurvey, runSurveyArguments},
};

// The command named, or nullptr.
const Command* commandNamed(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// The names of the commands joined by separator, the last by last
// ("search, generates, list, draw and count").
std::string commandNames(const char* separator, const char* last) {
    std::string names;
    const std::size_t count = std::size(kCommands);
    for (std::size_t q = 0; q < count; ++q) {
        if (q > 0) names += q + 1 == count ? last : separator;
        names += kCommands[q].name;
    }
    return names;
}

// One line for each error CLI11 reports while parsing; command is the
// command being parsed ("" before one).
std::string parseErrorMessage(const CLI::ParseError& e, const std::string& command) {
    const std::string what = e.what();
    const std::string help = command.empty() ? "quartex-batch --help" : "quartex-batch " + command + " --help";
    const Command* known = commandNamed(command);
    const std::string accepted =
        known == nullptr || known->usage == nullptr ? "see " + help : "usage: quartex-batch " + std::string(known->usage);
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::size_t colon = what.find(": ");
        // CLI11 names the extra arguments last first.
        std::vector<std::string> words;
        std::istringstream text(colon == std::string::npos ? what : what.substr(colon + 2));
        for (std::string word; text >> word;) words.insert(words.begin(), word);
        std::string extras;
        for (const std::string& word : words) extras += (extras.empty() ? "" : " ") + shownInput(word);
        return "unexpected argument" + std::string(extras.find(' ') == std::string::npos ? " " : "s ") + extras +
               "; " + accepted;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
        if (command.empty()) return "no command given; the commands are search, generates and list (see " + help + ")";
        return command + " needs N, the size of the base set (" + std::to_string(kMinN) + " to " +
               std::to_string(known != nullptr ? known->largestN : kEngineMaxN) + "); " + accepted;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        const std::string option = what.substr(0, what.find(':'));
        if (what.find("At Most") != std::string::npos) return option + " is given more than once; give it once";
        return option + " needs a value; " + accepted;
    }
    return escapedInput(what) + "; " + accepted;
}

// The program from its arguments to its exit status. Under an MPI launcher
// every process runs it with the same arguments; only rank 0 speaks, the
// others refuse the same mistakes silently and serve rank 0's search.
int runProgram(int argc, char** argv, bool inputClosed) {
    const bool speaks = processRank() == 0;
    // A reader that has gone away shows as a failed write (status 4), not
    // as a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    // From the start, so that a signal that comes early still ends the run
    // in order.
    installInterruptHandlers();

    CLI::App app{"quartex-batch: generating sets of the partition lattice Eq(N), from the command line.\n"
                 "Records go to standard output, progress and messages to standard error.",
                 "quartex-batch"};
    bool versionAsked = false;
    app.add_flag("--version", versionAsked, "Print the version and exit");
    app.require_subcommand(1);
    app.footer(std::string("Examples:\n"
                           "  quartex-batch search 8 --height all\n"
                           "  quartex-batch generates 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\"\n"
                           "  quartex-batch list 5 --format json\n"
                           "  quartex-batch draw 4 \"12|34\" \"13|24\" \"14|23\" \"123\" --format svg --output set.svg\n\n") +
               kSyntax + "\n" + kStatuses);
    // Values are taken as text and checked by the command's procedure, so
    // that each fault gets a message of its own.
    Arguments a;
    a.inputClosed = inputClosed;
    a.search.threads = a.counting.threads = a.survey.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    CLI::App* defined[std::size(kCommands)];
    for (std::size_t q = 0; q < std::size(kCommands); ++q) defined[q] = kCommands[q].define(app, a);

    // --version stands alone, before any command.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("%s, %s\n", kVersion, distributedDescription().c_str());
        return finishStandardOutput();
    }
    // An option before the command would otherwise be reported as a missing
    // command.
    if (argc > 2 && std::string(argv[1]) == "--version") return refuseUsage(speaks, "--version stands alone");
    if (argc >= 2 && argv[1][0] == '-' && std::string(argv[1]) != "--help" && std::string(argv[1]) != "-h") {
        return refuseUsage(speaks, "unexpected argument " + shownInput(argv[1]) + " before the command; usage: "
                                       "quartex-batch " + commandNames("|", "|") + " N [options], "
                                       "quartex-batch --help or quartex-batch --version");
    }
    // A word that is no command would otherwise be reported as a missing one.
    if (argc >= 2 && argv[1][0] != '-' && commandNamed(argv[1]) == nullptr) {
        return refuseUsage(speaks, "unknown command " + quotedInput(argv[1]) + "; the commands are " +
                                       commandNames(", ", " and ") + " (see --help)");
    }
    try {
        std::vector<std::string> storage;
        std::vector<char*> pointers;
        protectBracketedArguments(argc, argv, storage, pointers);
        app.parse(argc, pointers.data());
        keptWhole(a.generation.partitions);
        keptWhole(a.drawing.partitions);
    } catch (const CLI::Success& e) {
        app.exit(e);  // --help, on standard output
        return finishStandardOutput();
    } catch (const CLI::ParseError& e) {
        const std::string command = argc >= 2 && argv[1][0] != '-' ? argv[1] : "";
        return refuseUsage(speaks, parseErrorMessage(e, command));
    }
    std::size_t parsed = 0;
    while (!defined[parsed]->parsed()) ++parsed;  // require_subcommand(1): one is
    const Command& command = kCommands[parsed];

    long long value = 0;
    std::string fault = wholeNumberFault("N", a.sizeText, kMinN, command.largestN, value);
    if (fault.empty()) fault = emptyFileNameFault(defined[parsed]);
    if (!fault.empty()) return refuseUsage(speaks, fault);
    if (!speaks && !command.everyRank) return kAnsweredStatus;  // rank 0's alone
    return command.run(a, static_cast<std::int32_t>(value), speaks);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard output would
    // otherwise pass the records to whatever file took its descriptor.
    bool closed[3] = {false, false, false};
    openStandardDescriptors(closed);
    if (closed[1]) {
        std::fputs("quartex-batch: standard output cannot be written: it is closed\n", stderr);
        return kOutputFailureStatus;
    }
    initDistributed(argc, argv);
    const int status = runProgram(argc, argv, closed[0]);
    finishDistributed();
    return status;
}
