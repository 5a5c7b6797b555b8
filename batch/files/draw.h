// Pictures of four partitions for papers: each partition of {1,...,n} as a
// block diagram, one panel a partition, the panels labelled a, b, c, d in the
// order given (the names of the generators in a lattice term).
//
// Two layouts (DrawLayout):
//  - ring: a panel puts the elements 1..n on a circle, clockwise from the
//    top like a clock face. Points on a circle in their circular order are
//    the corners of a convex polygon, so every block of two or more elements
//    is drawn as that polygon widened by a fixed radius (a rounded hull),
//    filled translucently in a colour of its own, with its edges in the full
//    colour; singletons are the plain dots. The four panels stand side by
//    side, each caption below its circle.
//  - rows: the elements 1..n stand in a row of columns, and each block of two
//    or more elements is a row of its own below them: a bar in the block's
//    colour from its least to its greatest element, with a dot in each of
//    its columns. Blocks never overlap, however they cross, which the hulls
//    of a ring do from n = 10 on, until a panel is nearly solid colour. The
//    four panels stand one below the other, each caption to its right.
// By default (DrawLayout::automatic) n <= 9 is drawn as rings, n >= 10 as rows.
//
// The caption gives the partition in the notation asked for:
//  - blocks (the default): block notation, the blocks in order of their
//    least elements with "|" between them, singletons included, commas
//    between the elements from n = 10 on. When more than half of the blocks
//    are singletons they are left out, and "(rest singletons)" follows the
//    other blocks ("all singletons" for the bottom): the blocks that matter
//    stay readable at a glance, and the caption stays short;
//  - list: the list syntax ("1 2 0 3 0").
// Lines no wider than a panel (kCaptionWidth), broken after a block where
// possible.
//
// The output depends on nothing but n, the four words and the style: the same
// input gives the same bytes, so whole pictures can be compared in tests.
#pragma once

#include <cstdint>
#include <string>

#include "partition_text.h"
#include "wide_word.h"

enum class DrawFormat { tikz, svg };

enum class DrawLayout { automatic, ring, rows };

// How a picture is drawn: the captions' notation and the layout.
struct DrawStyle {
    Notation captions = Notation::blocks;
    DrawLayout layout = DrawLayout::automatic;
};

// The layout of the option --layout ("ring" or "rows"); false for any other
// name, layout untouched.
bool drawLayoutNamed(const std::string& name, DrawLayout& layout);

// The picture of the four partitions (canonical words of {1,...,n},
// 1 <= n <= 13; they need not be different) as text:
//  - tikz: one tikzpicture environment (lengths in cm) that compiles in a
//    LaTeX document with \usepackage{tikz}, preceded by comment lines;
//  - svg: a whole SVG 1.1 document with its XML declaration.
// The TikZ comments give the four partitions in the captions' notation, as
// quartex-batch reads them back (partition_text.h). Reads only its
// arguments; the text ends with a line end.
std::string drawPartitions(std::int32_t n, const WideWord* partitions, DrawFormat format,
                           const DrawStyle& style = DrawStyle{});

// The format named by the extension of a file name: ".tex" and ".tikz" give
// tikz, ".svg" gives svg, in any letter case. False for any other name.
bool drawFormatOfFile(const std::string& path, DrawFormat& format);

// The file name of the picture of height h when one search draws several
// heights: "-h<h>" put before the extension of path ("sets.svg" becomes
// "sets-h5.svg"), or after the name when it has no extension (taggedFileName,
// file_replace.h).
std::string drawFileForHeight(const std::string& path, std::int32_t h);

// Writes text to the file at path, replacing it. False with reason set when
// the file cannot be opened or written.
bool writeDrawFile(const std::string& path, const std::string& text, std::string& reason);
