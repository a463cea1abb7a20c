// Access-point firmware store: the text rules of uploads, apart from any file or process so
// that they can be tested and fuzzed alone. Every view points into the caller's text.
#ifndef CUSTOM_SAL_APFW_PARSE_H
#define CUSTOM_SAL_APFW_PARSE_H

#include <array>
#include <cstddef>
#include <cstdint>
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

// A directory-name part: letters, digits, ".", "_", "+", not beginning with "." (the listing
// skips such names); 1 to max characters.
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

// The digest at the start of md5sum's output: 32 hexadecimal digits ending the output or
// followed by a blank or a line end. Empty when the output does not begin so.
std::string_view md5sum_digest(std::string_view output);

// Two digests of 32 hexadecimal digits, as md5sum_digest and parse_sum_line give them, alike
// but for letter case.
bool same_digest(std::string_view a, std::string_view b);

// A relative path that stays below its starting directory: not absolute, no ".." part.
bool path_stays_inside(std::string_view path);

// One line of busybox tar's verbose listing ("tar -tv"), zero-terminated without its line end:
//   MODE OWNER/GROUP SIZE YYYY-MM-DD HH:MM:SS NAME[ -> TARGET]
// SIZE right-aligned after one or more blanks; TARGET for symbolic links ("l") and hard
// links (shown as files).
struct Entry {
    char type = 0; // first letter of MODE: '-', 'd', 'l', 'c', 'b', 'p' or 's'
    uint64_t size = 0;
    std::string_view name;   // both point into the line
    std::string_view target; // empty: not a link
};
// False for any other line: an owner or group holding a blank, a name holding " -> ", a
// link without target, one of tar's warnings, a cut line.
bool parse_entry(const char *line, Entry &out);

// What one pass over an archive's verbose listing shows, entry by entry (add_entry).
struct Listing {
    // The last top-level entry beginning with "FWINFO", as the plain listing prints it: its
    // name and a line end, at most 255 characters.
    char fwinfo[256];
    bool sums;     // a top-level entry beginning with "md5sums"
    bool outside;  // a name that is absolute or holds a ".." part
    bool unsafe;   // unpacking would leave the directory (a link target that is absolute or
                   // holds ".."), or make something other than a file, directory or link
    uint64_t bytes; // the listed sizes, summed (saturating)
    uint32_t entries;
    char refused[64]; // the first entry that set outside or unsafe, cut short
};
void add_entry(Listing &l, const Entry &e);

} // namespace custom::apfw

#endif
