// SPDX-License-Identifier: MIT
// write_test_ilbm: writes a small IFF picture (FORM ILBM or PBM) from a text
// description, for testing IFF readers against independent decoders.
//
//   write_test_ilbm DESCRIPTION OUTPUT      (DESCRIPTION "-": standard input)
//
// The description has one statement a line; '#' starts a comment. Numbers
// are decimal, or hexadecimal after 0x. Defaults in brackets.
//
//   form ilbm|pbm                     [ilbm]
//   size WIDTH HEIGHT                 required, before the first row
//   planes N                          [8; PBM has 8]
//   compress 0|1                      [1: ByteRun1]
//   masking none|plane|colour|lasso   [none]
//   transparent INDEX                 BMHD's transparent colour [0]
//   aspect X Y                        [1 1]
//   page WIDTH HEIGHT                 [the picture's size]
//   camg VALUE                        a CAMG chunk [none]
//   colour R G B                      the next colour-table entry
//   ramp COUNT R G B R G B            COUNT more entries, from one colour to the other
//   crng LOW HIGH RATE FLAGS          (flags: 1 active, 2 reverse)
//   ccrt DIRECTION START END SECONDS MICROSECONDS
//   drng MIN MAX RATE FLAGS CELL...   each CELL is "c CELL R G B" (a colour of
//                                     its own) or "r CELL INDEX" (a register)
//   chunk ID HEXBYTES                 any other chunk, before BODY ("-": empty)
//   row ITEM...                       the next row of colour indices
//   mask ITEM...                      the next row of the mask plane (1 opaque)
//
// An ITEM is a VALUE or VALUE*COUNT (COUNT copies); "row xN ITEM..." stands
// for N equal rows. Every row must hold exactly WIDTH values, and there must
// be HEIGHT rows (and HEIGHT mask rows when any are given). Range chunks are
// written in the order given, their values unchecked beyond their field
// widths, so a description can also make odd files.
//
// Status 0 after writing OUTPUT; 1, with one line on standard error, for a
// description it cannot follow or a file it cannot write (no OUTPUT is then
// left); 2 for wrong arguments.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "samples/iff_writer.h"

namespace {

struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long number(const std::string& word, long low, long high) {
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(word, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != word.size() || word.empty()) throw Fault("\"" + word + "\" is not a number");
    if (value < low || value > high) {
        throw Fault(word + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

class Line {
public:
    explicit Line(const std::string& text) {
        std::istringstream in(text.substr(0, text.find('#')));
        for (std::string word; in >> word;) words_.push_back(word);
    }
    bool empty() const { return words_.empty(); }
    const std::string& keyword() const { return words_[0]; }
    bool more() const { return next_ < words_.size(); }
    std::string word() {
        if (!more()) throw Fault("\"" + words_[0] + "\" needs more values");
        return words_[next_++];
    }
    long number(long low, long high) { return ::number(word(), low, high); }
    void end() const {
        if (more()) throw Fault("\"" + words_[next_] + "\" after \"" + words_[0] + "\" is one value too many");
    }

private:
    std::vector<std::string> words_;
    size_t next_ = 1;
};

scene::Rgb colour(Line& line) {
    scene::Rgb c;
    c.r = static_cast<uint8_t>(line.number(0, 255));
    c.g = static_cast<uint8_t>(line.number(0, 255));
    c.b = static_cast<uint8_t>(line.number(0, 255));
    return c;
}

// A row's items, expanded; "xN" first repeats the row.
std::vector<uint8_t> row_values(Line& line, int width, int* repeat) {
    std::vector<uint8_t> values;
    *repeat = 1;
    for (bool first = true; line.more(); first = false) {
        const std::string item = line.word();
        if (first && item.size() > 1 && item[0] == 'x') {
            *repeat = static_cast<int>(number(item.substr(1), 1, 32767));
            continue;
        }
        const size_t star = item.find('*');
        const long value = number(item.substr(0, star), 0, 255);
        const long count = star == std::string::npos ? 1 : number(item.substr(star + 1), 1, 32767);
        if (values.size() + count > static_cast<size_t>(width)) {
            throw Fault("the row holds more than " + std::to_string(width) + " values");
        }
        values.insert(values.end(), static_cast<size_t>(count), static_cast<uint8_t>(value));
    }
    if (values.size() != static_cast<size_t>(width)) {
        throw Fault("the row holds " + std::to_string(values.size()) + " values, not " + std::to_string(width));
    }
    return values;
}

iff::Picture read_description(std::istream& in, const std::string& name) {
    iff::Picture p;
    p.width = p.height = 0;
    bool sized = false;
    int line_number = 0;
    int mask_rows = 0;
    try {
        for (std::string text; std::getline(in, text);) {
            ++line_number;
            Line line(text);
            if (line.empty()) continue;
            const std::string& key = line.keyword();
            if (key == "form") {
                const std::string form = line.word();
                if (form != "ilbm" && form != "pbm") throw Fault("form \"" + form + "\" is neither ilbm nor pbm");
                p.form = form == "pbm" ? iff::Form::pbm : iff::Form::ilbm;
            } else if (key == "size") {
                if (sized) throw Fault("a second size");
                p.width = static_cast<int>(line.number(1, 32767));
                p.height = static_cast<int>(line.number(1, 32767));
                sized = true;
            } else if (key == "planes") {
                p.planes = static_cast<int>(line.number(1, 8));
            } else if (key == "compress") {
                p.compress = line.number(0, 1) == 1;
            } else if (key == "masking") {
                const std::string kind = line.word();
                const char* kinds[] = {"none", "plane", "colour", "lasso"};
                bool known = false;
                for (int i = 0; i < 4; ++i) {
                    if (kind == kinds[i]) {
                        p.masking = static_cast<iff::Masking>(i);
                        known = true;
                    }
                }
                if (!known) throw Fault("masking \"" + kind + "\" is none of none, plane, colour, lasso");
            } else if (key == "transparent") {
                p.transparent_colour = static_cast<int>(line.number(0, 65535));
            } else if (key == "aspect") {
                p.x_aspect = static_cast<uint8_t>(line.number(0, 255));
                p.y_aspect = static_cast<uint8_t>(line.number(0, 255));
            } else if (key == "page") {
                p.page_width = static_cast<int>(line.number(0, 32767));
                p.page_height = static_cast<int>(line.number(0, 32767));
            } else if (key == "camg") {
                p.camg = static_cast<uint32_t>(line.number(0, 0xFFFFFFFFL));
            } else if (key == "colour") {
                p.palette.push_back(colour(line));
            } else if (key == "ramp") {
                const int count = static_cast<int>(line.number(1, 256));
                const scene::Rgb from = colour(line), to = colour(line);
                const int first = static_cast<int>(p.palette.size());
                p.ramp(first, first + count - 1, {from.r, from.g, from.b}, {to.r, to.g, to.b});
            } else if (key == "crng") {
                iff::Crng r;
                r.low = static_cast<int>(line.number(0, 255));
                r.high = static_cast<int>(line.number(0, 255));
                r.rate = static_cast<int>(line.number(0, 65535));
                r.flags = static_cast<int>(line.number(0, 65535));
                p.ranges.push_back(r);
            } else if (key == "ccrt") {
                iff::Ccrt r;
                r.direction = static_cast<int>(line.number(-32768, 32767));
                r.start = static_cast<int>(line.number(0, 255));
                r.end = static_cast<int>(line.number(0, 255));
                r.seconds = static_cast<uint32_t>(line.number(0, 0xFFFFFFFFL));
                r.microseconds = static_cast<uint32_t>(line.number(0, 0xFFFFFFFFL));
                p.ranges.push_back(r);
            } else if (key == "drng") {
                iff::Drng r;
                r.min = static_cast<int>(line.number(0, 255));
                r.max = static_cast<int>(line.number(0, 255));
                r.rate = static_cast<int>(line.number(0, 65535));
                r.flags = static_cast<int>(line.number(0, 65535));
                while (line.more()) {
                    const std::string kind = line.word();
                    const int cell = static_cast<int>(line.number(0, 255));
                    if (kind == "c") {
                        r.colours.push_back({cell, colour(line)});
                    } else if (kind == "r") {
                        r.registers.push_back({cell, static_cast<int>(line.number(0, 255))});
                    } else {
                        throw Fault("a DRNG cell is \"c CELL R G B\" or \"r CELL INDEX\", not \"" + kind + "\"");
                    }
                }
                p.ranges.push_back(r);
            } else if (key == "chunk") {
                iff::Chunk c;
                c.id = line.word();
                if (c.id.size() != 4) throw Fault("chunk id \"" + c.id + "\" is not four characters");
                const std::string hex = line.word();
                if (hex != "-") {
                    if (hex.size() % 2 != 0) throw Fault("chunk data \"" + hex + "\" has an odd number of digits");
                    for (size_t i = 0; i < hex.size(); i += 2) {
                        c.data.push_back(static_cast<uint8_t>(number("0x" + hex.substr(i, 2), 0, 255)));
                    }
                }
                p.extra.push_back(c);
            } else if (key == "row" || key == "mask") {
                if (!sized) throw Fault("a row before the size");
                int repeat = 1;
                const std::vector<uint8_t> values = row_values(line, p.width, &repeat);
                std::vector<uint8_t>& to = key == "row" ? p.pixels : p.mask;
                if (to.size() / p.width + repeat > static_cast<size_t>(p.height)) {
                    throw Fault("more than " + std::to_string(p.height) + " rows");
                }
                for (int i = 0; i < repeat; ++i) to.insert(to.end(), values.begin(), values.end());
                if (key == "mask") mask_rows += repeat;
            } else {
                throw Fault("unknown statement \"" + key + "\"");
            }
            line.end();
        }
        line_number = 0;
        if (!sized) throw Fault("no size");
        if (p.pixels.size() != static_cast<size_t>(p.width) * p.height) {
            throw Fault(std::to_string(p.pixels.size() / p.width) + " rows, not " + std::to_string(p.height));
        }
        if (mask_rows != 0 && mask_rows != p.height) {
            throw Fault(std::to_string(mask_rows) + " mask rows, not " + std::to_string(p.height));
        }
    } catch (const Fault& fault) {
        throw Fault(name + (line_number ? ":" + std::to_string(line_number) : "") + ": " + fault.what());
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << "Usage: write_test_ilbm DESCRIPTION OUTPUT (DESCRIPTION - for standard input)\n";
        return 0;
    }
    if (argc != 3) {
        std::cerr << "Usage: write_test_ilbm DESCRIPTION OUTPUT (DESCRIPTION - for standard input)\n";
        return 2;
    }
    const std::string description = argv[1], output = argv[2];
    const std::string name = description == "-" ? "standard input" : description;
    try {
        iff::Picture picture;
        if (description == "-") {
            picture = read_description(std::cin, name);
        } else {
            std::ifstream in(description);
            if (!in) throw Fault(name + ": cannot be read");
            picture = read_description(in, name);
        }
        std::vector<uint8_t> bytes;
        try {
            bytes = iff::encode(picture);
        } catch (const std::invalid_argument& fault) {
            throw Fault(name + ": " + fault.what());
        }
        const std::string why = iff::write_file(output, bytes);
        if (!why.empty()) throw Fault(output + ": " + why);
    } catch (const Fault& fault) {
        std::cerr << "write_test_ilbm: " << fault.what() << "\n";
        return 1;
    }
    return 0;
}
