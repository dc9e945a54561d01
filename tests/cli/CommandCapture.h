#pragma once
// Runs a command-line mode in the test process with its standard output and standard error sent
// to files in a scratch folder, and gives back its exit code and both texts.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CommandRun {
    int status = -1;
    std::string out, err;
};

inline std::string SlurpText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline CommandRun RunCaptured(int (*command)(const std::vector<std::string>&),
                              const std::vector<std::string>& args, const std::string& scratch)
{
    CommandRun r;
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    const int out = ::open((scratch + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open((scratch + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out, 1);
    ::dup2(err, 2);
    r.status = command(args);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    for (int fd : {out, err, savedOut, savedErr})
        ::close(fd);
    r.out = SlurpText(scratch + "/stdout");
    r.err = SlurpText(scratch + "/stderr");
    return r;
}
