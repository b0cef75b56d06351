/*
 * Passes the bytes unchanged to stdout, leaving flushing to the C library.
 */
#include <cstdio>

#include "piattaforma/console.h"

namespace vl2dump {

void scriviConsole(std::string_view testo) { std::fwrite(testo.data(), 1, testo.size(), stdout); }

}  // namespace vl2dump
