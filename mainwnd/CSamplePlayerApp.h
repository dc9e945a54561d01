#pragma once
// The application object: makes the toolkit's application, runs the main dialog modally and
// ends when the dialog has been closed.
#include <cstdint>
#include <string>

class CSamplePlayerApp {
public:
    // cardFolder: the folder the card library looks at ("" scans the removable volumes).
    // benchStartSinceMs >= 0: report the first paint (steady-clock ms since then) and quit.
    // demoCard: show the built-in demo card (made first, with a progress window, if needed).
    // benchIdleSeconds > 0: run the window's idle-cost run (CSamplePlayerDlg::StartIdleBench).
    CSamplePlayerApp(std::string cardFolder, int64_t benchStartSinceMs = -1, bool demoCard = false,
                     int benchIdleSeconds = 0);

    // Runs the window; returns the process exit code.
    int InitInstance(int argc, char** argv);

private:
    std::string m_strCardFolder;
    int64_t m_benchStartSinceMs;
    bool m_bDemoCard;
    int m_nBenchIdleSeconds;
};
