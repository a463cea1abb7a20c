// The switch-like tree inside the sandbox: tools, factory files, console, processes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <linux/magic.h>

#include "sandbox.h"

using namespace sandbox;

namespace {

// Follows every symbolic link to the final file; a path that does not exist gives "", so callers
// see a failed comparison and not an error.
std::string resolved(const std::string &path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? buf : "";
}

// A path that cannot be examined counts as not tmpfs, so a missing directory fails the tests too.
bool is_tmpfs(const char *path)
{
    struct statfs fs;
    return statfs(path, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

using SandboxProcesses = SandboxTest;

} // namespace

// First: it checks the sandbox as the launcher made it.
TEST(SandboxTree, SwitchPathsAreFreshTmpfs)
{
    for (const char *dir : {"/tmp", "/mnt", "/var/run"})
        EXPECT_TRUE(is_tmpfs(dir)) << dir;
    std::string listing;
    // With two directories ls prints a heading for each, sorted by name, so /mnt comes first
    // although /tmp is named first. -A makes a leftover dot file show up as well.
    ASSERT_EQ(shell("ls -A /tmp /mnt", &listing), 0);
    EXPECT_EQ(listing, "/mnt:\n\n/tmp:\n");
    // A single directory gets no heading, so the listing is just its one entry.
    ASSERT_EQ(shell("ls -A /var/run", &listing), 0);
    EXPECT_EQ(listing, "simtools\n");
}

TEST(SandboxTree, BinHoldsBusyboxToolsAndTheStandIns)
{
    // The resolved path must end in "/busybox", which is 8 characters: for "/bin/busybox", 12
    // long, rfind gives 4 = 12 - 8. A missing tool resolves to "", where rfind gives npos but 0 -
    // 8 wraps to npos - 7, so it fails.
    for (const char *tool : {"sh", "ps", "killall", "kill", "cp", "mkdir", "rm", "mv", "ln", "ls",
                             "cat", "echo", "sleep", "touch", "tar", "gzip", "md5sum"})
        EXPECT_EQ(resolved(std::string("/bin/") + tool).rfind("/busybox"),
                  resolved(std::string("/bin/") + tool).size() - 8)
            << tool;
    for (const char *tool : {"ac", "wtp", "wum", "apc", "apcd", "ts", "apheader", "AddKorvoLog",
                             "polld", "migrationtimer", "apmanagertimer"}) {
        struct stat st;
        EXPECT_TRUE(stat((std::string("/bin/") + tool).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                    (st.st_mode & S_IXUSR))
            << tool;
    }
    std::string version;
    EXPECT_EQ(run({"openssl", "version"}, &version), 0);
    EXPECT_EQ(version.rfind("OpenSSL", 0), 0u) << version;
}

TEST(SandboxTree, FactoryFilesFormOneSmallPki)
{
    for (const char *f : {"/etc/ac/defaultAC.pem", "/etc/ac/defaultACKey.pem", "/etc/ac/defaultRoot.pem",
                          "/etc/ac/defaultWTPKey.pem", "/etc/ac/newWTP.pem", "/etc/ac/X509v3_CAPWAP.cnf",
                          "/etc/ac/statistic.db", "/etc/wtp/defaultWTP.pem", "/etc/wtp/defaultWTPRoot.pem",
                          "/etc/wtp/defaultWTPKey.pem"})
        EXPECT_FALSE(read_file(f).empty()) << f;
    // The eight-byte PNG signature; a missing or short file yields a shorter string and fails the
    // comparison.
    EXPECT_EQ(read_file("/home/web/js/ovt-logo.png").substr(0, 8), "\x89PNG\r\n\x1a\n");

    // The root signs both leaves; each key belongs to its certificate.
    EXPECT_EQ(run({"openssl", "verify", "-CAfile", "/etc/ac/defaultRoot.pem", "/etc/ac/defaultAC.pem",
                   "/etc/ac/newWTP.pem"}), 0);
    EXPECT_EQ(run({"openssl", "verify", "-CAfile", "/etc/wtp/defaultWTPRoot.pem", "/etc/wtp/defaultWTP.pem"}), 0);
    struct Pair {
        const char *cert, *key;
    };
    for (Pair p : {Pair{"/etc/ac/defaultAC.pem", "/etc/ac/defaultACKey.pem"},
                   Pair{"/etc/ac/newWTP.pem", "/etc/ac/defaultWTPKey.pem"},
                   Pair{"/etc/wtp/defaultWTP.pem", "/etc/wtp/defaultWTPKey.pem"}}) {
        std::string from_cert, from_key;
        // Both commands print the public key in the same PEM form, so a certificate and its key
        // match exactly when the two texts are equal.
        EXPECT_EQ(run({"openssl", "x509", "-noout", "-pubkey", "-in", p.cert}, &from_cert), 0) << p.cert;
        EXPECT_EQ(run({"openssl", "pkey", "-pubout", "-in", p.key}, &from_key), 0) << p.key;
        EXPECT_EQ(from_cert, from_key) << p.cert;
    }
    std::string dates;
    ASSERT_EQ(run({"openssl", "x509", "-noout", "-dates", "-in", "/etc/ac/defaultAC.pem"}, &dates), 0);
    EXPECT_EQ(dates.rfind("notBefore=", 0), 0u) << dates;
}

TEST(SandboxTree, ConsoleIsAFileTestsCanRead)
{
    struct stat st;
    ASSERT_EQ(stat("/dev/ttyS0", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The redirection truncates a regular file, so text written to the console earlier does not
    // disturb the exact comparison.
    ASSERT_EQ(shell("echo abc.bin > /dev/ttyS0"), 0);
    EXPECT_EQ(console(), "abc.bin\n");
    EXPECT_TRUE(is_tmpfs("/dev/shm"));
}

TEST_F(SandboxProcesses, PsListsOnlySandboxProcessesWithFullCommandLines)
{
    // The last argument holds a space but is one argument; ps joins arguments with spaces, hence
    // the unquoted text expected below. The pid file is read only if the start succeeded.
    long pid = run({"/bin/polld", "--with", "several words"}) == 0 ? pid_in("/var/run/polld.pid") : -1;
    ASSERT_GT(pid, 0);
    std::vector<std::string> lines = ps();
    // Guards the indexing of lines[0] and lines[1] below.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("COMMAND"), std::string::npos);
    EXPECT_NE(lines[1].find("1 root     sandbox-init"), std::string::npos) << lines[1];
    EXPECT_TRUE(ps_shows(std::to_string(pid) + " root     /bin/polld --with several words"));
    // PID 1, this suite, polld, ps and the header: nothing of the machine.
    EXPECT_LE(lines.size(), 6u);
    kill(static_cast<pid_t>(pid), SIGTERM);
}

TEST_F(SandboxProcesses, InitReapsOrphans)
{
    long pid = start_daemon("polld"); // its parent has exited: PID 1 is its parent now
    // Must hold before the kill below: pid 0 would signal this suite's own process group, and -1
    // every process it may signal.
    ASSERT_GT(pid, 0);
    // In the stat file the state and the parent's pid follow the parenthesised name, so this
    // matches a sleeping process whose parent is 1.
    EXPECT_NE(read_file("/proc/" + std::to_string(pid) + "/stat").find(") S 1 "), std::string::npos);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // A killed process keeps its /proc entry as a zombie until its parent waits for it, so the
    // entry vanishing shows that init reaped it.
    EXPECT_TRUE(eventually([&] { return !exists("/proc/" + std::to_string(pid)); }));
}

TEST(SandboxSupport, FreshEndsTheStandInsAndEmptiesTheSwitchPaths)
{
    // Leaves something of each kind to clear: nested directories, a hidden file, a running ac and
    // console text. Starting ac from /tmp gives it the command line "./ac" that is looked for
    // afterwards.
    ASSERT_EQ(shell("mkdir -p /tmp/apfw/d /mnt/wtp_cert && touch /tmp/.hidden /tmp/apfw/d/f /mnt/wtp_cert/c.pem"
                    " && cp /bin/ac /tmp/ && (cd /tmp; ./ac) && echo x > /dev/ttyS0"), 0);
    long timer = start_timer(Timer::Migration);
    ASSERT_GT(timer, 0);
    set("wum", "wtpflag", "3\n");

    ASSERT_TRUE(fresh());
    EXPECT_FALSE(alive(timer));
    EXPECT_FALSE(ps_shows("./ac"));
    std::string listing;
    // The first ls prints three headed, empty directories; the second adds the bare "simtools",
    // showing that no pid file stayed in /var/run while the directory itself was kept.
    ASSERT_EQ(shell("ls -A /tmp /mnt /var/run/simtools; ls /var/run", &listing), 0);
    EXPECT_EQ(listing, "/mnt:\n\n/tmp:\n\n/var/run/simtools:\nsimtools\n");
    EXPECT_EQ(console(), "");
}
