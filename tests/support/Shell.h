#pragma once
// Command lines a test runs through /bin/sh to read back what the product wrote (FFmpeg's
// tools, xmllint, a player), their output as text, and whether such a tool is installed. Every
// path or other value goes into a command line through Quote, never bare.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Runs cmd and returns its standard output; *status is pclose's (-1 when it could not start).
inline std::string Shell(const std::string& cmd, int* status)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = ::pclose(p);
    return out;
}

// s as one word of a shell command line, whatever it holds (single quotes, a ' as '\'').
inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Whether the shell finds a command of this name.
inline bool HaveTool(const char* name)
{
    return std::system(("command -v " + Quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The lines of a text that are not empty.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            out.push_back(l);
    return out;
}
