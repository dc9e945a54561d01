/*
 * Shows a camera's settings text in a dialog and writes the changed text back. The constructor
 * builds the controls, and OnInitDialog labels them and fills them from m_text, which the caller
 * may hand over beforehand with SetSettingsText; otherwise LoadSettings reads the file itself. On
 * Save, ComposeSave checks the choices and edits a copy of m_text, and OnSave writes that copy on
 * a worker thread. m_text takes the new text after a successful write, so a failed save leaves the
 * base of the next one as it was. Failures travel in m_problem and m_problemDetail, from which
 * OnSave makes its message.
 */
#include "mainwnd/CSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "device/SettingsFile.h"
#include "mainwnd/OffUiThread.h"
#include "platform/DiagnosticLog.h"
#include "platform/Lang.h"
#include "platform/Profile.h"
#include "platform/ui/DialogStyle.h"
#include "platform/ui/ModalUi.h"
#include "resources/StringTable.h"

namespace {

// Texts of the dialog's labels and groups: control id, Korean string, English string.
const struct {
    // The numbers are string resource ids, not texts. An id listed here needs its widget
    // registered by CreateControls, or SetTexts has nothing to put the string on.
    int id, korean, english;
} kTexts[] = {
    {1200, 312, 313}, {1201, 314, 315}, {1202, 316, 317}, {1203, 318, 319}, {1204, 320, 321},
    {1167, 322, 323}, {1205, 324, 325}, {1206, 326, 327}, {1208, 330, 331}, {1210, 338, 339},
    {1212, 340, 341}, {1213, 400, 401}, {1214, 342, 343}, {1215, 344, 345}, {1166, 346, 347},
    {1216, 352, 353}, {1217, 354, 355}, {1218, 356, 357}, {1219, 362, 363}, {1220, 348, 349},
    {1221, 350, 351}, {1222, 358, 359}, {1223, 360, 361}, {1163, 396, 397},
};

// The clock boxes' own names (the dialog labels them only as a group): Korean, English.
const struct {
    // NameOf joins these to the clock's label when it has to say which of the six boxes is empty.
    int id;
    const char* korean;
    const char* english;
} kClockNames[] = {
    {CSettingDlg::IDC_YEAR, "년", "year"},  {CSettingDlg::IDC_MONTH, "월", "month"},
    {CSettingDlg::IDC_DAY, "일", "day"},    {CSettingDlg::IDC_HOUR, "시", "hour"},
    {CSettingDlg::IDC_MIN, "분", "minute"}, {CSettingDlg::IDC_SEC, "초", "second"},
};

bool IsKorean()
{
    return PrimaryLangId(GetUserDefaultLangID()) == LANG_KOREAN;
}

// Takes the Korean id first. Any user language other than Korean gets the English string.
QString Res(unsigned korean, unsigned english)
{
    return QString::fromStdString(LoadResString(IsKorean() ? korean : english));
}

// Both ends are included, so an item's index is its value less first: in a list from 1 to 31 the
// day 9 is index 8. LoadSettings selects the clock's items by this rule. The box has no parent
// yet; the grid of the group it is put in gives it one, which then owns it.
QComboBox* ListBox(int first, int last)
{
    auto* box = new QComboBox;
    for (int v = first; v <= last; ++v)
        box->addItem(QString::number(v));
    return box;
}

// Three positions, 1 to 3. The page step is set to 1 because Qt's default of 10 would throw the
// handle from one end to the other on a click beside it.
QSlider* LevelBar()
{
    auto* bar = new QSlider(Qt::Horizontal);
    bar->setRange(1, 3);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setMinimumWidth(180);
    return bar;
}

// The integer value of a box's selected text; false when nothing is selected.
bool SelectedValue(const QComboBox* box, int* value)
{
    // On false *value is left alone, so a caller has to preset it or check for a selection first,
    // as ComposeSave does.
    if (box->currentIndex() < 0)
        return false;
    *value = std::atoi(box->currentText().toUtf8().constData());
    return true;
}

}  // namespace

CSettingDlg::CSettingDlg(QWidget* parent) : CDialogBase(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("SettingDialog"));
    ApplySkinDialogStyle(this);
    CreateControls();
}

void CSettingDlg::CreateControls()
{
    // These helpers create a control and register it under its id in one go. GetDlgItem, SetTexts
    // and NameOf find the controls by that id, so a control added without it would stay
    // unlabelled.
    auto label = [this](int id, const char* role = nullptr) {
        auto* l = new QLabel(this);
        if (role)
            l->setProperty("role", role);
        AddControl(id, l);
        return l;
    };
    auto group = [this](int id) {
        auto* g = new QGroupBox(this);
        AddControl(id, g);
        return g;
    };
    auto box = [this](int id, QComboBox* b) {
        AddControl(id, b);
        return b;
    };
    auto check = [this](int id) {
        auto* c = new QCheckBox(this);
        AddControl(id, c);
        // Qt sends clicked for the user's clicks but not for setChecked. Code that sets a check
        // box must therefore enable or disable the dependent controls itself, as LoadSettings
        // does.
        connect(c, &QCheckBox::clicked, this, [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED)); });
        return c;
    };
    auto bar = [this](int id) {
        QSlider* s = LevelBar();
        AddControl(id, s);
        return s;
    };

    // Storage shares.
    QGroupBox* storage = group(1200);
    auto* storageGrid = new QGridLayout(storage);
    m_cbConst = box(IDC_CONST, ListBox(1, kShareCount));
    m_cbPark = box(IDC_PARK, ListBox(1, kShareCount));
    m_cbEvent = box(IDC_EVENT, ListBox(1, kShareCount));
    m_cbManual = box(IDC_MANUAL, ListBox(1, kShareCount));
    // The items were made as 1, 2, 3 and so on and are renamed to tens: index 3 reads "40".
    // ComposeSave takes the number from this text, so the text is the value saved and not just its
    // display.
    for (QComboBox* b : {m_cbConst, m_cbPark, m_cbEvent, m_cbManual})
        for (int i = 0; i < b->count(); ++i)
            b->setItemText(i, QString::number(10 * (i + 1)));
    const struct {
        int labelId;
        QComboBox* box;
    } shares[] = {{1201, m_cbConst}, {1202, m_cbPark}, {1203, m_cbEvent}, {1204, m_cbManual}};
    for (int row = 0; row < 4; ++row) {
        storageGrid->addWidget(label(shares[row].labelId), row, 0);
        storageGrid->addWidget(shares[row].box, row, 1);
    }
    QLabel* notice = label(1167, "hint");
    notice->setWordWrap(true);
    storageGrid->addWidget(notice, 4, 0, 1, 2);
    storageGrid->setColumnStretch(0, 1);

    // Low-voltage cut-off. Its on/off box is hidden: the file decides, the user cannot.
    QGroupBox* battery = group(1205);
    auto* batteryGrid = new QGridLayout(battery);
    // Though hidden, the box carries state: LoadSettings checks it when the file has a cut-off
    // voltage, and ComposeSave writes 0 for the voltage while it is unchecked.
    m_chkVoltage = check(IDC_VOLTAGE_ON);
    m_chkVoltage->hide();
    m_cbVoltage = box(IDC_VOLTAGE, new QComboBox);
    // The order is bound to VoltageOfIndex, which counts up from 11800 in steps of 200. An item
    // inserted or moved here would save another voltage than the one it shows.
    m_cbVoltage->addItems({QStringLiteral("11.8v/23.6v"), QStringLiteral("12.0v/24.0v"), QStringLiteral("12.2v/24.4v")});
    batteryGrid->addWidget(label(1206), 0, 0);
    batteryGrid->addWidget(m_cbVoltage, 0, 1);
    batteryGrid->setColumnStretch(0, 1);

    // Versions.
    QGroupBox* version = group(1212);
    auto* versionGrid = new QGridLayout(version);
    const int versionRows[][2] = {{1213, IDC_VIEWER_VERSION}, {1214, IDC_MODEL}, {1215, IDC_FIRMWARE}};
    for (int row = 0; row < 3; ++row) {
        versionGrid->addWidget(label(versionRows[row][0]), row, 0);
        QLabel* value = label(versionRows[row][1], "value");
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        versionGrid->addWidget(value, row, 1);
    }
    versionGrid->setColumnStretch(1, 1);

    // Sound and sensors: the min/max words head the two sound levels, the sensitivity words
    // the two sensor levels.
    QGroupBox* sensors = group(1166);
    auto* sensorGrid = new QGridLayout(sensors);
    sensorGrid->setHorizontalSpacing(8);
    // Puts a word at either end of a line in column 2, the sliders' column, so that the two words
    // stand above the ends of the sliders below.
    auto ends = [&](int row, int left, int right) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(label(left, "hint"));
        line->addStretch(1);
        line->addWidget(label(right, "hint"));
        sensorGrid->addLayout(line, row, 2);
    };
    ends(0, 1220, 1221);
    m_chkMic = check(IDC_MIC_IN);
    m_slMic = bar(IDC_MIC_VOLUME);
    sensorGrid->addWidget(m_chkMic, 1, 0);
    sensorGrid->addWidget(label(1216), 1, 1);
    sensorGrid->addWidget(m_slMic, 1, 2);
    m_chkVoice = check(IDC_VOICE_OUT);
    m_slVoice = bar(IDC_VOICE_VOLUME);
    sensorGrid->addWidget(m_chkVoice, 2, 0);
    sensorGrid->addWidget(label(1217), 2, 1);
    sensorGrid->addWidget(m_slVoice, 2, 2);
    ends(3, 1222, 1223);
    m_slAcc = bar(IDC_ACC_LEVEL);
    m_slMotion = bar(IDC_MOTION_LEVEL);
    sensorGrid->addWidget(label(1218), 4, 1);
    sensorGrid->addWidget(m_slAcc, 4, 2);
    sensorGrid->addWidget(label(1219), 5, 1);
    sensorGrid->addWidget(m_slMotion, 5, 2);
    sensorGrid->setColumnStretch(2, 1);

    // The clock.
    QGroupBox* clock = group(1208);
    auto* clockGrid = new QGridLayout(clock);
    m_chkTime = check(IDC_TIME_SET);
    auto* setLine = new QHBoxLayout;
    setLine->addWidget(m_chkTime);
    setLine->addWidget(label(1210));
    setLine->addStretch(1);
    clockGrid->addLayout(setLine, 0, 0, 1, 5);
    // The current year bounds the year list, which is built once here. LoadSettings reads the
    // clock again when it selects the items.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    m_cbYear = box(IDC_YEAR, ListBox(kFirstSettingYear, LastSettingYear(local.tm_year + 1900)));
    m_cbMonth = box(IDC_MONTH, ListBox(1, 12));
    m_cbDay = box(IDC_DAY, ListBox(1, 31));
    // Hours count from 1 to 24, unlike tm_hour with its 0 to 23, so hour 13 is index 12 and there
    // is no item for 0.
    m_cbHour = box(IDC_HOUR, ListBox(1, 24));
    m_cbMin = box(IDC_MIN, ListBox(0, 59));
    m_cbSec = box(IDC_SEC, ListBox(0, 59));
    // Separators get no id: they are the same in both languages and nothing looks them up.
    auto sep = [this](const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    clockGrid->addWidget(m_cbYear, 1, 0);
    clockGrid->addWidget(sep("-"), 1, 1);
    clockGrid->addWidget(m_cbMonth, 1, 2);
    clockGrid->addWidget(sep("-"), 1, 3);
    clockGrid->addWidget(m_cbDay, 1, 4);
    clockGrid->addWidget(m_cbHour, 2, 0);
    clockGrid->addWidget(sep(":"), 2, 1);
    clockGrid->addWidget(m_cbMin, 2, 2);
    clockGrid->addWidget(sep(":"), 2, 3);
    clockGrid->addWidget(m_cbSec, 2, 4);
    for (int c : {0, 2, 4})
        clockGrid->setColumnStretch(c, 1);

    m_btnSave = new QPushButton(this);
    AddControl(IDC_SAVE, m_btnSave);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE, BN_CLICKED)); });

    auto* left = new QVBoxLayout;
    left->addWidget(storage);
    left->addWidget(battery);
    left->addWidget(version);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(sensors);
    right->addWidget(clock);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnSave);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 12);
    outer->setSpacing(12);
    outer->addLayout(columns);
    outer->addLayout(buttons);
    // The dialog keeps to its layout's size hint, so it follows the length of the texts and cannot
    // be resized by the user.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

bool CSettingDlg::OnInitDialog()
{
    // The texts come first because LoadSettings then replaces the firmware label with the version
    // found in the settings.
    SetTexts();
    LoadSettings();
    return true;
}

void CSettingDlg::SetTexts()
{
    setWindowTitle(Res(398, 399));
    for (const auto& t : kTexts) {
        const QString text = Res(unsigned(t.korean), unsigned(t.english));
        QWidget* w = GetDlgItem(t.id);
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            b->setText(text);
    }
    // The viewer's version is not in the settings text. The caller has to set m_strViewerVersion
    // before OnInitDialog, as the label is filled here and not again.
    GetDlgItemAs<QLabel>(IDC_VIEWER_VERSION)->setText(m_strViewerVersion);
    GetDlgItemAs<QLabel>(IDC_FIRMWARE)->setText(m_strFirmware);
}

// Call it before OnInitDialog: the controls are not refreshed here, and with m_haveText set
// LoadSettings leaves the file alone. Clearing m_readProblem also lifts the block that an earlier
// failed read put on saving.
void CSettingDlg::SetSettingsText(std::string text)
{
    m_text = std::move(text);
    m_haveText = true;
    m_readProblem.clear();
}

// Text that does not start with a number gives 0, and what follows the digits is dropped:
// "12000mV" gives 12000. A key set to 0 and one holding such text look the same to the callers.
int CSettingDlg::ReadInt(const char* section, const char* key) const
{
    return std::atoi(ReadText(section, key).toUtf8().constData());
}

QString CSettingDlg::ReadText(const char* section, const char* key) const
{
    // As a 10-character buffer holds the value: 9 characters, cut at a NUL.
    std::string value = ProfileStringOfText(m_text, section, key, "0").substr(0, kSettingsValueBuffer - 1);
    const size_t nul = value.find('\0');
    if (nul != std::string::npos)
        value.resize(nul);
    // The camera writes Latin text; anything else is shown as the bytes say, never refused.
    return QString::fromStdString(value);
}

// Millivolts for the items of the voltage box: index 0 gives 11800, 1 gives 12000 and 2 gives
// 12200. The index must be a real selection, since -1 would give 11600; ComposeSave checks that
// beforehand.
int CSettingDlg::VoltageOfIndex(int index)
{
    return 11800 + 200 * index;
}

void CSettingDlg::LoadSettings()
{
    if (!m_haveText) {
        // Used on its own: the file is read here, once, on the calling thread.
        const std::string path = m_pszCfgPath ? m_pszCfgPath : "";
        bool tooBig = false;
        m_readProblem.clear();
        // A file that was read but is too large counts as a read problem too. The dialog still
        // opens in either case, and ComposeSave refuses to save while m_readProblem is set.
        if (ReadProfileFile(path, &m_text, &tooBig, &m_readProblem) != FileRead::Failed && tooBig)
            m_readProblem = path + " is larger than a settings file may be";
        // Set after a failed read as well, so a further LoadSettings does not go back to the file;
        // SetSettingsText is the way to supply a new text.
        m_haveText = true;
    }
    const int voltage = ReadInt("blackbox", "power_off_vlt");
    // Zero, a negative number and unreadable text all mean that the cut-off is off. The box is
    // then disabled, and a save writes 0 again whatever item it shows.
    if (voltage < 1) {
        m_cbVoltage->setEnabled(false);
        m_chkVoltage->setChecked(false);
    } else {
        m_cbVoltage->setEnabled(true);
        m_chkVoltage->setChecked(true);
        m_cbVoltage->setCurrentIndex(VoltageIndexOfValue(voltage));
    }

    // Any value but 0 counts as on. The slider is enabled by hand because setChecked does not
    // bring OnCommand into play. Its level is still loaded below when the sound is off, so it is
    // there when the user turns it on.
    const bool mic = ReadInt("blackbox", "mic_in") != 0;
    m_chkMic->setChecked(mic);
    m_slMic->setEnabled(mic);
    const bool voice = ReadInt("blackbox", "voice_out") != 0;
    m_chkVoice->setChecked(voice);
    m_slVoice->setEnabled(voice);

    m_cbConst->setCurrentIndex(ShareIndexOfValue(ReadInt("capacity", "const")));
    m_cbEvent->setCurrentIndex(ShareIndexOfValue(ReadInt("capacity", "event")));
    m_cbManual->setCurrentIndex(ShareIndexOfValue(ReadInt("capacity", "manual")));
    m_cbPark->setCurrentIndex(ShareIndexOfValue(ReadInt("capacity", "park")));

    // A slider clamps what it is given to its range of 1 to 3, so the handle stands on a real
    // level whatever the conversion returns.
    m_slVoice->setValue(LevelPositionOfValue(ReadInt("blackbox", "voice_volume")));
    m_slMic->setValue(LevelPositionOfValue(ReadInt("blackbox", "mic_volume")));
    m_slMotion->setValue(LevelPositionOfValue(ReadInt("blackbox", "motion_level")));
    m_slAcc->setValue(LevelPositionOfValue(ReadInt("blackbox", "acc_level")));

    // The PC's clock at this moment; an index outside a list (the hour 0) selects nothing.
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    localtime_r(&now, &t);
    // Keeps index arithmetic that leaves the list from picking a wrong item. At 00:05 the hour
    // gives -1 and stays empty, while the minute gives index 5. An empty box matters to a save
    // only when the clock is to be set.
    auto select = [](QComboBox* b, int index) { b->setCurrentIndex(index >= 0 && index < b->count() ? index : -1); };
    select(m_cbYear, t.tm_year + 1900 - kFirstSettingYear);
    // tm_mon counts from 0 and is the index as it is; the day and the hour need 1 taken off.
    select(m_cbMonth, t.tm_mon);
    select(m_cbDay, t.tm_mday - 1);
    select(m_cbHour, t.tm_hour - 1);
    select(m_cbMin, t.tm_min);
    select(m_cbSec, t.tm_sec);
    // The clock starts unticked, so a save does not touch the camera's time unless the user asks
    // for it. The boxes show the moment of loading and do not run on.
    EnableClockBoxes(false);
    m_chkTime->setChecked(false);

    m_strFirmware = ReadText("blackbox", "version");
    GetDlgItemAs<QLabel>(IDC_FIRMWARE)->setText(m_strFirmware);
    GetDlgItemAs<QLabel>(IDC_MODEL)->setText(ReadText("blackbox", "model"));
}

void CSettingDlg::EnableClockBoxes(bool enable)
{
    for (QComboBox* b : {m_cbYear, m_cbMonth, m_cbDay, m_cbHour, m_cbMin, m_cbSec})
        b->setEnabled(enable);
}

// Names a box for the message about a missing value, from the labels on screen, so SetTexts must
// have run. A clock box gives the clock's label, a colon and its own name; an id known to neither
// table gives its number.
QString CSettingDlg::NameOf(int id) const
{
    for (const auto& c : kClockNames)
        if (c.id == id)
            return GetDlgItemAs<QLabel>(1210)->text() + QStringLiteral(": ") +
                   QString::fromUtf8(IsKorean() ? c.korean : c.english);
    const int labelOf[][2] = {{IDC_CONST, 1201}, {IDC_PARK, 1202}, {IDC_EVENT, 1203},
                              {IDC_MANUAL, 1204}, {IDC_VOLTAGE, 1206}};
    for (const auto& l : labelOf)
        if (l[0] == id)
            return GetDlgItemAs<QLabel>(l[1])->text();
    return QString::number(id);
}

// Checks the controls and builds the whole new text in memory, without writing a file. On false,
// m_problem holds the first thing found wrong, and *out and m_text are unchanged. The caller does
// the write and then takes the text over into m_text.
bool CSettingDlg::ComposeSave(std::string* out)
{
    m_problem = SaveProblem::None;
    m_problemDetail.clear();

    // Every box that this save reads must have a value: nothing is written otherwise, so no
    // empty or made-up value reaches the camera.
    std::vector<QComboBox*> needed = {m_cbConst, m_cbEvent, m_cbManual, m_cbPark};
    // The voltage and clock boxes count only while their check box is on; otherwise their values
    // are not saved, and an empty one must not stop the save.
    if (m_chkVoltage->isChecked())
        needed.push_back(m_cbVoltage);
    if (m_chkTime->isChecked())
        needed.insert(needed.end(), {m_cbYear, m_cbMonth, m_cbDay, m_cbHour, m_cbMin, m_cbSec});
    for (QComboBox* b : needed) {
        if (b->currentIndex() < 0) {
            m_problem = SaveProblem::NoSelection;
            m_problemDetail = NameOf(GetDlgCtrlID(b));
            return false;
        }
    }
    // The zeros are placeholders, since the loop above has made sure that these four boxes have a
    // selection.
    int shareConst = 0, shareEvent = 0, shareManual = 0, sharePark = 0;
    SelectedValue(m_cbConst, &shareConst);
    SelectedValue(m_cbEvent, &shareEvent);
    SelectedValue(m_cbManual, &shareManual);
    SelectedValue(m_cbPark, &sharePark);
    // The four shares must fill the storage exactly: 40, 20, 20 and 20 pass, while 40, 30, 20 and
    // 20 make 110 and are refused.
    if (shareConst + shareEvent + shareManual + sharePark != 100) {
        m_problem = SaveProblem::Shares;
        return false;
    }
    if (!m_readProblem.empty()) {
        // What was not read cannot be kept: nothing is written over it.
        m_problem = SaveProblem::WriteFailed;
        m_problemDetail = QString::fromStdString(m_readProblem);
        return false;
    }

    std::vector<std::pair<const char*, std::string>> blackbox, capacity, time;
    auto number = [](int v) { return std::to_string(v); };
    blackbox.emplace_back("morv_update", "1");  // the file is the viewer's from now on
    capacity = {{"const", number(shareConst)}, {"event", number(shareEvent)},
                {"manual", number(shareManual)}, {"park", number(sharePark)}};
    // The levels are written even when the microphone or the voice is off, so that turning it on
    // again later finds the level last chosen.
    blackbox.emplace_back("mic_volume", number(LevelValueOfPosition(m_slMic->value())));
    blackbox.emplace_back("voice_volume", number(LevelValueOfPosition(m_slVoice->value())));
    blackbox.emplace_back("acc_level", number(LevelValueOfPosition(m_slAcc->value())));
    blackbox.emplace_back("motion_level", number(LevelValueOfPosition(m_slMotion->value())));
    blackbox.emplace_back("mic_in", m_chkMic->isChecked() ? "1" : "0");
    blackbox.emplace_back("voice_out", m_chkVoice->isChecked() ? "1" : "0");
    // The millivolts of the item chosen, not of its text: "12.2v" read as a number would
    // depend on the locale's decimal sign.
    blackbox.emplace_back("power_off_vlt", m_chkVoltage->isChecked() ? number(VoltageOfIndex(m_cbVoltage->currentIndex())) : "0");
    // With 0 here the date and time keys are not passed on at all, and whatever the text already
    // holds for them is left.
    time.emplace_back("set", m_chkTime->isChecked() ? "1" : "0");
    if (m_chkTime->isChecked()) {
        const struct {
            const char* key;
            QComboBox* box;
        } clock[] = {{"year", m_cbYear}, {"month", m_cbMonth}, {"day", m_cbDay},
                     {"hour", m_cbHour}, {"min", m_cbMin},     {"sec", m_cbSec}};
        for (const auto& c : clock) {
            int v = 0;
            SelectedValue(c.box, &v);
            time.emplace_back(c.key, number(v));
        }
    }
    // back() is the voltage because power_off_vlt is the last key added to blackbox. A key
    // appended after it would be logged in its place.
    DiagnosticNote("Voltage => %s\n", blackbox.back().second.c_str());

    // The edits go into a copy, so a key that fails halfway leaves no half-changed text behind in
    // m_text or *out.
    std::string text = m_text;
    const struct {
        const char* section;
        const std::vector<std::pair<const char*, std::string>>& keys;
    } sections[] = {{"blackbox", blackbox}, {"capacity", capacity}, {"time", time}};
    for (const auto& s : sections) {
        for (const auto& k : s.keys) {
            if (!SetProfileStringInText(&text, s.section, k.first, k.second.c_str())) {
                // Reported as a failed write although no file has been touched yet: to the user it
                // is the same failure, with the path and the system's reason as its detail.
                m_problem = SaveProblem::WriteFailed;
                m_problemDetail = QString::fromUtf8(m_pszCfgPath ? m_pszCfgPath : "") + QStringLiteral(": ") +
                                  QString::fromUtf8(std::strerror(errno));
                return false;
            }
        }
    }
    *out = std::move(text);
    return true;
}

// Saves on the calling thread, which waits for the card, and shows no message and leaves the
// dialog open. The caller finds the reason for false in m_problem and m_problemDetail.
bool CSettingDlg::SaveSettings()
{
    std::string text, reason;
    if (!ComposeSave(&text))
        return false;
    if (!WriteSettingsFile(m_pszCfgPath ? m_pszCfgPath : "", text, &reason)) {
        m_problem = SaveProblem::WriteFailed;
        m_problemDetail = QString::fromStdString(reason);
        return false;
    }
    m_text = std::move(text);
    return true;
}

void CSettingDlg::OnSave()
{
    // Commands can still arrive while the wait below handles events, also from code that does not
    // go through the disabled button. This keeps a second write from starting during the first.
    if (m_saving)
        return;
    std::string text;
    bool saved = false;
    if (ComposeSave(&text)) {
        // The card may stall: the write runs off the UI thread, and the dialog waits for it
        // painting and answering, its Save button and closing held meanwhile.
        struct Outcome {
            bool ok = false;
            std::string reason;
        };
        // The path and the text are copied into the worker's function, so it uses no member of the
        // dialog, and text is still whole here to be moved into m_text afterwards.
        const std::string path = m_pszCfgPath ? m_pszCfgPath : "";
        m_saving = true;
        m_btnSave->setEnabled(false);
        Outcome outcome;
        const bool finished = WaitOffUiThread<Outcome>(
            [path, text] {
                Outcome o;
                o.ok = WriteSettingsFile(path, text, &o.reason);
                return o;
            },
            &outcome);
        // Released before the outcome is looked at: after a failure the user must be able to save
        // again or close the dialog.
        m_saving = false;
        m_btnSave->setEnabled(true);
        if (!finished)
            return;  // the program is ending
        if (outcome.ok) {
            m_text = std::move(text);
            saved = true;
        } else {
            m_problem = SaveProblem::WriteFailed;
            m_problemDetail = QString::fromStdString(outcome.reason);
        }
    }
    // Success closes the dialog. After a failure it stays open behind the message with the user's
    // choices in place, to be corrected or tried again.
    if (saved) {
        EndDialog(IDOK);
        return;
    }
    const bool korean = IsKorean();
    const QString caption = Res(423, 424);
    QString message;
    switch (m_problem) {
    case SaveProblem::Shares:
        message = Res(425, 426);
        break;
    case SaveProblem::NoSelection:
        message = korean ? QString::fromUtf8("%1: 값이 선택되지 않았습니다.\n값을 선택한 후 다시 저장해 주세요.")
                                .arg(m_problemDetail)
                          : QStringLiteral("%1 has no value.\nPlease choose one and save again.").arg(m_problemDetail);
        break;
    // None does not get this far, as each way to fail sets a problem; it is named so that the
    // switch covers the whole enumeration.
    case SaveProblem::WriteFailed:
    case SaveProblem::None:
        message = korean ? QString::fromUtf8("설정을 저장하지 못했습니다.\n%1").arg(m_problemDetail)
                          : QStringLiteral("The settings could not be saved.\n%1").arg(m_problemDetail);
        break;
    }
    GetModalUi().MessageBox(this, message, caption, MB_OK);
}

// A close request during a write is dropped and not kept for later, so the dialog is still there
// to take the outcome.
void CSettingDlg::OnCancel()
{
    if (!m_saving)
        CDialogBase::OnCancel();
}

// Qt has switched the check box before it reports the click, so isChecked gives the new state
// here. Disabling a slider or a box leaves its value as it was.
void CSettingDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_MIC_IN: m_slMic->setEnabled(m_chkMic->isChecked()); break;
    case IDC_VOICE_OUT: m_slVoice->setEnabled(m_chkVoice->isChecked()); break;
    case IDC_VOLTAGE_ON: m_cbVoltage->setEnabled(m_chkVoltage->isChecked()); break;
    case IDC_TIME_SET: EnableClockBoxes(m_chkTime->isChecked()); break;
    case IDC_SAVE: OnSave(); break;
    default: break;
    }
}
