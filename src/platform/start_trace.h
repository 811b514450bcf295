#pragma once
// Moments of a start that the start benchmark times from outside: with VERSOLUNE_TRACE_START
// set, each named moment is printed once, to standard error, as "versolune-trace NAME SECONDS"
// on the steady clock the benchmark reads too. Without it nothing is printed.
namespace vl {
void TraceStartMoment(const char* name);
}  // namespace vl
