#pragma once
// The clip export dialog: what the clip holds (the recording or trip and the stretch between the
// marks), how it is made (the two channels as tracks, one channel, side by side or the rear
// inset, each with or without the telemetry drawn in), where it goes (a folder and the proposed
// file name NAME_HHMMSS-HHMMSS.mp4, for a trip TRIP_YYYYMMDD_HHMMSS_HHMMSS-HHMMSS.mp4 as the
// command line names it) and a note on what a copied clip's start means (and, for a trip, that
// its times count from the trip's start). OK checks the name and
// the folder and asks before files that exist (through the modal door, so tests answer it); the
// dialog stays open while something is wrong.
//
// Use (UI thread):
//   CClipExportDlg dlg(this, input);
//   if (GetModalUi().RunDialog(dlg) == IDOK) export(dlg.Layout(), dlg.Overlay(), dlg.Path());
#include <string>

#include "output/ClipExport.h"
#include "platform/ui/CDialogBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CClipExportDlg : public CDialogBase {
    Q_OBJECT
public:
    enum : int {
        IDC_CLIP_RANGE = 1301,
        IDC_CLIP_LAYOUT = 1302,
        IDC_CLIP_OVERLAY = 1303,
        IDC_CLIP_NOTE = 1304,
        IDC_CLIP_FOLDER = 1305,
        IDC_CLIP_BROWSE = 1306,
        IDC_CLIP_NAME = 1307,
    };

    struct Input {
        std::string recording;  // the card's name of the recording; for a trip, the stem of its
                                // files' names (ClipRequest::name)
        std::string shown;      // how the dialog names what is cut ("": the recording's name)
        bool trip = false;      // the clip runs across a trip's recordings
        double from = 0;        // seconds: the clip's start and end as marked
        double until = 0;
        bool dual = false;      // the recording (a recording of the trip) has a rear channel
        std::string folder;     // the folder offered first ("" for none)
        uint16_t langId = 0;
    };

    CClipExportDlg(QWidget* parent, const Input& input);

    // The choices once the dialog ended with IDOK.
    ClipLayout Layout() const;
    bool Overlay() const;
    const std::string& Folder() const { return m_folder; }
    const std::string& FileName() const { return m_fileName; }
    std::string Path() const { return m_folder + (m_folder.empty() || m_folder.back() != '/' ? "/" : "") + m_fileName; }

    // "HH:MM:SS.t" of seconds into a recording (the marks, the clip's ends).
    static QString TimeText(double seconds);

protected:
    void OnOK() override;
    void OnCommand(int id, int code) override;

private:
    void UpdateChoices();  // the overlay box and the note follow the layout
    // The name typed, ending in .mp4; false when it cannot be a file name in a folder.
    bool CheckedName(std::string* name) const;

    Input m_input;
    QLabel* m_range = nullptr;
    QComboBox* m_layout = nullptr;
    QCheckBox* m_overlay = nullptr;
    QLabel* m_note = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::string m_folder, m_fileName;  // set by a successful OK
};
