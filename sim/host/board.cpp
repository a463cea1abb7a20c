// Board devices, information stores, MAC text, port lists and firmware partitions.
#include "board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace simhost {
namespace {

// Simulates a board: driver requests for LEDs, flags, the reset button and smi registers, two
// key-value information stores, MAC and port list text, and two firmware partitions. The state
// sits in two function-local objects: devices(), which request() changes and devices_reset()
// clears, and services(), which board_reset() puts back to factory values. The extern "C"
// functions at the end work on services() and return the code planted by the matching fail_
// function, if there is one. The simhost functions before them let C++ code inspect and change the
// same state.
struct Devices {
    Board board;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> smi;
};

Devices &devices()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static Devices d;
    return d;
}

using KeyValues = std::map<std::string, std::string, std::less<>>;
using SetLog = std::vector<std::pair<std::string, std::string>>;

struct InfoStore {
    KeyValues values;
    // The pairs in call order, including those that failSet kept out of values.
    SetLog log;
    // While not 0, info_set returns this for each set with non-null arguments; it stays until
    // changed or until board_reset().
    uint32_t failSet = 0;
};

struct Partition {
    ImageHeader header;
    uint32_t failCode = 0;
};

struct Services {
    InfoStore boardInfo;
    InfoStore systemInfo;
    uint32_t failStr2Mac = 0;
    uint32_t failMac2Str = 0;
    MacTextStyle macStyle;
    uint32_t failPortlist = 0;
    std::array<Partition, 2> partitions;
    uint32_t selected = 0;
    uint32_t failSelection = 0;
};

// What is not set here keeps its default: no planted failures, empty logs and partition 0
// selected.
Services factory_services()
{
    Services s;
    s.boardInfo.values.emplace("ethaddr", kFactoryMac);
    s.systemInfo.values.emplace("sn", kFactorySerial);
    s.partitions[0].header = {1, 1766361600, 14680064, "2.1.0.15"}; // 2025-12-22 00:00:00
    s.partitions[1].header = {1, 1761955200, 14417920, "2.0.3.7"};  // 2025-11-01 00:00:00
    return s;
}

Services &services()
{
    static Services s = factory_services();
    return s;
}

// ---- Driver requests ----

constexpr uint32_t kBoardCodes[] = {
    DRV_CUSTOM_PORT_FLAG_SET, DRV_CUSTOM_GLOBAL_FLAG_SET, DRV_SYS_LED_TESTMODE_SET, DRV_SYS_LED_MODE_SET,
    DRV_CPU_RATE_LIMIT_SET,   DRV_CUSTOM_PORT_FLAG_GET,   DRV_CUSTOM_GLOBAL_FLAG_GET, DRV_SYS_LED_MODE_GET,
    DRV_PORT_LED_MODE_SET,    DRV_RSTBTN_FUNC_SET,        DRV_RSTBTN_STATUS_GET,    DRV_SMI_WRITE,
    DRV_SMI_READ,
};

// kBoardCodes and the switch in request() have to agree: a code listed only in the table would be
// claimed and then answered with E_NOT_SUPPORTED.
bool claims(uint32_t code)
{
    for (uint32_t c : kBoardCodes)
        if (c == code)
            return true;
    return false;
}

uint32_t example_port_request(uint32_t code, drv_req_t *req)
{
    // Ports count from 0, so port_count() itself is already out of range. The test must come
    // before the port is used as an index.
    if (req->port >= port_count())
        return E_INVALID;
    uint32_t &flag = devices().board.examplePort[req->port];
    if (code == DRV_CUSTOM_PORT_FLAG_SET)
        flag = req->value;
    else
        req->value = flag;
    return 0;
}

uint32_t request(uint32_t code, drv_req_t *req)
{
    Devices &d = devices();
    Board &b = d.board;
    switch (code) {
    case DRV_CUSTOM_PORT_FLAG_SET:
    case DRV_CUSTOM_PORT_FLAG_GET: return example_port_request(code, req);
    case DRV_CUSTOM_GLOBAL_FLAG_SET: b.exampleGlobal = req->value; return 0;
    case DRV_CUSTOM_GLOBAL_FLAG_GET: req->value = b.exampleGlobal; return 0;
    case DRV_SYS_LED_TESTMODE_SET: b.sysLedTestMode = req->ledTestMode; return 0;
    case DRV_SYS_LED_MODE_SET: b.sysLedMode = req->ledMode; return 0;
    case DRV_SYS_LED_MODE_GET: req->ledMode = b.sysLedMode; return 0;
    case DRV_PORT_LED_MODE_SET: b.portLedMode = req->ledMode; return 0;
    case DRV_RSTBTN_FUNC_SET: b.rstBtnFunc = req->rstBtnFunc; return 0;
    // Reports the level given to set_reset_button_level(); the function stored by
    // DRV_RSTBTN_FUNC_SET has no influence on it.
    case DRV_RSTBTN_STATUS_GET: req->rstBtnStatus = b.rstBtnLevel; return 0;
    // Creates the register or overwrites it. The key is the ordered pair, so swapped arguments
    // name a different register.
    case DRV_SMI_WRITE: d.smi[{req->smiArg1, req->smiArg2}] = req->smiData; return 0;
    case DRV_SMI_READ: req->smiData = smi_register(req->smiArg1, req->smiArg2); return 0;
    case DRV_CPU_RATE_LIMIT_SET: b.cpuRateLimit = req->value; return 0;
    default: return E_NOT_SUPPORTED;
    }
}

void devices_reset()
{
    // Assigns into the same object, so a reference from board() stays valid and shows the cleared
    // values. The information stores and partitions are not touched.
    devices() = Devices{};
}

// ---- Information stores ----

std::optional<std::string> lookup(const InfoStore &store, std::string_view key)
{
    // The map's std::less<> lets a string_view be looked up without building a string.
    auto it = store.values.find(key);
    if (it == store.values.end())
        return std::nullopt;
    return it->second;
}

uint32_t info_set(InfoStore &store, const char *key, const char *value)
{
    if (key == nullptr || value == nullptr)
        return E_INVALID;
    // Logged before failSet is looked at, so the log shows attempts that failed as well; calls
    // with a null argument are not logged.
    store.log.emplace_back(key, value);
    if (store.failSet != 0)
        return store.failSet;
    store.values[key] = value;
    return 0;
}

// ---- MAC text ----

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- Port lists ----

bool all_digits(std::string_view text)
{
    // An empty text is not a number, so in "ge1-" the missing end is not completed with the first
    // end's letters.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "ge1-4" or "ge1-ge4": the second end may leave out the first end's letters.
bool parse_range(std::string_view item, uint32_t *first, uint32_t *last)
{
    size_t dash = item.find('-');
    std::string_view from = item.substr(0, dash);
    // A single port is a range whose two ends are equal.
    if (dash == std::string_view::npos)
        return port_from_name(from, first) && port_from_name(from, last);
    std::string to(item.substr(dash + 1));
    if (all_digits(to)) {
        // For "ge1-4" the letters end at index 2, so "ge" is put before "4" and both ends go
        // through port_from_name as full names.
        size_t letters = from.find_first_of("0123456789");
        to.insert(0, from.substr(0, letters == std::string_view::npos ? from.size() : letters));
    }
    // A range that runs backwards, such as "ge4-1", is refused rather than swapped.
    return port_from_name(from, first) && port_from_name(to, last) && *first <= *last;
}

const char kScribble[] = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
// Must match the 32 bytes of the version buffer in sal_sys_fwImageHdrInfo_get, which is
// overwritten whole from this array.
static_assert(sizeof kScribble == 32);

} // namespace

const DeviceModel kBoardModel = {"board", claims, request, devices_reset};

const Board &board() { return devices().board; }
void set_reset_button_level(uint32_t level) { devices().board.rstBtnLevel = level; }

uint32_t smi_register(uint32_t selector1, uint32_t selector2)
{
    // find() rather than [], so that reading an unknown register gives 0 without adding an entry.
    auto it = devices().smi.find({selector1, selector2});
    return it == devices().smi.end() ? 0 : it->second;
}

void set_smi_register(uint32_t selector1, uint32_t selector2, uint32_t data)
{
    devices().smi[{selector1, selector2}] = data;
}

std::optional<std::string> board_info(std::string_view key) { return lookup(services().boardInfo, key); }
std::optional<std::string> system_info(std::string_view key) { return lookup(services().systemInfo, key); }
const std::vector<std::pair<std::string, std::string>> &board_info_log() { return services().boardInfo.log; }
const std::vector<std::pair<std::string, std::string>> &system_info_log() { return services().systemInfo.log; }
void fail_board_info_set(uint32_t code) { services().boardInfo.failSet = code; }
void fail_system_info_set(uint32_t code) { services().systemInfo.failSet = code; }

bool parse_mac(std::string_view text, std::array<uint8_t, 6> &mac)
{
    std::array<uint8_t, 6> bytes{};
    size_t pos = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each group but the first needs a ':' before it; pos moves past it within the test.
        if (i > 0 && (pos >= text.size() || text[pos++] != ':'))
            return false;
        int value = 0;
        size_t digits = 0;
        // Takes one or two digits, so "0:1:a:b:c:d" is valid. A third digit is left over and fails
        // the next ':' test or the check for the end of the text.
        for (; digits < 2 && pos < text.size() && hex_digit(text[pos]) >= 0; ++digits)
            value = value * 16 + hex_digit(text[pos++]);
        if (digits == 0)
            return false;
        bytes[i] = static_cast<uint8_t>(value);
    }
    if (pos != text.size())
        return false;
    // Written only once the whole text has been accepted; on failure the caller's array is
    // unchanged.
    mac = bytes;
    return true;
}

std::string format_mac(const std::array<uint8_t, 6> &mac, MacTextStyle style)
{
    std::string text;
    for (size_t i = 0; i < mac.size(); ++i) {
        char pair[3];
        // Two digits with a leading zero: 10 becomes "0a" or "0A", and pair holds them with the
        // terminator.
        snprintf(pair, sizeof pair, style.upperCase ? "%02X" : "%02x", mac[i]);
        if (i > 0)
            text += style.separator;
        text += pair;
    }
    return text;
}

void fail_str2mac(uint32_t code) { services().failStr2Mac = code; }
void fail_mac2str(uint32_t code) { services().failMac2Str = code; }
void set_mac_text_style(MacTextStyle style) { services().macStyle = style; }

bool parse_portlist(std::string_view word, custom_lpm_t &mask)
{
    custom_lpm_t bits{};
    // An empty word skips the loop and gives an empty mask with success; cmd_util_portlist_get
    // relies on this for an absent argument.
    while (!word.empty()) {
        size_t comma = word.find(',');
        std::string_view item = word.substr(0, comma);
        // "ge1,ge3-5" leaves "ge3-5" for the next round. After a trailing comma nothing is left
        // and the loop ends.
        word = comma == std::string_view::npos ? std::string_view() : word.substr(comma + 1);
        uint32_t first = 0;
        uint32_t last = 0;
        if (!parse_range(item, &first, &last))
            return false;
        // Both ends belong to the range: "ge3-5" adds three ports.
        for (uint32_t p = first; p <= last; ++p)
            add_port(bits, p);
    }
    mask = bits;
    return true;
}

void fail_portlist(uint32_t code) { services().failPortlist = code; }

// at() throws std::out_of_range for a partition other than 0 and 1, whereas
// sal_sys_fwImageHdrInfo_get answers E_INVALID.
void set_partition(uint32_t n, const ImageHeader &header) { services().partitions.at(n).header = header; }
void fail_partition(uint32_t n, uint32_t code) { services().partitions.at(n).failCode = code; }
void set_selected_partition(uint32_t n) { services().selected = n; }
void fail_selection(uint32_t code) { services().failSelection = code; }
uint32_t selected_partition() { return services().selected; }
const ImageHeader &partition(uint32_t n) { return services().partitions.at(n).header; }

void board_reset()
{
    // Also drops logs, planted failures and the MAC text style. Devices are left alone;
    // devices_reset() clears those.
    services() = factory_services();
}

} // namespace simhost

using namespace simhost;

extern "C" uint32_t sal_sys_bdinfoVar_set(const char *key, const char *value)
{
    return info_set(services().boardInfo, key, value);
}

extern "C" uint32_t sal_sys_sysinfoVar_set(const char *key, const char *value)
{
    return info_set(services().systemInfo, key, value);
}

extern "C" uint32_t sys_util_str2Mac(const char *text, uint8_t mac[6])
{
    // A planted failure wins over the argument checks, so it is returned even for null pointers.
    if (services().failStr2Mac != 0)
        return services().failStr2Mac;
    std::array<uint8_t, 6> bytes{};
    if (text == nullptr || mac == nullptr || !parse_mac(text, bytes))
        return E_INVALID;
    memcpy(mac, bytes.data(), bytes.size());
    return 0;
}

extern "C" uint32_t sys_util_mac2Str(const uint8_t mac[6], char *text)
{
    if (services().failMac2Str != 0)
        return services().failMac2Str;
    if (mac == nullptr || text == nullptr)
        return E_INVALID;
    std::array<uint8_t, 6> bytes{};
    memcpy(bytes.data(), mac, bytes.size());
    std::string s = format_mac(bytes, services().macStyle);
    // No length is passed in, so the caller must provide the room: with a one-character separator
    // that is 12 digits, 5 separators and the terminator, 18 bytes.
    memcpy(text, s.c_str(), s.size() + 1);
    return 0;
}

extern "C" uint32_t cmd_util_portlist_get(uint32_t argc, char **argv, uint32_t first, custom_lpm_t *mask)
{
    if (mask == nullptr)
        return E_INVALID;
    // Here the null check comes first, unlike in sys_util_str2Mac: a null mask gives E_INVALID
    // even with a failure planted.
    if (services().failPortlist != 0)
        return services().failPortlist;
    // A missing or null argument counts as an empty word, so the call succeeds with an empty mask.
    const char *word = argv != nullptr && first < argc && argv[first] != nullptr ? argv[first] : "";
    custom_lpm_t bits{};
    if (!parse_portlist(word, bits))
        return E_INVALID;
    *mask = bits;
    return 0;
}

extern "C" uint32_t sal_sys_dualImageCurrSel_get(uint32_t *partition)
{
    if (partition == nullptr)
        return E_INVALID;
    if (services().failSelection != 0)
        return services().failSelection;
    *partition = services().selected;
    return 0;
}

extern "C" uint32_t sal_sys_fwImageHdrInfo_get(uint32_t n, uint32_t *header, uint32_t *created, uint32_t *size,
                                               char version[32])
{
    // n is unsigned, so this leaves just 0 and 1, the valid indexes of partitions.
    if (n > 1 || header == nullptr || created == nullptr || size == nullptr || version == nullptr)
        return E_INVALID;
    const Partition &p = services().partitions[n];
    // On a planted failure header, size and version receive filler that does not come from the
    // partition, and *created keeps its old value. Only the return code tells the caller so.
    if (p.failCode != 0) {
        *header = 0xFFFFFFFFu;
        *size = 0xDEADBEEFu;
        memcpy(version, kScribble, sizeof kScribble);
        return p.failCode;
    }
    *header = p.header.word;
    *created = static_cast<uint32_t>(p.header.created);
    *size = p.header.size;
    memset(version, 0, 32);
    memcpy(version, kVersionAreaTag, sizeof kVersionAreaTag);
    // Zero-filled above: 4 + 27 bytes leave the terminator in place.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    memcpy(version + 4, p.header.version.data(), std::min<size_t>(p.header.version.size(), 27));
    return 0;
}
