# The same Windows program built for 64-bit Windows (package
# g++-mingw-w64-x86-64-posix). Not what translators get (that is the 32-bit
# build, cmake/mingw-i686.cmake): CI runs the tests against this one under
# wine64 on machines that cannot execute 32-bit code.

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VL2DUMP_MINGW x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
