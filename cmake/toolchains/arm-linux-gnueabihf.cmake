# 32-bit little-endian ARM, hard-float EABI.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CUSTOM_CROSS_TRIPLE arm-linux-gnueabihf)
set(CUSTOM_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
