#include "certificate_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "file_replace.h"
#include "partition_text.h"
#include "quoting.h"
#include "status.h"

namespace {

// The name of a node: a to d for the generators, t1, t2, ... for the steps.
std::string nodeName(std::int32_t node) {
    if (node < kCertificateGenerators) return std::string(1, static_cast<char>('a' + node));
    return "t" + std::to_string(node - kCertificateGenerators + 1);
}

// What the terms of the file need: how often each node is used, as an
// operand of a step or as the term of an atom. A step used once is written
// inside the term that uses it; one used more often is named.
struct TermWriter {
    const CertificateLines* lines;
    std::vector<std::int32_t> uses;  // by node
};

bool named(const TermWriter& w, std::int32_t node) {
    return node < kCertificateGenerators || w.uses[static_cast<std::size_t>(node)] > 1;
}

// The term of a step: its operands, named ones by name and the others
// written out in parentheses.
std::string termOf(const TermWriter& w, std::int32_t node) {
    const CertificateLine& step = w.lines->steps[static_cast<std::size_t>(node - kCertificateGenerators)];
    const auto operand = [&](std::int32_t x) { return named(w, x) ? nodeName(x) : "(" + termOf(w, x) + ")"; };
    return operand(step.left) + (step.join ? " v " : " ^ ") + operand(step.right);
}

}  // namespace

std::string certificateLinesText(const CertificateLines& c) {
    const std::int32_t n = c.n;
    TermWriter w{&c, std::vector<std::int32_t>(c.steps.size() + kCertificateGenerators, 0)};
    for (const CertificateLine& step : c.steps) {
        ++w.uses[static_cast<std::size_t>(step.left)];
        ++w.uses[static_cast<std::size_t>(step.right)];
    }
    for (const std::int32_t node : c.atomNode) {
        if (node >= 0) ++w.uses[static_cast<std::size_t>(node)];
    }
    std::string text = "# quartex-batch certificate: a, b, c and d generate Eq(" + std::to_string(n) +
                       ").\n"
                       "# Each step t joins (v) or meets (^) two earlier names; after the colon, the\n"
                       "# partition it yields (each block's elements, then 0). The steps yield every\n"
                       "# atom (one block of two elements), and every partition is a join of atoms.\n";
    // Block notation for the reader only, in comments: the checker reads the
    // list syntax of the lines below, which stays the same.
    if (!c.generatorBlocks[0].empty()) {
        text += "# The generators in block notation (blocks of two or more elements; the rest are singletons):\n";
        for (int g = 0; g < kCertificateGenerators; ++g) text += "# " + nodeName(g) + " = " + c.generatorBlocks[g] + "\n";
    }
    text += "n " + std::to_string(n) + "\n";
    for (int g = 0; g < kCertificateGenerators; ++g) text += nodeName(g) + " = " + c.generators[g] + "\n";
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const CertificateLine& step = c.steps[k];
        text += nodeName(nodeOfStep(k)) + " = " + nodeName(step.left) + (step.join ? " v " : " ^ ") +
                nodeName(step.right) + " : " + step.result + "\n";
    }
    text += "# The steps used more than once, and the term of each atom {i, j}.\n";
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const std::int32_t node = nodeOfStep(k);
        if (named(w, node)) text += "term " + nodeName(node) + " = " + termOf(w, node) + "\n";
    }
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = i + 1; j < n; ++j) {
            const std::int32_t node = c.atomNode[static_cast<std::size_t>(i * n + j)];
            text += "atom " + std::to_string(i + 1) + " " + std::to_string(j + 1) + " = " +
                    (named(w, node) ? nodeName(node) : termOf(w, node)) + "\n";
        }
    }
    text += "# " + std::to_string(c.steps.size()) + " steps, depth " + std::to_string(c.depth) + "\n";
    return text;
}

std::string certificateText(const Certificate& certificate, const BatchList& list, Notation notation) {
    const auto partition = [&](Rank r) { return list.words[static_cast<std::size_t>(r)]; };
    CertificateLines lines{certificate.n, {}, {}, {}, certificate.atomNode, certificate.depth};
    for (int g = 0; g < kCertificateGenerators; ++g) {
        lines.generators[g] = formatPartition(partition(certificate.generator[g]));
        if (notation == Notation::blocks) lines.generatorBlocks[g] = formatBlockNotation(partition(certificate.generator[g]));
    }
    for (const CertificateStep& step : certificate.steps) {
        lines.steps.push_back(CertificateLine{step.left, step.right, step.op == CertificateOp::join,
                                              formatPartition(partition(step.rank))});
    }
    return certificateLinesText(lines);
}

std::string certificateFileFor(const std::string& file, const std::string& tag) {
    return taggedFileName(file, "." + tag);
}

bool certificateOf(const BatchList& list, const Rank* ranks, std::string& text, std::int32_t& steps,
                   std::int32_t& depth, Notation notation) {
    Certificate certificate{};
    if (!buildCertificate(list.lattice, ranks, certificate)) return false;
    text = certificateText(certificate, list, notation);
    steps = static_cast<std::int32_t>(certificate.steps.size());
    depth = certificate.depth;
    return true;
}

int issueCertificate(const BatchList& list, const Rank* ranks, const std::string& path, CertificateFields& fields,
                     Notation notation) {
    std::string text;
    std::int32_t steps = 0;
    std::int32_t depth = 0;
    if (!certificateOf(list, ranks, text, steps, depth, notation)) {
        std::fprintf(stderr,
                     "quartex-batch: internal error: no certificate for the set of ranks %d,%d,%d,%d of n = %d: its "
                     "closure lacks an atom; no answer is given\n",
                     ranks[0], ranks[1], ranks[2], ranks[3], list.n);
        return kInternalErrorStatus;
    }
    // A fifo would hold the run until a reader came, and a certificate is a
    // file for a referee, so only a regular file (or a new one) is written.
    const std::string kind = notRegularFault(path);
    if (!kind.empty()) {
        std::fprintf(stderr, "quartex-batch: cannot write the certificate %s: it %s\n", shownInput(path).c_str(),
                     kind.c_str());
        return kOutputFailureStatus;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    if (out) out.close();
    if (!out) {
        std::fprintf(stderr, "quartex-batch: cannot write the certificate %s: %s\n", shownInput(path).c_str(),
                     errno != 0 ? std::strerror(errno) : "write failed");
        return kOutputFailureStatus;
    }
    fields.file = path;
    fields.steps = steps;
    fields.depth = depth;
    return kAnsweredStatus;
}
