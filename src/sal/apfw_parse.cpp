// Access-point firmware store: field splitting, name checks and archive text rules.
#include "sal/apfw_parse.h"

#include <cstdio>
#include <cstring>

namespace custom::apfw {
namespace {

// Counted in hexadecimal characters, not bytes: an MD5 digest of 16 bytes is written as 32 digits.
constexpr size_t DIGEST_LEN = 32;

std::string_view view(const char *p, size_t n) { return std::string_view(p, n); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool name_char(char c, bool dash) { return is_alnum(c) || c == '.' || c == '_' || c == '+' || (dash && c == '-'); }

// True for an empty piece, so valid_part and valid_name test for emptiness themselves.
bool only_chars(std::string_view s, bool dash)
{
    for (char c : s)
        if (!name_char(c, dash))
            return false;
    return true;
}

bool hex_digest(std::string_view s)
{
    if (s.size() != DIGEST_LEN)
        return false;
    for (char c : s)
        if (!is_hex(c))
            return false;
    return true;
}

// Drops one line end ("\n" or "\r\n") from the end of a piece.
std::string_view without_line_end(std::string_view s)
{
    // "\r" reaches the back only once "\n" is gone, hence this order. A lone "\r" is dropped too.
    if (!s.empty() && s.back() == '\n')
        s.remove_suffix(1);
    if (!s.empty() && s.back() == '\r')
        s.remove_suffix(1);
    return s;
}

bool valid_targets(std::string_view targets)
{
    // The loop below would find no field in a list of commas and accept any length, so the length
    // is bounded here.
    if (no_targets(targets))
        return targets.size() <= PART_MAX;
    std::string_view rest = targets;
    for (std::string_view t = next_field(rest, ','); !t.empty(); t = next_field(rest, ','))
        if (!valid_part(t))
            return false;
    return true;
}

int len(std::string_view s) { return static_cast<int>(s.size()); }

// The stored name and parts 2 to 5; parts 3 and 4 get a prefix of that many letters.
bool valid_parts(std::string_view name, const Parts &p, size_t prefix)
{
    // part1 is left out: parse_header has none yet and parse_fwinfo checks its own. With prefix 1,
    // parts 3 and 4 may have 30 characters, with prefix 0 the full 31.
    return valid_name(name) && valid_part(p.part2) && valid_part(p.part3, PART_MAX - prefix) &&
           valid_part(p.part4, PART_MAX - prefix) && valid_part(p.part5);
}

} // namespace

std::string_view next_field(std::string_view &rest, char sep)
{
    size_t start = 0;
    while (start < rest.size() && rest[start] == sep)
        ++start;
    size_t end = start;
    while (end < rest.size() && rest[end] != sep)
        ++end;
    std::string_view field = view(rest.data() + start, end - start);
    // The separator after the field stays in rest for the next call to skip: "--a-b" gives "a" and
    // leaves "-b". If only separators are left, rest ends up empty.
    rest.remove_prefix(end);
    return field;
}

Fields split(std::string_view line, char sep)
{
    Fields f;
    for (std::string_view field = next_field(line, sep); !field.empty(); field = next_field(line, sep)) {
        // Fields past the eighth are counted but not stored, so count can exceed the array and is
        // no safe bound for indexing it.
        if (f.count < f.at.size())
            f.at[f.count] = field;
        ++f.count;
    }
    return f;
}

bool flag_passes(const Fields &f)
{
    if (f.count < 7)
        return true;
    return !(f.at[6].size() == 1 && f.at[6][0] != 'Y');
}

bool valid_part(std::string_view s, size_t max)
{
    return !s.empty() && s.size() <= max && s[0] != '.' && only_chars(s, false);
}

bool valid_name(std::string_view name)
{
    return !name.empty() && name.size() <= FILE_NAME_MAX && name[0] != '-' && name[0] != '.' &&
           only_chars(name, true);
}

bool no_targets(std::string_view targets)
{
    return targets.find_first_not_of(',') == std::string_view::npos;
}

bool parse_header(std::string_view line, std::string_view name, Header &out)
{
    Fields f = split(line, '-');
    if (f.count < 5 || !flag_passes(f))
        return false;
    Header h;
    h.targets = f.at[0];
    h.parts = Parts{{}, f.at[1], f.at[2], f.at[3], f.at[4]};
    // The checksum is handed on unchecked; only the targets, parts and stored name are tested
    // below.
    h.checksum = f.count >= 6 ? f.at[5] : std::string_view();
    // Parts 3 and 4 are filed with a one-letter prefix that counts against the field.
    if (!valid_targets(h.targets) || !valid_parts(name, h.parts, 1))
        return false;
    out = h;
    return true;
}

bool parse_fwinfo(std::string_view piece, std::string_view name, Parts &out)
{
    // Cutting at the first ".txt" also removes the line end that add_entry puts after the name.
    // Without ".txt" it stays in the last field, and valid_part refuses it if that is the seventh.
    size_t cut = piece.find(".txt");
    if (cut != std::string_view::npos)
        piece = view(piece.data(), cut);
    Fields f = split(piece, '-');
    if (f.count < 7 || f.at[5] != "CAPWAP")
        return false;
    // The order changes here: "FWINFO-A-1-2-E-CAPWAP-3.txt" gives the parts A, 1, 2, 3, E.
    Parts p{f.at[1], f.at[2], f.at[3], f.at[6], f.at[4]};
    if (!valid_part(p.part1) || !valid_parts(name, p, 0))
        return false;
    out = p;
    return true;
}

SumLine parse_sum_line(std::string_view piece, std::string_view &name, std::string_view &expected)
{
    piece = without_line_end(piece);
    if (piece.empty())
        return SumLine::skip;
    size_t colon = piece.find(':');
    if (colon == 0)
        return SumLine::skip;
    if (colon == std::string_view::npos)
        return SumLine::bad;
    // The first colon splits, and all after it must be the digest, so a name holding a colon or a
    // blank before the digest makes the line bad.
    std::string_view n = view(piece.data(), colon);
    std::string_view e = view(piece.data() + colon + 1, piece.size() - colon - 1);
    if (!hex_digest(e) || !path_stays_inside(n))
        return SumLine::bad;
    name = n;
    expected = e;
    return SumLine::check;
}

std::string_view md5sum_digest(std::string_view output)
{
    if (output.size() < DIGEST_LEN || !hex_digest(view(output.data(), DIGEST_LEN)))
        return {};
    // A longer run of digits is refused, not cut down to its first 32.
    if (output.size() > DIGEST_LEN && output[DIGEST_LEN] != ' ' && output[DIGEST_LEN] != '\n')
        return {};
    return view(output.data(), DIGEST_LEN);
}

bool same_digest(std::string_view a, std::string_view b)
{
    // Only the lengths are checked. The case folding below would also equate "@" with "`", so both
    // arguments must already be known to be hexadecimal.
    if (a.size() != DIGEST_LEN || b.size() != DIGEST_LEN)
        return false;
    // Hexadecimal digits differ in case by one bit, which digits have set already.
    for (size_t i = 0; i < DIGEST_LEN; ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

bool path_stays_inside(std::string_view path)
{
    if (path.empty() || path[0] == '/')
        return false;
    for (std::string_view part = next_field(path, '/'); !part.empty(); part = next_field(path, '/'))
        if (part == "..")
            return false;
    return true;
}

bool parse_entry(const char *line, Entry &out)
{
    // Mode, one blank, owner/group, blanks, size, one blank, date, one blank, time.
    char mode[11], size[20];
    // %n is not counted in sscanf's result and is stored only if everything before it matched, so
    // 0 afterwards means the line broke off after the size.
    int end = 0;
    if (sscanf(line,
               "%10[-a-zA-Z]%*1[ ]%*[^ /]/%*[^ /]%*[ ]%19[0-9]%*1[ ]%*4[0-9]-%*2[0-9]-%*2[0-9]%*1[ ]"
               "%*2[0-9]:%*2[0-9]:%*2[0-9]%n",
               mode, size, &end) != 2 ||
        end == 0 || line[end] != ' ')
        return false;
    // The scan accepts fewer than 10 letters. The length goes first because strchr would also find
    // a terminating zero.
    if (strlen(mode) != 10 || strchr("-dlcbps", mode[0]) == nullptr)
        return false;
    for (const char *m = mode + 1; *m != '\0'; ++m)
        if (strchr("-rwxsStT", *m) == nullptr)
            return false;
    Entry e;
    e.type = mode[0];
    // At most 19 digits were read, and 9999999999999999999 still fits in 64 bits, so this cannot
    // overflow.
    for (const char *d = size; *d != '\0'; ++d)
        e.size = e.size * 10 + static_cast<uint64_t>(*d - '0');
    const char *name = line + end + 1;
    const char *arrow = strstr(name, " -> ");
    e.name = arrow != nullptr ? view(name, static_cast<size_t>(arrow - name)) : std::string_view(name);
    if (arrow != nullptr) {
        e.target = arrow + 4;
        // A second arrow leaves open where the name ends, so the line is refused.
        if (e.target.empty() || strstr(arrow + 4, " -> ") != nullptr || (e.type != 'l' && e.type != '-'))
            return false;
    } else if (e.type == 'l') {
        return false;
    }
    if (e.name.empty())
        return false;
    out = e;
    return true;
}

// Each call builds on the earlier totals and flags, so the Listing must be zeroed before the first
// entry.
void add_entry(Listing &l, const Entry &e)
{
    // A top-level name holds no "/" but a directory's trailing one. The name is never empty
    // and is followed by a blank or the end of the line, so a prefix compares within it.
    bool top = e.name.find('/') >= e.name.size() - 1;
    if (top && strncmp(e.name.data(), "FWINFO", 6) == 0)
        snprintf(l.fwinfo, sizeof l.fwinfo, "%.*s\n", len(e.name), e.name.data());
    l.sums = l.sums || (top && strncmp(e.name.data(), "md5sums", 7) == 0);
    bool outside = !path_stays_inside(e.name);
    bool unsafe = strchr("-dl", e.type) == nullptr || (!e.target.empty() && !path_stays_inside(e.target));
    // Tested before the flags are updated. The first outside name replaces an unsafe one stored
    // earlier, but never the reverse.
    if ((outside && !l.outside) || (unsafe && !l.unsafe && !l.outside))
        snprintf(l.refused, sizeof l.refused, "%.*s", len(e.name), e.name.data());
    l.outside = l.outside || outside;
    l.unsafe = l.unsafe || unsafe;
    // An unsigned sum that wraps comes out below the old total; it is then held at the maximum.
    l.bytes = l.bytes + e.size < l.bytes ? UINT64_MAX : l.bytes + e.size;
    ++l.entries;
}

} // namespace custom::apfw
