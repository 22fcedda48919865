// SPDX-License-Identifier: MIT
#include "cli/whole_file.h"

#include <algorithm>

#include "cli/whole_file_system.h"
#include "formats/source_image.h"

namespace cli {

// Reads a file in parts until the buffer sized from its reported length is full, since one read
// may return less than asked. Over the limit, the buffer shrinks to at most head bytes, and a stop
// before it is full closes the file and returns the part's failure.
WholeFile read_whole_file(const char* name, size_t head) {
    WholeFile file;
    OpenFile open;
    if (!open_whole_file(name, &open, &file)) {
        return file;
    }
    const bool too_large = open.size > formats::MAX_WORK_BYTES;
    file.bytes.resize(too_large ? std::min<uint64_t>(head, open.size) : open.size);
    size_t done = 0;
    while (done < file.bytes.size()) {
        const int64_t got = read_file_part(open, file.bytes.data() + done, file.bytes.size() - done, &file.error);
        if (got <= 0) {
            file.result = got < 0 ? FileRead::failed : FileRead::ended_early;
            close_whole_file(open);
            return file;
        }
        done += static_cast<size_t>(got);
    }
    close_whole_file(open);
    file.result = too_large ? FileRead::too_large : FileRead::read;
    return file;
}

}  // namespace cli
