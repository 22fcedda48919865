// SPDX-License-Identifier: MIT
// The keyboard of the host: one queue of DOS-style key codes, filled by the
// presenter's window (through the display) or by standard input, which
// each system reads its own way (linux_keys.cpp, windows_keys.cpp). A full
// queue drops what comes.
#include "platform/host/host.h"
#include "platform/host/host_system.h"

namespace {

uint8_t queue[512];
unsigned queue_head = 0;
unsigned queue_size = 0;

bool stdin_keys = true;

}  // namespace

void host_push_key(uint8_t code) {
    if (queue_size < sizeof queue) {
        queue[(queue_head + queue_size) % sizeof queue] = code;
        ++queue_size;
    }
}

void host_push_extended_key(uint8_t scan_code) {
    host_push_key(0);
    host_push_key(scan_code);
}

bool host_key_waiting() { return queue_size > 0; }

int host_take_key() {
    host_pump_stdin();
    if (queue_size == 0) {
        return -1;
    }
    const uint8_t code = queue[queue_head];
    queue_head = (queue_head + 1) % sizeof queue;
    --queue_size;
    return code;
}

void host_set_stdin_keys(bool enabled) { stdin_keys = enabled; }

bool host_stdin_keys_wanted() { return stdin_keys; }
