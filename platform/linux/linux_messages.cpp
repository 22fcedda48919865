// SPDX-License-Identifier: MIT
// Linux's messages, with TINTWAVE_MESSAGES=dialog: a program started from
// a desktop has no terminal, so the line a failed run ends with would go
// nowhere. With the variable set, the program's message stream (standard
// output, or standard error) becomes a stream that passes every byte on to
// its descriptor unchanged and keeps the last line; when the run then ends
// with a nonzero status, that line is also shown in a message box, if a
// display can be reached. Without the variable nothing changes.
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/run.h"
#include "platform/host/host.h"

namespace {

bool dialog_wanted = false;
int message_fd = STDOUT_FILENO;
const char* const* noted_lines = nullptr;
const char* note_text = nullptr;
std::string last_line;
std::string current_line;

void keep(const char* bytes, size_t size) {
    for (size_t k = 0; k < size; ++k) {
        if (bytes[k] == '\n') {
            if (!current_line.empty()) last_line.swap(current_line);
            current_line.clear();
        } else if (bytes[k] != '\r') {
            current_line += bytes[k];
        }
    }
}

ssize_t write_through(void*, const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(message_fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // What was written is kept all the same: the box still shows it.
            keep(bytes, size);
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(written);
    }
    keep(bytes, size);
    return static_cast<ssize_t>(size);
}

// The text of the box for a last line: the line, and the note it takes.
std::string message_box_text(const std::string& line) {
    for (const char* const* noted = noted_lines; noted && *noted; ++noted) {
        if (line == *noted) return line + "\n\n" + note_text;
    }
    return line;
}

}  // namespace

void host_messages_begin(MessageStream watched) {
    const char* mode = std::getenv("TINTWAVE_MESSAGES");
    if (!mode || std::strcmp(mode, "dialog") != 0) return;
    cookie_io_functions_t functions = {};
    functions.write = write_through;
    FILE* stream = fopencookie(nullptr, "w", functions);
    if (!stream) return;
    message_fd = watched == MessageStream::errors ? STDERR_FILENO : STDOUT_FILENO;
    if (message_fd == STDERR_FILENO) {
        // Unbuffered, as standard error itself is.
        setvbuf(stream, nullptr, _IONBF, 0);
        stderr = stream;
    } else {
        // Buffered as standard output itself would be: by lines on a terminal.
        setvbuf(stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
        stdout = stream;
    }
    dialog_wanted = true;
}

void host_messages_note(const char* const* lines, const char* note) {
    noted_lines = lines;
    note_text = note;
}

void host_messages_end(int status) {
    if (!dialog_wanted) return;
    dialog_wanted = false;
    std::fflush(message_fd == STDERR_FILENO ? stderr : stdout);
    const std::string& line = current_line.empty() ? last_line : current_line;
    if (status == 0 || line.empty()) return;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    const std::string text = message_box_text(line);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, PROGRAM_NAME, text.c_str(), nullptr);
}
