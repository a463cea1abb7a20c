# Cross build with one of Debian's cross toolchains (g++-<triple>) and its target libraries
# under /usr/<triple>. Test programs run under qemu-user with that directory as their root
# for the dynamic loader and libraries. Included by the per-target files, which set
# CUSTOM_CROSS_TRIPLE and CUSTOM_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CUSTOM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CUSTOM_CROSS_TRIPLE}-g++)

# Debian's cross compilers carry their own search paths; the target libraries live here.
set(CMAKE_FIND_ROOT_PATH /usr/${CUSTOM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CUSTOM_CROSS_QEMU};-L;/usr/${CUSTOM_CROSS_TRIPLE})
