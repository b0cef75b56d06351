# Cross build of the Windows program on Debian: 32-bit console VL2dump.exe
# with the i686 mingw-w64 compiler (package g++-mingw-w64-i686-posix).
#
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#   cmake --build build/win32
#
# The -posix variant has the C++ thread support the default variant lacks.
# Everything is linked statically, so the exe needs only the DLLs every
# Windows has (KERNEL32.dll, msvcrt.dll).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VL2DUMP_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VL2DUMP_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VL2DUMP_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VL2DUMP_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VL2DUMP_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -s: no symbols or debug sections (the runtime libraries bring theirs).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")
