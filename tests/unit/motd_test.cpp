// The login banner: record accessors, the three commands and the running-configuration line.
#include <cstring>

#include "custom/cfg.h"
#include "custom/sal.h"
#include "cases.h"
#include "fixture.h"

namespace {

class Banner : public HostTest {
protected:
    // Reads the record directly and not through the accessors, so a fault in them cannot hide what
    // is really stored.
    std::string stored() { return simhost::record<cfg_motd_record_t>(CFG_ID_MOTD).motd; }

    // The text is one word even if it holds blanks, and it is also the command's single argument.
    uint32_t set(const std::string &word) { return Line{{"banner", "motd", word}, {word}}.run(cmd_custom_motd_set); }
    // Clearing goes through the same handler as setting; the first word alone tells them apart,
    // and no argument is given.
    uint32_t clear(const std::string &first) { return Line{{first, "banner", "motd"}, {}}.run(cmd_custom_motd_set); }
    uint32_t show() { return Line{{"show", "banner", "motd"}, {}}.run(cmd_custom_motd_show); }
};

TEST_F(Banner, StoresAndShowsTextWithBlanks)
{
    EXPECT_EQ(set("Welcome to the lab switch"), 0u);
    EXPECT_EQ(stored(), "Welcome to the lab switch");
    EXPECT_EQ(show(), 0u);
    EXPECT_EQ(printed(), "Welcome to the lab switch\n");
    EXPECT_EQ(simhost::more_calls(), 0u); // shown unpaged
}

TEST_F(Banner, EveryWriteFillsTheWholeField)
{
    // A long text comes first so that its tail would still be in the record if the second write
    // stopped at its terminator.
    ASSERT_EQ(set(std::string(200, 'x')), 0u);
    ASSERT_EQ(set("short"), 0u);
    const auto &rec = simhost::record<cfg_motd_record_t>(CFG_ID_MOTD);
    // Starts at byte 5, the terminator of "short", and runs to the end of the field.
    for (size_t i = strlen("short"); i < sizeof rec.motd; ++i)
        ASSERT_EQ(rec.motd[i], '\0') << "byte " << i;
}

TEST_F(Banner, LengthLimitIs255)
{
    // 255 characters leave room for the terminator in the field that sal_motd_get fills.
    std::string longest(255, 'a');
    EXPECT_EQ(set(longest), 0u);
    EXPECT_EQ(stored(), longest);
    show();
    EXPECT_EQ(printed(), longest + "\n");

    // One character more is refused with a message, yet the command returns 0 and the earlier
    // banner stays. The expected output holds just this message because the text shown before was
    // already taken by the previous check.
    EXPECT_EQ(set(std::string(256, 'b')), 0u);
    EXPECT_EQ(printed(), "Exceed recommended maximum string length\n");
    EXPECT_EQ(stored(), longest);
}

TEST_F(Banner, RefusesDoubleQuotesAnywhere)
{
    ASSERT_EQ(set("old"), 0u);
    // A quote alone, in the middle, at the end and at the start: the whole text has to be
    // searched.
    for (std::string word : {"\"", "a\"b", "end\"", "\"start"}) {
        EXPECT_EQ(set(word), 0u);
        EXPECT_EQ(printed(), "Character \" is not allowed.\n");
        EXPECT_EQ(stored(), "old");
    }
}

// The banner stands between double quotes on one line of the running configuration: no way
// in (the host's sal_motd_set, web and SNMP included) may store a quote or a control
// character, which would end that line early or add lines that a replay applies.
struct Injection {
    const char *name;
    std::string text;
};
// The control character row is written as two literals because a hexadecimal escape would
// otherwise take the following 'b' as another digit.
const Injection kInjections[] = {
    {"line feed", "x\ninterface ge1\n poe state disabled"},
    {"carriage return", "x\r poe state disabled"},
    {"double quote", "x\" motd"},
    {"tab", "a\tb"},
    {"other control character", std::string("a\x01" "b")},
    {"delete", "a\x7f"},
};

// Each text is tried at the record accessor, at the host's entry point and through the command, as
// a check in the command alone would not cover the other two.
class BannerInjection : public Banner, public ::testing::WithParamInterface<Injection> {};

TEST_P(BannerInjection, IsRefusedAtEveryEntryAndTheConfigurationKeepsItsLines)
{
    ASSERT_EQ(set("old"), 0u);
    // Storing "old" opened the record, so the log is emptied to let the later check speak for the
    // refused calls only.
    simhost::clear_store_log();
    const std::string &text = GetParam().text;
    const uint32_t refused = static_cast<uint32_t>(CUSTOM_E_FAIL);
    EXPECT_EQ(cfg_kv_motd_set(text.c_str()), refused);
    EXPECT_EQ(sal_motd_set(text.c_str()), refused);
    EXPECT_TRUE(simhost::store_log().empty()) << "the record was opened";
    set(text); // the command: a quote is its own refusal, the rest the accessor's
    EXPECT_EQ(stored(), "old");

    // The saved output must still be one line holding the old banner, which is what a replay of
    // the configuration would read.
    MemStream out;
    EXPECT_EQ(cmd_kv_motd_save(out.file()), 0u);
    EXPECT_EQ(out.text(), " banner motd \"old\"\n");
}

INSTANTIATE_TEST_SUITE_P(, BannerInjection, ::testing::ValuesIn(kInjections), RowName());

TEST_F(Banner, BytesBeyondAsciiAreKept)
{
    // Where char is signed these two bytes are negative, so a check for control characters that
    // compares plain char values with 0x20 would wrongly refuse them.
    EXPECT_EQ(sal_motd_set("Willkommen \xc3\xa0 bord"), 0u);
    EXPECT_EQ(stored(), "Willkommen \xc3\xa0 bord");
}

TEST_F(Banner, LengthIsCheckedBeforeQuotes)
{
    // The text breaks both rules at once; the message tells which one was applied first.
    EXPECT_EQ(set(std::string(300, '"')), 0u);
    EXPECT_EQ(printed(), "Exceed recommended maximum string length\n");
}

TEST_F(Banner, NegatedOnlyByNOrNo)
{
    struct Case {
        const char *first;
        bool negated;
    };
    // Only the exact lower-case words "n" and "no" negate. Capitals and longer words that merely
    // start the same way, such as "non", leave an ordinary line whose argument is stored.
    const Case cases[] = {{"no", true}, {"n", true}, {"No", false}, {"NO", false},
                          {"N", false}, {"non", false}, {"ne", false}, {"banner", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        // Stored anew in each round, so that both clearing and replacing change something visible.
        EXPECT_EQ(set("kept"), 0u);
        // A non-negated line with no argument word stores nothing.
        Line{{c.first, "banner", "motd"}, {c.negated ? "" : "other"}}.run(cmd_custom_motd_set);
        EXPECT_EQ(stored(), c.negated ? "" : "other");
    }
}

TEST_F(Banner, EmptyBannerShowsAnEmptyLine)
{
    // No banner was set; the line end is printed all the same.
    EXPECT_EQ(show(), 0u);
    EXPECT_EQ(printed(), "\n");
}

TEST_F(Banner, ClearedBannerSavesEmptyQuotes)
{
    ASSERT_EQ(set("hello"), 0u);
    ASSERT_EQ(clear("n"), 0u);
    MemStream out;
    // Zeroed first, so the 1 found below was set by this save. An empty banner is still written as
    // a line and still sets the flag.
    g_cmdIsDiff = 0;
    EXPECT_EQ(cmd_kv_motd_save(out.file()), 0u);
    EXPECT_EQ(out.text(), " banner motd \"\"\n");
    EXPECT_EQ(g_cmdIsDiff, 1u);
}

TEST_F(Banner, SavedLineQuotesTheText)
{
    ASSERT_EQ(set("Authorised use only"), 0u);
    MemStream out;
    EXPECT_EQ(cmd_kv_motd_save(out.file()), 0u);
    EXPECT_EQ(out.text(), " banner motd \"Authorised use only\"\n");
}

TEST_F(Banner, StoreFailuresReachTheCaller)
{
    ASSERT_EQ(set("kept"), 0u);
    // An open failure comes back as the command's own result, unlike a refused text, which prints
    // a message and returns 0.
    simhost::fail_store_open(CFG_ID_MOTD, 61);
    EXPECT_EQ(set("new"), 61u);
    EXPECT_EQ(show(), 61u);
    EXPECT_EQ(printed(), "");
    MemStream out;
    // When the record cannot be read, saving must leave both the stream and this flag as they
    // were.
    g_cmdIsDiff = 0;
    EXPECT_EQ(cmd_kv_motd_save(out.file()), 61u);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(g_cmdIsDiff, 0u);
    simhost::fail_store_open(CFG_ID_MOTD, 0);
    EXPECT_EQ(stored(), "kept");

    // A failing close is the accessor's result, though the write was made in place.
    simhost::fail_store_close(CFG_ID_MOTD, 62);
    EXPECT_EQ(sal_motd_set("in place"), 62u);
    EXPECT_EQ(stored(), "in place");
    EXPECT_TRUE(simhost::store_balanced());
}

TEST_F(Banner, AccessorsOpenAndCloseOncePerCall)
{
    char buf[CFG_MOTD_SIZE];
    ASSERT_EQ(sal_motd_set("x"), 0u);
    // One write and one read make four events, open and close in turn, so neither accessor keeps
    // the record open between calls.
    ASSERT_EQ(sal_motd_get(buf), 0u);
    const auto &log = simhost::store_log();
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].id, static_cast<uint32_t>(CFG_ID_MOTD));
        EXPECT_EQ(log[i].kind, i % 2 == 0 ? simhost::StoreEvent::Open : simhost::StoreEvent::Close);
    }
}

TEST_F(Banner, NullBuffersAreRefused)
{
    EXPECT_EQ(cfg_kv_motd_get(nullptr), 499u);
    EXPECT_EQ(sal_motd_get(nullptr), 499u);
    EXPECT_EQ(sal_motd_set(nullptr), 499u);
    // The pointer is checked before the record is opened, so a refusal leaves nothing to close.
    EXPECT_TRUE(simhost::store_log().empty());
}

TEST_F(Banner, DirectCallerTextIsCutTo255)
{
    // The command refuses a text this long, but the entry point below it has no one to print to
    // and keeps the first 255 characters.
    std::string text(400, 'z');
    EXPECT_EQ(sal_motd_set(text.c_str()), 0u);
    EXPECT_EQ(stored(), std::string(255, 'z'));
    char out[CFG_MOTD_SIZE];
    // With no zero in the buffer beforehand, the terminator at byte 255 must have been written by
    // the read.
    memset(out, 'q', sizeof out);
    EXPECT_EQ(sal_motd_get(out), 0u);
    EXPECT_EQ(std::string(out), std::string(255, 'z'));
    EXPECT_EQ(out[255], '\0');
}

} // namespace
