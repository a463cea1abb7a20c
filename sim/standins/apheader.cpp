// Stand-in for the image header tool.
//
//   apheader -e FILE    prints the header of a test image; nothing, status 1, otherwise
//
// Test image: the line "LCIMG1 <n>\n", then exactly n bytes of header (printed as they
// stand, a line end only if they hold one), then the payload.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin.h"

namespace {

constexpr const char *kTool = "apheader";
constexpr const char kMagic[] = "LCIMG1 ";
constexpr size_t kMaxHeader = 4096;

bool header_of(const std::string &image, std::string *header)
{
    const size_t magic = sizeof kMagic - 1;
    if (image.compare(0, magic, kMagic) != 0)
        return false;
    size_t eol = image.find('\n', magic);
    if (eol == std::string::npos || eol == magic || eol - magic > 4)
        return false;
    size_t n = 0;
    for (size_t i = magic; i < eol; i++) {
        if (image[i] < '0' || image[i] > '9')
            return false;
        n = n * 10 + static_cast<size_t>(image[i] - '0');
    }
    if (n > kMaxHeader || image.size() - (eol + 1) < n)
        return false;
    *header = image.substr(eol + 1, n);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    standin::begin(kTool);
    standin::log_start(kTool, argc, argv);
    if (argc != 3 || strcmp(argv[1], "-e") != 0) {
        fputs("usage: apheader -e FILE\n", stderr);
        return 2;
    }
    std::string image, header;
    if (!standin::read_file(argv[2], &image) || !header_of(image, &header)) {
        fprintf(stderr, "apheader: %s: not an image\n", argv[2]);
        return 1;
    }
    fwrite(header.data(), 1, header.size(), stdout);
    return 0;
}
