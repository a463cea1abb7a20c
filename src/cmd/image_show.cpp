// "show partition image": status, version, size and creation time of both firmware images.
#include <ctime>

#include "cmd/cmd_util.h"

using custom::cmd::more_stopped;
using custom::cmd::shown;

namespace {

constexpr uint32_t kPartitions = 2;
constexpr size_t kVersionArea = 32;
constexpr size_t kVersionText = 4; // the shown version starts at this byte of the area

constexpr const char *kHeading[] = {
    "\n",
    "  Partition    |  Status  |  Firmware version  |  Image Size(Byte)  |  Created Time  \n",
    "---------------+----------+--------------------+--------------------+----------------\n",
};

struct Image {
    uint32_t rc;
    uint32_t header;
    uint32_t created;
    uint32_t size;
    char version[kVersionArea];
};

// Every output starts zeroed, so nothing undefined can reach the screen.
Image read_image(uint32_t partition)
{
    Image img{};
    img.rc = sal_sys_fwImageHdrInfo_get(partition, &img.header, &img.created, &img.size, img.version);
    img.version[kVersionArea - 1] = '\0';
    return img;
}

// A header that could not be read, whatever the host's reason (46 or another code), shows
// dashes only: the other outputs of a failed call carry no meaning.
bool show_unreadable(uint32_t partition)
{
    return shown(xmore_out("      %u             --             --                   --                  --       \n",
                                   partition));
}

bool show_image(uint32_t partition, const Image &img, uint32_t selected)
{
    if (img.rc != CUSTOM_OK)
        return show_unreadable(partition);
    // The header's time is the platform's signed 32-bit time value.
    time_t when = static_cast<int32_t>(img.created);
    struct tm t = {};
    gmtime_r(&when, &t);
    const char *status = partition == selected ? "Active" : "Backup";
    return shown(xmore_out("      %u         ", partition)) &&
           shown(xmore_out("  %-9s     v%-14s      %7u        ", status, img.version + kVersionText,
                                   img.size)) &&
           shown(xmore_out("  %4d-%02d-%02d %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                   t.tm_hour, t.tm_min, t.tm_sec));
}

} // namespace

CUSTOM_API CMD_HANDLER(cmd_custom_image_show)
{
    // A selection service that fails or writes nothing leaves partition 0 active.
    uint32_t selected = 0;
    (void)sal_sys_dualImageCurrSel_get(&selected);
    Image images[kPartitions];
    for (uint32_t p = 0; p < kPartitions; ++p)
        images[p] = read_image(p);

    for (const char *line : kHeading)
        if (more_stopped(xmore_out("%s", line)))
            return CUSTOM_OK;
    for (uint32_t p = 0; p < kPartitions; ++p)
        if (!show_image(p, images[p], selected))
            return CUSTOM_OK;
    xmore_out("\n");
    return CUSTOM_OK;
}
