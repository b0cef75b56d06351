# The same Windows program built for 64-bit Windows (package
# g++-mingw-w64-x86-64-posix). Not what translators get (that is the 32-bit
# build, cmake/mingw-i686.cmake): CI runs the tests against this one under
# wine64 on machines that cannot execute 32-bit code.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VL2DUMP_MINGW x86_64-w64-mingw32)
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
