// actions: the actions' share of the application's
// interface, which app/app.h declares whole. Kept under this name for the
// fuzzers, the benchmarks and the kit tests that include it; new code
// includes app/app.h.
// Needs: app/app.h.
#pragma once

#include "app/app.h"
