// Linked into every fuzz target: damaged inputs are the fuzzer's daily bread,
// and a debug line for each would cost more time than the parse itself.
#include "nblib/base/debug.h"

namespace {
const bool kQuiet = (SetDbgQuiet(true), true);
}
