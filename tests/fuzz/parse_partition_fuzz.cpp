// Fuzz target: parsePartition on an arbitrary line.
//
// Every line either parses (true with at most 19 numbers, false and the
// all-zero word with more) into the word the model gives, or ends the
// program through fatalError("Invalid character") with exit status 0. A
// parsed word prints as a line that parses back to the same word.
#include <cstdint>
#include <cstring>
#include <string>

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
    bool fits = false;
    const std::optional<int> end = runCatchingEnd([&] { fits = parsePartition(text, word); });
    const std::string shown = takeConsoleOutput();

    if (!model.valid) {
        require(end == 0, "a line with a token that is not a number must end the program with status 0", text);
        require(shown == "Error Invalid character\nHit <enter> to quit\n", "wrong lines for a bad token: " + shown, text);
        return 0;
    }
    require(!end.has_value(), "a line of numbers ended the program", text);
    require(shown.empty(), "parsing printed something", text);
    require(fits == (model.tokens <= kWordLength), "wrong result for the number of tokens", text);
    require(std::memcmp(word.at, model.bytes.data(), kWordLength) == 0, "wrong word", text);

    printWord(word, kWordLength);
    std::string printed = takeConsoleOutput();
    require(!printed.empty() && printed.back() == '\n', "printWord must end its line", text);
    printed.pop_back();
    PartitionWord again;
    const std::optional<int> endAgain = runCatchingEnd([&] { parsePartition(printed, again); });
    require(!endAgain.has_value(), "the printed word does not parse: " + printed, text);
    require(std::memcmp(word.at, again.at, kWordLength) == 0, "the printed word parses to another word", text);
    return 0;
}
