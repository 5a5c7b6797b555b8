// Running product code that may end the program, inside a fuzz target.
//
// No library of the project ends the process (the dialogue carries its end
// to the program's main as a DialogueEnd), but a call of exit or _Exit that
// crept in must show. The fuzz targets are linked with
// -Wl,--wrap=exit,--wrap=_Exit: while a call runs under runCatchingEnd, both
// throw ProgramEnd with the exit status instead, so the fuzzer sees the
// status and goes on with the next input, and the product code runs
// unchanged up to its last call. Outside runCatchingEnd the two functions
// behave as usual. (The exception passes through the product functions on
// the way, none of which is noexcept.)
//
// The console is redirected once: standard input reads /dev/null, so every
// wait for Enter returns at once, and standard output goes to a memory file
// that takeConsoleOutput reads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Sets up the console redirection; call once before the first input.
void captureConsole();

// Runs body. Returns nullopt when body returns, else the exit status with
// which the product code ended the program. Afterwards the captured output
// holds what the program would have shown: flushed text survives exit, text
// still buffered at _Exit is dropped, as in a real run.
std::optional<int> runCatchingEnd(const std::function<void()>& body);

// The console output since the last call, and a fresh empty console.
std::string takeConsoleOutput();

// A failed check of a fuzz target: prints what went wrong and the input on
// standard error and aborts, which the fuzzer records as a crash.
void require(bool condition, std::string_view what, std::string_view input);
