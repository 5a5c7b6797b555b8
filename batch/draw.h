// Pictures of four partitions for papers: each partition of {1,...,n} as a
// block diagram, one panel a partition, the panels labelled a, b, c, d in the
// order given (the names of the generators in a lattice term).
//
// A panel puts the elements 1..n on a circle, clockwise from the top like a
// clock face. Points on a circle in their circular order are the corners of
// a convex polygon, so every block of two or more elements is drawn as that
// polygon widened by a fixed radius (a rounded hull), filled translucently in
// a colour of its own, with its edges in the full colour; singletons are the
// plain dots. Hulls of crossing blocks overlap and stay visible through each
// other. Below the circle, the partition in the list syntax ("1 2 0 3 0") as
// a caption, in lines no wider than a panel, broken after a block's 0 where
// possible.
//
// The output depends on nothing but n and the four words: the same input
// gives the same bytes, so whole pictures can be compared in tests.
#pragma once

#include <cstdint>
#include <string>

#include "wide_word.h"

enum class DrawFormat { tikz, svg };

// The picture of the four partitions (canonical words of {1,...,n},
// 1 <= n <= 12; they need not be different) as text:
//  - tikz: one tikzpicture environment (lengths in cm) that compiles in a
//    LaTeX document with \usepackage{tikz}, preceded by comment lines;
//  - svg: a whole SVG 1.1 document with its XML declaration.
// Reads only its arguments; the text ends with a line end.
std::string drawPartitions(std::int32_t n, const WideWord* partitions, DrawFormat format);

// The format named by the extension of a file name: ".tex" and ".tikz" give
// tikz, ".svg" gives svg, in any letter case. False for any other name.
bool drawFormatOfFile(const std::string& path, DrawFormat& format);

// The file name of the picture of height h when one search draws several
// heights: "-h<h>" put before the extension of path ("sets.svg" becomes
// "sets-h5.svg"), or after the name when it has no extension.
std::string drawFileForHeight(const std::string& path, std::int32_t h);

// Writes text to the file at path, replacing it. False with reason set when
// the file cannot be opened or written.
bool writeDrawFile(const std::string& path, const std::string& text, std::string& reason);
