/*
 * Runs a program through the shell and collects its output and exit status. runTool quotes every
 * word it is given, joins them into one command line, reads the pipe to its end and only then
 * closes it to get the status.
 */
#include "tests/support/ToolRunner.h"

#include <sys/wait.h>

#include <cstdio>

namespace ember::test {

namespace {

// One word for the shell, whatever it holds.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            // A single quote can't be escaped inside single quotes, so close, add an escaped one
            // and reopen: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace

std::string toolPath(const std::string& folder, const std::string& program) {
    return std::string(EMBER_BINARY_DIR) + "/tools/" + folder + "/" + program;
}

ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
    std::string command;
    if (!environment.empty()) {
        command = "env";
        for (const std::string& assignment : environment) command += " " + quoted(assignment);
        command += " ";
    }
    command += quoted(program);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    // Left unquoted so the shell treats it as a redirection; popen captures standard output alone.
    command += " 2>&1";

    ToolResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace ember::test
