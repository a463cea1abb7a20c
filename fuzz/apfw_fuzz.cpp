// Firmware store texts: header line splitting and the seventh-field rule, the FWINFO name,
// "md5sums" lines, md5sum's digest, the stored-name check and the lines of tar's verbose
// listing. Input: the text, a zero byte, then the stored file name.
#include "fuzz.h"
#include "sal/apfw_parse.h"

namespace {

using namespace custom::apfw;

bool inside(std::string_view part, std::string_view whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

bool only(std::string_view s, std::string_view allowed)
{
    return s.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kPartChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+";

// Every accepted part is one the store may use as a path component.
void require_part(std::string_view s, size_t max)
{
    FUZZ_REQUIRE(!s.empty() && s.size() <= max && only(s, kPartChars) && s[0] != '.');
}

// Fields are the non-empty runs between separators, in order, nothing else.
void splitting(std::string_view line)
{
    std::string joined;
    std::string_view rest = line;
    size_t count = 0;
    for (std::string_view f = next_field(rest, '-'); !f.empty(); f = next_field(rest, '-')) {
        FUZZ_REQUIRE(inside(f, line) && f.find('-') == std::string_view::npos);
        joined += f;
        ++count;
    }
    std::string expected;
    for (char c : line)
        if (c != '-')
            expected += c;
    FUZZ_REQUIRE(joined == expected);
    Fields fields = split(line, '-');
    FUZZ_REQUIRE(fields.count == count);
    if (fields.count >= 7 && fields.at[6].size() == 1 && fields.at[6][0] != 'Y')
        FUZZ_REQUIRE(!flag_passes(fields));
    else
        FUZZ_REQUIRE(flag_passes(fields));
}

void header(std::string_view line, std::string_view name)
{
    Header h;
    if (!parse_header(line, name, h))
        return;
    FUZZ_REQUIRE(valid_name(name) && flag_passes(split(line, '-')));
    require_part(h.parts.part2, PART_MAX);
    require_part(h.parts.part3, PART_MAX - 1); // filed as "v" + part3
    require_part(h.parts.part4, PART_MAX - 1); // filed as "c" + part4
    require_part(h.parts.part5, PART_MAX);
    FUZZ_REQUIRE(inside(h.targets, line));
    if (no_targets(h.targets)) {
        FUZZ_REQUIRE(h.targets.size() <= PART_MAX);
        return;
    }
    std::string_view rest = h.targets;
    for (std::string_view t = next_field(rest, ','); !t.empty(); t = next_field(rest, ','))
        require_part(t, PART_MAX);
}

void fwinfo(std::string_view piece, std::string_view name)
{
    Parts p;
    if (!parse_fwinfo(piece, name, p))
        return;
    FUZZ_REQUIRE(valid_name(name) && piece.find("CAPWAP") != std::string_view::npos);
    for (std::string_view s : {p.part1, p.part2, p.part3, p.part4, p.part5}) {
        require_part(s, PART_MAX);
        FUZZ_REQUIRE(inside(s, piece));
    }
}

void sum_line(std::string_view piece)
{
    std::string_view name, expected;
    if (parse_sum_line(piece, name, expected) != SumLine::check)
        return;
    FUZZ_REQUIRE(!name.empty() && name[0] != '/' && path_stays_inside(name));
    std::string wrapped = "/" + std::string(name) + "/";
    FUZZ_REQUIRE(wrapped.find("/../") == std::string::npos);
    FUZZ_REQUIRE(expected.size() == 32 && only(expected, "0123456789abcdefABCDEF"));
    FUZZ_REQUIRE(inside(name, piece) && inside(expected, piece));
}

void stored_name(std::string_view name)
{
    if (!valid_name(name))
        return;
    FUZZ_REQUIRE(name.size() <= FILE_NAME_MAX && name[0] != '-' && name[0] != '.');
    FUZZ_REQUIRE(only(name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-"));
}

// Absolute names and ".." parts leave the directory the archive is unpacked in (one name
// per line).
bool names_leave_directory(std::string_view text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        std::string wrapped = "/" + std::string(line) + "/";
        if (line.substr(0, 1) == "/" || wrapped.find("/../") != std::string::npos)
            return true;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Each line of the text as a line of tar's verbose listing: what parses has its name and
// link target inside the line and in their places, and the summary follows the entries.
void listing(std::string_view text)
{
    Listing l{};
    bool outside = false;
    uint32_t entries = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::vector<char> buf(text.begin() + static_cast<long>(start), text.begin() + static_cast<long>(end));
        buf.push_back('\0');
        std::string_view line(buf.data());
        start = end + 1;
        Entry e;
        if (!parse_entry(buf.data(), e))
            continue;
        FUZZ_REQUIRE(!e.name.empty() && inside(e.name, line) && (e.target.empty() || inside(e.target, line)));
        FUZZ_REQUIRE(std::string_view("-dlcbps").find(e.type) != std::string_view::npos);
        FUZZ_REQUIRE(e.name.find(" -> ") == std::string_view::npos && e.target.find(" -> ") == std::string_view::npos);
        FUZZ_REQUIRE(e.type != 'l' || !e.target.empty());
        FUZZ_REQUIRE(e.target.empty() || e.type == 'l' || e.type == '-');
        add_entry(l, e);
        outside = outside || names_leave_directory(e.name);
        ++entries;
    }
    FUZZ_REQUIRE(l.outside == outside && l.entries == entries);
    FUZZ_REQUIRE(strlen(l.fwinfo) < sizeof l.fwinfo && strlen(l.refused) < sizeof l.refused);
    FUZZ_REQUIRE(l.fwinfo[0] == '\0' || strncmp(l.fwinfo, "FWINFO", 6) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each text in a block of exactly its length: a read past a view's end is a finding.
    const char *begin = reinterpret_cast<const char *>(data);
    const char *zero = static_cast<const char *>(memchr(begin, 0, size));
    std::vector<char> text_buf(begin, zero != nullptr ? zero : begin + size);
    std::vector<char> name_buf(zero != nullptr ? zero + 1 : begin + size, begin + size);
    std::string_view text(text_buf.data(), text_buf.size());
    std::string_view name(name_buf.data(), name_buf.size());
    splitting(text);
    header(text, name);
    fwinfo(text, name);
    sum_line(text);
    stored_name(name);
    listing(text);
    std::string_view digest = md5sum_digest(text);
    if (!digest.empty())
        FUZZ_REQUIRE(digest.size() == 32 && inside(digest, text) && only(digest, "0123456789abcdefABCDEF"));
    if (same_digest(text, name))
        FUZZ_REQUIRE(text.size() == 32 && name.size() == 32);
    return 0;
}
