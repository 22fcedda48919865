// SPDX-License-Identifier: MIT
// What the environment and the terminfo entry tell of the terminal's
// colours; apart from the rest, since term.h defines many short macros.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/terminal_frame.h"

TerminalColourFacts this_terminal_colour_facts() {
    TerminalColourFacts facts = {std::getenv("TINTWAVE_COLORS"), std::getenv("COLORTERM"), -1, false};
    int error = 0;
    if (std::getenv("TERM") && setupterm(nullptr, STDOUT_FILENO, &error) == OK) {
        facts.terminfo_colours = tigetnum(const_cast<char*>("colors"));
        facts.terminfo_rgb = tigetflag(const_cast<char*>("RGB")) > 0;
        del_curterm(cur_term);
        cur_term = nullptr;
    }
    return facts;
}
