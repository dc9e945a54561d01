#pragma once
// Runs a program as a user runs it (found on PATH when the name has no slash, no shell), with its
// standard output and standard error sent to files in a scratch folder, and gives back its exit
// code and both texts. `fileLimit` > 0 caps the size of any file it writes (a full disk).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/CommandCapture.h"

inline CommandRun RunProgram(const std::vector<std::string>& argv, const std::string& scratch, rlim_t fileLimit = 0)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string outPath = scratch + "/run.out", errPath = scratch + "/run.err";
    CommandRun r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (fileLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the cap fails with EFBIG instead
            const rlimit cap {fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &cap);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = SlurpText(outPath);
    r.err = SlurpText(errPath);
    return r;
}
