// SPDX-License-Identifier: MIT
#include "formats/byte_run1.h"

namespace formats {

void pack_byte_run1(const uint8_t* row, size_t length, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < length) {
        size_t run = 1;
        while (i + run < length && run < 128 && row[i + run] == row[i]) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t literal = 0;
        while (i + literal < length && literal < 128 &&
               !(i + literal + 2 < length && row[i + literal] == row[i + literal + 1] &&
                 row[i + literal] == row[i + literal + 2])) {
            ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal - 1));
        for (size_t k = 0; k < literal; ++k) {
            out.push_back(row[i + k]);
        }
        i += literal;
    }
}

}  // namespace formats
