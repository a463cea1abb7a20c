# 32-bit big-endian MIPS (o32), the switch's processor family.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CUSTOM_CROSS_TRIPLE mips-linux-gnu)
set(CUSTOM_CROSS_QEMU qemu-mips-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
