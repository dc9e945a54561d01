/*
 * Asks how a stretch of a recording is to be exported: picture layout, overlay, folder and file
 * name. The constructor builds the controls and ends with UpdateChoices, which runs again at each
 * change of layout or overlay to keep the overlay box and the note in step. Button clicks are sent
 * as WM_COMMAND and handled in OnCommand. OnOK checks the name, then the folder, then which files
 * would be replaced, and only when all of that passes does it store folder and name and close the
 * dialog. The export itself is not run here.
 */
#include "mainwnd/CClipExportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ui/DialogStyle.h"
#include "mainwnd/WindowTexts.h"
#include "media/RecordingName.h"
#include "platform/ui/ModalUi.h"

namespace {

bool EndsWithMp4(const std::string& s)
{
    // The size test comes first because size() - 4 would wrap round for a shorter name.
    return s.size() >= 4 && QString::fromStdString(s.substr(s.size() - 4)).compare(".mp4", Qt::CaseInsensitive) == 0;
}

// The GPX the export writes beside an MP4 of this name.
std::string GpxBeside(const std::string& mp4)
{
    return (EndsWithMp4(mp4) ? mp4.substr(0, mp4.size() - 4) : mp4) + ".gpx";
}

}  // namespace

QString CClipExportDlg::TimeText(double seconds)
{
    // Rounded to tenths before it is split, so that a carry reaches the minutes: 59.96 becomes 600
    // tenths and shows as 00:01:00.0, not as 60.0 seconds. Negative times show as zero.
    const long long tenths = std::llround(std::max(seconds, 0.0) * 10);
    const long long s = tenths / 10;
    return QString::asprintf("%02lld:%02lld:%02lld.%lld", s / 3600, (s % 3600) / 60, s % 60, tenths % 10);
}

CClipExportDlg::CClipExportDlg(QWidget* parent, const Input& input) : CDialogBase(parent, Qt::Dialog), m_input(input)
{
    setObjectName(QStringLiteral("ClipExportDialog"));
    ApplySkinDialogStyle(this);
    // setStyleSheet replaces the whole sheet, so the rule for the edit fields is appended to what
    // ApplySkinDialogStyle left and has to come after it.
    setStyleSheet(styleSheet() +
                  QStringLiteral("QLineEdit { background-color: #202428; color: #ffffff; border: 1px solid #4a525c;"
                                 " border-radius: 3px; padding: 0.15em 0.4em; }"));
    const uint16_t lang = input.langId;
    const auto text = [lang](WindowText t) { return LoadWindowText(t, lang); };
    setWindowTitle(text(WindowText::ClipCaption));

    m_range = new QLabel(this);
    m_range->setProperty("role", "value");
    m_range->setText(text(WindowText::ClipRange)
                         .arg(input.shown.empty() ? QString::fromStdString(EscapeNameForOutput(input.recording))
                                                  : QString::fromStdString(input.shown),
                              TimeText(input.from), TimeText(input.until))
                         .arg(input.until - input.from, 0, 'f', 1));
    AddControl(IDC_CLIP_RANGE, m_range);

    m_layout = new QComboBox(this);
    // A one-channel recording has one picture to give: its front, copied or drawn on.
    if (input.dual) {
        // Each item carries its ClipLayout value as data, since the row alone does not tell the
        // layout: row 0 is Tracks here but Front for a one-channel recording.
        m_layout->addItem(text(WindowText::ClipLayoutTracks), int(ClipLayout::Tracks));
        m_layout->addItem(text(WindowText::ClipLayoutFront), int(ClipLayout::Front));
        m_layout->addItem(text(WindowText::ClipLayoutRear), int(ClipLayout::Rear));
        m_layout->addItem(text(WindowText::ClipLayoutSideBySide), int(ClipLayout::SideBySide));
        m_layout->addItem(text(WindowText::ClipLayoutPip), int(ClipLayout::PictureInPicture));
    } else {
        m_layout->addItem(text(WindowText::ClipLayoutFront), int(ClipLayout::Front));
    }
    AddControl(IDC_CLIP_LAYOUT, m_layout);
    m_overlay = new QCheckBox(text(WindowText::ClipOverlay), this);
    AddControl(IDC_CLIP_OVERLAY, m_overlay);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setProperty("role", "hint");
    m_note->setMinimumWidth(420);
    AddControl(IDC_CLIP_NOTE, m_note);

    m_folderEdit = new QLineEdit(QString::fromStdString(input.folder), this);
    m_folderEdit->setMinimumWidth(320);
    AddControl(IDC_CLIP_FOLDER, m_folderEdit);
    m_browse = new QPushButton(text(WindowText::ClipBrowse), this);
    // In a QDialog an auto-default button takes the Enter key while it has the focus; switched off
    // here and for cancel, Enter stays with the export button.
    m_browse->setAutoDefault(false);
    AddControl(IDC_CLIP_BROWSE, m_browse);
    m_nameEdit = new QLineEdit(QString::fromStdString(ClipFileName(input.recording, input.from, input.until)), this);
    AddControl(IDC_CLIP_NAME, m_nameEdit);

    m_ok = new QPushButton(text(WindowText::ClipExportButton), this);
    m_ok->setDefault(true);
    AddControl(IDOK, m_ok);
    m_cancel = new QPushButton(text(WindowText::ClipCancelButton), this);
    m_cancel->setAutoDefault(false);
    AddControl(IDCANCEL, m_cancel);
    for (QPushButton* b : {m_ok, m_cancel, m_browse}) {
        // Reads back the id that AddControl was given, so the buttons must be added before this
        // loop.
        const int id = GetDlgCtrlID(b);
        connect(b, &QPushButton::clicked, this, [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED)); });
    }
    // Connected only now because adding the first item already changes the current index, and
    // UpdateChoices uses m_overlay and m_note, which did not exist then.
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] { UpdateChoices(); });
    connect(m_overlay, &QCheckBox::toggled, this, [this] { UpdateChoices(); });

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    form->addWidget(new QLabel(text(WindowText::ClipPictureLabel), this), 0, 0);
    form->addWidget(m_layout, 0, 1, 1, 2);
    form->addWidget(m_overlay, 1, 1, 1, 2);
    form->addWidget(new QLabel(text(WindowText::ClipFolderLabel), this), 2, 0);
    form->addWidget(m_folderEdit, 2, 1);
    form->addWidget(m_browse, 2, 2);
    form->addWidget(new QLabel(text(WindowText::ClipFileLabel), this), 3, 0);
    form->addWidget(m_nameEdit, 3, 1, 1, 2);
    form->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(m_range);
    layout->addLayout(form);
    layout->addWidget(m_note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The window follows its content's size, so it grows or shrinks with the note, and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Nothing has signalled a change yet, so the first state of the overlay box and the note is
    // set by hand.
    UpdateChoices();
}

ClipLayout CClipExportDlg::Layout() const
{
    return ClipLayout(m_layout->currentData().toInt());
}

bool CClipExportDlg::Overlay() const
{
    // A greyed box keeps its tick, so the tick alone is not enough. Ticking it, choosing Tracks
    // and going back to Front gives true, false and true again.
    return m_overlay->isEnabled() && m_overlay->isChecked();
}

void CClipExportDlg::UpdateChoices()
{
    // Two tracks are two pictures as the camera made them: nothing can be drawn into them.
    const bool tracks = Layout() == ClipLayout::Tracks;
    // Must come before Overlay() is asked below, which looks at whether the box is enabled.
    m_overlay->setEnabled(!tracks);
    // Filled with just the two choices that can change here, to let ClipReencodes decide which
    // sentence the note begins with.
    ClipRequest r;
    r.layout = Layout();
    r.overlay = Overlay();
    const uint16_t lang = m_input.langId;
    QString note = LoadWindowText(ClipReencodes(r) ? WindowText::ClipNoteReencode : WindowText::ClipNoteCopy, lang);
    if (m_input.trip)
        note += " " + LoadWindowText(WindowText::ClipNoteTrip, lang);
    m_note->setText(note + " " + LoadWindowText(WindowText::ClipNoteGpx, lang));
}

bool CClipExportDlg::CheckedName(std::string* name) const
{
    std::string n = m_nameEdit->text().trimmed().toStdString();
    // The name must be one entry of the chosen folder: a slash would lead to another folder, a
    // zero byte would end the path early as a C string, and "." and ".." are folders themselves.
    if (n.empty() || n.find('/') != std::string::npos || n.find('\0') != std::string::npos || n == "." || n == "..")
        return false;
    if (!EndsWithMp4(n))
        n += ".mp4";
    // Counts UTF-8 bytes, with the suffix already added: 251 bytes without ".mp4" just fit, 252
    // make 256 and are refused. The GPX name swaps the suffix for one of equal length, so it fits
    // as well.
    if (n.size() > 255)  // a name longer than a file system takes
        return false;
    *name = n;
    return true;
}

void CClipExportDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDOK: OnOK(); break;
    case IDCANCEL: OnCancel(); break;
    case IDC_CLIP_BROWSE: {
        QString chosen;
        // A cancelled or empty choice leaves the typed folder as it was.
        if (GetModalUi().BrowseForFolder(this, LoadWindowText(WindowText::ClipFolderLabel, m_input.langId),
                                         m_folderEdit->text(), &chosen) &&
            !chosen.isEmpty())
            m_folderEdit->setText(QDir::cleanPath(chosen));
        break;
    }
    default: break;
    }
}

// Every failed check shows its message and returns without EndDialog, so the dialog stays open
// with what was typed.
void CClipExportDlg::OnOK()
{
    const uint16_t lang = m_input.langId;
    const QString caption = windowTitle();
    std::string name;
    if (!CheckedName(&name)) {
        GetModalUi().MessageBox(this, LoadWindowText(WindowText::ClipBadName, lang), caption, MB_OK | MB_ICONHAND);
        return;
    }
    const QString typed = m_folderEdit->text().trimmed();
    // A relative path would depend on the program's working folder.
    if (typed.isEmpty() || !QDir::isAbsolutePath(typed)) {
        GetModalUi().MessageBox(this, LoadWindowText(WindowText::ClipNoFolder, lang), caption, MB_OK | MB_ICONHAND);
        return;
    }
    const std::string folder = QDir::cleanPath(typed).toStdString();
    struct stat st {};
    // Collects the first reason the folder cannot be used. ENOTDIR is set by hand because stat
    // succeeded and left no errno; creating a file in a folder takes both write and search
    // permission.
    int err = 0;
    if (::stat(folder.c_str(), &st) != 0)
        err = errno;
    else if (!S_ISDIR(st.st_mode))
        err = ENOTDIR;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        err = errno;
    if (err != 0) {
        GetModalUi().MessageBox(this,
                                LoadWindowText(WindowText::FolderUnusable, lang)
                                    .arg(QString::fromStdString(folder), QString::fromLocal8Bit(std::strerror(err))),
                                caption, MB_OK | MB_ICONHAND);
        return;
    }
    // cleanPath drops a trailing slash except for the root folder, so "/" gives "/clip.mp4" and
    // "/home/x/" gives "/home/x/clip.mp4". An absolute path never cleans to an empty text, which
    // back() relies on.
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    // The MP4 and its GPX are looked for together, so one question names both; any answer but yes
    // goes back to the dialog.
    QStringList existing;
    for (const std::string& p : {path, GpxBeside(path)})
        if (QFileInfo::exists(QString::fromStdString(p)))
            existing << QString::fromStdString(p);
    if (!existing.isEmpty() &&
        GetModalUi().MessageBox(this, LoadWindowText(WindowText::ClipReplace, lang).arg(existing.join('\n')), caption,
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Set only on this path, so a cancelled dialog leaves both members untouched.
    m_folder = folder;
    m_fileName = name;
    EndDialog(IDOK);
}
