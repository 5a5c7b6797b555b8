// quartex-batch: the questions of quartex from the command line, for
// scripts and long runs. Records on standard output, everything else on
// standard error, and an exit status a script can test (status.h).
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "distributed.h"
#include "draw.h"
#include "interrupt.h"
#include "list.h"
#include "status.h"

namespace {

constexpr const char* kVersion = "quartex-batch 1.0";

// Ends the help of the program and of each command, so a changed exit status needs new wording
// only here.
constexpr const char* kStatuses =
    "Exit status:\n"
    "  0    every answer asked for was given (whatever the verdicts)\n"
    "  2    wrong usage, a bad partition, or a sets file that cannot be read or holds a bad line\n"
    "  3    internal error, never expected: a found set failed the independent check (no answer\n"
    "       is given for it), or the list built in memory failed its check\n"
    "  4    standard output, a picture file of --draw or --output, or a certificate file cannot be written\n"
    "  130  interrupted by SIGINT (Ctrl-C); 143: by SIGTERM. The running height's record\n"
    "       has verdict INTERRUPTED.\n";

// Shown by the program's own help and by the two commands that take partitions as arguments,
// generates and draw.
constexpr const char* kSyntax =
    "Partitions of {1,...,N}: the list files' syntax \"1 2 0 3 0\" (each block closed by 0,\n"
    "a final -1 may follow) or block notation \"12|3\" (digits) or \"1,2|3\" (any element);\n"
    "blocks and elements in any order; elements not written are singletons. Digits run\n"
    "together (\"12\") are read only while N <= 9: from N = 10 on use commas (\"1,10|2,3\")\n"
    "or the list syntax.\n";

// The size of the base set, with the message every command gives.
CLI::Option* addSizeArgument(CLI::App* command, std::int32_t& n) {
    // The parser keeps a reference to n and fills it during app.parse, so the variable must
    // outlive the parse. A size outside the bounds is a parse error and ends with the usage
    // status, so the commands receive only sizes within them. The empty description keeps the
    // range check from adding its own text to the help.
    return command->add_option("N", n, "Size of the base set {1,...,N}, " + std::to_string(kMinN) + " to " +
                                           std::to_string(kEngineMaxN))
        ->required()
        ->type_name("")
        ->check(CLI::Range(kMinN, kEngineMaxN).description(""));
}

// The format option as text; formatOf turns it into the record format.
CLI::Option* addFormatOption(CLI::App* command, std::string& format) {
    // The text is bound by reference and keeps the caller's initial value when the option is not
    // given. The check matches case exactly: "JSON" is refused.
    return command->add_option("--format", format, "Records as tsv (one header row, the default) or json (JSON Lines)")
        ->type_name("tsv|json")
        ->check(CLI::IsMember({"tsv", "json"}).description(""));
}

// Anything but "json" counts as tsv. That is enough because the option's check has already refused
// other words.
RecordFormat formatOf(const std::string& text) { return text == "json" ? RecordFormat::json : RecordFormat::tsv; }

// --draw FILE of search and generates.
CLI::Option* addDrawOption(CLI::App* command, std::string& file, const std::string& what) {
    // The argument what is spliced into the help sentence, so it has to read as the object of
    // "Draw".
    return command->add_option("--draw", file,
                               "Draw " + what + " in FILE as the draw command does, in the format of its "
                               "extension: TikZ for .tex or .tikz, SVG for .svg")
        ->type_name("FILE");
}

// A --draw file whose extension names no format is refused before any
// work is done, not after a long search.
bool drawFileAccepted(const std::string& file, bool speaks) {
    // The format found is dropped: only the yes or no matters here, and the variable exists
    // because the call needs somewhere to put its result.
    DrawFormat format = DrawFormat::tikz;
    // An empty name means that --draw was not given, which is accepted.
    if (file.empty() || drawFormatOfFile(file, format)) return true;
    // A silent process still returns false, so every rank ends with the same status while the
    // message appears once.
    if (speaks) {
        std::fprintf(stderr, "quartex-batch: --draw %s: the extension names the format: .tex or .tikz (TikZ), .svg\n",
                     file.c_str());
    }
    return false;
}

// The program from its arguments to its exit status. Under an MPI launcher
// every process runs it with the same arguments; only rank 0 speaks, the
// others refuse the same mistakes silently and serve rank 0's search.
int runProgram(int argc, char** argv) {
    // Valid only after initDistributed, which main calls first.
    const bool speaks = processRank() == 0;
    // A reader that has gone away shows as a failed write (status 4), not
    // as a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    // From the start, so that a signal that comes early still ends the run
    // in order.
    installInterruptHandlers();

    // The options below are bound to local variables of this function. Until app.parse has run,
    // these hold only their defaults, so anything that depends on a given value has to wait until
    // after the parse.
    CLI::App app{"quartex-batch: generating sets of the partition lattice Eq(N), from the command line.\n"
                 "Records go to standard output, progress and messages to standard error.",
                 "quartex-batch"};
    // Registering the flag puts --version into the help. The version line itself is printed before
    // the parse, because a command line without a command does not pass the parser.
    bool versionAsked = false;
    app.add_flag("--version", versionAsked, "Print the version and exit");
    // Exactly one command per run. The dispatch at the end relies on this: when it is neither
    // search, generates nor draw, it must be list.
    app.require_subcommand(1);
    // The adjacent literals are joined by the compiler. The std::string around them is needed for
    // the + that follows, since two character pointers cannot be added.
    app.footer(std::string("Examples:\n"
                           "  quartex-batch search 8 --height all\n"
                           "  quartex-batch generates 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\"\n"
                           "  quartex-batch list 5 --format json\n"
                           "  quartex-batch draw 4 \"12|34\" \"13|24\" \"14|23\" \"123\" --format svg --output set.svg\n\n") +
               kSyntax + "\n" + kStatuses);

    // The values are given by position, so they must follow the order of the fields. The 60.0 is
    // the default that the help of --checkpoint-every states; change both together.
    SearchOptions search{0, {}, 0, RecordFormat::tsv, false, "", 60.0, false, "", ""};
    // Kept as text because the meaning depends on N, which is known only after the parse: "all"
    // stands for 1 to 6 when N is 8. parseHeights turns it into numbers.
    std::string heights = "all";
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of one
    // thread. The range check of --threads judges only a value given on the command line, not this
    // default.
    search.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    CLI::App* searchCommand = app.add_subcommand(
        "search", "Question (b): does Eq(N) have a 4-element generating set of height H? One record per height");
    addSizeArgument(searchCommand, search.n);
    // No check is attached, so a malformed height passes the parser and is refused by parseHeights
    // after it.
    searchCommand->add_option("--height", heights, "Heights to decide, in this order: H[,H...] or all (1 to N-2; the default)")
        ->type_name("H[,H...]|all");
    searchCommand->add_option("--threads", search.threads, "Worker threads (default: one per hardware thread)")
        ->type_name("T")
        ->check(CLI::Range(1, 1024).description(""));
    std::string searchFormat = "tsv";
    addFormatOption(searchCommand, searchFormat);
    searchCommand->add_flag("--quiet", search.quiet, "No progress on standard error");
    searchCommand->add_option("--checkpoint", search.checkpoint,
                              "Keep FILE up to date with the state of the search (one height), and resume from it "
                              "when it exists")
        ->type_name("FILE");
    // The lower bound keeps zero and negative intervals out.
    searchCommand->add_option("--checkpoint-every", search.checkpointEvery,
                              "Seconds between checkpoints (default 60); one is also written at the end, at SIGINT "
                              "and at SIGTERM")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.01, 1e9).description(""));
    addDrawOption(searchCommand, search.drawFile,
                  "the set of each YES (with several heights, one file each: -h<H> before the extension)");
    searchCommand->add_flag("--unit-times", search.unitTimes,
                            "Under mpirun: after each height, the work units' times and the workers' busy share on "
                            "standard error");
    searchCommand->add_option("--certificate", search.certificate,
                              "For each YES, write to FILE the joins and meets that give every atom from the set "
                              "(with several heights, one file per height: FILE with .hH before its extension)")
        ->type_name("FILE");
    searchCommand->footer(std::string(
        "Fields: n h verdict trial candidates rejected set ranks seconds threads\n"
        "verdict is YES, NO or INTERRUPTED; trial is the trial number of the set found (empty or\n"
        "null without one); candidates is the number of candidate sets up to automorphism;\n"
        "rejected the candidates rejected, in order, before the verdict. threads is the number of\n"
        "worker threads: under mpirun -np P (P > 1) those of ranks 1 to P-1 together, as rank 0\n"
        "only hands out the work and writes the records.\n\n"
        "Checkpoints: with --checkpoint FILE the search of one height can be killed at any moment and\n"
        "started again with the same command; it resumes from FILE and gives the record of an\n"
        "uninterrupted run (seconds: the search time of all runs). FILE is replaced atomically.\n\n"
        "Examples:\n"
        "  quartex-batch search 9 --height 3,5 --threads 2 --format json\n"
        "  quartex-batch search 9 --height 3 --checkpoint h3.checkpoint\n"
        "  quartex-batch search 6 --height 2,3 --draw sets.svg   (writes sets-h2.svg, sets-h3.svg)\n\n") + kStatuses);

    GenerationOptions generation{0, {}, "", RecordFormat::tsv, "", ""};
    CLI::App* generationCommand =
        app.add_subcommand("generates", "Question (a): does the set X of four partitions generate Eq(N)?");
    addSizeArgument(generationCommand, generation.n);
    // Neither required nor counted by the parser, because --sets can supply the sets instead. Each
    // partition is one argument, so the list syntax needs quotes in a shell: "1 0 2 3 4 0" is one
    // partition, not six.
    generationCommand->add_option("PARTITION", generation.partitions, "The four partitions of X")->type_name("");
    generationCommand->add_option("--sets", generation.setsFile,
                                  "Read one set per line from FILE (- for standard input), the four partitions "
                                  "separated by \" ; \"; blank lines and lines starting with # are skipped")
        ->type_name("FILE");
    generationCommand->add_option("--certificate", generation.certificate,
                                  "For a set that generates, write to FILE the joins and meets that give every atom "
                                  "from it (with --sets of several sets, FILE with .sK before its extension for the "
                                  "K-th set)")
        ->type_name("FILE");
    std::string generationFormat = "tsv";
    addFormatOption(generationCommand, generationFormat);
    addDrawOption(generationCommand, generation.drawFile, "the set (whether it generates or not)");
    generationCommand->footer(std::string("Fields: n set ranks size generates seconds\n\n"
                                          "Examples:\n"
                                          "  quartex-batch generates 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\"\n"
                                          "  quartex-batch generates 6 --sets sets.txt --format json\n\n") +
                              kSyntax + "\n" + kStatuses);

    ListOptions list{0, RecordFormat::tsv};
    CLI::App* listCommand = app.add_subcommand(
        "list", "The partitions of {1,...,N} in the order of the list file N.txt: rank, height, partition");
    addSizeArgument(listCommand, list.n);
    std::string listFormat = "tsv";
    addFormatOption(listCommand, listFormat);
    listCommand->footer(std::string("Fields: rank height partition\n\n"
                                    "Example:\n"
                                    "  quartex-batch list 4\n\n") +
                        kStatuses);

    // The format starts empty, not as "tikz", so that an absent --format can be told from a given
    // one and the extension of --output can decide.
    DrawOptions drawing{0, {}, "", ""};
    CLI::App* drawCommand = app.add_subcommand(
        "draw", "Pictures for papers: the four partitions as block diagrams, one panel each, labelled a to d");
    addSizeArgument(drawCommand, drawing.n);
    drawCommand->add_option("PARTITION", drawing.partitions, "The four partitions, drawn as a, b, c, d")->type_name("");
    // Not addFormatOption: that one chooses between record formats, this one between picture
    // formats.
    drawCommand->add_option("--format", drawing.format,
                            "tikz (a tikzpicture environment for a document with \\usepackage{tikz}) or svg; "
                            "default: the extension of --output (.svg, .tex, .tikz), else tikz")
        ->type_name("tikz|svg")
        ->check(CLI::IsMember({"tikz", "svg"}).description(""));
    drawCommand->add_option("--output", drawing.output, "Write the picture to FILE (default: standard output)")
        ->type_name("FILE");
    drawCommand->footer(std::string("Each panel puts 1..N clockwise on a circle; a block of two or more elements is a\n"
                                    "rounded hull in a colour of its own, a singleton a plain dot; the partition's list\n"
                                    "syntax stands below. The same partitions give the same bytes.\n\n"
                                    "Examples:\n"
                                    "  quartex-batch draw 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\" > set.tex\n"
                                    "  quartex-batch draw 4 \"1 0 2 3 4 0\" \"12|34\" \"123|4\" \"13|24\" --output set.svg\n\n") +
                        kSyntax + "\n" + kStatuses);

    // --version stands alone, before any command.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("%s, %s\n", kVersion, distributedDescription().c_str());
        // The flush forces the buffered text out, so that a full disk or a closed pipe shows here
        // and not after the status is chosen; ferror also catches a failure of the printf itself.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kAnsweredStatus : kOutputFailureStatus;
    }
    // A word that is no command would otherwise be reported as a missing one.
    if (argc >= 2 && argv[1][0] != '-') {
        // An empty first argument also comes here, since its first character is the terminating
        // zero and not a dash, and is reported as an unknown command.
        const std::string command = argv[1];
        // These names repeat those given to add_subcommand. A new command must be added here too,
        // or it is refused before the parser sees it.
        if (command != "search" && command != "generates" && command != "list" && command != "draw") {
            if (!speaks) return kUsageStatus;
            std::fprintf(stderr, "quartex-batch: unknown command \"%s\"; the commands are search, generates, list and draw "
                                 "(see --help)\n", argv[1]);
            return kUsageStatus;
        }
    }
    // The parser reports both errors and a request for help by throwing. CLI::Success derives from
    // CLI::ParseError, so its handler must come first; otherwise --help would end with the usage
    // status.
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help or --version, on standard output
    } catch (const CLI::ParseError& e) {
        // The library's own exit code is dropped in favour of the documented status 2.
        if (speaks) app.exit(e);  // the message and a pointer to --help, on standard error
        return kUsageStatus;
    }

    // Search is dispatched before the other ranks leave, because it is the one command here in
    // which they take part.
    if (searchCommand->parsed()) {
        std::string reason;
        if (!parseHeights(heights, search.n, search.heights, reason)) {
            if (speaks) std::fprintf(stderr, "quartex-batch: %s\n", reason.c_str());
            return kUsageStatus;
        }
        search.format = formatOf(searchFormat);
        // Since the default is every height, "search 8 --checkpoint FILE" without --height asks
        // for six heights and is refused here.
        if (!search.checkpoint.empty() && search.heights.size() != 1) {
            if (speaks) std::fputs("quartex-batch: --checkpoint keeps the state of one search: give one height\n", stderr);
            return kUsageStatus;
        }
        if (!drawFileAccepted(search.drawFile, speaks)) return kUsageStatus;
        // Every rank makes this call, not only rank 0: the workers must enter the command to serve
        // the units.
        return runSearchCommand(search);
    }
    // The status is success because these ranks had nothing to do; main still takes them through
    // finishDistributed.
    if (!speaks) return kAnsweredStatus;  // the other questions are rank 0's alone
    if (generationCommand->parsed()) {
        generation.format = formatOf(generationFormat);
        // The constant true is right here, as only rank 0 gets this far.
        if (!drawFileAccepted(generation.drawFile, true)) return kUsageStatus;
        return runGenerationCommand(generation);
    }
    if (drawCommand->parsed()) return runDrawCommand(drawing);
    list.format = formatOf(listFormat);
    return runListCommand(list);
}

}  // namespace

// The order is fixed: the start of MPI may change argc and argv and settles the rank that
// runProgram asks for first. runProgram reports every outcome by returning and not by calling
// exit, so that finishDistributed is reached on each rank, after a usage error as well.
int main(int argc, char** argv) {
    initDistributed(argc, argv);
    const int status = runProgram(argc, argv);
    finishDistributed();
    return status;
}
