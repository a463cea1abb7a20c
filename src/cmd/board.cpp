// Manufacturing commands: board MAC address and serial number, LEDs, reset button and the
// "ignore magic" marker. Hidden rows; none of them is saved or negated.
#include <cstdio>
#include <cstring>

#include "cmd/cmd_util.h"
#include "custom/sal.h"
#include "sal/shell.h"

using custom::cmd::first_arg;

namespace {

constexpr size_t kMacLen = 6;
constexpr size_t kMacTextSize = 32;

bool mac_zero(const uint8_t (&mac)[kMacLen])
{
    for (uint8_t b : mac)
        if (b != 0)
            return false;
    return true;
}

bool mac_group(const uint8_t (&mac)[kMacLen])
{
    return (mac[0] & 1u) != 0;
}

// "on" and "off" differ in their second character.
uint32_t on_off(const char *word)
{
    return word != nullptr && word[0] != '\0' && word[1] == 'n' ? 1 : 0;
}

// Port LED keywords, told apart by one character each and tried in this order; a word that
// matches none means automatic display.
struct LedKey {
    size_t pos;
    char ch;
    uint32_t mode;
};
constexpr LedKey kPortLedKeys[] = {
    {1, 'u', 0}, // auto
    {0, 'g', 2}, // green
    {1, 'm', 3}, // amber
    {4, 'A', 8}, // linkAct
    {4, 'S', 9}, // linkSpeed
    {0, 'o', 7}, // off
};
constexpr uint32_t kLedAuto = 0;

uint32_t port_led_mode(const char *word)
{
    if (word == nullptr)
        return kLedAuto;
    size_t len = strnlen(word, 5);
    for (const LedKey &k : kPortLedKeys)
        if (k.pos < len && word[k.pos] == k.ch)
            return k.mode;
    return kLedAuto;
}

// Forced link display by speed; compared as whole words.
struct SpeedKey {
    const char *word;
    uint32_t mode;
};
constexpr SpeedKey kForcedLinkKeys[] = {
    {"1000", 6},
    {"100", 5},
    {"10", 4},
};

uint32_t forced_link_mode(const char *word)
{
    if (word == nullptr)
        return kLedAuto;
    for (const SpeedKey &k : kForcedLinkKeys)
        if (strcmp(word, k.word) == 0)
            return k.mode;
    return kLedAuto;
}

} // namespace

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_mac_set)
{
    const char *word = first_arg(argc, argv);
    uint8_t mac[kMacLen] = {};
    uint32_t rc = sys_util_str2Mac(word != nullptr ? word : "", mac);
    if (rc != CUSTOM_OK)
        return rc;
    if (mac_zero(mac))
        return CUSTOM_E_MAC_ZERO;
    char text[kMacTextSize] = {};
    rc = sys_util_mac2Str(mac, text);
    text[sizeof text - 1] = '\0';
    if (mac_group(mac)) {
        printf("MAC:%s: Illegal MAC address\n", text);
        return CUSTOM_OK;
    }
    // Without the canonical text there is nothing sound to store.
    if (rc != CUSTOM_OK)
        return rc;
    return sal_sys_bdinfoVar_set("ethaddr", text);
}

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_sn_set)
{
    const char *word = first_arg(argc, argv);
    if (word == nullptr)
        return CUSTOM_OK;
    return sal_sys_sysinfoVar_set("sn", word);
}

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_sysled_set)
{
    (void)sal_swctrl_system_led_TestMode_set(on_off(first_arg(argc, argv)));
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_forcelinkled_set)
{
    (void)sal_swctrl_poe_led_mode_set(forced_link_mode(first_arg(argc, argv)));
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_portled_set)
{
    (void)sal_swctrl_poe_led_mode_set(port_led_mode(first_arg(argc, argv)));
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_rstbtnfunc_set)
{
    (void)sal_system_rstbtnfunc_set(on_off(first_arg(argc, argv)));
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_rstbtn_get)
{
    uint32_t status = 0;
    // A failed request has read no pin: show no level rather than a made-up "Low".
    uint32_t rc = sal_system_rstbtn_get(&status);
    if (rc != CUSTOM_OK)
        return rc;
    xmore_out("Reset GPIO pin status:    %s\n", status != 0 ? "High" : "Low");
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_hidden_ignore_magic)
{
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    custom::shell::run("cd /tmp;touch pass_magic");
    return CUSTOM_OK;
}
