// A model of the text syntax of a partition line, written apart from the
// product's parser so that the fuzz targets can judge its results: the first
// 255 characters count; tokens are separated by spaces (and only spaces); each
// must be an optional sign and decimal digits with a signed 32-bit value; each
// value v is stored as the low 8 bits of v + 1.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct ModelLine {
    bool valid = false;                   // every token converts
    int tokens = 0;                       // number of tokens
    std::array<std::uint8_t, 19> bytes{};  // the word; all zero past 19 tokens
};

ModelLine modelParse(std::string_view text);
