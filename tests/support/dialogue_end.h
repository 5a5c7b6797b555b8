// Ending a test's child process as a dialogue program ends.
//
// The dialogue's procedures never end the process: they carry the end of
// the dialogue (a DialogueEnd) to the program's main, which ends it. A test
// that runs dialogue code in a child process (or a death test) runs it
// through endsLikeADialogueProgram, which plays the main's part. Only for
// targets that link the dialogue library.
#pragma once

#include <cstdlib>
#include <functional>

#include "console.h"

// Runs body. When it ends the dialogue, ends the process as the programs'
// main does: std::_Exit(status) when the output is to be dropped, else
// std::exit(status). When body returns, returns.
inline void endsLikeADialogueProgram(const std::function<void()>& body) {
    bool returned = false;
    const DialogueEnd end = runDialogue([&] {
        body();
        returned = true;
    });
    if (returned) return;
    if (end.dropOutput) std::_Exit(end.status);
    std::exit(end.status);
}
