// The library's way of starting programs, compiled into shell_test as one translation unit of
// the suite's own: the analysers (scripts/analyse) then see each library source under the
// library's compile command only (clang-tidy misreads a file that has two).
#include "sal/files.cpp"
#include "sal/shell.cpp"
