/*
 * Points standard output's descriptor at /dev/null for the object's lifetime, keeping a duplicate
 * of the original in m_saved for Line() and the destructor.
 */
#include "cli/CStdoutMuffle.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "platform/RegularFile.h"

CStdoutMuffle::CStdoutMuffle()
{
    // Text buffered earlier must leave before the switch, or it would end in /dev/null.
    std::fflush(stdout);
    if (std::getenv("BBV_DIAGNOSTICS"))
        return;
    m_saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        if (m_saved >= 0)
            ::close(m_saved);
        m_saved = -1;
    }
    if (null >= 0)
        ::close(null);
}

CStdoutMuffle::~CStdoutMuffle()
{
    // Flushed while still muffled, so leftover buffered text doesn't surface on the restored
    // output.
    std::fflush(stdout);
    if (m_saved >= 0) {
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
}

void CStdoutMuffle::Line(const std::string& text)
{
    const std::string line = text + "\n";
    if (m_saved < 0) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    WriteWhole(m_saved, line.data(), line.size());  // a line that cannot be written is not the export's failure
}
