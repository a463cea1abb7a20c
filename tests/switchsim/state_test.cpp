// switchsim's state over restarts: the start from the written configuration, what is lost
// without "write memory", the kept store of --keep-store and its damage, files that are not
// what they should be, two simulators on one state directory, a factory reset that meets
// symbolic links; configurations applied from files; writes that fail or are killed, a state
// path that leads under a target path, an upload source larger than its size says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A guard against a hang only: reading gives up after this long without the awaited text.
constexpr int kPatienceMs = 20000;

std::string slurp(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spew(const fs::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class State : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        work_ = fs::path(WORK_DIR) / (std::string("state-") + info->name());
        fs::remove_all(work_); // never follows the links that a test leaves
        fs::create_directories(work_);
        state_ = work_ / "state";
    }

    // switchsim in pipe mode on the input, with the variables of env; `timeout` ends it
    // should it ever block.
    Outcome run(const std::string &input, const std::string &options = "", const std::string &env = "")
    {
        spew(work_ / "input", input);
        std::string cmd = "timeout 60 env " + env + " '" + std::string(SWITCHSIM) + "' --state '" + state_.string() + "' " + options +
                          " < '" + (work_ / "input").string() + "' > '" + (work_ / "out").string() + "' 2> '" +
                          (work_ / "err").string() + "'";
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(work_ / "out"), slurp(work_ / "err")};
    }

    fs::path work_;
    fs::path state_;
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The variables that preload the fault shim (fault_shim.c) with the faults given.
std::string with_faults(const std::string &faults)
{
    const char *asan = getenv("ASAN_OPTIONS"); // the shim comes before the sanitizer's runtime
    return std::string("LD_PRELOAD='") + FAULT_SHIM + "' ASAN_OPTIONS='verify_asan_link_order=0:" +
           (asan != nullptr ? asan : "") + "' " + faults;
}

// The entries of a directory whose names begin with a dot.
std::vector<std::string> hidden_in(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] == '.')
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

size_t count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const char kLost[] = "not saved with \"write memory\"; they are lost";

TEST_F(State, RestartBringsBackWhatWasWrittenOnly)
{
    Outcome first = run("configure\nbanner motd written\nend\nwrite memory\n"
                        "configure\npoe power-budget 300\nend\n");
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_FALSE(has(first.err, kLost)) << first.err; // a script is not told; a terminal is
    EXPECT_EQ(slurp(state_ / "startup-config"), "!\n banner motd \"written\"\n!\nend\n");
    for (const auto &e : fs::directory_iterator(state_)) // no temporary left beside it
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();

    Outcome second = run("show running-config\n");
    EXPECT_TRUE(has(second.out, "banner motd \"written\"")) << second.out;
    EXPECT_FALSE(has(second.out, "power-budget")) << second.out;
    EXPECT_EQ(second.err, ""); // nothing changed, nothing to say
}

// The start goes through the library's handlers, so the devices follow the saved
// configuration; a line that fails is named with its line number and the rest still applies.
TEST_F(State, StartAppliesTheSavedConfigurationThroughTheHandlers)
{
    fs::create_directories(state_);
    spew(state_ / "startup-config", "!\n banner motd booted\n!\ninterface ge1\n poe state disabled\n"
                                    " poe limit 99\n!\ninterface ge2\n poe priority high\n!\nend\n");
    Outcome r = run("sim show poe\nshow running-config\n", "--demo");
    EXPECT_EQ(r.status, 1) << "a line of the start failed";
    EXPECT_TRUE(has(r.err, "startup-config:6:  poe limit 99\n")) << r.err;
    EXPECT_TRUE(has(r.err, "\n% Value out of range, expected <1-31>.\n")) << r.err;
    EXPECT_EQ(count(r.err, "startup-config:"), 1u) << r.err;
    EXPECT_TRUE(has(r.out, "ge1    Disabled")) << r.out; // the demo's device on a disabled port
    EXPECT_TRUE(has(r.out, "banner motd \"booted\"")) << r.out;
    EXPECT_TRUE(has(r.out, "interface ge2\n poe priority high\n")) << r.out;
    EXPECT_FALSE(has(r.err, kLost)) << r.err;
}

TEST_F(State, FactoryStartForgetsTheWrittenConfiguration)
{
    run("configure\nbanner motd written\nend\nwrite memory\n");
    Outcome r = run("show banner motd\n", "--factory");
    EXPECT_FALSE(has(r.out, "written")) << r.out;
    EXPECT_FALSE(fs::exists(state_ / "startup-config"));
}

// --keep-store: every command saves the store, a restart reads it back. A start without it
// does not read the store, and says so.
TEST_F(State, KeptStoreSurvivesARestartWithoutWrite)
{
    run("configure\nbanner motd kept\nend\n", "--keep-store");
    Outcome r = run("show banner motd\n", "--keep-store");
    EXPECT_TRUE(has(r.out, "kept")) << r.out;
    EXPECT_EQ(r.err, "");
    Outcome plain = run("show banner motd\n");
    EXPECT_FALSE(has(plain.out, "kept")) << plain.out;
    EXPECT_TRUE(has(plain.err, "store is not read")) << plain.err;
}

// A damaged store is kept aside, its intact records are used, each record reset is named
// once, and the next start finds a sound store again.
TEST_F(State, DamagedStoreIsKeptAsideAndItsIntactRecordsUsed)
{
    run("configure\nbanner motd kept\npoe power-budget 300\nend\n", "--keep-store");
    std::string image = slurp(state_ / "store");
    ASSERT_GT(image.size(), 1200u);
    image[1100] ^= 0x40; // inside the PoE record
    spew(state_ / "store", image);

    Outcome r = run("show running-config\n", "--keep-store");
    EXPECT_EQ(r.err, "switchsim: " + (state_ / "store").string() + " is damaged, kept as " +
                         (state_ / "store.damaged.1").string() + "; reset to factory contents: record 33 (PoE)\n");
    EXPECT_EQ(slurp(state_ / "store.damaged.1"), image);
    EXPECT_TRUE(has(r.out, "banner motd \"kept\"")) << r.out;
    EXPECT_FALSE(has(r.out, "power-budget")) << r.out;

    Outcome again = run("show banner motd\n", "--keep-store");
    EXPECT_EQ(again.err, "");
    EXPECT_FALSE(fs::exists(state_ / "store.damaged.2"));
}

// Files in the state directory that are not regular files stop the start with a message;
// none is opened in a way that waits.
TEST_F(State, FilesThatAreNotRegularAreRefused)
{
    fs::create_directories(state_);
    struct Case {
        const char *file;
        const char *options;
        const char *says;
    };
    for (const Case &c : {Case{"store", "--keep-store", "is a FIFO"}, Case{"startup-config", "", "is a FIFO"}}) {
        if (mkfifo((state_ / c.file).c_str(), 0644) != 0) {
            ADD_FAILURE() << "mkfifo " << c.file << ": " << strerror(errno);
            continue;
        }
        Outcome r = run("show banner motd\n", c.options);
        EXPECT_EQ(r.status, 2) << c.file << r.err;
        EXPECT_TRUE(has(r.err, (state_ / c.file).string() + " " + c.says)) << r.err;
        fs::remove(state_ / c.file);
    }
    fs::create_symlink(work_ / "elsewhere", state_ / "startup-config");
    Outcome r = run("show banner motd\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "is a symbolic link, not a regular file")) << r.err;
}

TEST_F(State, UnreadableStoreIsRefusedAndKept)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file without read permission";
    run("configure\nbanner motd kept\nend\n", "--keep-store --no-sandbox");
    std::string image = slurp(state_ / "store");
    fs::permissions(state_ / "store", fs::perms::none);
    Outcome r = run("show banner motd\n", "--keep-store --no-sandbox");
    fs::permissions(state_ / "store", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "store: Permission denied")) << r.err;
    EXPECT_EQ(slurp(state_ / "store"), image);
}

// A simulator running with its input still open.
class Running {
public:
    Running(const fs::path &state)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            execl(SWITCHSIM, SWITCHSIM, "--state", state.c_str(), (char *)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Running()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(in_);
        close(out_);
    }

    pid_t pid() const { return pid_; }

    // Runs a line and waits for its echo, the sign that the simulator is up.
    void echo(const std::string &line)
    {
        std::string text = line + "\n";
        ASSERT_EQ(write(in_, text.data(), text.size()), (ssize_t)text.size());
        std::string seen;
        while (seen.find("# " + text) == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            char buf[4096];
            ssize_t n = poll(&p, 1, kPatienceMs) > 0 ? read(out_, buf, sizeof buf) : 0;
            ASSERT_GT(n, 0) << "no echo of \"" << line << "\" in:\n" << seen;
            seen.append(buf, static_cast<size_t>(n));
        }
    }

    // Closes its input, which ends the session; its exit status.
    int finish()
    {
        close(in_);
        in_ = -1;
        int status = 0;
        pid_t pid = std::exchange(pid_, -1);
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

TEST_F(State, SecondSimulatorOnTheSameDirectoryIsRefused)
{
    Running first(state_);
    first.echo("show banner motd");
    Outcome second = run("configure\nbanner motd mine\nend\nwrite memory\n");
    EXPECT_EQ(second.status, 2);
    EXPECT_TRUE(has(second.err, "is in use by switchsim pid " + std::to_string(first.pid()) + ";")) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(run("show banner motd\n").status, 0);
}

// A flash that is a symbolic link is left alone, and so are the files it leads to; a link
// inside the flash goes, the files it leads to stay.
TEST_F(State, FactoryResetNeverFollowsALink)
{
    fs::path outside = work_ / "outside";
    fs::create_directories(outside);
    spew(outside / "keep", "mine");
    fs::create_directories(state_);
    fs::create_directory_symlink(outside, state_ / "flash");

    Outcome reset = run("sim factory-reset\n");
    EXPECT_EQ(reset.status, 1);
    EXPECT_TRUE(has(reset.out, "% " + (state_ / "flash").string() + " is a symbolic link (to " + outside.string() +
                                   "): factory reset does not follow it out of the state directory; nothing was reset"))
        << reset.out;
    EXPECT_EQ(run("", "--factory").status, 2);
    EXPECT_EQ(slurp(outside / "keep"), "mine");

    fs::remove(state_ / "flash");
    fs::create_directories(state_ / "flash" / "sub");
    fs::create_directory_symlink(outside, state_ / "flash" / "sub" / "link");
    spew(state_ / "flash" / "file", "switch's");
    Outcome again = run("sim factory-reset\n");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_TRUE(fs::is_empty(state_ / "flash"));
    EXPECT_EQ(slurp(outside / "keep"), "mine");
}

// Each way of applying a configuration: a line that the library refuses with a message (and
// a result of 0) fails as a refused line does, a NUL byte is named, the lines after them
// still apply, and the status says that lines failed. Thousands of them too.
TEST_F(State, ConfigurationLinesThatPrintOrHoldANulByteFail)
{
    constexpr int kFailing = 3000;
    std::string config = "!\n banner motd \"" + std::string(300, 'x') + "\"\n poe power-budget 300\n"
                         " banner motd \"a" + std::string(1, '\0') + "b\"\ninterface xe1\n poe limit 12\n"
                         "interface ge2\n poe priority high\n";
    for (int i = 0; i < kFailing; ++i)
        config += " poe limt " + std::to_string(i) + "\n";
    config += "interface ge3\n poe limit 9\n";
    fs::path file = work_ / "apply.cfg";
    struct Way {
        const char *name;
        std::function<Outcome()> apply;
        std::function<std::string(const Outcome &)> report;
        std::string origin;
    };
    auto out = [](const Outcome &o) { return o.out; };
    auto err = [](const Outcome &o) { return o.err; };
    const std::string show = "show running-config\n";
    const Way ways[] = {
        {"-f", [&] { return run(show, "-f '" + file.string() + "'"); }, out, file.string()},
        {"copy FILE", [&] { return run("copy " + file.string() + " running-config\n" + show); }, out, file.string()},
        {"boot", [&] { return run(show); }, err, "switchsim: " + (state_ / "startup-config").string()},
        {"copy startup-config", [&] { return run("copy startup-config running-config\n" + show); }, out,
         "startup-config"},
    };
    // Given to each way first alone: the lines that only print fail it too.
    const std::string printing = "interface xe1\n poe limit 12\n";
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        for (const std::string &text : {printing, config}) {
            fs::remove_all(state_);
            fs::create_directories(state_);
            spew(w.origin == file.string() ? file : state_ / "startup-config", text);
            EXPECT_EQ(w.apply().status, 1);
        }
        Outcome r = w.apply();
        std::string report = w.report(r);
        EXPECT_TRUE(has(report, w.origin + ":2:  banner motd \"xxx")) << report.substr(0, 2000);
        EXPECT_TRUE(has(report, w.origin + ":4:  banner motd \"a^@b\"\n% The line holds a NUL byte.\n"));
        EXPECT_TRUE(has(report, w.origin + ":6:  poe limit 12\n"));
        EXPECT_EQ(count(report, "% Unknown command."), static_cast<size_t>(kFailing));
        EXPECT_TRUE(has(report, w.origin + ":" + std::to_string(8 + kFailing) + ":  poe limt " +
                                    std::to_string(kFailing - 1) + "\n"));
        EXPECT_EQ(count(report, w.origin + ":"), 3u + kFailing) << "the lines that applied are not named";
        EXPECT_TRUE(has(r.out, " poe power-budget 300\n")) << r.out.substr(0, 2000);
        EXPECT_TRUE(has(r.out, "interface ge2\n poe priority high\n!\ninterface ge3\n poe limit 9\n"));
    }
}

// A write whose directory cannot be synced is not reported done: the rename may not survive
// a crash.
TEST_F(State, WriteFailsWhenTheDirectoryCannotBeSynced)
{
    Outcome w = run("configure\nbanner motd written\nend\nwrite memory\n", "", with_faults("SHIM_DIR_FSYNC_ERRNO=5"));
    EXPECT_EQ(w.status, 1);
    EXPECT_TRUE(has(w.out, "% Cannot write " + (state_ / "startup-config").string() +
                               ": the directory could not be synced: Input/output error.\n"))
        << w.out << w.err;
    EXPECT_FALSE(has(w.out, "[OK]")) << w.out;

    Outcome kept = run("configure\nbanner motd kept\nend\n", "--keep-store", with_faults("SHIM_DIR_FSYNC_ERRNO=5"));
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(count(kept.out, "% Cannot save the configuration store in " + state_.string() + ".\n"), 3u) << kept.out;
}

// A write killed between its temporary and the rename leaves the temporary; the next start
// that holds the lock removes such leftovers (a link among them as a link), nothing else.
TEST_F(State, TemporariesOfAKilledWriteGoAtTheNextStart)
{
    fs::create_directories(state_);
    EXPECT_NE(run("write memory\n", "", with_faults("SHIM_KILL_AT_FSYNC=1")).status, 0);
    std::vector<std::string> left = hidden_in(state_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".startup-config.", 0), 0u) << left[0];
    spew(work_ / "outside", "mine");
    fs::create_symlink(work_ / "outside", state_ / ".history.Ab1234");
    spew(state_ / ".history.notmine", "kept");
    spew(state_ / "notes", "kept");

    EXPECT_NE(run("show banner motd\n", "--keep-store", with_faults("SHIM_KILL_AT_FSYNC=1")).status, 0);
    left = hidden_in(state_);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], ".history.notmine");
    EXPECT_EQ(left[1].rfind(".store.", 0), 0u) << left[1];

    Outcome r = run("show banner motd\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(hidden_in(state_), std::vector<std::string>{".history.notmine"});
    EXPECT_EQ(slurp(state_ / "notes"), "kept");
    EXPECT_EQ(slurp(work_ / "outside"), "mine");
}

// Over a long session the host keeps only the latest driver requests, and says so.
TEST_F(State, LongSessionKeepsTheLatestDriverRequests)
{
    std::string input;
    for (int i = 0; i < 100; ++i)
        input += "show poe\n";
    Outcome r = run(input + "sim show driver-requests | include earlier\nsim show driver-requests | count\n"
                            "show poe\nsim show driver-requests | count\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, "| include earlier\n(")) << r.out.substr(r.out.size() - 300);
    EXPECT_TRUE(has(r.out, " earlier requests not kept)\nswitch# sim show driver-requests | count\nCount: 1 line\n"))
        << "listed and forgotten";
    size_t last = r.out.rfind("Count: ");
    ASSERT_NE(last, std::string::npos);
    size_t one = std::stoul(r.out.substr(last + 7));
    EXPECT_GT(one, 0u);
    EXPECT_LT(one, 1000u) << "the requests of one command";
}

// An upload source is read within the room left in /tmp whatever its size says: a file of
// /proc has size 0 to stat and may give far more.
TEST_F(State, UploadSourceIsReadWithinTheRoomWhateverItsSizeSays)
{
    if (access("/proc/self/pagemap", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/pagemap to read";
    Outcome r = run("sim call apfw upload /proc/self/pagemap fw.bin\nsim call apfw list\n", "",
                    with_faults("SHIM_TMP_ROOM=1048576"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "\n% /proc/self/pagemap is larger than the room left in /tmp.\n")) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "\n0 image(s)\n")) << r.out;
}

// The paths that the sandbox replaces cannot hold the state, whatever way leads there; the
// refusal comes before anything is made.
TEST_F(State, StateUnderATargetPathIsRefusedWhereverItsPathLeads)
{
    const std::string tag = "switchsim-state-" + std::to_string(getpid()); // no other program's
    fs::create_directory_symlink("/tmp", work_ / "to-tmp");
    for (const fs::path &dir : {fs::path("//tmp/" + tag), fs::path("/tmp/../tmp/" + tag), work_ / "to-tmp" / tag,
                                work_ / "new" / ".." / "to-tmp" / tag}) {
        state_ = dir;
        Outcome r = run("show banner motd\n");
        EXPECT_EQ(r.status, 2) << dir;
        EXPECT_TRUE(has(r.err, "lies under a path that the sandbox replaces")) << r.err;
        EXPECT_FALSE(fs::exists("/tmp/" + tag)) << dir;
        fs::remove_all("/tmp/" + tag); // this test's own, should the refusal fail
    }
    EXPECT_FALSE(fs::exists(work_ / "new"));
}

} // namespace
