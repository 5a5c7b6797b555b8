// Fuzz target: parsePartition on an arbitrary line.
//
// Every line comes back with the outcome the model gives: ok with at most 19
// numbers and the model's word, tooManyNumbers with more, invalidCharacter
// when a token is no number, the last two with the all-zero word. Parsing
// never prints and never ends the program. A parsed word prints as a line
// that parses back to the same word.
#include <cstdint>
#include <cstring>
#include <string>

#include "console.h"
#include "program_end.h"
#include "text_model.h"
#include "word.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    captureConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ModelLine model = modelParse(text);

    PartitionWord word;
    std::memset(&word, 0xEE, sizeof word);
    ParseOutcome outcome = ParseOutcome::ok;
    const std::optional<int> end = runCatchingEnd([&] { outcome = parsePartition(text, word); });
    require(!end.has_value(), "parsing ended the program", text);
    require(takeConsoleOutput().empty(), "parsing printed something", text);

    const PartitionWord zero{};
    if (!model.valid) {
        require(outcome == ParseOutcome::invalidCharacter, "a token that is no number must be reported", text);
        require(std::memcmp(word.at, zero.at, kWordLength) == 0, "a rejected line must leave the zero word", text);
        return 0;
    }
    require(outcome == (model.tokens <= kWordLength ? ParseOutcome::ok : ParseOutcome::tooManyNumbers),
            "wrong outcome for the number of tokens", text);
    require(std::memcmp(word.at, model.bytes.data(), kWordLength) == 0, "wrong word", text);
    if (outcome != ParseOutcome::ok) return 0;

    printWord(word, kWordLength);
    std::string printed = takeConsoleOutput();
    require(!printed.empty() && printed.back() == '\n', "printWord must end its line", text);
    printed.pop_back();
    PartitionWord again;
    require(parsePartition(printed, again) == ParseOutcome::ok, "the printed word does not parse: " + printed, text);
    require(std::memcmp(word.at, again.at, kWordLength) == 0, "the printed word parses to another word", text);
    return 0;
}
