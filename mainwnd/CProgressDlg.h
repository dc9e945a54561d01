#pragma once
// The download's modeless progress window (dialog 510, "Morv File Download"): the name of the
// file being written (static 1032), the front frames of that file (bar 1030), the files started
// (bar 1031) and Cancel (1019). Made hidden at the main window's start-up, owned by it, kept for
// its whole life.
//
// Threads: the widgets are touched on the UI thread only (the download worker reaches them
// through messages posted to the main window). m_bContinue is the one thing the worker reads
// directly: Cancel, Escape and the window's close button (UI thread) clear it, the worker's
// progress callback polls it. The window stays until the worker hides it (through the main
// window), once the file being written is closed.
#include <atomic>

#include "platform/ui/CDialogBase.h"

class QLabel;
class QProgressBar;
class QPushButton;

enum : int {
    IDC_PROGRESS_FRAMES = 1030,
    IDC_PROGRESS_FILES = 1031,
    IDC_PROGRESS_NAME = 1032,
    IDC_PROGRESS_CANCEL = 1019,
};

class CProgressDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* owner);

    void SetFileName(const QString& text);

    // True while the download may go on; set at construction and at the start of each
    // download, cleared by Cancel (and by closing the window, which is the same request).
    std::atomic<bool> m_bContinue{true};
    QProgressBar* m_progFiles = nullptr;   // 1031: files started, 0 to the number of files
    QProgressBar* m_progFrames = nullptr;  // 1030: front frames of the current file

protected:
    void OnCommand(int id, int code) override;
    void OnOK() override {}  // Enter does not end a modeless window
    void OnCancel() override;  // Escape and the close button: the same request as Cancel

private:
    QLabel* m_staticName = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
