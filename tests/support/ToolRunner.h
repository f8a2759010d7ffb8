#pragma once

#include <string>
#include <vector>

namespace ember::test {

// What a program run by a test left behind.
struct ToolResult {
    // The exit status; -1 when the program did not end by exiting.
    int status = -1;
    // What it wrote to standard output and standard error, in order.
    std::string output;
};

// A program built with the tests: <build>/tools/<folder>/<program>.
std::string toolPath(const std::string& folder, const std::string& program);

// Runs the program with its arguments, each passed as it is, and the "NAME=value" assignments of
// `environment` added to the test's own; returns once it has ended.
ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});

}  // namespace ember::test
