# Cross build of the Windows program on Debian: 32-bit console VL2dump.exe
# with the i686 mingw-w64 compiler (package g++-mingw-w64-i686-posix).
#
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#   cmake --build build/win32
#
# Everything is linked statically, so the exe needs only the DLLs every
# Windows has (KERNEL32.dll, msvcrt.dll).

set(CMAKE_SYSTEM_PROCESSOR i686)
set(VL2DUMP_MINGW i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
