// The exit status of every program of the project for a command line it does
// not take: the dialogue programs for any argument but --help and --version,
// quartex-batch for wrong usage of any kind. One number, so that a script
// tests them alike.
#pragma once

inline constexpr int kUsageStatus = 2;
