#pragma once
// The camera's settings dialog: edits the card's SETTING/blackbox.cfg (device/SettingsFile.h)
// through the profile functions. Storage shares, low-voltage cut-off, microphone and voice
// guidance, G-sensor and motion sensitivity, and an optional clock setting from the PC.
// LoadSettings fills the controls when the dialog opens; Save (1163) writes the file back and
// closes it, or names what keeps it from saving and leaves it open.
//
// The file's text is read once, when the dialog opens (SetSettingsText hands over a text the
// caller read off the UI thread; else LoadSettings reads the file itself). Save builds the whole
// new text in memory from it (every key the dialog sets; every other line kept byte for byte as
// the profile functions keep it) and replaces the file once (WriteSettingsFile: a temporary file,
// flushed, renamed), on a thread of its own while the dialog keeps painting. A Save the dialog
// refuses (shares that do not add up to 100 %, a box it has to read without a selection: a file
// value outside its list, the hour 0; a file it could not read) writes nothing at all and names
// the reason; a write that fails leaves the old file and names the file and the reason.
// Numbers are read and written as integers, the same in every locale.
//
// Use (UI thread):
//   CSettingDlg dlg(this);
//   dlg.m_pszCfgPath = path.c_str();  // outlives the dialog's run
//   dlg.SetSettingsText(text);        // optional: the file's text, read off the UI thread
//   dlg.OnInitDialog();
//   GetModalUi().RunDialog(dlg);
#include <QString>
#include <string>

#include "platform/ui/CDialogBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class CSettingDlg : public CDialogBase {
    Q_OBJECT
public:
    enum : int {
        IDD = 303,
        IDC_CONST = 1173, IDC_PARK = 1174, IDC_EVENT = 1176, IDC_MANUAL = 1178,
        IDC_VOLTAGE_ON = 1158, IDC_VOLTAGE = 1177,
        IDC_MIC_IN = 1154, IDC_MIC_VOLUME = 1170, IDC_VOICE_OUT = 1156, IDC_VOICE_VOLUME = 1172,
        IDC_ACC_LEVEL = 1186, IDC_MOTION_LEVEL = 1171,
        IDC_TIME_SET = 1162, IDC_YEAR = 1180, IDC_MONTH = 1181, IDC_DAY = 1182, IDC_HOUR = 1183,
        IDC_MIN = 1184, IDC_SEC = 1185,
        IDC_SAVE = 1163,
        IDC_VIEWER_VERSION = 1168, IDC_FIRMWARE = 1169, IDC_MODEL = 1188,
    };
    // Why the last SaveSettings returned false.
    enum class SaveProblem { None, Shares, NoSelection, WriteFailed };
    // The cut-off voltage item at index (0, 1, 2) in millivolts: 11800, 12000, 12200.
    static int VoltageOfIndex(int index);

    explicit CSettingDlg(QWidget* parent = nullptr);

    // The file's text as the caller read it (before OnInitDialog); LoadSettings then reads
    // nothing itself.
    void SetSettingsText(std::string text);
    // Texts by the user's language, trackbar ranges, then LoadSettings.
    bool OnInitDialog();
    virtual void LoadSettings();
    // Checks the boxes, builds the new text and writes it, all on the calling thread.
    virtual bool SaveSettings();
    // Whether a Save's write is under way (the dialog waits for it; Save and closing do nothing).
    bool IsSaving() const { return m_saving; }

    SaveProblem LastSaveProblem() const { return m_problem; }
    // The setting without a value (NoSelection) or "file: reason" (WriteFailed).
    const QString& LastSaveDetail() const { return m_problemDetail; }

    const char* m_pszCfgPath = nullptr;  // full path of blackbox.cfg, set by the caller
    QComboBox* m_cbConst = nullptr;
    QComboBox* m_cbPark = nullptr;
    QComboBox* m_cbEvent = nullptr;
    QComboBox* m_cbManual = nullptr;
    QComboBox* m_cbVoltage = nullptr;
    QSlider* m_slMic = nullptr;
    QSlider* m_slVoice = nullptr;
    QSlider* m_slMotion = nullptr;
    QSlider* m_slAcc = nullptr;
    QComboBox* m_cbYear = nullptr;
    QComboBox* m_cbMonth = nullptr;
    QComboBox* m_cbDay = nullptr;
    QComboBox* m_cbHour = nullptr;
    QComboBox* m_cbMin = nullptr;
    QComboBox* m_cbSec = nullptr;
    QString m_strViewerVersion = QStringLiteral("2.2.6");
    QString m_strFirmware;

protected:
    void OnCommand(int id, int code) override;
    // Enter does not close the dialog: only Save writes, and closing drops the changes.
    void OnOK() override {}
    // Closing while a Save is being written waits for its outcome.
    void OnCancel() override;

private:
    void CreateControls();
    void SetTexts();
    void OnSave();
    // The checks of Save and the new text; false with m_problem set (nothing is written then).
    bool ComposeSave(std::string* text);
    void EnableClockBoxes(bool enable);
    // The label text of a control, for messages.
    QString NameOf(int id) const;
    // Reads section/key of the text read at open by the file's rules: default "0", 10-character
    // buffer, integer value.
    int ReadInt(const char* section, const char* key) const;
    QString ReadText(const char* section, const char* key) const;

    QCheckBox* m_chkVoltage = nullptr;
    QCheckBox* m_chkMic = nullptr;
    QCheckBox* m_chkVoice = nullptr;
    QCheckBox* m_chkTime = nullptr;
    QPushButton* m_btnSave = nullptr;
    SaveProblem m_problem = SaveProblem::None;
    QString m_problemDetail;
    std::string m_text;         // the file's text as read at open (and as last saved)
    bool m_haveText = false;    // m_text was handed over or read
    std::string m_readProblem;  // "PATH: why" when the file could not be read: Save refuses
    bool m_saving = false;
};
