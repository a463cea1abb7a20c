/* Command layer: command and save tables, handler and writer contracts, cmd_ functions. */
#ifndef CUSTOM_CMD_H
#define CUSTOM_CMD_H

#include <stdio.h>
#include "custom/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Command modes (node word). */
enum cmd_node {
    /* Modes are separate bits, so one node word can name several of them. */
    CMD_NODE_EXEC = 2,
    CMD_NODE_CONFIG = 4,
    CMD_NODE_INTERFACE = 8
};

/* Attribute word. */
enum cmd_attr {
    CMD_ATTR_LISTED = 0x8000,
    /* Includes the CMD_ATTR_LISTED bit (0x20000 + 0x8000 + 0x2), so testing that bit alone does
       not tell hidden rows from listed ones. */
    CMD_ATTR_HIDDEN = 0x28002
};

/* The host's context for the line being run: the words as typed. */
typedef struct cmd_ctx {
    uint32_t wordCount;
    const char *const *words;
} cmd_ctx_t;

typedef uint32_t (*cmd_handler_fn)(cmd_ctx_t *ctx, void *unused, uint32_t argc, char **argv);
typedef uint32_t (*cmd_save_fn)(FILE *out);
typedef uint32_t (*cmd_save_port_fn)(FILE *out, uint32_t lport);

typedef struct cmd_entry {
    uint32_t node;
    uint32_t attribute;
    uint32_t reserved;
    cmd_handler_fn handler;
    const char *syntax;
    const char *help;
} cmd_entry_t;

/* Selector 4 in every entry; -1 ends a table. */
enum { CMD_SAVE_SELECTOR = 4, CMD_SAVE_END = -1 };

typedef struct cmd_save_entry {
    /* Signed, so that it can hold the end mark -1. */
    int32_t selector;
    cmd_save_fn writer;
} cmd_save_entry_t;

typedef struct cmd_save_port_entry {
    int32_t selector;
    cmd_save_port_fn writer;
} cmd_save_port_entry_t;

#if UINTPTR_MAX == 0xFFFFFFFFu
/* Six 4-byte words; 8-byte pointers would make the entry larger, hence the check for 32-bit builds
   only. */
CUSTOM_CHECK_SIZE(cmd_entry_t, 24);
CUSTOM_CHECK_SIZE(cmd_save_entry_t, 8);
CUSTOM_CHECK_SIZE(cmd_save_port_entry_t, 8);
#endif

extern const cmd_entry_t cmdCustomSetTbl[];
/* Declared without a length, so sizeof cannot give one here; a reader walks the entries up to
   CMD_SAVE_END. */
extern const cmd_save_entry_t cmdCustomSaveTbl[];
extern const cmd_save_port_entry_t cmdCustomSaveIntfPortTbl[];
extern const cmd_save_entry_t cmdCustomSaveLineTbl[];

/* A command handler. A handler need not look at every argument, so none is reported unused. */
#define CUSTOM_UNUSED __attribute__((unused))
/* Must keep the parameters of cmd_handler_fn, or the handlers no longer fit the handler field of
   cmd_entry_t. */
#define CMD_HANDLER(name) \
    uint32_t name(CUSTOM_UNUSED cmd_ctx_t *ctx, CUSTOM_UNUSED void *unused, CUSTOM_UNUSED uint32_t argc, CUSTOM_UNUSED char **argv)

/* Running-configuration writers. */
uint32_t cmd_korvo_custom_save(FILE *out);
uint32_t cmd_kv_sys_save(FILE *out);
uint32_t cmd_kv_motd_save(FILE *out);
uint32_t cmd_kv_poe_state_save(FILE *out);
/* The extra port argument makes this a cmd_save_port_fn, which fits cmd_save_port_entry_t and not
   the plain save table. */
uint32_t cmd_kv_poe_portstate_save(FILE *out, uint32_t lport);
uint32_t cmd_custom_enableExample_save(FILE *out);
uint32_t cmd_custom_portEnableExample_save(FILE *out, uint32_t lport);

/* Handlers. */
CMD_HANDLER(cmd_custom_image_show);
CMD_HANDLER(cmd_custom_poe_global_show);
CMD_HANDLER(cmd_custom_poe_powerbudget_set);
/* No parameter carries the port; the host keeps the ports selected for an interface-mode command
   in g_selLpm. */
CMD_HANDLER(cmd_custom_poe_portAdminEnable_set);
CMD_HANDLER(cmd_custom_poe_portPriority_set);
CMD_HANDLER(cmd_custom_poe_portPowerLimit_set);
CMD_HANDLER(cmd_custom_poe_limitMode_set);
CMD_HANDLER(cmd_custom_poe_class1_tolerance_set);
CMD_HANDLER(cmd_custom_apc_debug_file);
CMD_HANDLER(cmd_custom_motd_show);
CMD_HANDLER(cmd_custom_motd_set);
CMD_HANDLER(cmd_custom_hidden_mac_set);
CMD_HANDLER(cmd_custom_hidden_sn_set);
CMD_HANDLER(cmd_custom_hidden_sysled_set);
CMD_HANDLER(cmd_custom_hidden_forcelinkled_set);
CMD_HANDLER(cmd_custom_hidden_portled_set);
CMD_HANDLER(cmd_custom_hidden_rstbtnfunc_set);
CMD_HANDLER(cmd_custom_hidden_rstbtn_get);
CMD_HANDLER(cmd_custom_hidden_ignore_magic);
CMD_HANDLER(cmd_custom_enableExample_set);
CMD_HANDLER(cmd_custom_enableExample_show);
/* Like the other handlers, it receives its values as text in argv and must convert them itself. */
CMD_HANDLER(cmd_custom_portEnableExample_set);
CMD_HANDLER(cmd_custom_portEnableExample_show);

#ifdef __cplusplus
}
#endif

#endif
