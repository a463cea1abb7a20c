// Help lines that several rows share, one per keyword they explain; a row's help is the
// concatenation of one line per token of its syntax.
#ifndef CUSTOM_CMD_HELP_H
#define CUSTOM_CMD_HELP_H

#define SHOW_STR "Show running system information\n"
#define NO_STR "Negate command\n"
#define POE_STR "Power Over Ethernet Configuration\n"
#define BANNER_STR "banner Configuration\n"
#define MOTD_STR "motd Configuration\n"

#endif
