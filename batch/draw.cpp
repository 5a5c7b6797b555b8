#include "draw.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "file_replace.h"
#include "partition_text.h"
#include "quoting.h"

namespace {

// The geometry of a panel, in cm, with the circle's centre at the origin
// and y upwards (TikZ's convention; the SVG writer turns it into pixels).
constexpr double kRadius = 1.0;            // the circle of the elements
constexpr double kPitch = 3.0;             // from one panel's centre to the next
constexpr double kNumberRadius = 1.34;     // where the element numbers stand
constexpr double kHullRadius = 0.16;       // how far a hull reaches beyond its corners
constexpr double kDotRadius = 0.05;
constexpr double kNameX = -1.2;            // the panel's name "a".."d", top left
constexpr double kNameY = 1.4;
constexpr double kCaptionY = -1.84;        // the first caption line's baseline
constexpr double kCaptionLeading = 0.32;   // between caption lines
constexpr std::size_t kCaptionWidth = 22;  // characters a caption line holds (about the pitch)
constexpr double kPixelsPerCm = 50.0;      // the SVG's scale
constexpr double kPi = 3.14159265358979323846;

// The colours of the blocks of two or more elements, in the order of their
// least elements: a palette that stays apart for colour-blind readers and in
// greyscale print (yellow left out: too faint on white). n <= 12 has at most
// six such blocks.
struct Colour {
    int red, green, blue;
};
constexpr Colour kPalette[] = {{230, 159, 0},  {86, 180, 233}, {0, 158, 115},
                               {213, 94, 0},   {0, 114, 178},  {204, 121, 167}};
constexpr int kPaletteSize = static_cast<int>(sizeof kPalette / sizeof kPalette[0]);

const char* const kPanelNames[4] = {"a", "b", "c", "d"};

struct Point {
    double x, y;
};

// One partition as the panel draws it: its blocks in the order of their
// least elements, each ascending (the canonical word's order).
struct PanelBlocks {
    std::vector<std::vector<int>> blocks;
};

// The blocks of a canonical word, read up to its end marker.
PanelBlocks blocksOf(const WideWord& word) {
    PanelBlocks panel;
    std::vector<int> block;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] == 1) {
            panel.blocks.push_back(block);
            block.clear();
        } else {
            block.push_back(word.at[p] - 1);
        }
    }
    return panel;
}

// Element e of n on the circle, clockwise from the top. Ascending elements
// go round the circle in order, so a block's elements in ascending order
// are the corners of its convex hull in order.
Point onCircle(int e, int n, double radius) {
    const double angle = kPi / 2 - 2 * kPi * (e - 1) / n;
    return Point{radius * std::cos(angle), radius * std::sin(angle)};
}

// A number with the given decimals; never "-0.000", so that the output does
// not depend on the sign of a rounding error.
std::string number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

// The list syntax of the word in lines of at most kCaptionWidth characters,
// broken after a block's 0 where possible; a block longer than a line (ten
// or eleven elements) is broken between its elements.
std::vector<std::string> captionLines(const WideWord& word) {
    const std::string text = formatPartition(word);
    std::vector<std::string> lines;
    std::string line;
    const auto append = [&](const std::string& piece) {
        if (!line.empty() && line.size() + 1 + piece.size() > kCaptionWidth) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + piece;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(" 0", start);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string block = text.substr(start, end - start);
        if (block.size() <= kCaptionWidth) {
            append(block);
        } else {
            for (std::size_t from = 0; from < block.size();) {
                std::size_t blank = block.find(' ', from);
                if (blank == std::string::npos) blank = block.size();
                append(block.substr(from, blank - from));
                from = blank + 1;
            }
        }
        start = end < text.size() ? end + 1 : end;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The TikZ name and the SVG value of palette colour c.
std::string colourName(int c) { return std::string("quartexblock") + static_cast<char>('A' + c); }

std::string hexColour(int c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", kPalette[c].red, kPalette[c].green, kPalette[c].blue);
    return text;
}

// A point as a TikZ coordinate in cm.
std::string tikzCoordinate(Point p) { return "(" + number(p.x, 3) + "," + number(p.y, 3) + ")"; }

// The corners of a block's hull joined by straight lines, closed for three
// or more elements.
std::string tikzPath(const std::vector<int>& block, int n, bool closed) {
    std::string path;
    for (const int e : block) {
        if (!path.empty()) path += " -- ";
        path += tikzCoordinate(onCircle(e, n, kRadius));
    }
    return closed ? path + " -- cycle" : path;
}

// The TikZ picture: the palette's colours, then one scope per panel,
// shifted by the pitch, drawn from the back (circle, hulls, edges) to the
// front (dots, numbers, name, caption).
std::string drawTikz(int n, const WideWord* partitions) {
    std::string out;
    out += "% Four partitions of {1,...," + std::to_string(n) + "}, drawn by quartex-batch.\n";
    out += "% Needs \\usepackage{tikz} in the preamble.\n";
    for (int q = 0; q < 4; ++q) out += "% " + std::string(kPanelNames[q]) + " = " + formatPartition(partitions[q]) + "\n";
    out += "\\begin{tikzpicture}[x=1cm,y=1cm]\n";
    for (int c = 0; c < kPaletteSize; ++c) {
        out += "\\definecolor{" + colourName(c) + "}{RGB}{" + std::to_string(kPalette[c].red) + "," +
               std::to_string(kPalette[c].green) + "," + std::to_string(kPalette[c].blue) + "}\n";
    }
    for (int q = 0; q < 4; ++q) {
        const PanelBlocks panel = blocksOf(partitions[q]);
        out += "% " + std::string(kPanelNames[q]) + "\n";
        out += "\\begin{scope}[shift={(" + number(q * kPitch, 3) + ",0)}]\n";
        out += "\\draw[black!25,line width=0.4pt] (0,0) circle[radius=" + number(kRadius, 3) + "cm];\n";
        int colour = 0;
        for (const std::vector<int>& block : panel.blocks) {
            if (block.size() < 2) continue;
            const std::string name = colourName(colour++ % kPaletteSize);
            const bool closed = block.size() > 2;
            // The hull: the polygon (a segment for two elements) stroked with
            // a pen of the hull's diameter and round joins and caps, filled
            // too; one transparency group, so that the stroke and the fill
            // do not darken where they overlap.
            out += "\\begin{scope}[transparency group,opacity=0.3]\n";
            out += std::string(closed ? "\\filldraw" : "\\draw") + "[" + name + ",line width=" +
                   number(2 * kHullRadius, 3) + "cm,line join=round,line cap=round] " + tikzPath(block, n, closed) +
                   ";\n";
            out += "\\end{scope}\n";
            out += "\\draw[" + name + ",line width=0.8pt,line join=round] " + tikzPath(block, n, closed) + ";\n";
        }
        for (int e = 1; e <= n; ++e) {
            out += "\\fill " + tikzCoordinate(onCircle(e, n, kRadius)) + " circle[radius=" + number(kDotRadius, 3) +
                   "cm];\n";
            out += "\\node[font=\\scriptsize] at " + tikzCoordinate(onCircle(e, n, kNumberRadius)) + " {" +
                   std::to_string(e) + "};\n";
        }
        out += "\\node[font=\\large] at " + tikzCoordinate(Point{kNameX, kNameY}) + " {$" + kPanelNames[q] + "$};\n";
        const std::vector<std::string> lines = captionLines(partitions[q]);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            out += "\\node[font=\\scriptsize,anchor=base] at " +
                   tikzCoordinate(Point{0, kCaptionY - static_cast<double>(l) * kCaptionLeading}) + " {" + lines[l] +
                   "};\n";
        }
        out += "\\end{scope}\n";
    }
    out += "\\end{tikzpicture}\n";
    return out;
}

// A point of a panel in SVG pixels (y downwards), relative to the panel's
// centre.
std::string svgPoint(Point p) { return number(p.x * kPixelsPerCm, 2) + "," + number(-p.y * kPixelsPerCm, 2); }

// The corners of a block's hull as the points attribute of a polygon.
std::string svgPoints(const std::vector<int>& block, int n) {
    std::string points;
    for (const int e : block) {
        if (!points.empty()) points += " ";
        points += svgPoint(onCircle(e, n, kRadius));
    }
    return points;
}

// A text element at p; extra holds further attributes, each after a blank.
std::string svgText(Point p, const std::string& size, const std::string& extra, const std::string& text) {
    return "<text x=\"" + number(p.x * kPixelsPerCm, 2) + "\" y=\"" + number(-p.y * kPixelsPerCm, 2) +
           "\" font-size=\"" + size + "\"" + extra + ">" + text + "</text>\n";
}

// The SVG document: the same geometry as the TikZ picture in pixels, each
// panel a group placed by translate. The canvas reaches from the names
// above to the longest caption below, with a margin left and right.
std::string drawSvg(int n, const WideWord* partitions) {
    std::size_t mostLines = 1;
    for (int q = 0; q < 4; ++q) mostLines = std::max(mostLines, captionLines(partitions[q]).size());
    const double margin = 0.15;
    const double left = -kPitch / 2 - margin;
    const double top = kNameY + 0.35;
    const double bottom = kCaptionY - static_cast<double>(mostLines - 1) * kCaptionLeading - 0.25;
    const double width = (4 * kPitch + 2 * margin) * kPixelsPerCm;
    const double height = (top - bottom) * kPixelsPerCm;

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(width, 0) + "\" height=\"" +
           number(height, 0) + "\" viewBox=\"0 0 " + number(width, 0) + " " + number(height, 0) +
           "\" font-family=\"Helvetica, Arial, sans-serif\">\n";
    out += "<title>Four partitions of {1,...," + std::to_string(n) + "}: a, b, c, d</title>\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + number(width, 0) + "\" height=\"" + number(height, 0) +
           "\" fill=\"#ffffff\"/>\n";
    for (int q = 0; q < 4; ++q) {
        const PanelBlocks panel = blocksOf(partitions[q]);
        const double x = (q * kPitch - left) * kPixelsPerCm;
        const double y = top * kPixelsPerCm;
        out += "<g id=\"" + std::string(kPanelNames[q]) + "\" transform=\"translate(" + number(x, 2) + "," +
               number(y, 2) + ")\">\n";
        out += "<circle cx=\"0\" cy=\"0\" r=\"" + number(kRadius * kPixelsPerCm, 2) +
               "\" fill=\"none\" stroke=\"#bfbfbf\" stroke-width=\"0.8\"/>\n";
        const std::string pen = number(2 * kHullRadius * kPixelsPerCm, 2);
        int colour = 0;
        for (const std::vector<int>& block : panel.blocks) {
            if (block.size() < 2) continue;
            const std::string hex = hexColour(colour++ % kPaletteSize);
            const std::string points = svgPoints(block, n);
            // As in TikZ: a group's opacity applies to the group as a whole,
            // so the hull's stroke and fill do not darken where they overlap.
            if (block.size() == 2) {
                out += "<g opacity=\"0.3\"><polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + hex +
                       "\" stroke-width=\"" + pen + "\" stroke-linecap=\"round\"/></g>\n";
                out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + hex +
                       "\" stroke-width=\"1.1\"/>\n";
            } else {
                out += "<g opacity=\"0.3\"><polygon points=\"" + points + "\" fill=\"" + hex + "\" stroke=\"" + hex +
                       "\" stroke-width=\"" + pen + "\" stroke-linejoin=\"round\"/></g>\n";
                out += "<polygon points=\"" + points + "\" fill=\"none\" stroke=\"" + hex +
                       "\" stroke-width=\"1.1\" stroke-linejoin=\"round\"/>\n";
            }
        }
        for (int e = 1; e <= n; ++e) {
            const Point dot = onCircle(e, n, kRadius);
            out += "<circle cx=\"" + number(dot.x * kPixelsPerCm, 2) + "\" cy=\"" + number(-dot.y * kPixelsPerCm, 2) +
                   "\" r=\"" + number(kDotRadius * kPixelsPerCm, 2) + "\" fill=\"#000000\"/>\n";
            out += svgText(onCircle(e, n, kNumberRadius), "12",
                           " text-anchor=\"middle\" dominant-baseline=\"central\"", std::to_string(e));
        }
        out += svgText(Point{kNameX, kNameY}, "20",
                       " font-family=\"Times, serif\" font-style=\"italic\" text-anchor=\"middle\" "
                       "dominant-baseline=\"central\"",
                       kPanelNames[q]);
        const std::vector<std::string> lines = captionLines(partitions[q]);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            out += svgText(Point{0, kCaptionY - static_cast<double>(l) * kCaptionLeading}, "12",
                           " text-anchor=\"middle\"", lines[l]);
        }
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

// True when text ends with suffix (lower case), in any letter case.
bool endsWith(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string drawPartitions(std::int32_t n, const WideWord* partitions, DrawFormat format) {
    return format == DrawFormat::tikz ? drawTikz(n, partitions) : drawSvg(n, partitions);
}

bool drawFormatOfFile(const std::string& path, DrawFormat& format) {
    if (endsWith(path, ".tex") || endsWith(path, ".tikz")) {
        format = DrawFormat::tikz;
        return true;
    }
    if (endsWith(path, ".svg")) {
        format = DrawFormat::svg;
        return true;
    }
    return false;
}

std::string drawFileForHeight(const std::string& path, std::int32_t h) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::size_t at = extension ? dot : path.size();
    return path.substr(0, at) + "-h" + std::to_string(h) + path.substr(at);
}

bool writeDrawFile(const std::string& path, const std::string& text, std::string& reason) {
    // A picture is a file for a paper: a fifo (which would hold the run
    // until a reader came) or a device is refused; standard output is the
    // draw command's default.
    const std::string kind = notRegularFault(path);
    if (!kind.empty()) {
        reason = "cannot write " + shownInput(path) + ": it " + kind;
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        reason = "cannot write " + shownInput(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        reason = "cannot write " + shownInput(path) + ": " + std::strerror(written ? errno : writeError);
        return false;
    }
    return true;
}
