#pragma once
// Keeps the engine's diagnostic lines (one per chunk or frame) off standard output while it is
// alive, unless BBV_DIAGNOSTICS is set; the command's own lines still reach the original
// standard output through Line(). Used on the command's own thread only.
#include <string>

class CStdoutMuffle {
public:
    CStdoutMuffle();
    ~CStdoutMuffle();
    CStdoutMuffle(const CStdoutMuffle&) = delete;
    CStdoutMuffle& operator=(const CStdoutMuffle&) = delete;

    // Writes one line (a newline is added) to the real standard output.
    void Line(const std::string& text);

private:
    int m_saved = -1;  // the original standard output while muffled, else -1
};
