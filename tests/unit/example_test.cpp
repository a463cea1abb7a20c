// The example feature through every layer: record 25, requests 1025/1026, system functions,
// handlers, writers and factory defaults.
#include <cstring>
#include <functional>

#include "board.h"
#include "custom/fds.h"
#include "custom/sal.h"
#include "fixture.h"

namespace {

// Reading raw words by byte offset pins where a field sits in the request, which a check through
// the struct's member names would not.
uint32_t word_at(const simhost::DriverRequest &r, size_t offset)
{
    uint32_t w;
    memcpy(&w, r.bytes.data() + offset, sizeof w);
    return w;
}

class Example : public HostTest {
protected:
    // This is a reference into the stored record, so tests can plant values that the checked
    // setters refuse and can see a write without going through a getter.
    cfg_custom_record_t &rec() { return simhost::record<cfg_custom_record_t>(CFG_ID_CUSTOM); }
    const simhost::Board &dev() { return simhost::board(); }
    bool untouched() { return simhost::driver_log().empty() && simhost::store_log().empty(); }
    void clear_logs()
    {
        simhost::clear_driver_log();
        simhost::clear_store_log();
    }
    static uint32_t run(cmd_handler_fn handler, std::vector<std::string> words)
    {
        Line line{std::move(words), {}};
        return line.run(handler);
    }
    // Refuses request `code` for one port only.
    static void refuse_port(uint32_t code, uint32_t lport, uint32_t err)
    {
        // The lambda captures by value because it is kept and called after this function has
        // returned. Other ports and other codes get 0, which means success.
        simhost::set_driver_fault([=](uint32_t c, const drv_req_t &req) { return c == code && req.port == lport ? err : 0; });
    }
};

TEST_F(Example, ChecksComeInOrderAndStopBeforeAnyRequest)
{
    // Ports count from 0, so the port count itself is the first port out of range.
    const uint32_t n = simhost::port_count();
    struct Case {
        const char *name;
        std::function<uint32_t()> call;
        uint32_t result;
    };
    // Rows with two bad arguments show which check wins: port n with flag 2 gives 30, the port's
    // code, and not 19, the flag's. In the same way port n with a null output gives 30 and not
    // 499.
    const Case cases[] = {
        {"port before flag", [&] { return sal_custom_portEnableExample_set(n, 2); }, 30},
        {"flag of a port", [&] { return sal_custom_portEnableExample_set(0, 2); }, 19},
        {"global flag", [&] { return sal_custom_enableExample_set(2); }, 19},
        {"large flag", [&] { return sal_custom_enableExample_set(0xFFFFFFFFu); }, 19},
        {"port before null", [&] { return sal_custom_portEnableExample_get(n, nullptr); }, 30},
        {"null port output", [&] { return sal_custom_portEnableExample_get(0, nullptr); }, 499},
        {"null global output", [&] { return sal_custom_enableExample_get(nullptr); }, 499},
        {"accessor port before null", [&] { return cfg_custom_portEnableExample_get(n, nullptr); }, 30},
        {"accessor port", [&] { return cfg_custom_portEnableExample_set(n, 1); }, 30},
        {"accessor null", [&] { return cfg_custom_enableExample_get(nullptr); }, 499},
        {"request null", [&] { return _ioctl_custom_enableExample_get(nullptr); }, 499},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_TRUE(untouched()) << c.name;
        // Without this, one row that did reach the driver or the store would make the rows after
        // it fail too.
        clear_logs();
    }
}

TEST_F(Example, SetTellsTheDriverThenWritesTheRecord)
{
    ASSERT_EQ(sal_custom_portEnableExample_set(5, 1), 0u);
    ASSERT_EQ(sal_custom_enableExample_set(1), 0u);
    const auto &log = simhost::driver_log();
    // The count is asserted because log[0] and log[1] are indexed below.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, 1025u);
    EXPECT_EQ(word_at(log[0], 0), 5u);
    EXPECT_EQ(word_at(log[0], 4), 1u);
    EXPECT_EQ(log[1].code, 1026u);
    EXPECT_EQ(word_at(log[1], 0), 0u); // no port for the global flag
    EXPECT_EQ(word_at(log[1], 4), 1u);
    EXPECT_EQ(dev().examplePort[5], 1u);
    EXPECT_EQ(dev().exampleGlobal, 1u);
    EXPECT_EQ(rec().portEnableExample[5], 1u);
    EXPECT_EQ(rec().enableExample, 1u);
    EXPECT_TRUE(simhost::store_balanced());

    // The start value 7 is no valid flag, so reading 1 afterwards proves that the getter wrote it.
    uint32_t out = 7;
    EXPECT_EQ(sal_custom_portEnableExample_get(5, &out), 0u);
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(simhost::driver_log().size(), 2u); // getters read the record, not the driver
}

TEST_F(Example, DriverRefusalKeepsTheRecordAndStoreFailureIsNotRolledBack)
{
    // The record starts at 1 and the refused call asks for 0, so a write that ignored the driver's
    // refusal would show.
    rec().portEnableExample[2] = 1;
    simhost::fail_driver(1025, 61);
    EXPECT_EQ(sal_custom_portEnableExample_set(2, 0), 61u);
    EXPECT_EQ(rec().portEnableExample[2], 1u);
    EXPECT_TRUE(simhost::store_log().empty());
    simhost::fail_driver(1025, 0);

    // Now the driver accepts and the store fails. The caller gets 62 while the two sides disagree:
    // the board's global flag is 1 and the record's is still 0.
    simhost::fail_store_open(CFG_ID_CUSTOM, 62);
    EXPECT_EQ(sal_custom_portEnableExample_set(2, 0), 62u);
    EXPECT_EQ(sal_custom_enableExample_set(1), 62u);
    EXPECT_EQ(dev().examplePort[2], 0u); // the driver keeps the new value
    EXPECT_EQ(dev().exampleGlobal, 1u);
    simhost::fail_store_open(CFG_ID_CUSTOM, 0);
    EXPECT_EQ(rec().portEnableExample[2], 1u);
    EXPECT_EQ(rec().enableExample, 0u);

    // A failing close is the result, though the write was made in place.
    simhost::fail_store_close(CFG_ID_CUSTOM, 63);
    EXPECT_EQ(cfg_custom_enableExample_set(1), 63u);
    EXPECT_EQ(rec().enableExample, 1u);
    EXPECT_TRUE(simhost::store_balanced());
}

TEST_F(Example, AccessorsStoreAnyValueAndRequestGettersAnswerOnlyOnSuccess)
{
    // The accessor checks the port but not the flag, so 7 is stored where the system function
    // would return 19. The driver is not told either.
    EXPECT_EQ(cfg_custom_portEnableExample_set(3, 7), 0u);
    EXPECT_EQ(rec().portEnableExample[3], 7u);
    EXPECT_TRUE(simhost::driver_log().empty());

    // The request functions are the opposite half: they talk to the driver and leave the record
    // out. The port goes in word 0 for reading as well as for writing.
    ASSERT_EQ(_ioctl_custom_portEnableExample_set(4, 1), 0u);
    uint32_t out = 9;
    EXPECT_EQ(_ioctl_custom_portEnableExample_get(4, &out), 0u);
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(simhost::driver_log().back().code, 1089u);
    EXPECT_EQ(word_at(simhost::driver_log().back(), 0), 4u);
    // The fault is on 1090, the request that reads the global flag, and the output must keep its
    // 9.
    simhost::fail_driver(1090, 64);
    out = 9;
    EXPECT_EQ(_ioctl_custom_enableExample_get(&out), 64u);
    EXPECT_EQ(out, 9u);
}

TEST_F(Example, GlobalCommandSetsClearsAndShows)
{
    struct Case {
        const char *first;
        uint32_t flag;
    };
    // "no" and its short form "n" clear the flag. The match respects case and the whole word
    // typed, so "No" and "never" set it. The second "custom" puts the flag back to 1, so that "n"
    // has something to clear, and "No" then has to raise it from 0.
    const Case cases[] = {{"custom", 1}, {"no", 0}, {"custom", 1}, {"n", 0}, {"No", 1}, {"never", 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(run(cmd_custom_enableExample_set, {c.first, "custom"}), 0u) << c.first;
        EXPECT_EQ(rec().enableExample, c.flag) << c.first;
    }
    EXPECT_EQ(run(cmd_custom_enableExample_show, {"show", "custom"}), 0u);
    EXPECT_EQ(simhost::more_text(), "Status: Enabled \n");

    // A value stored past the system layer shows without reading beyond the state texts.
    rec().enableExample = 2;
    simhost::clear_more();
    EXPECT_EQ(run(cmd_custom_enableExample_show, {"show", "custom"}), 0u);
    EXPECT_EQ(simhost::more_text(), "Status: Unknown \n");

    simhost::fail_driver(1026, 65);
    EXPECT_EQ(run(cmd_custom_enableExample_set, {"custom"}), 65u);
    // The driver fault is still in place, yet the result is 66, the store's code, because showing
    // reads the record and does not ask the driver. Nothing is shown when that read fails.
    simhost::fail_store_open(CFG_ID_CUSTOM, 66);
    simhost::clear_more();
    EXPECT_EQ(run(cmd_custom_enableExample_show, {"show", "custom"}), 66u);
    EXPECT_EQ(simhost::more_text(), "");
}

TEST_F(Example, PortCommandGoesOnPastAFailingPort)
{
    // Selected ports count from 0 while names count from 1, so the refused port 1 is reported as
    // ge2. The command still returns 0, which leaves the printed line as the sign of the failure.
    simhost::select_ports({0, 1, 2});
    refuse_port(1025, 1, 67);
    EXPECT_EQ(run(cmd_custom_portEnableExample_set, {"custom"}), 0u);
    EXPECT_EQ(printed(), std::string("Port ge2: ") + sys_errStr_ret(67) + "\n");
    EXPECT_EQ(rec().portEnableExample[0], 1u);
    EXPECT_EQ(rec().portEnableExample[1], 0u);
    EXPECT_EQ(rec().portEnableExample[2], 1u);

    simhost::set_driver_fault(nullptr);
    // Port 0 is left out this time and must keep its 1, which shows that the command touches the
    // selection alone. Port 55 comes last, so the final request shows that the loop reached the
    // end.
    simhost::select_ports({2, 55});
    EXPECT_EQ(run(cmd_custom_portEnableExample_set, {"n", "custom"}), 0u);
    EXPECT_EQ(rec().portEnableExample[0], 1u);
    EXPECT_EQ(rec().portEnableExample[2], 0u);
    EXPECT_EQ(simhost::driver_log().back().req().port, 55u);
    EXPECT_EQ(printed(), "");
}

class ExampleShow : public Example {
protected:
    uint32_t show(const std::string &list)
    {
        simhost::clear_more();
        // The port list is given twice, as the last word of the whole line and as the sole
        // argument.
        return Line{{"show", "custom", list}, {list}}.run(cmd_custom_portEnableExample_show);
    }
};

TEST_F(ExampleShow, ListsThePortsOfTheList)
{
    rec().portEnableExample[1] = 1;
    rec().portEnableExample[48] = 5; // stored directly, past the checks
    // The list covers indexes 0, 1 and 48, and the first xe port follows the ge ports at 48. The
    // planted values 1 and 5 read as Enabled and Unknown, and ge1 was left alone and reads as
    // Disabled.
    EXPECT_EQ(show("ge1-2,xe1"), 0u);
    EXPECT_EQ(simhost::more_text(),
              "  Port  |  Status  \n"
              "--------+----------\n"
              "    ge1 | Disabled \n"
              "    ge2 |  Enabled \n"
              "    xe1 |  Unknown \n"
              "\n");
    EXPECT_TRUE(simhost::driver_log().empty());
}

TEST_F(ExampleShow, EmptyListShowsTheFrameOnly)
{
    // An empty list is not an error: the two heading lines and the closing blank line still
    // appear.
    EXPECT_EQ(show(""), 0u);
    EXPECT_EQ(simhost::more_text(), "  Port  |  Status  \n--------+----------\n\n");
}

TEST_F(ExampleShow, FailuresEndTheListing)
{
    // The list is parsed before the heading is shown, so a parse failure leaves no text at all.
    simhost::fail_portlist(68);
    EXPECT_EQ(show("ge1"), 68u);
    EXPECT_EQ(simhost::more_text(), "");
    simhost::fail_portlist(0);

    // Lines already shown stay; the store's code is the result.
    simhost::fail_store_open(CFG_ID_CUSTOM, 69);
    EXPECT_EQ(show("ge1"), 69u);
    EXPECT_EQ(simhost::more_text(), "  Port  |  Status  \n--------+----------\n");
    simhost::fail_store_open(CFG_ID_CUSTOM, 0);

    // The calls are the two heading lines, ge1 and ge2. The fourth is refused, so ge2 is missing
    // from the text, and a count of 4 shows that neither ge3 nor the closing line was tried.
    // Stopping the output counts as success.
    simhost::more_stop_at(4);
    EXPECT_EQ(show("ge1-4"), 0u);
    EXPECT_EQ(simhost::more_calls(), 4u);
    EXPECT_EQ(simhost::more_text(), "  Port  |  Status  \n--------+----------\n    ge1 | Disabled \n");
}

TEST_F(Example, WritersWriteOnlyWhatDiffersFromTheDefault)
{
    struct Case {
        uint32_t flag;
        const char *global;
        const char *port;
    };
    // The default 0 writes nothing, 1 writes the command, and any other value such as 2 is written
    // as "no custom". The port form carries a leading space.
    const Case cases[] = {
        {0, "", ""},
        {1, "custom\n", " custom\n"},
        {2, "no custom\n", " no custom\n"},
    };
    for (const Case &c : cases) {
        rec().enableExample = c.flag;
        rec().portEnableExample[9] = c.flag;
        for (bool perPort : {false, true}) {
            MemStream out;
            // The flag is global and shared by both writers, so it is zeroed before each call to
            // show what that call alone did.
            g_cmdIsDiff = 0;
            uint32_t rc = perPort ? cmd_custom_portEnableExample_save(out.file(), 9)
                                  : cmd_custom_enableExample_save(out.file());
            EXPECT_EQ(rc, 0u);
            EXPECT_EQ(out.text(), perPort ? c.port : c.global) << c.flag;
            EXPECT_EQ(g_cmdIsDiff, c.flag != 0 ? 1u : 0u) << c.flag;
        }
    }
    simhost::fail_store_open(CFG_ID_CUSTOM, 70);
    MemStream out;
    g_cmdIsDiff = 0;
    EXPECT_EQ(cmd_custom_enableExample_save(out.file()), 70u);
    EXPECT_EQ(cmd_custom_portEnableExample_save(out.file(), 9), 70u);
    // The store fault is still set, but the result is 30 and not 70: the port is checked before
    // the store is opened.
    EXPECT_EQ(cmd_custom_portEnableExample_save(out.file(), simhost::port_count()), 30u);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(g_cmdIsDiff, 0u);
}

TEST_F(Example, FactoryDefaultsStopAtTheFirstRefusingPort)
{
    // Six ports start at 1 and port 3 refuses, so the run leaves 0-2 cleared and 3 onwards as they
    // were. The global flag is restored before the ports and is therefore 0 already.
    rec().enableExample = 1;
    for (uint32_t p = 0; p < 6; ++p)
        rec().portEnableExample[p] = 1;
    refuse_port(1025, 3, 71);
    EXPECT_EQ(fds_custom_default_init(), 71u);
    EXPECT_EQ(rec().enableExample, 0u);
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(rec().portEnableExample[p], 0u) << p;
    EXPECT_EQ(rec().portEnableExample[3], 1u);
    EXPECT_EQ(rec().portEnableExample[4], 1u);
    EXPECT_EQ(simhost::driver_log().back().req().port, 3u); // nothing sent after the refusal
    // Restoring a single port reports the same refusal to its caller.
    EXPECT_EQ(fds_custom_port_restore(3), 71u);
}

TEST_F(Example, FactoryDefaultsRestorePortsWhenTheGlobalFlagFails)
{
    // A small port count keeps the number of requests easy to state: one for the global flag and
    // four for the ports make five, with the refused one counted.
    simhost::set_port_count(4);
    for (uint32_t p = 0; p < 4; ++p)
        rec().portEnableExample[p] = 1;
    simhost::fail_driver(1026, 72);
    // A failing global flag does not end the run and does not show in the result, unlike a failing
    // port, whose code is returned.
    EXPECT_EQ(fds_custom_default_init(), 0u);
    for (uint32_t p = 0; p < 4; ++p)
        EXPECT_EQ(rec().portEnableExample[p], 0u) << p;
    EXPECT_EQ(simhost::driver_log().size(), 5u); // global flag, then ports 0-3
    EXPECT_EQ(cfg_custom_init(), 0u);
}

} // namespace
