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

// The geometry, in cm, with y upwards (TikZ's convention; the SVG writer
// turns it into pixels). A ring panel has the circle's centre at its origin,
// a rows panel the number of element 1.
constexpr double kRadius = 1.0;            // the circle of the elements
constexpr double kPitch = 3.0;             // from one ring panel's centre to the next
constexpr double kNumberRadius = 1.34;     // where the element numbers stand
constexpr double kHullRadius = 0.16;       // how far a hull reaches beyond its corners
constexpr double kDotRadius = 0.05;
constexpr double kNameX = -1.2;            // the panel's name "a".."d", top left
constexpr double kNameY = 1.4;
constexpr double kCaptionY = -1.84;        // the first caption line's baseline
constexpr double kCaptionLeading = 0.32;   // between caption lines
constexpr std::size_t kCaptionWidth = 22;  // characters a caption line holds (about the pitch)
constexpr double kColumn = 0.42;           // rows: from one element's column to the next
constexpr double kDotRowY = -0.3;          // rows: the black dots under the numbers
constexpr double kFirstRowY = -0.66;       // rows: the first block's bar
constexpr double kRowLeading = 0.34;       // rows: from one block's bar to the next
constexpr double kBarRadius = 0.1;         // rows: how far a bar reaches beyond its ends
constexpr double kMemberRadius = 0.07;     // rows: a member's dot on its block's bar
constexpr double kRowsNameX = -0.62;
constexpr std::size_t kRowsCaptionWidth = 32;  // rows: characters a caption line holds
constexpr double kCharacterWidth = 0.15;   // rows: an upper bound of a caption character's width, for the SVG canvas
constexpr double kPanelGap = 0.4;          // rows: between one panel's lowest piece and the next panel's numbers
constexpr double kPixelsPerCm = 50.0;      // the SVG's scale
constexpr double kPi = 3.14159265358979323846;

// The colours of the blocks of two or more elements, in the order of their
// least elements: a palette that stays apart for colour-blind readers and in
// greyscale print (yellow left out: too faint on white). n <= 13 has at most
// six such blocks.
struct Colour {
    int red, green, blue;
};
constexpr Colour kPalette[] = {{230, 159, 0},  {86, 180, 233}, {0, 158, 115},
                               {213, 94, 0},   {0, 114, 178},  {204, 121, 167}};
constexpr int kPaletteSize = static_cast<int>(sizeof kPalette / sizeof kPalette[0]);
constexpr int kBlack = -1;  // a dot's colour that is none of the palette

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

int blocksOfTwoOrMore(const PanelBlocks& panel) {
    int count = 0;
    for (const std::vector<int>& block : panel.blocks) count += block.size() >= 2 ? 1 : 0;
    return count;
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

// Pieces of text in lines of at most width characters, a blank between two
// pieces of a line when spaced, else none; a piece longer than a line
// stands alone.
std::vector<std::string> fillLines(const std::vector<std::string>& pieces, std::size_t width, bool spaced) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces) {
        const std::size_t joint = line.empty() || !spaced ? 0 : 1;
        if (!line.empty() && line.size() + joint + piece.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() || !spaced ? "" : " ") + piece;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The list syntax of the word in lines of at most width characters, broken
// after a block's 0 where possible; a block longer than a line (ten or
// eleven elements) is broken between its elements.
std::vector<std::string> listCaptionLines(const WideWord& word, std::size_t width) {
    const std::string text = formatPartition(word);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(" 0", start);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string block = text.substr(start, end - start);
        if (block.size() <= width) {
            pieces.push_back(block);
        } else {
            for (std::size_t from = 0; from < block.size();) {
                std::size_t blank = block.find(' ', from);
                if (blank == std::string::npos) blank = block.size();
                pieces.push_back(block.substr(from, blank - from));
                from = blank + 1;
            }
        }
        start = end < text.size() ? end + 1 : end;
    }
    return fillLines(pieces, width, true);
}

// Block notation for a reader, in lines of at most width characters broken
// after a "|" (a block of twelve, 26 characters, is broken after a comma in
// a ring's caption): every block, singletons too, unless more than half of
// the blocks are singletons; then only the others, and "(rest singletons)"
// after them. The rule keeps captions such as "1|23|45" whole, where the
// singletons are part of the shape, and shortens "1,2,3|4,5|6|7|8|9|10"
// to "1,2,3|4,5 (rest singletons)", where they would bury the blocks.
std::vector<std::string> blockCaptionLines(const WideWord& word, int n, std::size_t width) {
    const PanelBlocks panel = blocksOf(word);
    const std::size_t singletons = panel.blocks.size() - static_cast<std::size_t>(blocksOfTwoOrMore(panel));
    const bool leaveOut = 2 * singletons > panel.blocks.size();
    std::vector<std::string> pieces;
    for (const std::vector<int>& block : panel.blocks) {
        if (leaveOut && block.size() < 2) continue;
        std::string text;
        for (const int e : block) {
            const std::string element = std::to_string(e);
            const std::string between = text.empty() ? "" : n >= 10 ? "," : "";
            if (!text.empty() && text.size() + between.size() + element.size() + 1 > width) {
                pieces.push_back(text + between);  // a block longer than a line
                text.clear();
            }
            text += (text.empty() ? "" : between) + element;
        }
        pieces.push_back(text);
    }
    for (std::size_t q = 0; q + 1 < pieces.size(); ++q) {
        if (pieces[q].back() != ',') pieces[q] += "|";
    }
    std::vector<std::string> lines = fillLines(pieces, width, false);
    if (!leaveOut) return lines;
    const std::string note = pieces.empty() ? "all singletons" : "(rest singletons)";
    if (!lines.empty() && lines.back().size() + 1 + note.size() <= width) {
        lines.back() += " " + note;
    } else {
        lines.push_back(note);
    }
    return lines;
}

std::vector<std::string> captionLines(const WideWord& word, int n, Notation notation, std::size_t width) {
    return notation == Notation::list ? listCaptionLines(word, width) : blockCaptionLines(word, n, width);
}

// What a panel is drawn of, from the back to the front. Both writers draw
// the same shapes, so the TikZ and SVG pictures agree by construction.
enum class ShapeKind {
    circle,   // the ring: grey, centre at the origin, radius kRadius
    guide,    // a thin grey line from corners[0] to corners[1] (a rows column)
    hull,     // a block: the corners joined (closed for three or more), widened by radius, translucent, with its edges
    dot,      // at corners[0], of the given radius and colour
    number,   // an element's number, centred at corners[0]
    name,     // the panel's name, centred at corners[0]
    caption,  // a caption line, its baseline at corners[0], centred (ring) or from there on (rows)
};

struct Shape {
    ShapeKind kind;
    std::vector<Point> corners;
    int colour;          // palette index, or kBlack
    double radius;       // of a hull's widening or a dot
    std::string text;    // of a number, name or caption
};

// The shapes of one panel, and where the panel stands (its origin).
struct PanelShapes {
    Point origin;
    std::vector<Shape> shapes;
};

// A picture: its panels and the box that holds them (for the SVG canvas;
// TikZ finds its own).
struct Picture {
    std::vector<PanelShapes> panels;
    double left, top, right, bottom;
    bool captionsCentred;  // ring captions stand centred below the circle, rows captions start at a point
};

// The ring layout: the four panels side by side.
Picture ringPicture(int n, const WideWord* partitions, Notation notation) {
    Picture picture{};
    std::size_t mostLines = 1;
    for (int q = 0; q < 4; ++q) {
        const PanelBlocks blocks = blocksOf(partitions[q]);
        PanelShapes panel{Point{q * kPitch, 0}, {}};
        panel.shapes.push_back(Shape{ShapeKind::circle, {Point{0, 0}}, kBlack, kRadius, ""});
        int colour = 0;
        for (const std::vector<int>& block : blocks.blocks) {
            if (block.size() < 2) continue;
            Shape hull{ShapeKind::hull, {}, colour++ % kPaletteSize, kHullRadius, ""};
            for (const int e : block) hull.corners.push_back(onCircle(e, n, kRadius));
            panel.shapes.push_back(hull);
        }
        for (int e = 1; e <= n; ++e) {
            panel.shapes.push_back(Shape{ShapeKind::dot, {onCircle(e, n, kRadius)}, kBlack, kDotRadius, ""});
            panel.shapes.push_back(Shape{ShapeKind::number, {onCircle(e, n, kNumberRadius)}, kBlack, 0, std::to_string(e)});
        }
        panel.shapes.push_back(Shape{ShapeKind::name, {Point{kNameX, kNameY}}, kBlack, 0, kPanelNames[q]});
        const std::vector<std::string> lines = captionLines(partitions[q], n, notation, kCaptionWidth);
        mostLines = std::max(mostLines, lines.size());
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const Point at{0, kCaptionY - static_cast<double>(l) * kCaptionLeading};
            panel.shapes.push_back(Shape{ShapeKind::caption, {at}, kBlack, 0, lines[l]});
        }
        picture.panels.push_back(panel);
    }
    const double margin = 0.15;
    picture.left = -kPitch / 2 - margin;
    picture.right = picture.left + 4 * kPitch + 2 * margin;
    picture.top = kNameY + 0.35;
    picture.bottom = kCaptionY - static_cast<double>(mostLines - 1) * kCaptionLeading - 0.25;
    picture.captionsCentred = true;
    return picture;
}

// The rows layout: the four panels one below the other, their columns in
// line, each as tall as its own blocks (at least one row) and caption need.
Picture rowsPicture(int n, const WideWord* partitions, Notation notation) {
    Picture picture{};
    const double captionX = (n - 1) * kColumn + 0.55;
    const double captionY = kFirstRowY - 0.1;
    const double panelTop = 0.2;  // the numbers' top, above the panel's origin
    std::size_t widest = 0;
    double originY = 0;
    for (int q = 0; q < 4; ++q) {
        const PanelBlocks blocks = blocksOf(partitions[q]);
        const std::vector<std::string> lines = captionLines(partitions[q], n, notation, kRowsCaptionWidth);
        for (const std::string& line : lines) widest = std::max(widest, line.size());
        const double lastRowY = kFirstRowY - (std::max(1, blocksOfTwoOrMore(blocks)) - 1) * kRowLeading;
        const double lowest = std::min(lastRowY - kBarRadius,
                                       captionY - static_cast<double>(lines.size() - 1) * kCaptionLeading - 0.1);
        PanelShapes panel{Point{0, originY}, {}};
        for (int e = 1; e <= n; ++e) {
            const double x = (e - 1) * kColumn;
            panel.shapes.push_back(Shape{ShapeKind::guide, {Point{x, kDotRowY}, Point{x, lastRowY - 0.12}}, kBlack, 0, ""});
        }
        int row = 0;
        for (const std::vector<int>& block : blocks.blocks) {
            if (block.size() < 2) continue;
            const int colour = row % kPaletteSize;
            const double y = kFirstRowY - row * kRowLeading;
            ++row;
            panel.shapes.push_back(Shape{ShapeKind::hull,
                                         {Point{(block.front() - 1) * kColumn, y}, Point{(block.back() - 1) * kColumn, y}},
                                         colour, kBarRadius, ""});
            for (const int e : block) {
                panel.shapes.push_back(Shape{ShapeKind::dot, {Point{(e - 1) * kColumn, y}}, colour, kMemberRadius, ""});
            }
        }
        for (int e = 1; e <= n; ++e) {
            const double x = (e - 1) * kColumn;
            panel.shapes.push_back(Shape{ShapeKind::dot, {Point{x, kDotRowY}}, kBlack, kDotRadius, ""});
            panel.shapes.push_back(Shape{ShapeKind::number, {Point{x, 0}}, kBlack, 0, std::to_string(e)});
        }
        panel.shapes.push_back(Shape{ShapeKind::name, {Point{kRowsNameX, kDotRowY}}, kBlack, 0, kPanelNames[q]});
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const Point at{captionX, captionY - static_cast<double>(l) * kCaptionLeading};
            panel.shapes.push_back(Shape{ShapeKind::caption, {at}, kBlack, 0, lines[l]});
        }
        picture.panels.push_back(panel);
        picture.bottom = originY + lowest - 0.15;
        originY += lowest - kPanelGap - panelTop;
    }
    picture.left = kRowsNameX - 0.4;
    picture.right = captionX + static_cast<double>(widest) * kCharacterWidth + 0.2;
    picture.top = panelTop + 0.15;
    picture.captionsCentred = false;
    return picture;
}

// The TikZ name and the SVG value of palette colour c.
std::string colourName(int c) { return std::string("quartexblock") + static_cast<char>('A' + c); }

std::string hexColour(int c) {
    if (c == kBlack) return "#000000";
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", kPalette[c].red, kPalette[c].green, kPalette[c].blue);
    return text;
}

// A point as a TikZ coordinate in cm.
std::string tikzCoordinate(Point p) { return "(" + number(p.x, 3) + "," + number(p.y, 3) + ")"; }

// The corners of a hull joined by straight lines, closed for three or more.
std::string tikzPath(const std::vector<Point>& corners) {
    std::string path;
    for (const Point p : corners) {
        if (!path.empty()) path += " -- ";
        path += tikzCoordinate(p);
    }
    return corners.size() > 2 ? path + " -- cycle" : path;
}

// Caption text for LaTeX: in the default font encoding a "|" of the text
// prints as a dash, so the bar between blocks is written \textbar{}.
std::string tikzText(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '|' ? std::string("\\textbar{}") : std::string(1, c);
    return out;
}

std::string tikzShape(const Shape& shape, bool captionsCentred) {
    const Point at = shape.corners.front();
    switch (shape.kind) {
        case ShapeKind::circle:
            return "\\draw[black!25,line width=0.4pt] (0,0) circle[radius=" + number(shape.radius, 3) + "cm];\n";
        case ShapeKind::guide:
            return "\\draw[black!15,line width=0.4pt] " + tikzCoordinate(at) + " -- " +
                   tikzCoordinate(shape.corners[1]) + ";\n";
        case ShapeKind::hull: {
            const std::string name = colourName(shape.colour);
            const bool closed = shape.corners.size() > 2;
            // The polygon (a segment for two corners) stroked with a pen of
            // the hull's diameter and round joins and caps, filled too; one
            // transparency group, so that the stroke and the fill do not
            // darken where they overlap.
            return "\\begin{scope}[transparency group,opacity=0.3]\n" +
                   std::string(closed ? "\\filldraw" : "\\draw") + "[" + name + ",line width=" +
                   number(2 * shape.radius, 3) + "cm,line join=round,line cap=round] " + tikzPath(shape.corners) +
                   ";\n\\end{scope}\n" + "\\draw[" + name + ",line width=0.8pt,line join=round] " +
                   tikzPath(shape.corners) + ";\n";
        }
        case ShapeKind::dot:
            return "\\fill" + (shape.colour == kBlack ? std::string() : "[" + colourName(shape.colour) + "]") + " " +
                   tikzCoordinate(at) + " circle[radius=" + number(shape.radius, 3) + "cm];\n";
        case ShapeKind::number:
            return "\\node[font=\\scriptsize] at " + tikzCoordinate(at) + " {" + shape.text + "};\n";
        case ShapeKind::name:
            return "\\node[font=\\large] at " + tikzCoordinate(at) + " {$" + shape.text + "$};\n";
        case ShapeKind::caption:
            return "\\node[font=\\scriptsize,anchor=" + std::string(captionsCentred ? "base" : "base west") + "] at " +
                   tikzCoordinate(at) + " {" + tikzText(shape.text) + "};\n";
    }
    return "";
}

// The TikZ picture: the palette's colours, then one scope per panel,
// shifted to its place.
std::string drawTikz(int n, const WideWord* partitions, const Picture& picture, Notation notation) {
    std::string out;
    out += "% Four partitions of {1,...," + std::to_string(n) + "}, drawn by quartex-batch.\n";
    out += "% Needs \\usepackage{tikz} in the preamble.\n";
    for (int q = 0; q < 4; ++q) {
        out += "% " + std::string(kPanelNames[q]) + " = " + formatPartitionIn(partitions[q], notation) + "\n";
    }
    out += "\\begin{tikzpicture}[x=1cm,y=1cm]\n";
    for (int c = 0; c < kPaletteSize; ++c) {
        out += "\\definecolor{" + colourName(c) + "}{RGB}{" + std::to_string(kPalette[c].red) + "," +
               std::to_string(kPalette[c].green) + "," + std::to_string(kPalette[c].blue) + "}\n";
    }
    for (std::size_t q = 0; q < picture.panels.size(); ++q) {
        const PanelShapes& panel = picture.panels[q];
        out += "% " + std::string(kPanelNames[q]) + "\n";
        out += "\\begin{scope}[shift={" + tikzCoordinate(panel.origin) + "}]\n";
        for (const Shape& shape : panel.shapes) out += tikzShape(shape, picture.captionsCentred);
        out += "\\end{scope}\n";
    }
    out += "\\end{tikzpicture}\n";
    return out;
}

// A point of a panel in SVG pixels (y downwards), relative to the panel's
// origin.
std::string svgPoint(Point p) { return number(p.x * kPixelsPerCm, 2) + "," + number(-p.y * kPixelsPerCm, 2); }

std::string svgPoints(const std::vector<Point>& corners) {
    std::string points;
    for (const Point p : corners) points += (points.empty() ? "" : " ") + svgPoint(p);
    return points;
}

// A text element at p; extra holds further attributes, each after a blank.
std::string svgText(Point p, const std::string& size, const std::string& extra, const std::string& text) {
    return "<text x=\"" + number(p.x * kPixelsPerCm, 2) + "\" y=\"" + number(-p.y * kPixelsPerCm, 2) +
           "\" font-size=\"" + size + "\"" + extra + ">" + text + "</text>\n";
}

std::string svgShape(const Shape& shape, bool captionsCentred) {
    const Point at = shape.corners.front();
    switch (shape.kind) {
        case ShapeKind::circle:
            return "<circle cx=\"0\" cy=\"0\" r=\"" + number(shape.radius * kPixelsPerCm, 2) +
                   "\" fill=\"none\" stroke=\"#bfbfbf\" stroke-width=\"0.8\"/>\n";
        case ShapeKind::guide:
            return "<polyline points=\"" + svgPoints(shape.corners) + "\" fill=\"none\" stroke=\"#d9d9d9\" stroke-width=\"0.8\"/>\n";
        case ShapeKind::hull: {
            const std::string hex = hexColour(shape.colour);
            const std::string points = svgPoints(shape.corners);
            const std::string pen = number(2 * shape.radius * kPixelsPerCm, 2);
            // As in TikZ: a group's opacity applies to the group as a whole,
            // so the hull's stroke and fill do not darken where they overlap.
            if (shape.corners.size() == 2) {
                return "<g opacity=\"0.3\"><polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + hex +
                       "\" stroke-width=\"" + pen + "\" stroke-linecap=\"round\"/></g>\n" +
                       "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + hex +
                       "\" stroke-width=\"1.1\"/>\n";
            }
            return "<g opacity=\"0.3\"><polygon points=\"" + points + "\" fill=\"" + hex + "\" stroke=\"" + hex +
                   "\" stroke-width=\"" + pen + "\" stroke-linejoin=\"round\"/></g>\n" + "<polygon points=\"" +
                   points + "\" fill=\"none\" stroke=\"" + hex + "\" stroke-width=\"1.1\" stroke-linejoin=\"round\"/>\n";
        }
        case ShapeKind::dot:
            return "<circle cx=\"" + number(at.x * kPixelsPerCm, 2) + "\" cy=\"" + number(-at.y * kPixelsPerCm, 2) +
                   "\" r=\"" + number(shape.radius * kPixelsPerCm, 2) + "\" fill=\"" + hexColour(shape.colour) + "\"/>\n";
        case ShapeKind::number:
            return svgText(at, "12", " text-anchor=\"middle\" dominant-baseline=\"central\"", shape.text);
        case ShapeKind::name:
            return svgText(at, "20",
                           " font-family=\"Times, serif\" font-style=\"italic\" text-anchor=\"middle\" "
                           "dominant-baseline=\"central\"",
                           shape.text);
        case ShapeKind::caption:
            return svgText(at, "12", captionsCentred ? " text-anchor=\"middle\"" : " text-anchor=\"start\"", shape.text);
    }
    return "";
}

// The SVG document: the same shapes as the TikZ picture in pixels, each
// panel a group placed by translate, on a canvas of the picture's box.
std::string drawSvg(int n, const Picture& picture) {
    const double width = (picture.right - picture.left) * kPixelsPerCm;
    const double height = (picture.top - picture.bottom) * kPixelsPerCm;
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(width, 0) + "\" height=\"" +
           number(height, 0) + "\" viewBox=\"0 0 " + number(width, 0) + " " + number(height, 0) +
           "\" font-family=\"Helvetica, Arial, sans-serif\">\n";
    out += "<title>Four partitions of {1,...," + std::to_string(n) + "}: a, b, c, d</title>\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + number(width, 0) + "\" height=\"" + number(height, 0) +
           "\" fill=\"#ffffff\"/>\n";
    for (std::size_t q = 0; q < picture.panels.size(); ++q) {
        const PanelShapes& panel = picture.panels[q];
        const double x = (panel.origin.x - picture.left) * kPixelsPerCm;
        const double y = (picture.top - panel.origin.y) * kPixelsPerCm;
        out += "<g id=\"" + std::string(kPanelNames[q]) + "\" transform=\"translate(" + number(x, 2) + "," +
               number(y, 2) + ")\">\n";
        for (const Shape& shape : panel.shapes) out += svgShape(shape, picture.captionsCentred);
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

std::string drawPartitions(std::int32_t n, const WideWord* partitions, DrawFormat format, const DrawStyle& style) {
    const bool rows = style.layout == DrawLayout::rows || (style.layout == DrawLayout::automatic && n >= 10);
    const Picture picture =
        rows ? rowsPicture(n, partitions, style.captions) : ringPicture(n, partitions, style.captions);
    return format == DrawFormat::tikz ? drawTikz(n, partitions, picture, style.captions) : drawSvg(n, picture);
}

bool drawLayoutNamed(const std::string& name, DrawLayout& layout) {
    if (name != "ring" && name != "rows") return false;
    layout = name == "ring" ? DrawLayout::ring : DrawLayout::rows;
    return true;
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
    return taggedFileName(path, "-h" + std::to_string(h));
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
