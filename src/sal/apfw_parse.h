// Access-point firmware store: the text rules of uploads, apart from any file or process so
// that they can be tested and fuzzed alone. Every view points into the caller's text.
#ifndef CUSTOM_SAL_APFW_PARSE_H
#define CUSTOM_SAL_APFW_PARSE_H

#include <array>
#include <cstddef>
#include <string_view>

namespace custom::apfw {

inline constexpr size_t PART_MAX = 31; // a directory-name part, record field of 32
inline constexpr size_t FILE_NAME_MAX = 63; // the stored file name, record field of 64

// Takes the next field off the front of rest: runs of sep count as one and leading ones are
// skipped, so no field is empty. Empty result: no field left. A line end stays in its field.
std::string_view next_field(std::string_view &rest, char sep);

// The first fields of a line and how many fields it has in all.
struct Fields {
    std::array<std::string_view, 8> at{};
    size_t count = 0;
};
Fields split(std::string_view line, char sep);

// The five parts of a store directory name, in directory order. part1 is empty in a header
// while its target list is still unsplit.
struct Parts {
    std::string_view part1, part2, part3, part4, part5;
};

// A header line printed by the image tool: target list, parts 2 to 5 (3 and 4 still without
// their "v" and "c") and the checksum field, empty when there is none.
struct Header {
    std::string_view targets;
    Parts parts;
    std::string_view checksum;
};

// Seventh-field rule: one character other than "Y" rejects, anything else passes.
bool flag_passes(const Fields &f);

// A directory-name part: letters, digits, ".", "_", "+"; not "." or ".."; 1 to max characters.
bool valid_part(std::string_view s, size_t max = PART_MAX);
// The stored file name: as a part, also "-" though not first, up to FILE_NAME_MAX characters.
bool valid_name(std::string_view name);

// Target list with no target name in it (only commas): filed once under the whole list.
bool no_targets(std::string_view targets);

// Header line and stored file name -> Header; false on too few fields, the seventh-field
// rule or the name check.
bool parse_header(std::string_view line, std::string_view name, Header &out);

// Listing piece of an archive entry named "FWINFO..." and the stored file name -> Parts;
// false on too few fields, a sixth field other than "CAPWAP" or the name check.
bool parse_fwinfo(std::string_view piece, std::string_view name, Parts &out);

// One piece of an archive's "md5sums".
enum class SumLine { skip, bad, check };
// skip: blank or without a name. bad: no usable checksum (not 32 hexadecimal digits) or an
// entry name that is absolute or holds a ".." part. check: name and expected are set.
SumLine parse_sum_line(std::string_view piece, std::string_view &name, std::string_view &expected);

// First piece of md5sum output against an expected checksum, letter case aside.
bool digest_matches(std::string_view output, std::string_view expected);

// A relative path that stays below its starting directory: not absolute, no ".." part.
bool path_stays_inside(std::string_view path);

// Watches an archive listing, fed in pieces, for entries that could write outside the
// directory they are unpacked in: absolute names, ".." parts and, in a long listing
// ("tar -tv"), link targets of the same kinds and entries that are not files, directories
// or links. Only ever errs towards refusing.
class ListingScan {
public:
    explicit ListingScan(bool long_listing) : long_(long_listing) {}
    void feed(std::string_view piece);
    // True once anything suspicious was seen, a ".." at the very end included.
    bool hostile() const { return hostile_ || (word_len_ == 2 && word_dots_); }

private:
    void end_word();

    bool long_;
    bool hostile_ = false;
    bool line_start_ = true;
    char prev_ = '\n';
    size_t word_len_ = 0;
    bool word_dots_ = true; // the current word is only dots so far
};

} // namespace custom::apfw

#endif
