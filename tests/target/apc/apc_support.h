// What the access-point suites share: installing both daemons, the packet-to-CPU requests
// the library sent, and the command lines the daemons are started with.
#ifndef TESTS_APC_SUPPORT_H
#define TESTS_APC_SUPPORT_H

#include <string>
#include <vector>

#include "custom/sal.h"
#include "fixture.h"
#include "pkt_to_cpu.h"
#include "sandbox.h"

namespace apc {

constexpr int kStartWait = CUSTOM_APC_START_WAIT;
constexpr int kStopWait = CUSTOM_APC_STOP_WAIT;

// A factory-fresh host and sandbox for every test, also when a suite is run by hand and its
// tests share one sandbox.
class Test : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(sandbox::fresh());
    }
};

inline void install()
{
    ASSERT_EQ(sal_apc_wtp_init(), 0u);
    ASSERT_EQ(sal_apc_ac_init(), 0u);
}

// The values of the packet-to-CPU requests, in order.
inline std::vector<uint32_t> pkt_to_cpu_requests()
{
    std::vector<uint32_t> values;
    for (const auto &r : simhost::driver_log())
        if (r.code == 1029)
            values.push_back(r.req().value);
    return values;
}

inline std::string controller_line(int debug)
{
    return "cd /tmp; ./ac --max_wtp 50 --img_dir /tmp/apfw/ --db /tmp/apConfig.db --cert_dir /mnt/ --no_swh " +
           std::to_string(1 - debug) + " --dlog " + std::to_string(debug) + " --wtp_dlog " + std::to_string(debug) +
           " --stats_int 120 --stats_poll_int 10 --wtp_packet_delay 2000--wtp_trans_int 15 --trans_int 10"
           " --max_trans 3 --timeout 90 --echo_int 10 --conceal_ap_reboot " +
           std::to_string(1 - debug);
}

// The words a shell makes of a daemon's line after "cd /tmp; ".
inline std::vector<std::string> words_after_cd(const std::string &line)
{
    std::vector<std::string> words;
    size_t pos = line.find("; ") + 2;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        words.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

inline size_t starts(const std::string &tool) { return sandbox::invocations(tool).size(); }

} // namespace apc

#endif
