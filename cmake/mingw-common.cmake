# Shared by the mingw-w64 toolchain files: they set CMAKE_SYSTEM_PROCESSOR
# and VL2DUMP_MINGW (the compiler's target triplet) and include this file.

set(CMAKE_SYSTEM_NAME Windows)

# The -posix variant has the C++ thread support the default variant lacks.
set(CMAKE_C_COMPILER ${VL2DUMP_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VL2DUMP_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VL2DUMP_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VL2DUMP_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, so the exe needs only the DLLs every Windows has;
# -s: no symbols or debug sections (the runtime libraries bring theirs).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")
