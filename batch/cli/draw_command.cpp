// The draw command and the --draw files of search and generates: the
// partitions read as generates reads them, the picture made by draw.h.
#include <cstdio>

#include "commands.h"
#include "draw.h"
#include "partition_text.h"
#include "quoting.h"
#include "status.h"

int runDrawCommand(const DrawOptions& options) {
    if (options.partitions.size() != 4) {
        std::fprintf(stderr, "quartex-batch: draw needs four partitions, not %zu\n", options.partitions.size());
        return kUsageStatus;
    }
    WideWord words[4];
    for (int q = 0; q < 4; ++q) {
        std::string reason;
        if (!parseBatchPartition(options.partitions[static_cast<std::size_t>(q)], options.n, words[q], reason)) {
            std::fprintf(stderr, "quartex-batch: %s is not a partition of {1,...,%d}: %s\n",
                         quotedInput(options.partitions[static_cast<std::size_t>(q)]).c_str(), options.n,
                         reason.c_str());
            return kUsageStatus;
        }
    }
    DrawFormat format = DrawFormat::tikz;
    if (options.format == "svg") {
        format = DrawFormat::svg;
    } else if (options.format.empty() && !options.output.empty()) {
        drawFormatOfFile(options.output, format);  // main.cpp refused an extension that names no format
    }
    std::string text = drawPartitions(options.n, words, format, options.style);
    if (!options.output.empty()) {
        std::string reason;
        if (writeDrawFile(options.output, text, reason)) return kAnsweredStatus;
        std::fprintf(stderr, "quartex-batch: %s\n", reason.c_str());
        return kOutputFailureStatus;
    }
    text.pop_back();  // writeRecordLine gives the line end
    return writeRecordLine(text) ? kAnsweredStatus : kOutputFailureStatus;
}

bool drawSetToFile(const std::string& path, std::int32_t n, const WideWord* set, const DrawStyle& style) {
    DrawFormat format = DrawFormat::tikz;
    drawFormatOfFile(path, format);  // checked when the options were read
    std::string reason;
    if (writeDrawFile(path, drawPartitions(n, set, format, style), reason)) return true;
    std::fprintf(stderr, "quartex-batch: %s\n", reason.c_str());
    return false;
}
