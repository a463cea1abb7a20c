// Help lines that several of the simulator's rows share, one per token they explain; a row's
// help is the concatenation of one line per token of its syntax.
#ifndef SWITCHSIM_HELP_H
#define SWITCHSIM_HELP_H

// ---- the host's own commands ----
#define SHOW_STR "Show running system information\n"
#define NO_STR "Negate command\n"
#define CONFIGURE_STR "Enter configuration mode\n"
#define WRITE_STR "Save the running configuration\n"
#define COPY_STR "Copy a configuration\n"
#define INTO_RUNNING_CONFIG_STR "Into the running configuration: each line applied in configuration mode\n"
#define TERMINAL_STR "Set the terminal's properties for this session\n"
#define PORTS_STR "Port list, for example ge1, ge1-4 or ge1,ge3,xe1\n"
#define CUSTOM_GLOBAL_STR "Example feature: turn the global flag on\n"
#define CUSTOM_PORT_STR "Example feature: turn the port flag on\n"
#define CUSTOM_SHOW_STR "Example feature: the global flag\n"

// ---- "sim ...": the simulated devices ----
#define SIM_STR "Simulated switch: devices and direct service calls\n"
#define SIM_SHOW_STR "Show the simulated devices\n"
#define SIM_FAULT_STR "Make a host service fail\n"
#define SIM_POE_STR "Simulated PoE controller\n"
#define SIM_PARTITION_STR "Firmware partition of the simulated flash\n"
#define SIM_MCAST_STR "Multicast snooping settings of the host\n"
#define PORT_STR "Port name, for example ge1\n"
#define PARTITION_NUMBER_STR "Partition number\n"
#define VLAN_STR "VLAN identifier\n"
#define IGMP_STR "IGMP\n"
#define MLD_STR "MLD\n"
#define WATTS_STR "Watts, for example 6.5\n"

// ---- "sim call ...": the library's exported services ----
#define SIM_CALL_STR "Call an exported service as the host does\n"
#define APC_STR "Access-point controller services\n"
#define APC_ROLE_STR "The role: switch it (sal_apc_enable_set) or read it (sal_apc_enable_get)\n"
#define APFW_STR "Access-point firmware store\n"
#define CERT_STR "Controller certificate\n"
#define SYSTEM_LED_STR "The system LED mode: set (sal_swctrl_system_led_mode_set) or read (_get)\n"
#define SMI_STR "SMI access\n"
#define SELECTOR1_STR "First selector\n"
#define SELECTOR2_STR "Second selector\n"
#define VERSION_CMP_STR "Order two version texts (sal_sys_version_cmp)\n"
#define VERSION1_STR "First version text\n"
#define VERSION2_STR "Second version text\n"

#endif
