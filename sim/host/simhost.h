// The simulated host: what tests and the simulator see of it.
//
// It defines every host service that libcustom calls (custom/host.h), records what
// crossed the boundary and can be told to fail a given call.
#ifndef SIMHOST_H
#define SIMHOST_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "custom/host.h"
#include "host_records.h"

namespace simhost {

// Error codes of the host's own services (texts through sys_errStr_ret).
enum HostError : uint32_t {
    E_GENERIC = 1,
    E_DRIVER = 2,          // the driver refused the request
    E_NOT_SUPPORTED = 3,   // no device answers this request code
    E_STORE = 4,           // configuration store failure
    E_INVALID = 5,         // malformed input to a host service
    E_NO_FILE = 6,         // a file service found no such file
    E_IMAGE_HEADER = 46,   // firmware image header cannot be read
};

// Puts the whole host back to factory state: store records, ports, devices, logs and faults.
void reset();

// From now on each record of what crossed the host (driver requests, store accesses, file,
// log, multicast and trap calls, the paged text of a command) keeps about its n latest
// entries only (between n and 2n; the text: 64n bytes), for a session that runs for days;
// 0, the default for tests, keeps everything. A reset keeps the bound.
void set_record_bound(size_t n);

// ---- Ports ----
constexpr uint32_t kDefaultPorts = 56;
void set_port_count(uint32_t n);
uint32_t port_count();
std::string port_name(uint32_t lport);          // "ge1".."geN-8", then "xe1".."xe8"
bool port_from_name(std::string_view name, uint32_t *lport);
// Sets the port's bit in a port mask (word lport / 32, bit lport % 32); a port beyond the
// mask is left out.
void add_port(custom_lpm_t &mask, uint32_t lport);
// The ports of an interface-mode command, as the host hands them to its handler: g_selLpm is
// written here only.
void select_mask(const custom_lpm_t &mask);
void select_ports(const std::vector<uint32_t> &ports);
void select_range(uint32_t first, uint32_t last);
void clear_selection();

// ---- Configuration store ----
struct StoreEvent {
    enum Kind { Open, Close } kind;
    uint32_t id;
    uint32_t result;
};
const std::vector<StoreEvent> &store_log();
void clear_store_log();
void fail_store_open(uint32_t id, uint32_t code);  // code 0 clears
void fail_store_close(uint32_t id, uint32_t code); // code 0 clears
// True when every successful open was closed exactly once and nothing else was closed.
bool store_balanced();
void *store_record(uint32_t id);
size_t store_record_size(uint32_t id);
template <typename T> T &record(uint32_t id) { return *static_cast<T *>(store_record(id)); }
void store_factory(uint32_t id);                  // one record back to factory contents
const char *store_record_name(uint32_t id);       // "PoE", "banner", ...
// The whole store as the bytes of a state file (format version, a CRC-32 per record).
std::string store_image();
struct StoreRestore {
    bool damaged = false;          // the image did not give every record intact
    std::vector<uint32_t> reset;   // records not found intact: back to factory contents
    std::vector<uint32_t> dropped; // intact records of ids that the store does not hold
};
// The records of an image into the store: every intact record is used, also from a
// damaged image; the others go back to factory contents.
StoreRestore store_restore(std::string_view image);

// ---- Driver channel ----
struct DriverRequest {
    uint32_t code;
    std::array<uint8_t, host::kDriverRequestBytes> bytes; // the record as the library sent it
    uint32_t result;
    const drv_req_t &req() const { return *reinterpret_cast<const drv_req_t *>(bytes.data()); }
};
const std::vector<DriverRequest> &driver_log();
void clear_driver_log();
size_t driver_requests_dropped();                 // left out of driver_log for the bound since its clear
void fail_driver(uint32_t code, uint32_t err);    // every request with that code; err 0 clears
// A general fault: return non-zero to refuse the request (e.g. only for one port).
void set_driver_fault(std::function<uint32_t(uint32_t code, const drv_req_t &req)> fault);
// A stand-in driver: answers every request in place of the device models (after the
// faults), e.g. to fill answer fields with chosen values. Null: the models answer again.
void set_driver_stand_in(std::function<uint32_t(uint32_t code, drv_req_t &req)> stand_in);

// A simulated device behind the driver channel.
struct DeviceModel {
    const char *name;
    bool (*claims)(uint32_t code);
    uint32_t (*request)(uint32_t code, drv_req_t *req);
    void (*reset)();
};

// ---- Paged output (xmore_out) ----
const std::string &more_text();                   // everything shown so far
size_t more_calls();
void clear_more();
void more_stop_at(size_t call);                   // the call-th call (1-based) and later answer -1; 0: never
// The simulator's pager: receives each text, answers 0 or -1. Null: capture only.
void set_more_sink(std::function<int(std::string_view text)> sink);

// ---- Standard output of the library (printf, puts) ----
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    std::string text();                           // what was written since construction or the last take
    std::string take();
private:
    int saved_fd_;
    int capture_fd_;
};

// ---- Reset hooks of the units ----
void store_reset();
void driver_reset();
void output_reset();
void ports_reset();

} // namespace simhost

#endif
