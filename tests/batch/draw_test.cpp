// The pictures of four partitions: whole outputs against stored files for
// n = 4, and the structure of both formats across a table of cases (every
// n, all singletons, one block, as many blocks as there are colours).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "draw.h"
#include "partition_text.h"

namespace {

WideWord wordOf(const std::string& text, int n) {
    WideWord word{};
    std::string reason;
    EXPECT_TRUE(parseBatchPartition(text, n, word, reason)) << text << ": " << reason;
    return word;
}

std::string storedPicture(const std::string& name) {
    std::ifstream file(std::string(DRAW_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << name;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

int occurrences(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// The README's set of n = 4, drawn byte for byte as stored. A change of the
// picture shows here; after looking at the new picture, replace the stored
// files by the output of "quartex-batch draw 4 ..." (the command in the
// README).
TEST(DrawPartitions, TheSetOfFourElementsIsDrawnAsStored) {
    const WideWord set[4] = {wordOf("1 0 2 3 4 0", 4), wordOf("12|34", 4), wordOf("123|4", 4), wordOf("13|24", 4)};
    EXPECT_EQ(drawPartitions(4, set, DrawFormat::tikz), storedPicture("n4.tex"));
    EXPECT_EQ(drawPartitions(4, set, DrawFormat::svg), storedPicture("n4.svg"));
}

// One case of the table: n, four partitions, and the number of blocks of
// two or more elements over the four panels (one hull each).
struct Case {
    int n;
    const char* partitions[4];
    int hulls;
};

const Case kCases[] = {
    {4, {"1 0 2 3 4 0", "12|34", "123|4", "13|24"}, 6},
    {5, {"1|23|45", "12|34", "14|25", "1 0 2 0 3 4 5 0"}, 7},
    {5, {"1", "2", "3", "4"}, 0},                                   // all singletons
    {6, {"123456", "1", "12|34|56", "16|25|34"}, 7},                // one block, crossing-free
    {7, {"17|26|35", "1234567", "1357|246", "7"}, 6},
    {8, {"15|26|37|48", "1,2,3,4|5,6,7,8", "18", "2,3|4,5|6,7"}, 10},
    {9, {"147|258|369", "1,9", "123|456|789", "19|28|37|46"}, 11},
    {10, {"1,10|2,9|3,8|4,7|5,6", "1,2,3,4,5,6,7,8,9,10", "1,6|2,7", "3,8,10"}, 9},
    {11, {"1,2|3,4|5,6|7,8|9,10,11", "1,6,11|2,7|3,8|4,9|5,10", "1,2,3,4,5,6,7,8,9,10,11", "11 0"}, 11},
    // Six blocks of two: every colour in one panel, the most n <= 12 needs.
    {12, {"1,2|3,4|5,6|7,8|9,10|11,12", "1,7|2,8|3,9|4,10|5,11|6,12", "1,2,3,4,5,6,7,8,9,10,11,12", "12 0"}, 13},
};

// The lines of panel q's caption in the SVG: the texts that are no element
// numbers (centred below a ring, from a point on in rows).
std::vector<std::string> svgCaption(const std::string& svg, int q) {
    std::vector<std::string> lines;
    std::size_t at = svg.find("<g id=\"" + std::string(1, static_cast<char>('a' + q)) + "\"");
    const std::size_t panelEnd = q < 3 ? svg.find("<g id=", at + 1) : svg.size();
    for (const std::string marker : {"text-anchor=\"middle\">", "text-anchor=\"start\">"}) {
        for (std::size_t from = svg.find(marker, at); from < panelEnd; from = svg.find(marker, from + 1)) {
            const std::size_t text = from + marker.size();
            lines.push_back(svg.substr(text, svg.find('<', text) - text));
        }
    }
    return lines;
}

// Both layouts, with captions in the list syntax (where the whole caption
// is the partition) and in block notation.
TEST(DrawPartitions, EveryPanelHasItsElementsHullsAndCaption) {
    for (const Case& c : kCases) {
        for (const DrawLayout layout : {DrawLayout::ring, DrawLayout::rows}) {
            const bool ring = layout == DrawLayout::ring;
            SCOPED_TRACE("n = " + std::to_string(c.n) + ", a = " + c.partitions[0] + (ring ? ", ring" : ", rows"));
            WideWord set[4];
            for (int q = 0; q < 4; ++q) set[q] = wordOf(c.partitions[q], c.n);
            const DrawStyle style{Notation::list, layout};
            const std::string tikz = drawPartitions(c.n, set, DrawFormat::tikz, style);
            const std::string svg = drawPartitions(c.n, set, DrawFormat::svg, style);

            // TikZ: one environment, balanced scopes, a hull per block, a dot and
            // a number per element and panel, the four names.
            EXPECT_EQ(occurrences(tikz, "\\begin{tikzpicture}"), 1);
            EXPECT_EQ(tikz.substr(tikz.size() - 18), "\\end{tikzpicture}\n");
            EXPECT_EQ(occurrences(tikz, "\\begin{scope}"), occurrences(tikz, "\\end{scope}"));
            EXPECT_EQ(occurrences(tikz, "transparency group"), c.hulls);
            EXPECT_EQ(occurrences(tikz, "\\fill ("), 4 * c.n);
            for (const char* name : {"{$a$}", "{$b$}", "{$c$}", "{$d$}"}) EXPECT_EQ(occurrences(tikz, name), 1) << name;
            for (int e = 1; e <= c.n; ++e) EXPECT_EQ(occurrences(tikz, "{" + std::to_string(e) + "};"), 4) << e;

            // SVG: one document, four panel groups, the same hulls and dots.
            EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
            EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
            EXPECT_EQ(occurrences(svg, "<g id="), 4);
            EXPECT_EQ(occurrences(svg, "<g opacity="), c.hulls);
            EXPECT_EQ(occurrences(svg, "fill=\"#000000\""), 4 * c.n);
            for (int e = 1; e <= c.n; ++e) {
                EXPECT_EQ(occurrences(svg, "dominant-baseline=\"central\">" + std::to_string(e) + "</text>"), 4) << e;
            }

            // The captions: each partition's list syntax in lines no wider than
            // a panel (the widest: one block of ten or eleven elements), in both
            // formats alike; the TikZ comments give the partitions as read.
            for (int q = 0; q < 4; ++q) {
                std::string joined;
                for (const std::string& line : svgCaption(svg, q)) {
                    EXPECT_LE(line.size(), ring ? 22u : 32u) << line;
                    EXPECT_NE(tikz.find("{" + line + "};"), std::string::npos) << line;
                    joined += (joined.empty() ? "" : " ") + line;
                }
                EXPECT_EQ(joined, formatPartition(set[q]));
                EXPECT_NE(tikz.find("% " + std::string(1, static_cast<char>('a' + q)) + " = " + formatPartition(set[q]) +
                                    "\n"),
                          std::string::npos);
            }
            // In block notation the TikZ comments are what block notation
            // writes, which quartex-batch reads back.
            const std::string blocks = drawPartitions(c.n, set, DrawFormat::tikz, DrawStyle{Notation::blocks, layout});
            for (int q = 0; q < 4; ++q) {
                EXPECT_NE(blocks.find("% " + std::string(1, static_cast<char>('a' + q)) + " = " +
                                      formatBlockNotation(set[q]) + "\n"),
                          std::string::npos);
            }
        }
    }
}

// Captions in block notation: every block while at most half of the blocks
// are singletons, else the others and "(rest singletons)"; lines broken
// after a bar, or after a comma inside a block longer than a ring's line.
TEST(DrawPartitions, BlockCaptionsLeaveOutSingletonsWhenMostBlocksAreThem) {
    struct Caption {
        int n;
        const char* partition;
        DrawLayout layout;
        std::vector<std::string> lines;
    };
    const Caption cases[] = {
        {5, "1|23|45", DrawLayout::ring, {"1|23|45"}},                  // one singleton of three blocks
        {4, "1 0 2 3 4 0", DrawLayout::ring, {"1|234"}},                // one of two: half, kept
        {4, "12", DrawLayout::ring, {"12 (rest singletons)"}},          // two of three
        {5, "1", DrawLayout::ring, {"all singletons"}},                 // the bottom
        {6, "123456", DrawLayout::ring, {"123456"}},                    // the top
        {9, "19", DrawLayout::ring, {"19 (rest singletons)"}},
        {10, "1,2,3|4,5|6,7|8|9,10", DrawLayout::rows, {"1,2,3|4,5|6,7|8|9,10"}},
        {12, "1,2,3|11,12", DrawLayout::rows, {"1,2,3|11,12 (rest singletons)"}},
        {12, "1,2,3|4,5|11,12", DrawLayout::rows, {"1,2,3|4,5|11,12", "(rest singletons)"}},
        {12, "1,2,3|4,5|11,12", DrawLayout::ring, {"1,2,3|4,5|11,12", "(rest singletons)"}},
        {12, "1,2|3,4|5,6|7,8|9,10|11,12", DrawLayout::ring, {"1,2|3,4|5,6|7,8|9,10|", "11,12"}},
        {12, "1,2|3,4|5,6|7,8|9,10|11,12", DrawLayout::rows, {"1,2|3,4|5,6|7,8|9,10|11,12"}},
        {12, "1,2,3,4,5,6,7,8,9,10,11,12", DrawLayout::ring, {"1,2,3,4,5,6,7,8,9,10,", "11,12"}},
        {11, "11 0", DrawLayout::rows, {"all singletons"}},
    };
    for (const Caption& c : cases) {
        WideWord set[4];
        for (int q = 0; q < 4; ++q) set[q] = wordOf(c.partition, c.n);
        const std::string svg = drawPartitions(c.n, set, DrawFormat::svg, DrawStyle{Notation::blocks, c.layout});
        EXPECT_EQ(svgCaption(svg, 3), c.lines) << c.partition;
    }
}

// The point of the rows layout: the blocks of a panel stand in rows of their
// own however they cross (six crossing blocks of two at n = 12), and it is
// the default from n = 10 on.
TEST(DrawPartitions, RowsKeepEveryBlockApartAndAreTheDefaultFromTen) {
    const Case& c = kCases[sizeof kCases / sizeof kCases[0] - 1];
    WideWord set[4];
    for (int q = 0; q < 4; ++q) set[q] = wordOf(c.partitions[q], c.n);
    const std::string svg = drawPartitions(c.n, set, DrawFormat::svg, DrawStyle{Notation::blocks, DrawLayout::rows});
    EXPECT_EQ(drawPartitions(c.n, set, DrawFormat::svg), svg);
    const std::string panel = svg.substr(svg.find("<g id=\"b\""), svg.find("<g id=\"c\"") - svg.find("<g id=\"b\""));
    std::set<std::string> rows;
    int bars = 0;
    for (std::size_t at = panel.find("<g opacity="); at != std::string::npos; at = panel.find("<g opacity=", at + 1)) {
        // A bar is a segment "x1,y x2,y": its two corners on one row.
        const std::size_t from = panel.find("points=\"", at) + 8;
        const std::string points = panel.substr(from, panel.find('"', from) - from);
        const std::string first = points.substr(0, points.find(' '));
        const std::string second = points.substr(points.find(' ') + 1);
        EXPECT_EQ(first.substr(first.find(',')), second.substr(second.find(','))) << points;
        rows.insert(first.substr(first.find(',')));
        ++bars;
    }
    EXPECT_EQ(bars, 6);
    EXPECT_EQ(rows.size(), 6u);
    // Up to n = 9 the default stays the ring.
    const Case& nine = kCases[6];
    for (int q = 0; q < 4; ++q) set[q] = wordOf(nine.partitions[q], nine.n);
    EXPECT_EQ(drawPartitions(nine.n, set, DrawFormat::svg),
              drawPartitions(nine.n, set, DrawFormat::svg, DrawStyle{Notation::blocks, DrawLayout::ring}));
    DrawLayout layout = DrawLayout::automatic;
    EXPECT_TRUE(drawLayoutNamed("rows", layout));
    EXPECT_EQ(layout, DrawLayout::rows);
    EXPECT_FALSE(drawLayoutNamed("arcs", layout));
    EXPECT_EQ(layout, DrawLayout::rows);
}

// Blocks of one panel are told apart by colour: the five blocks of two or
// more elements of the last case get five different colours.
TEST(DrawPartitions, TheBlocksOfAPanelHaveDifferentColours) {
    const Case& c = kCases[sizeof kCases / sizeof kCases[0] - 1];
    WideWord set[4];
    for (int q = 0; q < 4; ++q) set[q] = wordOf(c.partitions[q], c.n);
    const std::string svg = drawPartitions(c.n, set, DrawFormat::svg);
    const std::string panel = svg.substr(svg.find("<g id=\"a\""), svg.find("<g id=\"b\"") - svg.find("<g id=\"a\""));
    std::set<std::string> colours;
    for (std::size_t at = panel.find("<g opacity="); at != std::string::npos; at = panel.find("<g opacity=", at + 1)) {
        const std::size_t stroke = panel.find("stroke=\"#", at) + 8;
        colours.insert(panel.substr(stroke, 7));
    }
    EXPECT_EQ(colours.size(), 6u);
}

TEST(DrawFiles, TheExtensionNamesTheFormat) {
    struct Named {
        const char* path;
        bool known;
        DrawFormat format;
    };
    const Named cases[] = {
        {"set.tex", true, DrawFormat::tikz},   {"set.tikz", true, DrawFormat::tikz},
        {"out/SET.SVG", true, DrawFormat::svg}, {"set.svg", true, DrawFormat::svg},
        {"set.pdf", false, DrawFormat::tikz},  {"set", false, DrawFormat::tikz},
        {"svg", false, DrawFormat::tikz},      {"set.svg.txt", false, DrawFormat::tikz},
    };
    for (const Named& c : cases) {
        DrawFormat format = DrawFormat::tikz;
        EXPECT_EQ(drawFormatOfFile(c.path, format), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.path;
        }
    }
}

TEST(DrawFiles, OneFilePerHeightHasTheHeightBeforeTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"sets.svg", "sets-h5.svg"},
        {"out/sets.tex", "out/sets-h5.tex"},
        {"out.v2/sets", "out.v2/sets-h5"},
        {"sets", "sets-h5"},
        {"a.b.svg", "a.b-h5.svg"},
        {"out/.svg", "out/.svg-h5"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(drawFileForHeight(path, 5), expected) << path;
}

}  // namespace
