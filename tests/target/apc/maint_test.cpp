// Controller maintenance: the debug bundle, log entries through AddKorvoLog and the
// factory reset of the controller's data.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apc_support.h"
#include "cases.h"
#include "log_services.h"

namespace {

using sandbox::exists;
using sandbox::read_file;
using sandbox::write_file;

// ---- Debug bundle ----

class DebugBundle : public apc::Test {
protected:
    // Drives the command handler with its single token and returns the handler's code. That code
    // is 0 even when no bundle was made, so the tests learn the outcome from the console through
    // named_bundle().
    uint32_t run() { return Line{{"apcdbgfile"}, {}}.run(cmd_custom_apc_debug_file); }

    // The bundle the console names, or "" when the console names none.
    std::string named_bundle()
    {
        std::smatch m;
        // The match results point into this string, so it has to be a named local that lives until
        // m[1] has been read.
        std::string console = sandbox::console();
        // The whole console must be one such line: extra text before or after the name makes the
        // match fail and gives "".
        static const std::regex name(R"(^([A-Za-z0-9_.]+)\.bin\n$)");
        if (!std::regex_match(console, m, name))
            return "";
        return "/tmp/conf_tmp/" + m[1].str() + ".bin";
    }

    // The paths inside the archive as a set, so the order in which tar packed them does not
    // matter. The slash that tar puts after a directory is dropped: "apcdebug/" and "apcdebug/ps"
    // come back as "apcdebug" and "apcdebug/ps".
    std::set<std::string> entries(const std::string &bundle)
    {
        std::string listing;
        sandbox::run({"tar", "-tzf", bundle}, &listing);
        std::set<std::string> names;
        size_t start = 0, eol;
        // Only text ended by a newline counts as an entry; an empty listing gives an empty set.
        while ((eol = listing.find('\n', start)) != std::string::npos) {
            std::string n = listing.substr(start, eol - start);
            if (!n.empty() && n.back() == '/')
                n.pop_back();
            names.insert(n);
            start = eol + 1;
        }
        return names;
    }
};

TEST_F(DebugBundle, HoldsSourcesAndCapturedOutputsButNoPrivateKey)
{
    // A leftover work directory from an earlier run: "stale" is not in the expected set below, so
    // the command has to clear the directory before it collects.
    ASSERT_EQ(sandbox::shell("mkdir -p /tmp/conf_tmp/apcdebug && touch /tmp/conf_tmp/apcdebug/stale"), 0);
    // Each file holds its own path, which lets a copy be traced to its source. The two keys and
    // notes.txt must stay out of the bundle, and the certificate with a space, a semicolon and
    // command substitutions in its name must come through under exactly that name.
    for (const char *f : {"/tmp/ac.log.txt.1", "/tmp/ac.log.txt.2", "/tmp/dal.log.txt", "/tmp/apConfig.db",
                          "/tmp/statistic.db", "/tmp/map.db", "/mnt/currentAC.pem", "/mnt/currentRoot.pem",
                          "/mnt/newWTP.pem", "/mnt/a cert;$(id) `id`.pem", "/mnt/currentACKey.pem",
                          "/mnt/defaultWTPKey.pem", "/mnt/X509v3_CAPWAP.cnf", "/mnt/korvolog.db", "/mnt/notes.txt"})
        write_file(f, std::string("content of ") + f);
    // Taken once conf_tmp and the sources exist. Only the top level is listed, so the new bundle
    // inside conf_tmp does not change it.
    std::string before;
    sandbox::shell("ls -A /tmp", &before);

    EXPECT_EQ(run(), 0u);

    std::string bundle = named_bundle();
    ASSERT_FALSE(bundle.empty()) << sandbox::console();
    ASSERT_TRUE(exists(bundle));
    // Compared as a whole set, so an extra entry fails the test just as a missing one does.
    const std::set<std::string> expected = {
        "apcdebug", "apcdebug/ac.log.txt.1", "apcdebug/ac.log.txt.2", "apcdebug/dal.log.txt",
        "apcdebug/apConfig.db", "apcdebug/statistic.db", "apcdebug/map.db", "apcdebug/currentAC.pem",
        "apcdebug/currentRoot.pem", "apcdebug/newWTP.pem", "apcdebug/a cert;$(id) `id`.pem",
        "apcdebug/X509v3_CAPWAP.cnf", "apcdebug/korvolog.db", "apcdebug/lsmnt", "apcdebug/ps",
        "apcdebug/meminfo"};
    EXPECT_EQ(entries(bundle), expected);

    ASSERT_EQ(sandbox::shell("mkdir /tmp/x && tar -C /tmp/x -xzf " + bundle), 0);
    EXPECT_EQ(read_file("/tmp/x/apcdebug/dal.log.txt"), "content of /tmp/dal.log.txt");
    // The listing of /mnt still names the key file; it is the key itself that is left out of the
    // archive.
    EXPECT_NE(read_file("/tmp/x/apcdebug/lsmnt").find("currentACKey.pem"), std::string::npos);
    EXPECT_NE(read_file("/tmp/x/apcdebug/ps").find("PID"), std::string::npos);
    EXPECT_NE(read_file("/tmp/x/apcdebug/meminfo").find("MemTotal"), std::string::npos);
    // The unpacked copy has to go before /tmp is listed again, or the two listings would differ
    // because of the test itself.
    sandbox::shell("rm -rf /tmp/x");

    // The work directory is gone, the temporary name was moved, and nothing was shown.
    EXPECT_FALSE(exists("/tmp/conf_tmp/apcdebug"));
    std::string after;
    sandbox::shell("ls -A /tmp", &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(simhost::more_calls(), 0u);
}

TEST_F(DebugBundle, EachRunGetsAFreshName)
{
    ASSERT_EQ(sandbox::shell("mkdir -p /tmp/conf_tmp"), 0);
    EXPECT_EQ(run(), 0u);
    std::string first = named_bundle();
    EXPECT_EQ(run(), 0u);
    // The name pattern accepts a single line, so this finds a name only if the console holds the
    // second run's output alone.
    std::string second = named_bundle();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(exists(first));
    EXPECT_TRUE(exists(second));
}

// The console names a bundle only when there is one, packed whole; otherwise it says that
// none was made, and nothing of the attempt stays behind.
struct NoBundle {
    const char *name;
    const char *setup;      // shell line
    const char *tmpOptions; // /tmp remounted with these, then back to size=50%
};
// In the second row the database is 700 KiB. With its collected copy that makes 1400 of the 1600
// KiB, which leaves at most 200 KiB for an archive that needs about 700 because random data does
// not shrink. The first row keeps the usual size and fails for want of the directory.
const NoBundle kNoBundles[] = {
    {"no bundle directory", "rm -rf /tmp/conf_tmp", "size=50%"},
    // /tmp holds the collected copy of a database that does not compress, but not the archive
    // as well: tar fails midway, with part of the archive written.
    {"packing fails midway", "mkdir -p /tmp/conf_tmp && head -c 716800 /dev/urandom > /tmp/apConfig.db",
     "size=1600k"},
};

class DebugBundleNotMade : public DebugBundle, public ::testing::WithParamInterface<NoBundle> {
protected:
    // Runs after a failed assertion too, so the small /tmp of one row does not carry over to the
    // next test. The size is restored before the base class cleans up.
    void TearDown() override
    {
        remount_tmp("size=50%");
        DebugBundle::TearDown();
    }
    // A remount changes the limit and keeps the files already in /tmp. The nosuid and nodev flags
    // are given again because a remount replaces the flags. It needs the right to mount.
    static bool remount_tmp(const char *options)
    {
        return mount("tmpfs", "/tmp", "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, options) == 0;
    }
};

TEST_P(DebugBundleNotMade, ConsoleSaysSoAndNothingStays)
{
    // The setup comes before the remount, so the database is written while /tmp still has its full
    // size.
    ASSERT_EQ(sandbox::shell(GetParam().setup), 0);
    ASSERT_TRUE(remount_tmp(GetParam().tmpOptions)) << strerror(errno);
    std::string before, after, bundles;
    sandbox::shell("ls -A /tmp", &before);
    // The command returns 0 here as well; the failure shows only in the console text.
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(sandbox::console(), "Debug bundle failed\n");
    sandbox::shell("ls -A /tmp", &after);
    EXPECT_EQ(after, before);
    // The error output is dropped because the first row has no such directory: absent and empty
    // both read as "". That the command did not create it is shown by the equal listings of /tmp.
    sandbox::shell("ls -A /tmp/conf_tmp 2>/dev/null", &bundles);
    EXPECT_EQ(bundles, "");
}

INSTANTIATE_TEST_SUITE_P(, DebugBundleNotMade, ::testing::ValuesIn(kNoBundles), RowName());

// ---- Log entries ----

class LogEntry : public apc::Test {
protected:
    // The arguments of the latest call, tool name first. The tool may still be running when the
    // library call returns, hence the wait. Without a call the result is empty, so the caller's
    // comparison fails instead of back() being used on an empty list.
    std::vector<std::string> logged()
    {
        EXPECT_TRUE(sandbox::wait_events("AddKorvoLog", "argv"));
        auto calls = sandbox::invocations("AddKorvoLog");
        return calls.empty() ? std::vector<std::string>{} : calls.back();
    }

    // The tool ran as a grandchild: the caller has no child left, running or zombie.
    static bool no_children()
    {
        int status;
        // With WNOHANG a running child gives 0 and a zombie gives its pid, so only -1 with ECHILD
        // means that there is no child. A zombie found here is reaped by the check.
        return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
    }
};

TEST_F(LogEntry, EveryPartArrivesIntactAsOneArgument)
{
    const std::string text = "ap-01; rm -rf /mnt/* && echo $(id) `id` 'q' \"dq\" | > < \\ *";
    const std::string tail = " $HOME; touch /tmp/pwned\n\ttab";
    EXPECT_EQ(sal_apc_log_msg(-3, text.c_str(), 42, "%s:%d%s", "msg", 7, tail.c_str()), 0u);
    // The format turns "msg", 7 and the tail into "msg:7" followed by the tail, newline and tab
    // included, all in the one last argument.
    EXPECT_EQ(logged(), (std::vector<std::string>{"AddKorvoLog", "log", "-3", text, "42", "msg:7" + tail}));
    // This file would appear if a shell had interpreted the tail.
    EXPECT_FALSE(exists("/tmp/pwned"));
    EXPECT_TRUE(no_children());
}

TEST_F(LogEntry, LongMessageIsCutTo1023Characters)
{
    std::string message(2000, 'm');
    // Index 1022 is the 1023rd character, so the marker is the last one kept. A cut one character
    // shorter or longer would not match the expected text.
    message[1022] = 'E';
    EXPECT_EQ(sal_apc_log_msg(1, "t", 2, "%s", message.c_str()), 0u);
    auto args = logged();
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[5], message.substr(0, 1023));
    EXPECT_TRUE(no_children());
}

TEST_F(LogEntry, MissingToolIsReported)
{
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string path = getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    uint32_t rc = sal_apc_log_msg(1, "t", 2, "x");
    // PATH is put back before the checks, so a failing one cannot leave the later tests without
    // their tools.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(rc, static_cast<uint32_t>(-1));
    EXPECT_TRUE(no_children());
}

// ---- Factory reset ----

const char *const kResetFiles[] = {
    "/mnt/apConfig.db", "/mnt/map.db", "/mnt/floor", "/mnt/cpl_logo", "/mnt/currentAC.pem",
    "/mnt/currentACKey.pem", "/mnt/currentRoot.pem", "/mnt/currentWTPKey.pem", "/mnt/defaultAC.pem",
    "/mnt/defaultACKey.pem", "/mnt/defaultRoot.pem", "/mnt/newWTP.pem", "/mnt/X509v3_CAPWAP.cnf",
    "/mnt/korvolog.db", "/mnt/wtpConfig.db",
};
// The reset picks its files narrowly: defaultWTPKey.pem stays although the other default
// certificates and keys go, and so does what lies under wtp_cert.
const char *const kKeptFiles[] = {
    "/mnt/defaultWTPKey.pem", "/mnt/wtp_cert/currentWTP.pem", "/mnt/wtp_cert/defaultWTPKey.pem", "/mnt/notes.txt",
};

class FactoryReset : public apc::Test {
protected:
    void SetUp() override
    {
        apc::Test::SetUp();
        apc::install();
    }

    // Makes floor and cpl_logo directories with content first, so the loop skips them and the
    // reset has to remove whole trees. Files that the installation already placed keep their
    // content.
    static void fill_mnt()
    {
        sandbox::shell("mkdir -p /mnt/floor/f1 /mnt/cpl_logo && touch /mnt/floor/f1/plan /mnt/cpl_logo/logo.png");
        for (const char *f : kResetFiles)
            if (!exists(f))
                write_file(f, "x");
        for (const char *f : kKeptFiles)
            if (!exists(f))
                write_file(f, "x");
    }

    static void expect_reset_files_gone()
    {
        for (const char *f : kResetFiles)
            EXPECT_FALSE(exists(f)) << f;
        for (const char *f : kKeptFiles)
            EXPECT_TRUE(exists(f)) << f;
    }
};

TEST_F(FactoryReset, StopsTheControllerRemovesItsDataAndResetsTheLog)
{
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    fill_mnt();
    // Drops the calls made while the controller was started, so that the count of four below
    // covers the reset alone.
    simhost::clear_log_calls();

    EXPECT_EQ(sal_korvo_restore_defaults(), 0u);

    EXPECT_FALSE(sandbox::ps_shows("./ac"));
    // The reset leaves the device in the agent role, with wtp running in place of ac.
    EXPECT_TRUE(sandbox::ps_shows("./wtp"));
    expect_reset_files_gone();
    const auto &calls = simhost::log_calls();
    // Stops the test here on a wrong count, before the entries are read by index.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].service, simhost::LogService::TargetSet);
    EXPECT_EQ(calls[0].arg, 2u);
    const sal_log_target_t &rec = calls[0].record;
    EXPECT_EQ(rec.word0, 0u);
    EXPECT_EQ(rec.word1, 0u);
    EXPECT_EQ(rec.text[0], '\0');
    EXPECT_EQ(rec.word2, 0u);
    EXPECT_EQ(rec.word3, 16u);
    EXPECT_EQ(calls[1].service, simhost::LogService::ConfigCreate);
    EXPECT_EQ(calls[2].service, simhost::LogService::DaemonRestart);
    EXPECT_EQ(calls[2].arg, 0u);
    EXPECT_EQ(calls[3].service, simhost::LogService::FileClear);
    EXPECT_EQ(calls[3].arg, 2u);

    // The next installation puts the certificates back.
    apc::install();
    EXPECT_EQ(read_file("/mnt/currentAC.pem"), read_file("/etc/ac/defaultAC.pem"));
}

TEST_F(FactoryReset, ControllerThatDoesNotStopKeepsItsDataAndTheStopFailureIsReturned)
{
    // Ten minutes, set before the controller starts, so that the stop gives up while ac is still
    // running.
    sandbox::set("ac", "term_delay_ms", "600000");
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    fill_mnt();
    simhost::clear_log_calls();

    EXPECT_EQ(sal_korvo_restore_defaults(), static_cast<uint32_t>(-1));

    EXPECT_TRUE(sandbox::ps_shows("./ac"));
    // Stopping comes first in the reset, and its failure ends everything: no file is removed, no
    // log service is called and wtp is not started.
    for (const char *f : kResetFiles)
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_TRUE(simhost::log_calls().empty());
    EXPECT_FALSE(sandbox::ps_shows("./wtp"));
}

struct FailingService {
    const char *name;
    simhost::LogService service;
    // The services are called in the order of the table, so a failure in the third row means three
    // calls and none to file clear.
    size_t calls; // made, the failing one included
};

const FailingService kFailingServices[] = {
    {"target set", simhost::LogService::TargetSet, 1},
    {"config create", simhost::LogService::ConfigCreate, 2},
    {"daemon restart", simhost::LogService::DaemonRestart, 3},
    {"file clear", simhost::LogService::FileClear, 4},
};

class FactoryResetFailing : public FactoryReset, public ::testing::WithParamInterface<FailingService> {};

TEST_P(FactoryResetFailing, FirstFailingLogServiceEndsItAfterTheFilesAreGone)
{
    const FailingService &f = GetParam();
    simhost::reset();
    fill_mnt();
    // Each row gets its own code, 63 for the daemon restart, so the result shows that the failing
    // service's code is passed on unchanged.
    simhost::fail_log_service(f.service, 60 + static_cast<uint32_t>(f.calls));

    EXPECT_EQ(sal_korvo_restore_defaults(), 60 + f.calls);

    expect_reset_files_gone();
    EXPECT_EQ(simhost::log_calls().size(), f.calls);
    EXPECT_EQ(simhost::log_calls().back().service, f.service);
    // A failing log service does not keep wtp from running afterwards.
    EXPECT_TRUE(sandbox::ps_shows("./wtp"));
}

INSTANTIATE_TEST_SUITE_P(, FactoryResetFailing, ::testing::ValuesIn(kFailingServices), RowName());

} // namespace
