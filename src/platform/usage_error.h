#pragma once
// A wrong command line: "PROGRAM: MESSAGE" and a pointer to --help on standard error, and the
// exit status of a usage error (2). The same for the three programs.
#include <cstdio>
#include <string>

#include "platform/printable_text.h"

namespace vl {

inline int UsageError(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, PrintableText(message).c_str(), program);
    return 2;
}

}  // namespace vl
