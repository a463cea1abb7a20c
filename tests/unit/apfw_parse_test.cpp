// Text rules of firmware uploads: field splitting, the flag field, name checks, the FWINFO
// name, "md5sums" lines, md5sum's digest and the verbose archive listing.
#include <gtest/gtest.h>

#include <string>

#include "sal/apfw_parse.h"

using namespace custom::apfw;
using namespace std::string_view_literals;

namespace {

TEST(ApfwSplit, RunsAndLeadingSeparatorsGiveNoEmptyFieldsAndTheLineEndStays)
{
    // Only the dash separates, so the last field is "c\n". Whoever reads the last field of a line
    // has to reckon with that line end, as the header cases below show.
    Fields f = split("--a--b-c\n"sv, '-');
    ASSERT_EQ(f.count, 3u);
    EXPECT_EQ(f.at[0], "a");
    EXPECT_EQ(f.at[1], "b");
    EXPECT_EQ(f.at[2], "c\n");

    EXPECT_EQ(split(""sv, '-').count, 0u);
    EXPECT_EQ(split("---"sv, '-').count, 0u);
    // The count tells how many fields the line has, not how many can be read from the array, so it
    // must not serve as a loop bound for it.
    Fields many = split("1-2-3-4-5-6-7-8-9-10"sv, '-');
    EXPECT_EQ(many.count, 10u); // counted beyond the fields kept
    EXPECT_EQ(many.at[7], "8");
}

struct HeaderCase {
    const char *line;
    const char *name;
    bool ok;
    const char *why;
};

TEST(ApfwHeader, FieldCountFlagFieldAndNameCheck)
{
    // These lengths sit on both sides of the limit: 31 characters pass and 32 do not. The third
    // and fourth parts are measured with a letter in front, v or c, so their own text may have 30
    // at most.
    const std::string p32(32, 'p'), p31(31, 'p'), p30(30, 'p'), n63(63, 'n'), n64(64, 'n');
    // Three commas and 28 more make 31. A target field of nothing but commas gives no names when
    // split, so it is checked as a whole against the same limit.
    const std::string t31 = ",,," + std::string(28, ','), t32(32, ',');
    const std::string l_p31 = "A-" + p31 + "-1-2-e", l_p32 = "A-" + p32 + "-1-2-e";
    const std::string l_v30 = "A-m-" + p30 + "-2-e", l_v31 = "A-m-" + p31 + "-2-e";
    const std::string l_c31 = "A-m-1-" + p31 + "-e", l_t32 = "A," + p32 + "-m-1-2-e";
    const std::string l_c31t = t31 + "-m-1-2-e", l_c32t = t32 + "-m-1-2-e";
    // The line end explains several rows. "A-m-1-2-e\n" is refused because the fifth field is
    // "e\n", but with a checksum behind it the line end falls into a field that is not checked.
    // Likewise a last flag "N" is refused while "N\n" passes: it is two characters long, and only
    // a one-letter flag other than Y refuses the line.
    const HeaderCase cases[] = {
        {"A-m-1-2-e", "img", true, "five fields without a line end"},
        {"A-m-1-2-e\n", "img", false, "fifth field carries the line end"},
        {"A-m-1-2", "img", false, "four fields"},
        {"A-m-1-2-e-sum\n", "img", true, "line end in the ignored checksum"},
        {"A-m-1-2-e-sum-N", "img", false, "one-letter flag other than Y, last field"},
        {"A-m-1-2-e-sum-N-x\n", "img", false, "one-letter flag other than Y, more fields"},
        {"A-m-1-2-e-sum-Y", "img", true, "flag Y"},
        {"A-m-1-2-e-sum-Yes", "img", true, "longer flag"},
        {"A-m-1-2-e-sum-No", "img", true, "longer flag, not Y"},
        {"A-m-1-2-e-sum-N\n", "img", true, "flag as last field keeps its line end"},
        {"A,B-m-1-2-e", "img", true, "two targets"},
        {",,A,,B,-m-1-2-e", "img", true, "commas around the targets"},
        {",,,-m-1-2-e", "img", true, "only commas: filed unsplit"},
        {l_c31t.c_str(), "img", true, "only commas, 31 of them"},
        {l_c32t.c_str(), "img", false, "only commas, 32 of them"},
        {"A/x-m-1-2-e", "img", false, "slash in a target"},
        {"A,..-m-1-2-e", "img", false, "dot-dot target"},
        {"A,.-m-1-2-e", "img", false, "dot target"},
        {l_t32.c_str(), "img", false, "second target of 32 characters"},
        {l_p31.c_str(), "img", true, "part of 31 characters"},
        {l_p32.c_str(), "img", false, "part of 32 characters"},
        {l_v30.c_str(), "img", true, "third part of 30 characters, 31 with its v"},
        {l_v31.c_str(), "img", false, "third part of 31 characters, 32 with its v"},
        {l_c31.c_str(), "img", false, "fourth part of 31 characters, 32 with its c"},
        {"A-m 1-1-2-e", "img", false, "blank in a part"},
        {"A-m-1-2-e", n63.c_str(), true, "name of 63 characters"},
        {"A-m-1-2-e", n64.c_str(), false, "name of 64 characters"},
        {"A-m-1-2-e", "ap-fw_1.2+b.bin", true, "name with dash inside"},
        {"A-m-1-2-e", "-rf", false, "name beginning with a dash"},
        {"A-m-1-2-e", "..", false, "dot-dot name"},
        {"A-m-1-2-e", ".md5", false, "the checksum file's name"},
        {"A-m-1-2-e", ".upload", false, "a name beginning with a dot"},
        {".A-m-1-2-e", "img", false, "a target beginning with a dot"},
        {"A,.B-m-1-2-e", "img", false, "a later target beginning with a dot"},
        {"A-.m-1-2-e", "img", false, "a part beginning with a dot"},
        {"A-m-.1-2-e", "img", false, "third part beginning with a dot, v in front or not"},
        {"A-m.-1.-2-e.", "img", true, "dots inside and at the end"},
        {"A-m-1-2-e", "a/b", false, "slash in the name"},
        {"A-m-1-2-e", "", false, "empty name"},
    };
    for (const auto &c : cases) {
        Header h;
        // Only the verdict is compared; what a refused line leaves in the header is not laid down
        // here.
        EXPECT_EQ(parse_header(c.line, c.name, h), c.ok) << c.why;
    }
}

TEST(ApfwHeader, FieldsLandInTheirPlaces)
{
    Header h;
    // The leading dash makes no empty field, so "A,B" is still the first. Field six is the
    // checksum, seven the flag, and whatever follows is ignored.
    ASSERT_TRUE(parse_header("-A,B-model-1.0.2-7-extra-0123abcd-Y-ignored\n", "fw.bin", h));
    EXPECT_EQ(h.targets, "A,B");
    EXPECT_EQ(h.parts.part2, "model");
    // The part is stored as written; the v that counts towards its length is not added here.
    EXPECT_EQ(h.parts.part3, "1.0.2");
    EXPECT_EQ(h.parts.part4, "7");
    EXPECT_EQ(h.parts.part5, "extra");
    EXPECT_EQ(h.checksum, "0123abcd");
    // The same header is filled again on purpose: a line without a checksum must clear the
    // "0123abcd" left from the line before.
    ASSERT_TRUE(parse_header("A-m-1-2-e", "fw.bin", h));
    EXPECT_EQ(h.checksum, "");
}

TEST(ApfwFwinfo, NameGivesThePartsInItsOwnOrder)
{
    Parts p;
    // Here the fifth part stands before the fixed word CAPWAP and the fourth behind it, so "extra"
    // goes to part5 and "c3" to part4. The v belongs to the name and is kept in part3. The cut at
    // ".txt" falls in the eighth field and leaves "c3" whole.
    ASSERT_TRUE(parse_fwinfo("FWINFO-T1-model-v1.2-extra-CAPWAP-c3-more.txt\n", "fw.tar.gz", p));
    EXPECT_EQ(p.part1, "T1");
    EXPECT_EQ(p.part2, "model");
    EXPECT_EQ(p.part3, "v1.2");
    EXPECT_EQ(p.part4, "c3");
    EXPECT_EQ(p.part5, "extra");

    // The first field need only begin with FWINFO, and a double dash separates once, as in split.
    // CAPWAP must match in full and in case. Since the text is cut at ".txt" before the parts are
    // checked, the line end normally disappears with it.
    struct Case {
        const char *piece;
        bool ok;
    } const cases[] = {
        {"FWINFO-T1-m-v1-e-CAPWAP-c3.txt\n", true},
        {"FWINFO_x--T1-m-v1-e-CAPWAP-c3.txt.bak\n", true}, // cut at the first .txt
        {"FWINFO-T1-m-v1-e-CAPWAP-c3\n", false},           // no .txt: the line end stays in part 4
        {"FWINFO-T1-m-v1-e-CAPWAP-c3", true},
        {"FWINFO-T1-m-v1-e-capwap-c3.txt\n", false},
        {"FWINFO-T1-m-v1-e-CAPWAPX-c3.txt\n", false},
        {"FWINFO-T1-m-v1-e-CAPWAP.txt\n", false}, // six fields
        {"FWINFO-T/1-m-v1-e-CAPWAP-c3.txt\n", false},
        {"FWINFO-..-m-v1-e-CAPWAP-c3.txt\n", false},
        {"FWINFO-.T1-m-v1-e-CAPWAP-c3.txt\n", false},
        {"FWINFO-T1-m-v1-e-CAPWAP-.c3.txt\n", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_fwinfo(c.piece, "fw.tar.gz", p), c.ok) << c.piece;
    // This piece was accepted in the table above, so the refusal comes from the archive name
    // alone: a leading dash is refused as it is for header lines.
    EXPECT_FALSE(parse_fwinfo("FWINFO-T1-m-v1-e-CAPWAP-c3.txt\n", "-x", p));
}

TEST(ApfwSums, LinesAreSkippedCheckedOrRefused)
{
    // The 32 digits mix lower and upper case, so both must be accepted as hexadecimal.
    const std::string sum = "0123456789abcdefABCDEF0123456789";
    // An empty line or an empty name before the colon is skipped. Any other line needs a name, a
    // colon and exactly 32 hexadecimal digits, with nothing but a line end behind them. The row of
    // 31 letters and a "g" has the right length and fails on the last character only. Absolute
    // names and those with a ".." component are bad even with a good digest.
    struct Case {
        std::string piece;
        SumLine want;
        const char *name;
    } const cases[] = {
        {"image.bin:" + sum + "\n", SumLine::check, "image.bin"},
        {"dir/image.bin:" + sum + "\r\n", SumLine::check, "dir/image.bin"},
        {"image.bin:" + sum, SumLine::check, "image.bin"},
        {"\n", SumLine::skip, nullptr},
        {"", SumLine::skip, nullptr},
        {":" + sum + "\n", SumLine::skip, nullptr},
        {"image.bin\n", SumLine::bad, nullptr},
        {"image.bin:\n", SumLine::bad, nullptr},
        {"image.bin:0\n", SumLine::bad, nullptr},
        {"image.bin:" + sum + "0\n", SumLine::bad, nullptr},
        {"image.bin: " + sum + "\n", SumLine::bad, nullptr},
        {"image.bin:" + std::string(31, 'a') + "g\n", SumLine::bad, nullptr},
        {"/etc/passwd:" + sum + "\n", SumLine::bad, nullptr},
        {"../apfw/x:" + sum + "\n", SumLine::bad, nullptr},
        {"a/../../x:" + sum + "\n", SumLine::bad, nullptr},
    };
    for (const auto &c : cases) {
        std::string_view name, expected;
        EXPECT_EQ(parse_sum_line(c.piece, name, expected), c.want) << c.piece;
        // Rows that are skipped or bad have no name, and what the outputs hold after them is not
        // checked.
        if (c.name != nullptr) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(expected, sum);
        }
    }
}

TEST(ApfwSums, DigestIsTakenFromTheStartOfMd5sumOutput)
{
    const std::string sum = "d41d8cd98f00b204e9800998ecf8427e";
    // The digest counts only when it starts the output and the 32 digits are followed by a blank,
    // a line end or the end of the text. Otherwise the result is empty, which also covers md5sum's
    // own error message. The letter case is passed on as found.
    EXPECT_EQ(md5sum_digest(sum + "  /tmp/apfw_untar/x\n"), sum);
    EXPECT_EQ(md5sum_digest(sum + "\n"), sum);
    EXPECT_EQ(md5sum_digest(sum), sum);
    EXPECT_EQ(md5sum_digest("D41D8CD98F00B204E9800998ECF8427E  x\n"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5sum_digest(""), "");
    EXPECT_EQ(md5sum_digest(sum.substr(0, 31)), "");
    EXPECT_EQ(md5sum_digest("x" + sum + "  x\n"), "");  // not at the start
    EXPECT_EQ(md5sum_digest(sum + "0  x\n"), "");       // longer digest
    EXPECT_EQ(md5sum_digest("md5sum: can't open 'x': No such file or directory\n"), "");
    EXPECT_EQ(md5sum_digest(std::string(31, 'a') + "g  x\n"), "");

    // The comparison ignores letter case, so a digest from an uploaded list may be in capitals.
    EXPECT_TRUE(same_digest(sum, "D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_FALSE(same_digest(sum, "d41d8cd98f00b204e9800998ecf8427f"));
    EXPECT_FALSE(same_digest(sum, sum.substr(0, 31)));
    // Equal strings are not enough: these two have 33 characters, and both sides must be digests
    // of 32.
    EXPECT_FALSE(same_digest(sum + "0", sum + "0"));
}

// Lines as busybox tar -tv prints them.
const std::string kLine = "-rw-r--r-- root/root      5008 2026-01-02 03:04:05 ";

// Refused rows hold null for name and target, so those may be read only where ok is true.
struct EntryCase {
    std::string line;
    bool ok;
    char type;
    uint64_t size;
    const char *name;
    const char *target;
};

TEST(ApfwListing, VerboseLinesParseStrictly)
{
    // A line needs a type letter with nine mode characters, owner/group, size, date, time with
    // seconds, and a name that may hold blanks. Text with two " -> " is refused because it does
    // not show where the name ends. A symbolic link must have a target and a directory must not; a
    // '-' entry with a target is a hard link. The largest 64-bit number is refused as a size,
    // though the sums test below uses 9999999999999999999.
    const EntryCase cases[] = {
        {kLine + "fw.bin", true, '-', 5008, "fw.bin", ""},
        {"drwxr-xr-x 0/0         0 2026-01-02 03:04:05 d/", true, 'd', 0, "d/", ""},
        {"lrwxrwxrwx root/root         0 2026-01-02 03:04:05 d/l -> f", true, 'l', 0, "d/l", "f"},
        {"-rw-r--r-- root/root         0 2026-01-02 03:04:05 h -> fw.bin", true, '-', 0, "h", "fw.bin"},
        {"prw-r--r-- u/g 0 2026-01-02 03:04:05 p", true, 'p', 0, "p", ""},
        {"crw-rw---- 0/0 0 2026-01-02 03:04:05 dev", true, 'c', 0, "dev", ""},
        {"-rwsr-sr-t build/staff 123456789012 2026-01-02 03:04:05 sp ace", true, '-', 123456789012, "sp ace", ""},
        {"-rw-r--r-- root/root 18446744073709551615 2026-01-02 03:04:05 huge", false, 0, 0, nullptr, nullptr},
        {kLine + "", false, 0, 0, nullptr, nullptr},
        {kLine + "a -> b -> c", false, 0, 0, nullptr, nullptr},     // " -> " inside a name
        {kLine + "a -> ", false, 0, 0, nullptr, nullptr},
        {"lrwxrwxrwx 0/0 0 2026-01-02 03:04:05 l", false, 0, 0, nullptr, nullptr},    // link without target
        {"drwxr-xr-x 0/0 0 2026-01-02 03:04:05 d -> x", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r-- my user/root 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr}, // blank in owner
        {"-rw-r--r-- root/my group 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r-- a/b/c 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r-- /root 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r-- root 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r--root/root 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r-- root/root 5 2026-01-02 03:04 f", false, 0, 0, nullptr, nullptr},  // GNU tar's form
        {"-rw-r--r-- root/root 5 2026-01-02T03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r-- root/root 5 2026-01-02 03:04:05f", false, 0, 0, nullptr, nullptr},
        {"?rw-r--r-- root/root 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--r-x- root/root 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"-rw-r--q-- root/root 5 2026-01-02 03:04:05 f", false, 0, 0, nullptr, nullptr},
        {"tar: removing leading '/' from member names", false, 0, 0, nullptr, nullptr},
        {"fw.bin", false, 0, 0, nullptr, nullptr},
        {"", false, 0, 0, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        Entry e;
        const bool ok = parse_entry(c.line.c_str(), e);
        EXPECT_EQ(ok, c.ok) << c.line;
        // A wrong verdict has already been reported above. Going on would compare a null name or
        // read an entry that was never filled.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(e.type, c.type) << c.line;
        EXPECT_EQ(e.size, c.size) << c.line;
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.target, c.target) << c.line;
    }
}

// Builds a listing from whole lines in the order given, which matters because later entries can
// replace what earlier ones left. The lines are temporaries that end with the calling statement,
// so the listing must hold its own copies of any text read later.
Listing listing_of(std::initializer_list<std::string> lines)
{
    // The braces start counts, flags and texts at zero, and add_entry builds on them.
    Listing l{};
    for (const std::string &line : lines) {
        Entry e;
        // A fatal assertion cannot be used in a function that returns a value, so a bad line is
        // reported and the loop goes on.
        EXPECT_TRUE(parse_entry(line.c_str(), e)) << line;
        add_entry(l, e);
    }
    return l;
}

TEST(ApfwListing, FwinfoAndMd5sumsCountOnlyAtTheTopLevel)
{
    Listing l = listing_of({kLine + "FWINFO-a-b-c-d-CAPWAP-e.txt", kLine + "md5sums", kLine + "fw.bin"});
    EXPECT_STREQ(l.fwinfo, "FWINFO-a-b-c-d-CAPWAP-e.txt\n"); // as the plain listing gives it
    EXPECT_TRUE(l.sums);
    EXPECT_EQ(l.bytes, 3u * 5008);
    EXPECT_EQ(l.entries, 3u);
    EXPECT_FALSE(l.outside || l.unsafe);

    l = listing_of({kLine + "FWINFO-first", kLine + "md5sums.old", kLine + "FWINFO-later"});
    EXPECT_STREQ(l.fwinfo, "FWINFO-later\n"); // a later one replaces an earlier one
    EXPECT_TRUE(l.sums);                     // seven characters compared

    // A slash at the very end does not make a name nested, and the entry's type is not looked at,
    // so a directory is taken as well.
    l = listing_of({"drwxr-xr-x 0/0 0 2026-01-02 03:04:05 FWINFO-dir.txt/"});
    EXPECT_STREQ(l.fwinfo, "FWINFO-dir.txt/\n");

    // A slash inside the name rules an entry out, whether FWINFO stands behind it or before it as
    // in "FWINFOx/y". The 300 characters push the inner FWINFO beyond the first 255, where a cut
    // name must not be mistaken for a top-level one. "MD5SUMS" fails on case.
    const std::string nested = "top/" + std::string(300, 'x') + "/FWINFO-a-b-c-d-CAPWAP-e.txt";
    l = listing_of({kLine + nested, kLine + "dir/md5sums", kLine + "FWINFOx/y", kLine + "MD5SUMS"});
    EXPECT_STREQ(l.fwinfo, "");
    EXPECT_FALSE(l.sums);

    // The name has 307 characters. The first 255 are kept, and no line end is added because the
    // cut comes before it.
    const std::string long_name = "FWINFO-" + std::string(300, 'n');
    l = listing_of({kLine + long_name});
    EXPECT_EQ(std::string(l.fwinfo), long_name.substr(0, 255)); // a piece of 255 characters
}

TEST(ApfwListing, EntriesReachingOutsideOrUnfitToUnpack)
{
    // The first flag is about the entry's own name, the second about its link target or its type.
    // Components are compared whole, so "a..b" and "..." pass, but any ".." counts without being
    // resolved: "a/.." is outside, and "d/l -> ../x" is refused although it would end up at the
    // top level. Pipes, devices and sockets are refused whatever their name.
    struct Case {
        std::string line;
        bool outside, unsafe;
    } const cases[] = {
        {kLine + "img/fw.bin", false, false},
        {kLine + "a..b/...", false, false},
        {kLine + "/abs", true, false},
        {kLine + "../x", true, false},
        {kLine + "a/../../x", true, false},
        {kLine + "a/..", true, false},
        {"lrwxrwxrwx 0/0 0 2026-01-02 03:04:05 d/l -> f", false, false},
        {"lrwxrwxrwx 0/0 0 2026-01-02 03:04:05 d/l -> ../x", false, true},
        {"lrwxrwxrwx 0/0 0 2026-01-02 03:04:05 l -> /etc", false, true},
        {kLine + "h -> /etc/passwd", false, true},
        {kLine + "h -> ../x", false, true},
        {kLine + "h -> fw.bin", false, false},
        {"prw-r--r-- 0/0 0 2026-01-02 03:04:05 md5sums", false, true},
        {"crw-r--r-- 0/0 0 2026-01-02 03:04:05 dev", false, true},
        {"brw-r--r-- 0/0 0 2026-01-02 03:04:05 dev", false, true},
        {"srw-r--r-- 0/0 0 2026-01-02 03:04:05 sock", false, true},
    };
    for (const auto &c : cases) {
        // A good entry comes first, so the flags and the refused name must come from the line
        // under test.
        Listing l = listing_of({kLine + "ok", c.line});
        EXPECT_EQ(l.outside, c.outside) << c.line;
        EXPECT_EQ(l.unsafe, c.unsafe) << c.line;
        // The line is parsed again to get the bare name: for "h -> ../x" the refused text is "h",
        // without the target.
        Entry e;
        parse_entry(c.line.c_str(), e);
        EXPECT_EQ(std::string(l.refused), c.outside || c.unsafe ? std::string(e.name) : "") << c.line;
    }
    // An outside name is named even after an unsafe one: it refuses every archive.
    Listing l = listing_of({"crw-r--r-- 0/0 0 2026-01-02 03:04:05 dev", kLine + "../up", kLine + "/abs"});
    // The outside name replaces "dev", but "/abs" does not replace "../up": among outside names
    // the first one stays.
    EXPECT_STREQ(l.refused, "../up");
}

TEST(ApfwListing, SizesAddUpWithoutWrapping)
{
    // Each size fits 64 bits, but two of them make 19999999999999999998, above the limit of
    // 18446744073709551615. A plain addition would wrap to 1553255926290448382 and look far
    // smaller.
    const std::string big = "-rw-r--r-- 0/0 9999999999999999999 2026-01-02 03:04:05 ";
    Listing l = listing_of({big + "a", big + "b", kLine + "c"});
    // The sum stops at the largest value and stays there when the third entry adds its 5008 bytes,
    // while the entry count goes on as usual.
    EXPECT_EQ(l.bytes, UINT64_MAX);
    EXPECT_EQ(l.entries, 3u);
}

} // namespace
