// The board of the simulated switch: LEDs, reset button, SMI registers, CPU rate limit and
// the example feature's flags behind the driver channel; the board- and system-information
// stores; MAC text; port lists; the two firmware partitions.
#ifndef SIMHOST_BOARD_H
#define SIMHOST_BOARD_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simhost.h"

namespace simhost {

// ---- Board devices (driver requests 1025-1028, 1039, 1089-1091, 1101-1105) ----
struct Board {
    uint32_t sysLedMode = 0;
    uint32_t sysLedTestMode = 0;
    uint32_t portLedMode = 0;       // mode of request 1101 (LED keywords, forced link)
    uint32_t rstBtnFunc = 1;        // the button resets the switch
    uint32_t rstBtnLevel = 1;       // pin level; the button pulls it low when pressed
    uint32_t cpuRateLimit = 0;
    uint32_t exampleGlobal = 0;
    std::array<uint32_t, CUSTOM_MAX_LPORTS> examplePort{};
};
const Board &board();
// Pin level of the reset button's input: non-zero is high (released), 0 low (pressed).
void set_reset_button_level(uint32_t level);
// SMI register addressed by the two selectors; 0 until written.
uint32_t smi_register(uint32_t selector1, uint32_t selector2);
void set_smi_register(uint32_t selector1, uint32_t selector2, uint32_t data);

// ---- Board- and system-information stores (sal_sys_bdinfoVar_set, sal_sys_sysinfoVar_set) ----
// Factory contents: board "ethaddr" = kFactoryMac, system "sn" = kFactorySerial.
inline constexpr std::string_view kFactoryMac = "00:11:22:AA:BB:CC";
inline constexpr std::string_view kFactorySerial = "SIM0000000001";
std::optional<std::string> board_info(std::string_view key);
std::optional<std::string> system_info(std::string_view key);
// Every set call as made (key, value), accepted or not.
const std::vector<std::pair<std::string, std::string>> &board_info_log();
const std::vector<std::pair<std::string, std::string>> &system_info_log();
void fail_board_info_set(uint32_t code);  // 0 clears
void fail_system_info_set(uint32_t code); // 0 clears

// ---- MAC text (sys_util_str2Mac, sys_util_mac2Str) ----
// Canonical text: upper-case hex pairs joined by colons, "00:11:22:AA:BB:CC". The parser
// takes one or two hex digits per byte in either case, colon separated, nothing around them.
// A host may spell MAC text otherwise; set_mac_text_style changes what sys_util_mac2Str writes.
struct MacTextStyle {
    char separator = ':';
    bool upperCase = true;
};
bool parse_mac(std::string_view text, std::array<uint8_t, 6> &mac);
std::string format_mac(const std::array<uint8_t, 6> &mac, MacTextStyle style = {});
void fail_str2mac(uint32_t code); // 0 clears
void fail_mac2str(uint32_t code); // 0 clears
void set_mac_text_style(MacTextStyle style);

// ---- Port lists (cmd_util_portlist_get) ----
// A list word is comma-separated port names or ranges, "ge1-4,ge7" or "ge1-ge4"; an empty
// word or no word gives an empty mask. Unknown names and reversed ranges give E_INVALID.
bool parse_portlist(std::string_view word, custom_lpm_t &mask);
void fail_portlist(uint32_t code); // 0 clears

// ---- Firmware partitions (sal_sys_dualImageCurrSel_get, sal_sys_fwImageHdrInfo_get) ----
struct ImageHeader {
    uint32_t word = 1;              // header word, not shown by the library
    int32_t created = 0;            // seconds since 1970, UTC
    uint32_t size = 0;              // bytes
    std::string version;            // placed at byte 4 of the 32-byte version area, cut to 27
};
inline constexpr char kVersionAreaTag[4] = {'K', 'V', 'F', 'W'}; // bytes 0-3 of the version area
// Factory: partition 0 selected, both with a readable header.
void set_partition(uint32_t partition, const ImageHeader &header);
// A non-zero result makes the header call fail with it (E_IMAGE_HEADER: unreadable). A failing
// call leaves the creation time alone but scribbles over the other outputs, as a half-read
// header would: the library must not show them.
void fail_partition(uint32_t partition, uint32_t code); // 0 clears
void set_selected_partition(uint32_t partition);        // any value, 0 and 1 are the real ones
void fail_selection(uint32_t code);                     // the call then writes nothing; 0 clears
uint32_t selected_partition();
const ImageHeader &partition(uint32_t partition);       // 0 or 1

// Factory state of everything above; run by reset().
void board_reset();
extern const DeviceModel kBoardModel;

} // namespace simhost

#endif
