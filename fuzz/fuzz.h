// Helpers shared by the fuzzers.
#ifndef FUZZ_FUZZ_H
#define FUZZ_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A broken property is a finding like a crash: report it and stop with an artifact.
#define FUZZ_REQUIRE(cond)                                                                    \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond);       \
            abort();                                                                          \
        }                                                                                     \
    } while (0)

// The input as a zero-terminated text in a block of exactly its size, so that the
// sanitizer sees any read past the terminator. Bytes after an inner zero are unreachable
// through the C interface and are kept only for the views.
class Text {
public:
    Text(const uint8_t *data, size_t size) : buf_(size + 1)
    {
        if (size != 0)
            memcpy(buf_.data(), data, size);
        buf_[size] = '\0';
    }
    explicit Text(std::string_view s) : Text(reinterpret_cast<const uint8_t *>(s.data()), s.size()) {}
    const char *c_str() const { return buf_.data(); }
    std::string_view view() const { return {buf_.data(), strlen(buf_.data())}; }

private:
    std::vector<char> buf_;
};

// Splits the input at its first byte `sep` into two parts (the second empty when absent).
inline std::pair<std::string, std::string> split2(const uint8_t *data, size_t size, char sep)
{
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t at = all.find(sep);
    if (at == std::string::npos)
        return {all, std::string()};
    return {all.substr(0, at), all.substr(at + 1)};
}

} // namespace fuzz

#endif
