# 32-bit big-endian MIPS (o32), the switch's processor family: MIPS32r2 with the MIPS16e
# compressed instructions, as OpenWrt's MIPS16 option builds, mixed freely with 32-bit code;
# 4 KiB pages. A firmware for a core without MIPS16e or with larger pages passes its own.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CUSTOM_CROSS_TRIPLE mips-linux-gnu)
set(CUSTOM_CROSS_QEMU qemu-mips-static)
set(CMAKE_C_FLAGS_INIT "-mips32r2 -mips16 -minterlink-mips16")
set(CMAKE_CXX_FLAGS_INIT "-mips32r2 -mips16 -minterlink-mips16")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-z,max-page-size=4096")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,max-page-size=4096")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
