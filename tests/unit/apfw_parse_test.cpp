// Text rules of firmware uploads: field splitting, the flag field, name checks, the FWINFO
// name, "md5sums" lines and the listing scan that refuses archives reaching outside.
#include <gtest/gtest.h>

#include <string>

#include "sal/apfw_parse.h"

using namespace custom::apfw;
using namespace std::string_view_literals;

namespace {

TEST(ApfwSplit, RunsAndLeadingSeparatorsGiveNoEmptyFieldsAndTheLineEndStays)
{
    Fields f = split("--a--b-c\n"sv, '-');
    ASSERT_EQ(f.count, 3u);
    EXPECT_EQ(f.at[0], "a");
    EXPECT_EQ(f.at[1], "b");
    EXPECT_EQ(f.at[2], "c\n");

    EXPECT_EQ(split(""sv, '-').count, 0u);
    EXPECT_EQ(split("---"sv, '-').count, 0u);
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
    const std::string p32(32, 'p'), p31(31, 'p'), p30(30, 'p'), n63(63, 'n'), n64(64, 'n');
    const std::string t31 = ",,," + std::string(28, ','), t32(32, ',');
    const std::string l_p31 = "A-" + p31 + "-1-2-e", l_p32 = "A-" + p32 + "-1-2-e";
    const std::string l_v30 = "A-m-" + p30 + "-2-e", l_v31 = "A-m-" + p31 + "-2-e";
    const std::string l_c31 = "A-m-1-" + p31 + "-e", l_t32 = "A," + p32 + "-m-1-2-e";
    const std::string l_c31t = t31 + "-m-1-2-e", l_c32t = t32 + "-m-1-2-e";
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
        {"A-m-1-2-e", "a/b", false, "slash in the name"},
        {"A-m-1-2-e", "", false, "empty name"},
    };
    for (const auto &c : cases) {
        Header h;
        EXPECT_EQ(parse_header(c.line, c.name, h), c.ok) << c.why;
    }
}

TEST(ApfwHeader, FieldsLandInTheirPlaces)
{
    Header h;
    ASSERT_TRUE(parse_header("-A,B-model-1.0.2-7-extra-0123abcd-Y-ignored\n", "fw.bin", h));
    EXPECT_EQ(h.targets, "A,B");
    EXPECT_EQ(h.parts.part2, "model");
    EXPECT_EQ(h.parts.part3, "1.0.2");
    EXPECT_EQ(h.parts.part4, "7");
    EXPECT_EQ(h.parts.part5, "extra");
    EXPECT_EQ(h.checksum, "0123abcd");
    ASSERT_TRUE(parse_header("A-m-1-2-e", "fw.bin", h));
    EXPECT_EQ(h.checksum, "");
}

TEST(ApfwFwinfo, NameGivesThePartsInItsOwnOrder)
{
    Parts p;
    ASSERT_TRUE(parse_fwinfo("FWINFO-T1-model-v1.2-extra-CAPWAP-c3-more.txt\n", "fw.tar.gz", p));
    EXPECT_EQ(p.part1, "T1");
    EXPECT_EQ(p.part2, "model");
    EXPECT_EQ(p.part3, "v1.2");
    EXPECT_EQ(p.part4, "c3");
    EXPECT_EQ(p.part5, "extra");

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
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_fwinfo(c.piece, "fw.tar.gz", p), c.ok) << c.piece;
    EXPECT_FALSE(parse_fwinfo("FWINFO-T1-m-v1-e-CAPWAP-c3.txt\n", "-x", p));
}

TEST(ApfwSums, LinesAreSkippedCheckedOrRefused)
{
    const std::string sum = "0123456789abcdefABCDEF0123456789";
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
        if (c.name != nullptr) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(expected, sum);
        }
    }
}

TEST(ApfwSums, ComputedDigestMustEqualTheExpectedOne)
{
    const std::string sum = "d41d8cd98f00b204e9800998ecf8427e";
    EXPECT_TRUE(digest_matches(sum + "  /tmp/apfw_untar/x\n", sum));
    EXPECT_TRUE(digest_matches(sum + "  x\n", "D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_TRUE(digest_matches(sum + "\n", sum));
    EXPECT_FALSE(digest_matches("", sum));
    EXPECT_FALSE(digest_matches(sum.substr(0, 31), sum));
    EXPECT_FALSE(digest_matches("x" + sum + "  x\n", sum));      // contained, not equal
    EXPECT_FALSE(digest_matches(sum + "0  x\n", sum));           // longer digest
    EXPECT_FALSE(digest_matches(sum + "  x\n", "d41d8cd98f00b204")); // short expectation
}

struct ScanCase {
    bool long_listing;
    const char *text;
    bool hostile;
};

TEST(ApfwListingScan, RefusesNamesAndLinksReachingOutside)
{
    const ScanCase cases[] = {
        {false, "FWINFO-a-b-c-d-CAPWAP-e.txt\nmd5sums\nimg/\nimg/fw.bin\n", false},
        {false, "a..b\n...\n.x/..y\n", false},
        {false, "/etc/passwd\n", true},
        {false, "ok\n/abs\n", true},
        {false, "../x\n", true},
        {false, "a/../../x\n", true},
        {false, "a/..\n", true},
        {false, "a/..", true}, // at the very end
        {false, "x\n..\n", true},
        {true, "-rw-r--r-- 0/0 3 2026-01-01 00:00:00 fw.bin\n", false},
        {true, "drwxr-xr-x 0/0 0 2026-01-01 00:00:00 d/\n", false},
        {true, "lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 d/l -> f\n", false},
        {true, "lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 d/l -> ../x\n", true},
        {true, "lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 l -> /etc\n", true},
        {true, "-rw-r--r-- 0/0 0 2026-01-01 00:00:00 h -> /etc/passwd\n", true}, // hard link
        {true, "hrw-r--r-- 0/0 0 2026-01-01 00:00:00 h link to ../x\n", true},
        {true, "-rw-r--r-- 0/0 3 2026-01-01 00:00:00 /abs\n", true},
        {true, "prw-r--r-- 0/0 0 2026-01-01 00:00:00 md5sums\n", true}, // a pipe would block
        {true, "crw-r--r-- 0/0 0 2026-01-01 00:00:00 dev\n", true},
        {true, "lrwxrwxrwx 0/0 0 2026-01-01 00:00:00 l -> x\n/../..\n", true}, // line end in a target
    };
    for (const auto &c : cases) {
        ListingScan scan(c.long_listing);
        scan.feed(c.text);
        EXPECT_EQ(scan.hostile(), c.hostile) << c.text;
    }
}

TEST(ApfwListingScan, PiecesMayCutAnywhere)
{
    const std::string text = "ok/name\n" + std::string(300, 'a') + "/../x\n";
    for (size_t cut = 1; cut < text.size(); ++cut) {
        ListingScan scan(false);
        scan.feed(std::string_view(text).substr(0, cut));
        scan.feed(std::string_view(text).substr(cut));
        ASSERT_TRUE(scan.hostile()) << "cut at " << cut;
    }
    ListingScan clean(false);
    for (char c : std::string("ok/name\nother/..x\n"))
        clean.feed(std::string_view(&c, 1));
    EXPECT_FALSE(clean.hostile());
}

} // namespace
