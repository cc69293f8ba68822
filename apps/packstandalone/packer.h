// Packing a project into a copy of the standalone runtime.
#pragma once

#include <string>
#include <vector>

struct PackOptions {
    // The runtime to copy; empty for the standalone beside this program.
    std::string runtime;
    bool dat = false;
    std::string startup;
    std::vector<std::string> auxiliary_stacks;
    std::vector<std::string> externals;
    std::vector<std::string> modules;
    std::vector<std::string> mappings;
    std::string output;
    std::string main_stack;
};

// Makes OUTPUT (and OUTPUT.dat with the option) from the options in an open engine; false with
// the reason, nothing written.
bool PackStandalone(const PackOptions& options, std::string& r_error);
