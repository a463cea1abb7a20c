// libcustom.so as a file: exactly the expected exports, only the C library at run time,
// loadable by a small C library, no static constructors, its tables read-only once
// relocated, and the exported interface of 1.0.0 kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "custom/cmd.h"

namespace {

std::string run(const std::string &command)
{
    std::string text;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr)
        return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    pclose(p);
    return text;
}

struct Outcome {
    int status; // the exit status, -1 when the command did not end by itself
    std::string output;
};

// Runs a command through the shell, its standard error with its output.
Outcome run_status(const std::string &command)
{
    Outcome o{-1, ""};
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return o;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        o.output.append(buf, n);
    int status = pclose(p);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

std::set<std::string> read_list(const char *path)
{
    std::set<std::string> names;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            names.insert(line);
    return names;
}

struct DynSym {
    std::string name;    // without its version
    std::string version; // after '@', empty when none
    std::string bind;
    bool defined;
};

std::vector<DynSym> dynamic_symbols(const std::string &lib)
{
    std::vector<DynSym> syms;
    std::istringstream in(run(READELF " --dyn-syms -W '" + lib + "'"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        if (!(f >> num >> value >> size >> type >> bind >> vis >> ndx >> name) || num.back() != ':')
            continue;
        if (num == "0:" || num == "Num:" || type == "SECTION")
            continue;
        DynSym s{name, "", bind, ndx != "UND"};
        size_t at = name.find('@');
        if (at != std::string::npos) {
            s.name = name.substr(0, at);
            s.version = name.substr(name.find_first_not_of('@', at));
        }
        syms.push_back(s);
    }
    return syms;
}

// Names the library defines and exports; the linker's own _init and _fini are not ours.
std::set<std::string> exports(const std::string &lib)
{
    std::set<std::string> names;
    for (const DynSym &s : dynamic_symbols(lib))
        if (s.defined && s.bind != "LOCAL" && s.name != "_init" && s.name != "_fini")
            names.insert(s.name);
    return names;
}

std::vector<std::string> needed(const std::string &lib)
{
    std::vector<std::string> libs;
    std::istringstream in(run(READELF " -d -W '" + lib + "'"));
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find("Shared library: [");
        if (open != std::string::npos)
            libs.push_back(line.substr(open + 17, line.find(']', open) - open - 17));
    }
    return libs;
}

long init_array_size(const std::string &lib)
{
    std::istringstream in(run(READELF " -S -W '" + lib + "'"));
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find(".init_array");
        if (at == std::string::npos)
            continue;
        std::istringstream f(line.substr(at));
        std::string name, type, addr, off, size;
        f >> name >> type >> addr >> off >> size;
        return std::stol(size, nullptr, 16);
    }
    return 0;
}

// A static constructor shows as an .init_array beyond the start-up code's own entry.
bool has_static_constructor(const std::string &lib)
{
    return init_array_size(lib) > init_array_size(FIXTURE_EMPTY) ||
           run(NM " '" + lib + "'").find("_GLOBAL__sub_I") != std::string::npos;
}

std::string join(const std::set<std::string> &s)
{
    std::string t;
    for (auto &n : s)
        t += n + " ";
    return t;
}

TEST(LibraryExports, AreExactlyTheExpectedNames)
{
    std::set<std::string> expected = read_list(EXPORTS_LIST);
    std::set<std::string> actual = exports(LIBCUSTOM);
    ASSERT_FALSE(actual.empty());
    std::set<std::string> stray, missing;
    for (auto &n : actual)
        if (!expected.count(n))
            stray.insert(n);
    for (auto &n : expected)
        if (!actual.count(n))
            missing.insert(n);
    EXPECT_TRUE(stray.empty()) << "exported but not expected: " << join(stray);
    EXPECT_TRUE(missing.empty()) << "expected but not exported: " << join(missing);
}

TEST(LibraryExports, CheckSeesAStrayExport)
{
    EXPECT_EQ(exports(FIXTURE_STRAY_EXPORT), (std::set<std::string>{"fixture_ok", "fixture_stray"}));
    EXPECT_EQ(exports(FIXTURE_EMPTY), (std::set<std::string>{"fixture_ok"}));
}

// The C library's dynamic loader counts as the C library: MIPS keeps the stack protector's
// guard there (ld.so.1).
bool is_loader(const std::string &name)
{
    return name.rfind("ld.so.", 0) == 0 || name.rfind("ld-linux", 0) == 0;
}

TEST(LibraryDependencies, OnlyTheCLibrary)
{
    std::vector<std::string> libs = needed(LIBCUSTOM);
    ASSERT_FALSE(libs.empty());
    EXPECT_EQ(libs[0], "libc.so.6");
    for (size_t i = 1; i < libs.size(); ++i)
        EXPECT_TRUE(is_loader(libs[i])) << libs[i];
    bool cxx = false;
    for (auto &l : needed(FIXTURE_LIBSTDCXX))
        cxx = cxx || l.find("libstdc++") != std::string::npos;
    EXPECT_TRUE(cxx) << "the check must see a C++ library dependency";
}

// Whatever the library leaves undefined is a host service or comes from the C library.
TEST(LibraryDependencies, UndefinedNamesAreHostServicesOrLibc)
{
    std::set<std::string> host = read_list(HOST_SERVICES_LIST);
    for (const DynSym &s : dynamic_symbols(LIBCUSTOM)) {
        if (s.defined || s.bind == "WEAK")
            continue;
        SCOPED_TRACE(s.name);
        EXPECT_NE(s.name.rfind("_Z", 0), 0u) << "C++ runtime symbol";
        if (s.version.empty())
            EXPECT_TRUE(host.count(s.name)) << "not a host service";
        else
            EXPECT_EQ(s.version.rfind("GLIBC_", 0), 0u) << "from " << s.version;
    }
}

// What a small C library's loader needs and a hardened firmware expects: the versioned name,
// no packed relative relocations (DT_RELR), no text relocations, relocations done at load
// time with the tables read-only afterwards, and a stack that is not executable.
TEST(LibraryLoading, VersionedAndHardened)
{
    std::string dynamic = run(READELF " -d -W '" LIBCUSTOM "'");
    EXPECT_NE(dynamic.find("Library soname: [" LIBCUSTOM_SONAME "]"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("(RELR"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("TEXTREL"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << dynamic;
    std::string segments = run(READELF " -l -W '" LIBCUSTOM "'");
    EXPECT_NE(segments.find("GNU_RELRO"), std::string::npos);
    size_t stack = segments.find("GNU_STACK");
    ASSERT_NE(stack, std::string::npos);
    std::string line = segments.substr(stack, segments.find('\n', stack) - stack);
    EXPECT_EQ(line.find("RWE"), std::string::npos) << line;
}

TEST(LibraryConstructors, NoneInTheLibrary)
{
    EXPECT_FALSE(has_static_constructor(LIBCUSTOM));
    EXPECT_FALSE(has_static_constructor(FIXTURE_EMPTY));
    EXPECT_TRUE(has_static_constructor(FIXTURE_STATIC_CTOR)) << "the check must see a static constructor";
}

// The tables hold pointers, so they are relocated at load time; afterwards they must not be writable.
// They are looked up as a host does, with dlsym on the library itself.
TEST(LibraryTables, ReadOnlyAfterRelocation)
{
    void *lib = dlopen(LIBCUSTOM, RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    const void *tables[4];
    const char *names[] = {"cmdCustomSetTbl", "cmdCustomSaveTbl", "cmdCustomSaveIntfPortTbl", "cmdCustomSaveLineTbl"};
    for (size_t i = 0; i < 4; ++i) {
        tables[i] = dlsym(lib, names[i]);
        ASSERT_NE(tables[i], nullptr) << names[i];
    }
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> lines;
    for (std::string l; std::getline(maps, l);)
        lines.push_back(l);
    for (const void *t : tables) {
        auto addr = reinterpret_cast<uintptr_t>(t);
        bool found = false;
        for (auto &l : lines) {
            uintptr_t lo, hi;
            char perms[5] = {};
            if (sscanf(l.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &lo, &hi, perms) != 3 || addr < lo || addr >= hi)
                continue;
            found = true;
            EXPECT_EQ(perms[1], '-') << l;
            EXPECT_NE(l.find("libcustom"), std::string::npos) << l;
        }
        EXPECT_TRUE(found);
    }
    dlclose(lib);
}

// ---- the exported interface against 1.0.0 ----

// abidiff's verdict on a library against a baseline: a change to anything the baseline
// holds (a removed or changed function, variable or type) makes it incompatible; added
// functions and variables do not, and the report lists them.
struct Verdict {
    bool compatible;
    std::string report;
};

bool starts_with(const std::string &text, const char *start)
{
    return text.rfind(start, 0) == 0;
}

// A table declared without a bound (`cmdCustomSetTbl[]`) ends in an entry that marks its
// end, and the host reads it up to there: a table that grew changes nothing the host relies
// on. abidiff reports that as the one line "size of symbol changed" under the table; any
// other line of a change report is a change.
bool only_tables_grew(const std::string &report)
{
    std::istringstream in(report);
    bool table = false;
    for (std::string line; std::getline(in, line);) {
        std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (text.empty() || text.find("changes summary:") != std::string::npos || starts_with(text, "1 Changed variable") ||
            (isdigit(static_cast<unsigned char>(text[0])) != 0 && text.find(" Changed variables:") != std::string::npos))
            continue;
        if (starts_with(text, "[C] ")) {
            table = text.find("[]' was changed at ") != std::string::npos;
            if (table)
                continue;
        }
        if (!table || !starts_with(text, "size of symbol changed from "))
            return false;
    }
    return true;
}

Verdict compare_interface(const std::string &baseline, const std::string &lib)
{
    const std::string files = " '" + baseline + "' '" + lib + "'";
    Outcome changes = run_status(ABIDIFF " --no-added-syms" + files);
    const int kAbiChange = 4; // abidiff's status for a change that it finds no worse
    if (changes.status != 0 && !(changes.status == kAbiChange && only_tables_grew(changes.output)))
        return {false, changes.output};
    return {true, run_status(ABIDIFF + files).output};
}

bool has_debug_info(const std::string &lib)
{
    return run(READELF " -S -W '" + lib + "'").find(".debug_info") != std::string::npos;
}

// Why the interface cannot be compared here, or "". The baselines are the debug information
// of GCC builds, which describe a table as declared, without its length; clang describes
// the same interface in other words.
std::string why_not_compared()
{
    if (ABIDW[0] == '\0' || ABIDIFF[0] == '\0')
        return "abidw or abidiff not found (Debian's abigail-tools)";
    if (!ABI_GNU)
        return "the baselines describe GCC builds";
    if (ABI_BASELINE[0] == '\0')
        return "no baseline for this target in tests/elf/abi (abigail reads no function of a MIPS16e build)";
    return "";
}

TEST(LibraryInterface, KeepsWhatVersion100Exported)
{
    if (std::string why = why_not_compared(); !why.empty())
        GTEST_SKIP() << why;
    if (!has_debug_info(LIBCUSTOM))
        GTEST_SKIP() << "the library has no debug information (a build type without -g)";
    Verdict v = compare_interface(ABI_BASELINE, LIBCUSTOM);
    EXPECT_TRUE(v.compatible) << "an incompatible change to the interface of 1.0.0:\n" << v.report;
    if (v.compatible && !v.report.empty())
        printf("Beside the interface of 1.0.0:\n%s", v.report.c_str());
}

// The check on one small interface: a baseline written by abidw, then the same interface
// with an export added, a table grown, a record grown and an argument added.
TEST(LibraryInterface, CheckPassesAdditionsAndSeesAChangedRecordOrSignature)
{
    if (std::string why = why_not_compared(); !why.empty())
        GTEST_SKIP() << why;
    const std::string baseline = "interface_fixture.abi";
    ASSERT_EQ(run_status(ABIDW " --exported-interfaces-only --out-file " + baseline + " '" FIXTURE_INTERFACE "'").status, 0);
    EXPECT_TRUE(compare_interface(baseline, FIXTURE_INTERFACE).compatible);
    Verdict added = compare_interface(baseline, FIXTURE_INTERFACE_EXPORT_ADDED);
    EXPECT_TRUE(added.compatible) << added.report;
    EXPECT_NE(added.report.find("fixture_added"), std::string::npos) << added.report;
    Verdict longer = compare_interface(baseline, FIXTURE_INTERFACE_TABLE_GROWN);
    EXPECT_TRUE(longer.compatible) << longer.report;
    EXPECT_NE(longer.report.find("fixture_table"), std::string::npos) << longer.report;
    Verdict grown = compare_interface(baseline, FIXTURE_INTERFACE_RECORD_GROWN);
    EXPECT_FALSE(grown.compatible);
    EXPECT_NE(grown.report.find("fixture_record"), std::string::npos) << grown.report;
    EXPECT_NE(grown.report.find("fixture_table"), std::string::npos) << grown.report;
    Verdict argument = compare_interface(baseline, FIXTURE_INTERFACE_ARGUMENT_ADDED);
    EXPECT_FALSE(argument.compatible);
    EXPECT_NE(argument.report.find("fixture_record_get"), std::string::npos) << argument.report;
    remove(baseline.c_str());
}

} // namespace
