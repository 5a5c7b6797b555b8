// Certificates of generating sets as plain text files, for a referee to
// check with scripts/check-certificate.py (or by hand) instead of running
// this program again. The format, line by line (blank lines and lines
// starting with "#" are comments):
//
//   n 4                          the base set {1,...,n}
//   a = 1 0 2 3 4 0              the four generators a, b, c, d
//   t1 = a ^ b : 1 0 2 0 3 4 0   step k: join (v) or meet (^) of two earlier
//                                names, then the partition it yields
//   term t3 = (a v b) ^ c        a step used more than once, as a term in
//                                the generators and earlier such steps
//   atom 1 2 = t3 v (a ^ d)      one line per atom {i, j}: its term, with
//                                the shared steps by name
//
// Partitions are in the list syntax: each block's elements, then 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "certificate.h"
#include "memory_list.h"
#include "partition_text.h"
#include "records.h"

// A certificate as its file writes it, from either path (the list's
// Certificate, the list-free FreeCertificate): the nodes are the generators
// 0 to 3 and the steps from 4 on, in order.
struct CertificateLine {
    std::int32_t left, right;  // nodes before this step's
    bool join;                 // else meet
    std::string result;        // the partition it yields, in the list syntax
};
struct CertificateLines {
    std::int32_t n;
    std::string generators[4];       // in the list syntax
    std::string generatorBlocks[4];  // in block notation for the comments, or all "" for none
    std::vector<CertificateLine> steps;
    std::vector<std::int32_t> atomNode;  // by i * n + j for i < j: the node that yields the atom {i+1, j+1}
    std::int32_t depth;
};

// The text of the file (the format above): the one writer of certificates.
std::string certificateLinesText(const CertificateLines& c);

// The text of a certificate of the partitions of list. With
// Notation::blocks the generators are also written in block notation, in
// comment lines before "n N"; every other line is the same.
std::string certificateText(const Certificate& certificate, const BatchList& list,
                            Notation notation = Notation::list);

// The file of one of several certificates: tag ("h3", "s2") before the
// extension of file ("cert.txt" gives "cert.h3.txt", "cert" gives
// "cert.h3"; taggedFileName, file_replace.h).
std::string certificateFileFor(const std::string& file, const std::string& tag);

// Builds the certificate that the four ranks (in the order a to d, all
// different) generate Eq(n) and writes its text, as the file of
// issueCertificate holds it, to text, with its number of steps and depth.
// Reads the list and its lattice only (the builder's scratch is its own), so
// callers on other threads need no lock. False, with text, steps and depth
// untouched, when the ranks do not generate Eq(n).
bool certificateOf(const BatchList& list, const Rank* ranks, std::string& text, std::int32_t& steps,
                   std::int32_t& depth, Notation notation = Notation::list);

// Builds the certificate that the four ranks (in the order a to d, all
// different) generate Eq(n), in the given notation (certificateText),
// writes it to path and fills fields. Returns the
// exit status: kAnsweredStatus; kInternalErrorStatus when the ranks do not
// generate Eq(n) after all; kOutputFailureStatus when the file cannot be
// written. Messages go to standard error.
int issueCertificate(const BatchList& list, const Rank* ranks, const std::string& path, CertificateFields& fields,
                     Notation notation = Notation::list);
