// SPDX-License-Identifier: MIT
// Start-up of tintwave-play.exe: the player's own main (player_main.cpp,
// compiled with main named tintwave_play_main) gets the UTF-16 command line
// as UTF-8 arguments.
#include "platform/windows/windows_host.h"

int tintwave_play_main(int argc, char** argv);

int wmain(int argc, wchar_t** wide_argv) { return tintwave_play_main(argc, windows_start(argc, wide_argv)); }
