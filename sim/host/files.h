// File services: existence test and touch, on the real file system. The paths the
// library passes are the switch's (/tmp, /var/run), so only sandbox tests reach them.
#ifndef SIMHOST_FILES_H
#define SIMHOST_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace simhost {

// sal_util_file_exist answers 0 when the file exists and E_NO_FILE when it does not.
struct FileCall {
    enum Kind { Exist, Touch } kind;
    std::string path;
    uint32_t result;
};
const std::vector<FileCall> &file_log();
void clear_file_log();
// sal_util_file_touch of that path answers code without creating it; 0 clears.
void fail_file_touch(const std::string &path, uint32_t code);

void files_reset();

} // namespace simhost

#endif
