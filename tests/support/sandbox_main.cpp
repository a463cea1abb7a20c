// main() of the sandbox suites: their tests touch /tmp, /mnt, /var/run and kill by
// name, so they run only inside sandbox-run. Listing them works anywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "sandbox.h"

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; i++)
        listing = listing || strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && !sandbox::inside()) {
        fprintf(stderr, "%s: this suite runs only inside the sandbox: "
                        "sandbox-run %s [ARGS...], or through ctest\n", argv[0], argv[0]);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
