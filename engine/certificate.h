// A certificate that four partitions generate Eq(n): a straight-line program
// of joins and meets, starting from the four generators, whose results
// include every atom (a partition with one block of two elements). Every
// partition is the join of the atoms below it, and the bottom is the meet of
// two atoms, so a set whose sublattice holds every atom generates Eq(n); a
// reader checks the certificate by recomputing each step.
//
// The program is kept short in two ways:
//  - each atom is reached by a shallow term (a generator has depth 0,
//    x v y and x ^ y have depth one more than the deeper operand). While
//    the closure up to the atoms stays small, it is taken breadth-first:
//    members are combined in the order they were added, each with every
//    member before it; by induction the depths of the members never
//    decrease along that order, so every pair of members of depth below d
//    is combined before the first member of depth d is, and the term that
//    first yields a partition has the least depth of any term for it.
//    Where that closure would hold most of Eq(n) (n = 10), a descent by
//    pairs of elements takes over (certificate.cpp): it reaches the atoms
//    through a few hundred members, by terms a few levels deeper;
//  - only the steps that some atom needs are kept (a backward slice from
//    the atoms), in the order they were found, so each step's operands come
//    before it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_lattice.h"

enum class CertificateOp : std::uint8_t { join, meet };

// Operands of a step are nodes: 0 to 3 the generators a to d, 4 + k the
// result of steps[k].
inline constexpr std::int32_t kCertificateGenerators = 4;

struct CertificateStep {
    std::int32_t left;
    std::int32_t right;
    CertificateOp op;
    std::int32_t depth;  // of the term the step computes
    Rank rank;           // the partition it yields
};

struct Certificate {
    std::int32_t n;
    Rank generator[kCertificateGenerators];
    std::vector<CertificateStep> steps;  // operands before the step that uses them
    std::int32_t depth;                  // the deepest step; 0 without steps
    // By i * n + j for elements i < j (0-based): the node that yields the
    // atom whose block is {i + 1, j + 1}; -1 elsewhere.
    std::vector<std::int32_t> atomNode;
};

// The node of steps[k] and the step of a node (node >= 4).
inline std::int32_t nodeOfStep(std::size_t k) { return kCertificateGenerators + static_cast<std::int32_t>(k); }
inline std::size_t stepOfNode(std::int32_t node) { return static_cast<std::size_t>(node - kCertificateGenerators); }

// Reads the lattice and the four generator ranks (all different); writes
// certificate. Finds a shallow term for every atom, then keeps the steps the
// atoms need. False (and
// the certificate unspecified) when the generators do not generate Eq(n).
// Its scratch is sized by the lattice, allocated once per call.
bool buildCertificate(const EngineLattice& lattice, const Rank* generators, Certificate& certificate);
