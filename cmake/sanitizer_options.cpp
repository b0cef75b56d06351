// Default options of the sanitizer runtimes, compiled into every program of a
// sanitizer build, so that a plain run (ctest, a fuzz run, a hand run) already
// behaves as CI needs. ASAN_OPTIONS and UBSAN_OPTIONS still override them.
//
// A report ends the process with status 99, which the program itself never
// uses: a test that expects status 1 or 2 cannot mistake a sanitizer report
// for the program's own failure. Leaks are reported too.

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "exitcode=99:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1:strict_init_order=1";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "exitcode=99:halt_on_error=1:print_stacktrace=1";
}

__attribute__((used, visibility("default"))) const char* __lsan_default_options() { return "exitcode=99"; }

}  // extern "C"
