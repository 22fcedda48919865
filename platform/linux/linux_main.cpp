// SPDX-License-Identifier: MIT
// The entry point of every program on Linux: the C library's main hands
// the command line's arguments, already bytes as the program takes them,
// to the program's body (host_main).
#include "platform/host/host.h"

int main(int argc, char** argv) { return host_main(argc, argv); }
