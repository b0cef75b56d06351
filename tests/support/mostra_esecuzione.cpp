// Every failed assertion in a test that ran the program shows that run: the
// command, the status and both outputs. An assertion on the status or on
// standard output alone would otherwise hide standard error, where wine
// reports why the program never ran.
//
// The run shown is the last one made before the failure, and only once: a
// second failure about the same run is read against the copy printed above.

#include <gtest/gtest.h>

#include <iostream>

#include "support/esecutore.h"

namespace prova {
namespace {

class MostraEsecuzione : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { dimenticaEsecuzioni(); }
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (!r.failed()) return;
    const Esecuzione* e = ultimaEsecuzione();
    if (!e) return;
    std::cout << "The last run of the program before this failure:\n" << *e << std::flush;
    dimenticaEsecuzioni();
  }
};

// Registered when the test program starts, before main: gtest_main's main
// is the one used.
const bool registrato = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new MostraEsecuzione);
  return true;
}();

}  // namespace
}  // namespace prova
