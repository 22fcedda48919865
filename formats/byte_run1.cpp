// SPDX-License-Identifier: MIT
#include "formats/byte_run1.h"

#include <cstring>

#include "formats/source_image.h"

namespace formats {

// Converts single rows between plain bytes and ByteRun1 codes, one function for each direction.
// The packer appends to out and goes back to rewrite the code byte of an open literal as it grows;
// the unpacker advances the caller's pointer, so successive calls read successive rows. No state
// outlives a call, so a run or literal ends with its row at the latest.
void pack_byte_run1(const uint8_t* row, size_t length, std::vector<uint8_t>& out) {
    size_t literal_at = 0;  // where the open literal's code byte is
    size_t literal = 0;     // its length so far, 0 when none is open
    for (size_t at = 0; at < length;) {
        size_t run = 1;
        while (at + run < length && run < 128 && row[at + run] == row[at]) ++run;
        if (run >= 3 || (run == 2 && literal == 0)) {
            // A run of 3 gives 254, which is -2 as a signed byte, and 1 - (-2) = 3 again.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[at]);
            literal = 0;
        } else {
            for (size_t i = 0; i < run; ++i) {
                if (literal == 0) {
                    literal_at = out.size();
                    out.push_back(0);
                }
                out.push_back(row[at + i]);
                // The code is the length less one, so the old value of literal is stored before it
                // grows.
                out[literal_at] = static_cast<uint8_t>(literal++);
                if (literal == 128) literal = 0;
            }
        }
        at += run;
    }
}

void unpack_byte_run1(const uint8_t*& in, const uint8_t* end, uint8_t* out, size_t row_bytes) {
    size_t done = 0;
    while (done < row_bytes) {
        if (in >= end) {
            fail("BODY ends before the picture does");
        }
        const int8_t code = static_cast<int8_t>(*in++);
        if (code >= 0) {
            const size_t count = static_cast<size_t>(code) + 1;
            if (count > row_bytes - done) {
                fail("a ByteRun1 run overruns its row in BODY");
            }
            if (count > static_cast<size_t>(end - in)) {
                fail("BODY ends before the picture does");
            }
            std::memcpy(out + done, in, count);
            in += count;
            // The code -128 reaches neither branch and leaves done as it was.
            done += count;
        } else if (code != -128) {
            const size_t count = static_cast<size_t>(1 - code);
            if (count > row_bytes - done) {
                fail("a ByteRun1 run overruns its row in BODY");
            }
            if (in >= end) {
                fail("BODY ends before the picture does");
            }
            std::memset(out + done, *in++, count);
            done += count;
        }
    }
}

}  // namespace formats
