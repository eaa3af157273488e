#pragma once

// The program as users run it, started from a test by its command line (the binary's path,
// then its switches): its exit value and everything it wrote to stdout and stderr.

#include <stdio.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>

struct ProgramOutput {
    int32_t exitValue;  // -1 when it could not start or did not exit by itself
    std::string output;
};

inline ProgramOutput RunProgramCommand(const std::string& commandLine) {
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string output;
    char chunk[4096];
    size_t read = 0;
    while ((read = fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, read);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
