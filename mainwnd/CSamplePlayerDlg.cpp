#include "mainwnd/CSamplePlayerDlg.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "mainwnd/CRecordingBrowser.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "mainwnd/OffUiThread.h"
#include "output/ui/CZoomDlg.h"
#include "media/CivilTime.h"
#include "media/RecordingName.h"
#include "media/TextLineHandler.h"
#include "platform/DiagnosticLog.h"
#include "platform/Lang.h"
#include "platform/ui/ModalUi.h"
#include "platform/ui/VirtualKeys.h"
#include "resources/SkinBitmaps.h"
#include "resources/StringTable.h"
#include "skin/CBitmapButtonTrans.h"
#include "skin/CBitmapSlider.h"
#include "skin/CSkinBitmap.h"
#include "skin/CxSkinButton.h"

uint16_t g_wLang = 0;
int64_t g_nTotalSec = 0;

namespace {

// Identity record handed to the card library after creating its handle: fixed-width text
// fields padded with NUL (placeholder 12, brand 20, date 12, model with version 11, model 20,
// serial 10).
void MakeIdentity(uint8_t out[kCardIdentitySize])
{
    std::memset(out, 0, kCardIdentitySize);
    const struct {
        int width;
        const char* text;
    } fields[] = {{12, "PCVIEWER"}, {20, "BLACKBOX"}, {12, "2026/12/31"},
                  {11, "VIEWER 1.0"}, {20, "PC VIEWER"}, {10, "0000000001"}};
    int at = 0;
    for (const auto& f : fields) {
        std::strncpy(reinterpret_cast<char*>(out + at), f.text, size_t(f.width));
        at += f.width;
    }
}

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Playback thread: only posts; the window handles the end on its own thread. The argument is
// the serial of the open the run belongs to.
void PlayerStatusCallback(void* user, int code, int serial, int)
{
    if (code == 1)
        static_cast<CSamplePlayerDlg*>(user)->PostMessage(WM_PLAYER_END, WPARAM(serial), 0);
}

// The engine's control thread: only posts.
void PlayerOpenedCallback(void* user, uint64_t serial)
{
    static_cast<CSamplePlayerDlg*>(user)->PostMessage(WM_PLAYER_OPENED, WPARAM(serial), 0);
}

// Playback thread, with the engine's control lock held: no engine calls from here.
void TextDataCallback(void* user, const char* text, int length, int timeMs)
{
    static_cast<CSamplePlayerDlg*>(user)->OnTextData(text, length, timeMs);
}

CSamplePlayerDlg::CSamplePlayerDlg(QWidget* parent) : CDialogBase(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CSamplePlayerDlg::~CSamplePlayerDlg()
{
    delete m_pClockFollow;
    m_pClockFollow = nullptr;
    // Threads first: nothing may post to or draw into this window once its members go.
    DestroyWindow();
    if (m_bInitialised) {
        // Waits for a card read in progress (OnDestroy did not): the window has gone by now.
        m_player.Shutdown();  // also stops the card parser's reader thread
        if (CardLib_GetCurrentHandle() == m_hPlayLib)
            CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_hPlayLib);
        m_hPlayLib = nullptr;
        CardLib_Destroy(m_hAheadLib);
        m_hAheadLib = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool CSamplePlayerDlg::OnInitDialog()
{
    if (m_bInitialised)
        return true;
    m_bInitialised = true;
    CreateControls();
    g_wLang = PrimaryLangId(GetUserDefaultLangID());
    setWindowIcon(QIcon(QPixmap::fromImage(LoadSkinBitmap(IDI_APP))));
    g_wLang = PrimaryLangId(GetUserDefaultLangID());
    SetSkinLanguage(g_wLang);  // the words on the skin's art follow the language too
    setWindowTitle(QString::fromStdString(LoadResString(402)));
    SetBorderless(true);
    InitPlayer();
    SetLayout(m_layout);
    SizeToBackground();
    SkinControls();
    ApplyControlTips();
    InitConfig();
    setAcceptDrops(true);  // a folder dropped on the window opens as the card
    InitTelemetryDisplay();
    UpdateRecordingPanel();
    return true;
}

void CSamplePlayerDlg::CreateControls()
{
    // One typeface for the controls' texts in either language: Latin letters and digits from
    // the desktop's plain sans face, Hangul from the CJK face. Left to the locale, a Korean
    // desktop draws the digits of the list and the time labels in the CJK face too, heavier
    // than the English window.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK KR")});
    font.setPixelSize(11);
    setFont(font);
    auto button = [this](int id) {
        auto* b = new CBitmapButtonTrans(this);
        AddControl(id, b);
        return b;
    };
    m_btnPause = button(IDC_PAUSE);
    m_btnSetting = button(IDC_SETTINGS);
    m_btnCapture = button(IDC_CAPTURE);
    m_btnFullScreen = button(IDC_FULLSCREEN);
    m_btnRestore = button(IDC_RESTORE);
    m_btnSwap = button(IDC_SWAP);
    m_btnMapEnlarge = button(IDC_MAP_ENLARGE);
    m_btnZoom = button(IDC_ZOOM);
    m_btnMinimize = button(IDC_MINIMIZE);
    m_btnClose = button(IDC_CLOSE);
    m_btnPrev = button(IDC_PREV);
    m_btnPlay = button(IDC_PLAY);
    m_btnStop = button(IDC_STOP);
    m_btnNext = button(IDC_NEXT);
    m_btnOpen = button(IDC_OPEN);
    m_btnBrightness = button(IDC_BRIGHTNESS_ICON);
    m_btnBrightness->setAttribute(Qt::WA_TransparentForMouseEvents);  // only an icon
    m_btnForward = button(IDC_FORWARD);
    m_btnBack = button(IDC_BACK);
    m_btnDriving = button(IDC_DRIVING);
    m_btnEvent = button(IDC_EVENT);
    m_btnParking = button(IDC_PARKING);
    m_btnUser = button(IDC_USER);
    m_btnAll = button(IDC_ALL);

    auto checkBox = [this](int id) {
        auto* c = new CxSkinButton(this);
        c->SetButtonStyle(BS_AUTOCHECKBOX);
        AddControl(id, c);
        return c;
    };
    m_chkMute = checkBox(IDC_MUTE);
    m_chkMapView = checkBox(IDC_MAP_CHOICE);
    m_chkRearView = checkBox(IDC_REAR_CHOICE);
    m_chkRearMirror = checkBox(IDC_REAR_MIRROR);

    auto slider = [this](int id) {
        auto* s = new CBitmapSlider(this);
        AddControl(id, s);
        return s;
    };
    m_sliderSeek = slider(IDC_SLIDER_SEEK);
    m_sliderVolume = slider(IDC_SLIDER_VOLUME);
    m_sliderBrightness = slider(IDC_SLIDER_BRIGHTNESS);

    auto label = [this](int id) {
        auto* l = new QLabel(this);
        const CtlColor c = OnCtlColor(id);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QString("QLabel { color: %1; background: transparent; font-size: 11px; }")
                             .arg(c.text.name()));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);  // the window is dragged through it
        AddControl(id, l);
        return l;
    };
    m_staticElapsed = label(IDC_ELAPSED);
    m_staticTotal = label(IDC_TOTAL);
    m_staticSpeed = label(IDC_SPEED);
    m_staticElapsed->setText("00:00:00");
    m_staticTotal->setText("00:00:00");
    m_staticSpeed->setText("Km/h");

    // Under the info panel's icon: what the open recording holds (UpdateRecordingPanel).
    m_staticRecording = new QLabel(this);
    m_staticRecording->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_staticRecording->setStyleSheet(
        QStringLiteral("QLabel { color: #8a92a0; background: transparent; font-size: 11px; }"));
    m_staticRecording->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_staticRecording->setGeometry(805, 584, 160, 36);
    AddControl(IDC_RECORDING_PANEL, m_staticRecording);

    m_list = new CRecordingListView(this);
    AddControl(IDC_LIST, m_list);
    connect(m_list, &CRecordingListView::RowDoubleClicked, this, [this](int row) {
        if (!m_hold.Defer([this, row] { OnNMDblclkList(row); }))
            OnNMDblclkList(row);
    });
    // A trip's member: the trip from that member's start.
    connect(m_list, &CRecordingListView::MemberDoubleClicked, this, [this](int row, int member) {
        if (!m_hold.Defer([this, row, member] { PlayTrip(row, member); }))
            PlayTrip(row, member);
    });

    m_staticFront = new CVideoPaneWidget(this);
    AddControl(IDC_FRONT_VIDEO, m_staticFront);
    m_staticRear = new CVideoPaneWidget(this);
    AddControl(IDC_REAR_VIDEO, m_staticRear);
    // A double-click on a picture toggles full screen, as Enter does (and waits with the
    // commands during a transport hold).
    for (CVideoPaneWidget* pane : {m_staticFront, m_staticRear})
        connect(pane, &CVideoPaneWidget::DoubleClicked, this, [this] {
            if (IsExporting())
                return;
            if (!m_hold.Defer([this] { ToggleFullScreen(); }))
                ToggleFullScreen();
        });
    // A pane that moved to a slot of another size, or was zoomed: the picture standing is made
    // again for it (playing, the next picture is).
    for (CVideoPaneWidget* pane : {m_staticFront, m_staticRear}) {
        connect(pane, &CVideoPaneWidget::PictureOutOfSize, this, [this] {
            if (!m_bClosed)
                m_player.RedrawAtPaneSizes();
        });
        connect(pane, &CVideoPaneWidget::ViewChanged, this, [this] {
            if (!m_bClosed)
                m_player.RedrawAtPaneSizes();
        });
    }
    CreateTelemetryControls();
    CreateDownloadControls();
    CreateClockControls();
    CreateClipControls();
}

void CSamplePlayerDlg::SkinControls()
{
    const struct {
        CBitmapButtonTrans* button;
        int normal, selected, focus, disabled;
    } buttons[] = {
        {m_btnPlay, IDB_PLAY, IDB_PLAY_DOWN, IDB_PLAY, 0},
        {m_btnPause, IDB_PAUSE, 0, 0, 0},
        {m_btnOpen, IDB_OPEN, IDB_OPEN_DOWN, IDB_OPEN, 0},
        {m_btnSetting, IDB_SETTINGS, IDB_SETTINGS_DOWN, IDB_SETTINGS, 0},
        {m_btnStop, IDB_STOP, IDB_STOP_DOWN, IDB_STOP, 0},
        {m_btnPrev, IDB_PREV, IDB_PREV_DOWN, IDB_PREV, 0},
        {m_btnBack, IDB_BACK, IDB_BACK_DOWN, IDB_BACK, 0},
        {m_btnForward, IDB_FORWARD, IDB_FORWARD_DOWN, IDB_FORWARD, 0},
        {m_btnNext, IDB_NEXT, IDB_NEXT_DOWN, IDB_NEXT, 0},
        {m_btnDriving, IDB_DRIVING, IDB_DRIVING_DOWN, IDB_DRIVING, 0},
        {m_btnEvent, IDB_EVENT, IDB_EVENT_DOWN, IDB_EVENT, 0},
        {m_btnParking, IDB_PARKING, IDB_PARKING_DOWN, IDB_PARKING, 0},
        {m_btnUser, IDB_USER, IDB_USER_DOWN, IDB_USER, 0},
        {m_btnAll, IDB_ALL, IDB_ALL_DOWN, IDB_ALL, 0},
        {m_btnMinimize, IDB_MINIMIZE, IDB_MINIMIZE_DOWN, IDB_MINIMIZE, 0},
        {m_btnCapture, IDB_CAPTURE, IDB_CAPTURE_DOWN, IDB_CAPTURE, 0},
        {m_btnZoom, IDB_ZOOM, IDB_ZOOM_DOWN, IDB_ZOOM, 0},
        {m_btnSwap, IDB_SWAP, IDB_SWAP_DOWN, IDB_SWAP, IDB_SWAP_DISABLED},
        {m_btnMapEnlarge, IDB_MAP_ENLARGE, IDB_MAP_ENLARGE_DOWN, IDB_MAP_ENLARGE, IDB_MAP_ENLARGE_DISABLED},
        {m_btnFullScreen, IDB_FULLSCREEN, IDB_FULLSCREEN_DOWN, IDB_FULLSCREEN, 0},
        {m_btnRestore, IDB_RESTORE, IDB_RESTORE_DOWN, IDB_RESTORE, 0},
        {m_btnClose, IDB_CLOSE, IDB_CLOSE_DOWN, IDB_CLOSE, 0},
        {m_btnBrightness, IDB_BRIGHTNESS_ICON, 0, 0, 0},
        {m_btnDownload, IDB_DOWNLOAD, IDB_DOWNLOAD_DOWN, IDB_DOWNLOAD, 0},
    };
    for (const auto& b : buttons) {
        b.button->SetTransparentColor(0);
        b.button->LoadBitmaps(b.normal, b.selected, b.focus, b.disabled);
        b.button->SizeToContent();
    }
    m_btnPlay->setGeometry(261, 473, 15, 17);
    m_btnPause->setGeometry(261, 473, 15, 17);
    m_btnPlay->show();
    m_btnPause->hide();

    m_sliderSeek->SetChannelBitmaps(IDB_SEEK_CHANNEL, IDB_SEEK_CHANNEL_ACTIVE, true, CSkinBitmap::kKeyFromPixel, 0, 0);
    m_sliderSeek->SetThumbBitmaps(IDB_THUMB, IDB_THUMB, true, CSkinBitmap::kKeyFromPixel, 0, 0);
    for (CBitmapSlider* s : {m_sliderVolume, m_sliderBrightness}) {
        s->SetChannelBitmaps(IDB_LEVEL_CHANNEL, IDB_LEVEL_CHANNEL_ACTIVE, true, CSkinBitmap::kKeyFromPixel, 0, 0);
        s->SetThumbBitmaps(IDB_THUMB, IDB_THUMB, true, CSkinBitmap::kKeyFromPixel, 0, 0);
    }
    m_sliderVolume->SetPageStep(25);
    m_sliderVolume->SetValueRange(0, 99, false);
    m_sliderBrightness->SetValueRange(-5, 5, false);
    for (CBitmapSlider* s : {m_sliderSeek, m_sliderVolume, m_sliderBrightness})
        s->ShowFocusFrame(false, false);

    m_chkMapView->LoadSkin(IDB_CHK_MAP, IDB_CHK_MAP_ON, 0, IDB_CHK_MAP_DISABLED, 0, 0, 0, 0, 0);
    NameSmallSlotChoice(false);
    m_chkRearMirror->LoadSkin(IDB_CHK_MIRROR, IDB_CHK_MIRROR_ON, 0, 0, 0, 0, 0, 1, 0);
    m_chkMute->LoadSkin(IDB_CHK_MUTE, IDB_CHK_MUTE_ON, 0, 0, 0, 0, 0, 1, 0);
}

void CSamplePlayerDlg::InitPlayer()
{
    resize(1020, 594);
    m_rcWindow = geometry();

    m_player.SetStatusCallback(PlayerStatusCallback, this);
    m_player.SetOpenedCallback(PlayerOpenedCallback, this);
    m_player.m_pDecoder = &m_decoder;
    m_player.SetMemberCallback(TripMemberCallback, this);
    m_player.m_pParser = &m_tripParser;
    m_player.m_pAudio = &m_wave;
    m_player.SetTextCallback(TextDataCallback, this);

    m_staticFront->setGeometry(4, 64, 0, 0);
    m_staticRear->setGeometry(650, 268, 0, 0);
    m_staticFront->hide();
    m_staticRear->hide();

    m_cardLib.reset(CardLib_Create(), CardLib_Destroy);
    m_hPlayLib = CardLib_Create();
    m_hAheadLib = CardLib_Create();
    uint8_t identity[kCardIdentitySize];
    MakeIdentity(identity);
    CardLib_SetIdentity(m_cardLib.get(), identity);
    CardLib_SetIdentity(m_hPlayLib, identity);
    CardLib_SetIdentity(m_hAheadLib, identity);
    m_parser.UseCardHandle(m_hPlayLib);
    m_parserAhead.UseCardHandle(m_hAheadLib);

    m_cCard = 0;
    m_download.store(DownloadPhase::Idle);
    InitDownload();
    m_player.Startup(m_staticFront->Pane(), m_staticRear->Pane());

    // No idle timer: one that does nothing would only wake the process a hundred times a second.
    SetTimer(TIMER_CARD, 1000);
    // The first poll at once, so that a card already present can be opened straight away
    // instead of after the first second.
    CardPoll(kCardLookWaitMs);

    m_layout = WindowLayout::Normal;
    m_frontSlot = m_rearSlot = m_mapSlot = PaneSlot::Hidden;

    m_sliderSeek->setGeometry(92, 432, 390, 14);
    m_sliderVolume->setGeometry(715, 474, 75, 14);
    m_sliderBrightness->setGeometry(864, 474, 81, 3);
    m_list->setGeometry(650, 65, 320, 150);
    m_list->SetUpColumns(g_wLang);
}

// ---------------------------------------------------------------------------------------------
// Painting

CSamplePlayerDlg::CtlColor CSamplePlayerDlg::OnCtlColor(int id)
{
    switch (id) {
    case IDC_ELAPSED:
    case IDC_TOTAL:
        return {QColor(0xFF, 0xFF, 0xFF), true};
    case IDC_SPEED:
    case IDC_FRONT_VIDEO:
    case IDC_REAR_VIDEO:
        return {QColor(0xFF, 0x00, 0x00), true};
    default:
        return {QColor(0xFF, 0xFF, 0xFF), false};
    }
}

void CSamplePlayerDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_bmpBackground.isNull()) {
        // At the density of what is painted on (a screen of another scale, a 2x grab), so the
        // artwork is never enlarged from a smaller rendering.
        const qreal dpr = std::max(p.device()->devicePixelRatioF(), std::abs(p.deviceTransform().m11()));
        if (m_bmpBackground.devicePixelRatio() != dpr)
            m_bmpBackground = LoadSkinBitmap(IDB_BACKGROUND, dpr);
        p.drawImage(QPoint(0, 0), m_bmpBackground);
    }
    if (m_benchStartSinceMs >= 0) {
        const int64_t ms = SteadyMs() - m_benchStartSinceMs;
        m_benchStartSinceMs = -1;
        std::printf("startup: first paint after %lld ms\n", static_cast<long long>(ms));
        std::fflush(stdout);
        QMetaObject::invokeMethod(this, [this] { EndDialog(IDOK); }, Qt::QueuedConnection);
    }
}

int CSamplePlayerDlg::OnNcHitTest(const QPoint& pos)
{
    return m_layout == WindowLayout::Normal ? HTCAPTION : HTCLIENT;
}

QString CSamplePlayerDlg::LabelText(int id) const
{
    const QLabel* l = GetDlgItemAs<QLabel>(id);
    return l ? l->text() : QString();
}

void CSamplePlayerDlg::SetLabel(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Messages, commands, timers

LRESULT CSamplePlayerDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window stays while a download writes (the close button is refused like the others).
    if (message == WM_CLOSE && IsExporting())
        return 0;
    // The user's commands wait for the end of a transport hold, in the order they came.
    if ((message == WM_COMMAND || message == WM_SLIDER_CHANGED || message == WM_CLOSE) &&
        m_hold.Defer([this, message, wParam, lParam] {
            // A slider notice is handled with the position it was sent with: the position
            // display may have moved the seek bar meanwhile.
            if (message == WM_SLIDER_CHANGED)
                if (CBitmapSlider* slider = GetDlgItemAs<CBitmapSlider>(int(wParam)))
                    slider->SetValue(int(lParam));
            OnMessage(message, wParam, lParam);
        }))
        return 0;
    if (message == WM_SLIDER_CHANGED) {
        OnSliderChanged(int(wParam), int(lParam));
        return 0;
    }
    if (OnDownloadMessage(message, wParam, lParam))
        return 0;
    if (OnClipMessage(message, wParam, lParam))
        return 0;
    if (message == WM_SKIP_UNPLAYABLE) {
        if (!m_hold.Defer([this, wParam] { OnSkipUnplayable(int(wParam)); }))
            OnSkipUnplayable(int(wParam));
        return 0;
    }
    return CDialogBase::OnMessage(message, wParam, lParam);
}

void CSamplePlayerDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_DOWNLOAD: OnBnClickedDownload(); break;
    case IDC_SELECT_ALL: OnBnClickedSelectAll(); break;
    case IDC_MINIMIZE: OnBnClickedMinimize(); break;
    case IDC_CLOSE: OnBnClickedClose(); break;
    case IDC_PREV: OnBnClickedPrev(); break;
    case IDC_PLAY: OnBnClickedPlay(); break;
    case IDC_STOP: OnBnClickedStop(); break;
    case IDC_NEXT: OnBnClickedNext(); break;
    case IDC_BACK: OnBnClickedBack(); break;
    case IDC_FORWARD: OnBnClickedForward(); break;
    case IDC_PAUSE: OnBnClickedPause(); break;
    case IDC_MUTE: OnBnClickedMute(); break;
    case IDC_REAR_MIRROR: OnBnClickedRearMirror(); break;
    case IDC_OPEN: OnBnClickedOpen(); break;
    case IDC_EVENT: OnBnClickedEvent(); break;
    case IDC_PARKING: OnBnClickedParking(); break;
    case IDC_DRIVING: OnBnClickedDriving(); break;
    case IDC_USER: OnBnClickedUser(); break;
    case IDC_ALL: OnBnClickedAll(); break;
    case IDC_CAPTURE: OnBnClickedCapture(); break;
    case IDC_FULLSCREEN: OnBnClickedFullScreen(); break;
    case IDC_RESTORE: OnBnClickedRestore(); break;
    case IDC_SWAP: OnBnClickedButtonChangeView(); break;
    case IDC_MAP_CHOICE: OnBnClickedMapView(); break;
    case IDC_REAR_CHOICE: OnBnClickedRearView(); break;
    case IDC_MAP_ENLARGE: OnBnClickedMapEnlarge(); break;
    case IDC_SETTINGS: OnBnClickedSettings(); break;
    case IDC_ZOOM: OnBnClickedZoom(); break;
    default: break;
    }
}

void CSamplePlayerDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_CARD:
        CardPoll();
        break;
    case TIMER_POSITION:
        // Not while the user drags the seek bar's thumb. Asked of the bar itself, not of the
        // toolkit's global button state: a release that never reaches the application (the
        // pointer's window remade between press and release) leaves that state "held" until
        // the next click, and the position display would stand still all that time.
        if (!m_sliderSeek->IsDragging())
            UpdatePosition();
        break;
    default:
        break;
    }
}

void CSamplePlayerDlg::CardPoll(int waitMs, std::function<void()> then)
{
    if (m_bPolling && !then)
        return;  // the poll before is still out (a card whose folders stall): no pile of them
    const uint64_t poll = ++m_nPollSerial;
    m_bPolling = true;
    // Worker thread: it owns the handle and its copies; the result is taken on the UI thread.
    std::shared_ptr<CardLibInstance> lib = m_cardLib;
    RunOffUiThreadFor<CardLook>(
        this, waitMs,
        [lib] {
            CardLook look;
            CardLib_GetCard(lib.get(), &look.card);
            if (look.card != 0)
                look.folder = CardLib_GetCardFolder(lib.get());
            return look;
        },
        [this, poll, then](CardLook look) {
            if (m_bClosed || poll != m_nPollSerial)
                return;  // a newer poll decides
            m_bPolling = false;
            OnCardPolled(look);
            if (then)
                then();
        });
}

void CSamplePlayerDlg::OnCardPolled(const CardLook& look)
{
    const char before = m_cCard;
    m_cCard = look.card;
    m_strCardFolder = look.folder;
    if (m_cCard != before) {
        m_list->ClearFailures();  // what failed on the card before says nothing of this one
        m_probe.Cancel();
        m_nProbeGeneration = 0;
    }
    // The playback handle looks again at the next open (on the engine's control thread) or
    // download (on its worker): a reader may hold its lock in a read here.
    if (m_cCard != 0 && m_cCard != before)
        m_bPlayCardStale.store(true);
    // Another card than the one the rows came from: no row of the old card may be opened any
    // more; the next kind button lists the new one. A card taken out leaves the list as it is.
    if (m_cCard != 0) {
        if (m_cListCard != 0 && m_cCard != m_cListCard) {
            // The recording shown is of the card that went: it stops, and its marks, graph
            // and track go with it.
            if (!m_bStoppedByUser && !m_strOpenName.empty() && !IsExporting())
                OnBnClickedStop();
            LeaveTripView();
            ++m_nListSerial;  // a listing of the old card still out is dropped
            m_bListing = false;
            m_list->DeleteAllItems();
            m_list->SetEmptyText(QString());
            m_nCurItem = -1;
            ShowListedKind(-1);
        }
        m_cListCard = m_cCard;
    }
}

bool CSamplePlayerDlg::PreTranslateMessage(MSG& msg)
{
    if (msg.message == WM_PLAYER_END) {
        const int serial = int(msg.wParam);
        if (!m_hold.Defer([this, serial] { OnPlayerEnd(serial); }))
            OnPlayerEnd(serial);
        return false;
    }
    if (msg.message == WM_PLAYER_OPENED) {
        OnPlayerOpened(uint64_t(msg.wParam));
        return true;
    }
    if (msg.message == WM_TRIP_MEMBER) {
        OnTripMember(uint64_t(msg.wParam), int(msg.lParam));
        return true;
    }
    if (msg.message == WM_KEYDOWN) {
        if (m_hold.IsHeld() && msg.keyEvent) {
            DeferKey(msg);
            return true;
        }
        // Ctrl+O, the folder chooser; like every command, nothing during a download.
        if (msg.keyEvent && msg.keyEvent->key() == Qt::Key_O &&
            (msg.keyEvent->modifiers() & Qt::ControlModifier)) {
            OnOpenCardFolder();
            return true;
        }
        if (msg.keyEvent && (msg.keyEvent->modifiers() & Qt::ControlModifier) && ControlKeyDown(int(msg.wParam)))
            return true;
        if (msg.keyEvent && !(msg.keyEvent->modifiers() & Qt::ControlModifier) && StudyKeyDown(msg.keyEvent->key()))
            return true;
        return KeyDown(int(msg.wParam));
    }
    return CDialogBase::PreTranslateMessage(msg);
}

void CSamplePlayerDlg::OnPlayerEnd(int serial)
{
    // The end of the recording: move on to the next newer one. The engine is idle when it
    // reports an end; a notice that finds it running again (the user opened or resumed
    // something meanwhile), that arrives after the user pressed stop, while another open is on
    // its way, or from the run of another open, is late news of a run that is already over.
    if (m_bClosed || m_nOpening != 0 || m_nOpenedSerial == 0 ||
        uint64_t(serial) != (m_nOpenedSerial & 0x7FFFFFFF))
        return;
    if (!m_bStoppedByUser && m_player.GetRunState() == CKWOMediaPlayer::kIdle)
        AdvanceAfterEnd();
}

void CSamplePlayerDlg::DeferKey(const MSG& msg)
{
    const QKeyEvent* k = msg.keyEvent;
    m_hold.Defer([to = QPointer<QObject>(msg.hwnd), type = k->type(), key = k->key(), mods = k->modifiers(),
                  scan = k->nativeScanCode(), vkey = k->nativeVirtualKey(), nmods = k->nativeModifiers(),
                  text = k->text(), repeat = k->isAutoRepeat(), count = k->count()] {
        if (!to)
            return;
        QKeyEvent again(type, key, mods, scan, vkey, nmods, text, repeat, quint16(count));
        QCoreApplication::sendEvent(to, &again);
    });
}

void CSamplePlayerDlg::ToggleFullScreen()
{
    if (m_layout == WindowLayout::Normal)
        OnBnClickedFullScreen();
    else
        OnBnClickedRestore();
}

bool CSamplePlayerDlg::IsCursorOverList() const
{
    return m_list->isVisible() && m_list->geometry().contains(mapFromGlobal(QCursor::pos()));
}

bool CSamplePlayerDlg::KeyDown(int vk)
{
    DiagnosticNote("Press Button => %d\n", vk);
    if (IsExporting())
        return true;
    switch (vk) {
    case VK_SPACE:
        if (!m_btnPlay->isHidden() && m_list->GetItemCount() > 0)
            OnBnClickedPlay();
        else
            OnBnClickedPause();
        return true;
    case VK_PRIOR:
        OnBnClickedNext();
        return true;
    case VK_NEXT:
        OnBnClickedPrev();
        return true;
    case VK_LEFT:
        DiagnosticNote("Press Button => VK_LEFT\n");
        OnBnClickedBack();
        return true;
    case VK_RIGHT:
        DiagnosticNote("Press Button => VK_RIGHT\n");
        OnBnClickedForward();
        return true;
    case VK_UP:
    case VK_DOWN:
        if (IsCursorOverList())
            return false;  // the list moves its focus
        m_sliderVolume->SetValue(vk == VK_UP ? std::min(m_sliderVolume->GetValue() + 5, 99)
                                             : std::max(m_sliderVolume->GetValue() - 5, 0));
        // The sound follows, as for a move of the slider itself.
        OnSliderChanged(IDC_SLIDER_VOLUME, m_sliderVolume->GetValue());
        return true;
    case VK_RETURN:
        ToggleFullScreen();
        return true;
    case VK_ESCAPE:
        // Leaves full screen, as in every desktop player; the normal window stays as it is.
        if (m_layout == WindowLayout::FullScreen)
            OnBnClickedRestore();
        return true;
    case VK_F2:
        OnBnClickedOpen();
        return true;
    case VK_F3:
        OnBnClickedSettings();
        return true;
    case 'I':  // the clip's start and end at the picture shown, as video editors have them
        MarkClipStart();
        return true;
    case 'O':
        MarkClipEnd();
        return true;
    case 'T':  // the driving list by trip, and back
        ToggleTripView();
        return true;
    default:
        // Other keys do nothing.
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Recording browser

void CSamplePlayerDlg::OnKindButton(int kind)
{
    if (IsExporting())
        return;
    LeaveTripView();
    m_list->DeleteAllItems();
    ShowListedKind(kind);
    FillRecordingList(kind);
}

bool CSamplePlayerDlg::FillRecordingList(int kind)
{
    // The rows come from the folders' listings (no recording is read here), on a worker: its
    // stats and directory reads may stall on a card. A click of another kind meanwhile drops
    // this one's result. The probe of each row, and of the entries whose size the listing
    // cannot tell, runs on the probe's worker.
    const uint64_t serial = ++m_nListSerial;
    m_bListing = true;
    m_probe.Cancel();
    m_nProbeGeneration = 0;
    std::shared_ptr<CardLibInstance> lib = m_cardLib;
    const char card = m_cCard;
    if (!RunOffUiThreadFor<RecordingListing>(
            this, kCardLookWaitMs, [lib, card, kind] { return CRecordingBrowser::ListWithoutReads(lib.get(), card, kind); },
            [this, serial](RecordingListing listing) {
                if (m_bClosed || serial != m_nListSerial)
                    return;
                m_bListing = false;
                ShowListing(std::move(listing));
            }))
        UpdateEmptyListText();  // says the card is being read
    return true;
}

void CSamplePlayerDlg::ShowListing(RecordingListing listing)
{
    if (m_list->IsTripView())
        return;  // the trip view came meanwhile: its rows stay
    m_list->DeleteAllItems();
    ShowCardClock(listing.rows);
    m_list->AppendRows(listing.rows);
    listing.rows.clear();
    m_listing = std::move(listing);
    StartListProbe(m_listing);
    UpdateEmptyListText();
    ShowPlayingInList();  // a trip that plays on: its recording's row
}

void CSamplePlayerDlg::StartListProbe(const RecordingListing& listing)
{
    std::vector<CRecordingProbe::Item> items;
    items.reserve(size_t(m_list->GetItemCount()) + listing.unknownSize.size());
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        items.push_back({m_list->GetItemText(row, 1), false, 0});
    for (const auto& u : listing.unknownSize)
        items.push_back({u.name, true, u.index});
    if (items.empty()) {
        m_probe.Cancel();
        m_nProbeGeneration = 0;
        return;
    }
    QPointer<CSamplePlayerDlg> self(this);
    // Worker thread: the results go to the UI thread. The window cancels the probe before it
    // goes (OnDestroy); the guard covers a call queued just before.
    m_nProbeGeneration = m_probe.Start(
        std::move(items),
        [self](uint64_t generation, const CRecordingProbe::Result& r) {
            if (r.failure == RecordingFailure::None && !r.unknownSize)
                return;  // nothing to show for a row that opens
            QMetaObject::invokeMethod(
                self.data(), [self, generation, r] { if (self) self->OnListProbed(generation, r); },
                Qt::QueuedConnection);
        },
        [self](uint64_t generation) {
            QMetaObject::invokeMethod(
                self.data(), [self, generation] { if (self) self->OnListProbeDone(generation); },
                Qt::QueuedConnection);
        });
}

void CSamplePlayerDlg::OnListProbed(uint64_t generation, const CRecordingProbe::Result& r)
{
    if (m_bClosed || generation != m_nProbeGeneration)
        return;  // the probe of a listing no longer shown
    if (r.unknownSize) {
        if (!r.listed)
            return;
        // An entry of unknown size that the list shows: in its place by date.
        std::vector<RecordingRow> one{CRecordingBrowser::MakeRow(r.name)};
        CRecordingBrowser::CorrectDates(one, m_cardClock.OffsetMinutes());
        const RecordingRow& row = one.front();
        int at = 0;
        while (at < m_list->GetItemCount() && m_list->GetItemText(at, 2).compare(row.date) >= 0)
            ++at;
        m_list->InsertRow(at, row);
        if (m_nCurItem >= at)
            ++m_nCurItem;
        UpdateEmptyListText();
    }
    if (r.failure != RecordingFailure::None)
        m_list->SetFailure(r.name, OpenFailureText(r.failure));
}

void CSamplePlayerDlg::OnListProbeDone(uint64_t generation)
{
    if (m_bClosed || generation != m_nProbeGeneration)
        return;
    m_nProbeGeneration = 0;
    UpdateEmptyListText();
}

void CSamplePlayerDlg::PrepareCardForPlay()
{
    if (m_bPlayCardStale.exchange(false)) {
        CardLib_CardInserted(m_hPlayLib);
        CardLib_CardInserted(m_hAheadLib);
    }
}

void CSamplePlayerDlg::OnBnClickedOpen()
{
    if (IsExporting())
        return;
    if (m_cCard != 0) {
        OnBnClickedDriving();
    } else {
        GetModalUi().MessageBox(this, QString::fromStdString(LoadResStringFor(g_wLang, 445, 446)),
                                windowTitle(), MB_OK);
    }
}

void CSamplePlayerDlg::OnNMDblclkList(int row)
{
    if (IsExporting())
        return;
    if (m_list->IsTripView()) {
        PlayTrip(row, 0);
        return;
    }
    const std::string name = m_list->GetItemText(row, 1);
    if (name.empty() || RefuseUnpassableName(name))
        return;
    m_nCurItem = row;
    OpenRecording(name);
    ShowPlayButton(false);
    m_list->ClearAllStates();
    m_list->SelectAndFocus(row);
    m_list->setFocus();
    m_list->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Playback

void CSamplePlayerDlg::ShowPlayButton(bool play)
{
    m_btnPlay->setVisible(play);
    m_btnPause->setVisible(!play);
    m_btnPlay->update();
    m_btnPause->update();
}

bool CSamplePlayerDlg::OpenRecording(const std::string& name)
{
    if (IsExporting())
        return false;
    if (m_cCard == 0) {
        // Reported as opened, so the caller goes on as after an open; the user is told why
        // nothing plays.
        TellNoCard(name, false);
        return true;
    }
    m_bStoppedByUser = false;
    if (!m_bAutoAdvance)
        m_nUnplayableRun = 0;  // the user's own choice starts a new round
    ForgetTrip();
    ResetPictureZoom();
    std::string nameReason;
    const bool refused = !RecordingNameIsPassable(name, &nameReason);
    m_textData.Clear();
    m_staticSpeed->setText("Km/h");
    ResetTelemetryDisplay();
    m_strOpenName = name;
    m_nOpenedSerial = 0;  // the end notices of what played are dropped from here on
    KillTimer(TIMER_POSITION);
    // Clears the marks of the recording before; the scan starts with the open's result.
    StartTelemetryScan(name, false);
    ClearClipMarks();
    if (refused) {
        m_nOpening = 0;
        m_player.StopPlayAsync();
        OpenedOrSkipped(name, true, nameReason);
        m_list->SetPlaying(std::string());
        return true;
    }
    // The open waits for the card on the engine's control thread; the window answers meanwhile
    // and says what it is opening. Its result comes as WM_PLAYER_OPENED.
    m_nOpening = m_player.OpenFileAsync(name, [this] {
        PrepareCardForPlay();
        m_textData.Clear();  // after the run before has stopped, before this one starts
    });
    AnnounceOpening(m_nOpening);
    return true;
}

void CSamplePlayerDlg::OnPlayerOpened(uint64_t serial)
{
    if (m_bClosed || serial == 0 || serial != m_nOpening)
        return;  // an open the user has replaced since (or stopped, or the window closed)
    m_nOpening = 0;
    m_nOpenedSerial = serial;
    ClearOpeningMessage();
    // Read on a handle of the scan's own, on its worker. A refused name never gets here: the
    // card reader would cut it and scan another recording. A trip's scan starts with its shown
    // open, which tells where each member starts.
    if (m_openKind != OpenKind::Trip)
        StartTelemetryScan(m_strOpenName, true);
    ShowOpened();
}

void CSamplePlayerDlg::ShowOpened()
{
    const std::string& name = m_strOpenName;
    if (m_openKind == OpenKind::Trip) {
        if (!ShowTripOpened())
            return;
    } else if (!OpenedOrSkipped(name, false, std::string())) {
        m_list->SetPlaying(std::string());
        return;
    } else {
        m_list->SetPlaying(name);
    }

    g_nTotalSec = m_player.m_nDurationMs.load() / 1000;
    if (g_nTotalSec <= 0)
        g_nTotalSec = 60;
    m_sliderSeek->SetValueRange(0, int(g_nTotalSec), false);
    m_staticTotal->setText(QString::fromStdString(FormatHms(g_nTotalSec)));

    m_frontSlot = PaneSlot::Large;
    m_rearSlot = PaneSlot::Hidden;
    m_mapSlot = PaneSlot::Hidden;
    LoadMapPage();
    HidePanesForOpen();
    m_rearSlot = m_player.GetChannelCount() > 1 ? PaneSlot::Small : PaneSlot::Hidden;
    SetTimer(TIMER_POSITION, 100);
    ApplyViewLayout();
    ShowPlayButton(false);
    m_player.Play();
    if (m_openKind == OpenKind::Trip)
        StartTripLanding();
    update();
}

void CSamplePlayerDlg::OnBnClickedPlay()
{
    if (IsExporting())
        return;
    const int rows = m_list->GetItemCount();
    if (m_player.GetStatus() == PlayerStatus::Stopped || rows <= 0) {
        if (rows == 0)
            return;
        int row = m_list->GetFirstSelected();
        if (row < 0)
            row = 0;
        if (row != m_nCurItem) {
            m_nCurItem = row;
            if (m_list->IsTripView())
                PlayTrip(row, 0);
            else
                OpenRecording(m_list->GetItemText(row, 1));
        }
        if (m_nCurItem == rows - 1)
            m_nCurItem = -1;
        m_list->SelectAndFocus(m_nCurItem);
        m_list->setFocus();
        m_list->viewport()->update();
    }
    ShowPlayButton(false);
    if (m_nOpening == 0)
        m_player.PlayAsync();  // an open on its way plays when it is done
    m_hold.Begin(500);
}

void CSamplePlayerDlg::OnBnClickedPause()
{
    if (IsExporting())
        return;
    if (m_nOpening == 0 && m_player.GetStatus() != PlayerStatus::Stopped) {
        ShowPlayButton(true);
        m_player.Pause();
        m_hold.Begin(300);
    }
}

void CSamplePlayerDlg::OnBnClickedStop()
{
    if (IsExporting())
        return;
    m_bStoppedByUser = true;
    ResetPictureZoom();
    // The engine's reader stops on its control thread (it may be in a read that stalls); an
    // open on its way is dropped, and said no more.
    m_player.StopPlayAsync();
    if (m_nOpening != 0)
        ClearOpeningMessage();
    m_nOpening = 0;
    m_nOpenedSerial = 0;
    KillTimer(TIMER_POSITION);
    m_staticFront->setGeometry(4, 64, 0, 0);
    m_staticRear->setGeometry(650, 268, 0, 0);
    m_sliderSeek->SetValue(0);
    m_sliderSeek->update();
    ClearClipMarks();  // nothing is left open to cut from
    SetLabel(m_staticElapsed, "00:00:00");
    SetLabel(m_staticTotal, "00:00:00");
    m_nCurItem = -1;
    ForgetTrip();
    m_list->SetPlaying(std::string());
    ShowPlayButton(true);
    m_btnPlay->SizeToContent();
    // The box and the rear picture agree again: unticked and shown as decoded.
    m_chkRearMirror->SetCheck(0);
    m_player.SetFlipMode(1, 0);
    SetLabel(m_staticSpeed, "Km/h");
    m_chkRearView->SetCheck(0);
    m_chkMapView->SetCheck(0);
    m_chkRearView->update();
    m_chkMapView->update();
    m_mapSlot = m_frontSlot = m_rearSlot = PaneSlot::Hidden;
    NameSmallSlotChoice(false);
    m_staticFront->hide();
    m_staticRear->hide();
    // Nothing is open: the map goes too, and the pane commands have nothing to show until the
    // next open.
    HidePanesForOpen();
    for (QWidget* w : {static_cast<QWidget*>(m_btnSwap), static_cast<QWidget*>(m_btnMapEnlarge),
                       static_cast<QWidget*>(m_chkMapView), static_cast<QWidget*>(m_chkRearView)})
        w->setEnabled(false);
    ForgetRecordingTelemetry();
    update();
}

void CSamplePlayerDlg::OnBnClickedPrev()
{
    if (IsExporting())
        return;
    const int rows = m_list->GetItemCount();
    m_nCurItem = m_nCurItem + 1 < rows ? m_nCurItem + 1 : 0;
    OpenCurrentRow();
}

void CSamplePlayerDlg::OnBnClickedNext()
{
    if (IsExporting())
        return;
    const int rows = m_list->GetItemCount();
    if (m_nCurItem < 1)
        m_nCurItem = rows;
    m_nCurItem -= 1;
    OpenCurrentRow();
}

void CSamplePlayerDlg::OpenCurrentRow()
{
    if (m_list->IsTripView()) {
        if (PlayTrip(m_nCurItem, 0))
            m_list->EnsureRowVisible(m_nCurItem);
        return;
    }
    const std::string name = m_list->GetItemText(m_nCurItem, 1);
    if (name.empty())
        return;
    m_list->ClearAllStates();
    m_list->SelectAndFocus(m_nCurItem);
    OpenRecording(name);
    m_list->EnsureRowVisible(m_nCurItem);
    m_list->viewport()->update();
}

void CSamplePlayerDlg::OnBnClickedBack()
{
    if (IsExporting())
        return;
    const int64_t now = m_player.GetPlayTimeMs();
    if (m_player.GetStatus() != PlayerStatus::Stopped && now > 10000) {
        // The engine drops a skip while its run is idle (paused, or standing on a step): there
        // the picture ten seconds away is shown by a seek while idle, as the seek bar does.
        if (m_player.GetRunState() != CKWOMediaPlayer::kIdle)
            m_player.SkipBackward(10);
        else if (!IsOpening() && !m_player.IsControlBusy())
            m_player.SeekAsync(int(now - 10000));
        else
            return;  // the engine's lock is the open's or the stop's
        ShowTelemetryAt(now - 10000);
        UpdatePosition();
    }
}

void CSamplePlayerDlg::OnBnClickedForward()
{
    if (IsExporting())
        return;
    const int64_t now = m_player.GetPlayTimeMs();
    if (m_player.GetStatus() != PlayerStatus::Stopped && m_player.m_nDurationMs.load() - now > 10000) {
        if (m_player.GetRunState() != CKWOMediaPlayer::kIdle)
            m_player.SkipForward(10);
        else if (!IsOpening() && !m_player.IsControlBusy())
            m_player.SeekAsync(int(now + 10000));
        else
            return;
        ShowTelemetryAt(now + 10000);
        UpdatePosition();
    }
}

void CSamplePlayerDlg::OnBnClickedMute()
{
    m_chkMute->SetCheck(m_chkMute->GetCheck() ? 1 : 0);
    ApplyVolume();  // at volume 0 the box stays ticked: there is nothing to unmute
}

void CSamplePlayerDlg::OnBnClickedRearMirror()
{
    if (m_player.GetChannelCount() <= 1) {
        m_chkRearMirror->SetCheck(0);
        return;
    }
    m_player.SetFlipMode(1, m_chkRearMirror->GetCheck() ? 3 : 0);
}

void CSamplePlayerDlg::OnSliderChanged(int id, int position)
{
    switch (id) {
    case IDC_SLIDER_SEEK:
        if (m_nOpening != 0)
            break;  // nothing is open to seek in; the engine's lock is the open's
        m_player.SeekAsync(m_sliderSeek->GetValue() * 1000);
        ShowTelemetryAt(int64_t(m_sliderSeek->GetValue()) * 1000);
        UpdatePosition();
        break;
    case IDC_SLIDER_VOLUME: {
        // Moving the volume up takes the mute off; ApplyVolume ticks it at 0.
        if (m_sliderVolume->GetValue() > 0)
            m_chkMute->SetCheck(0);
        ApplyVolume();
        break;
    }
    case IDC_SLIDER_BRIGHTNESS:
        m_player.SetBrightness(0, m_sliderBrightness->GetValue());
        m_player.SetBrightness(1, m_sliderBrightness->GetValue());
        break;
    default:
        break;
    }
}

void CSamplePlayerDlg::UpdatePosition()
{
    const PlayerStatus status = m_player.GetStatus();
    if (m_readout == PositionReadout::Frame && status == PlayerStatus::Playing &&
        m_player.GetRunState() == CKWOMediaPlayer::kPlaying)
        m_readout = PositionReadout::Seconds;  // playing again
    const int fps = m_player.GetFps() > 0 ? m_player.GetFps() : 30;
    const bool toFrame = m_readout == PositionReadout::Frame;
    const int64_t s = toFrame ? m_player.GetPictureFrame() / fps : m_player.GetPlayTimeMs() / 1000;
    // Repainted only when the second changes: paused, the tick then paints nothing.
    if (m_sliderSeek->GetValue() != int(s))
        m_sliderSeek->SetValue(int(s));
    UpdateTimeLabels(s, g_nTotalSec);
    if (status != PlayerStatus::Playing && !toFrame)
        return;
    UpdateMapMarker();
    EnableViewCommandsOnFix();
    UpdateTelemetryDisplay(s);
}

void CSamplePlayerDlg::UpdateTimeLabels(int64_t seconds, int64_t total)
{
    SetLabel(m_staticElapsed, ElapsedText(seconds));
    SetLabel(m_staticTotal, QString::fromStdString(FormatHms(total)));
    ShowSpeedLabel();
}

void CSamplePlayerDlg::OnTextData(const char* text, int length, int timeMs)
{
    // After a seek to G, lines from elsewhere are still old news: the first line from around G
    // (from the key frame before it, at most a group of pictures earlier) opens the gate again.
    constexpr int64_t kLandsBeforeMs = 1500, kAfterMs = 3000;
    const int64_t gate = m_nTelemetryGateMs.load();
    if (gate >= 0) {
        if (timeMs < gate - kLandsBeforeMs || timeMs > gate + kAfterMs)
            return;
        m_nTelemetryGateMs.store(-1);
    }
    HandleTextLine(m_textData, text, length, timeMs);
}

// ---------------------------------------------------------------------------------------------
// Window commands and shutdown

void CSamplePlayerDlg::OnBnClickedMinimize()
{
    if (IsExporting())
        return;
    Minimize();
}

void CSamplePlayerDlg::OnBnClickedClose()
{
    if (IsExporting())
        return;
    SaveConfig();  // before the question: kept even when the user stays
    m_player.StopPlayAsync();  // never waits for a card read
    if (m_nOpening != 0)
        ClearOpeningMessage();
    m_nOpening = 0;
    m_nOpenedSerial = 0;
    KillTimer(TIMER_POSITION);
    KillTimer(TIMER_CARD);
    const bool korean = g_wLang == LANG_KOREAN;
    const QString text = QString::fromStdString(LoadResString(korean ? 413 : 414));
    const QString caption = QString::fromStdString(LoadResString(korean ? 415 : 416));
    if (GetModalUi().MessageBox(this, text, caption, MB_YESNO | MB_USERICON) == IDYES) {
        SendMessage(WM_CLOSE);
        return;
    }
    // Staying: playback is stopped, so the play button shows, and the card poll goes on.
    ShowPlayButton(true);
    SetTimer(TIMER_CARD, 1000);
}

void CSamplePlayerDlg::OnDestroy()
{
    // Nothing here waits for a card read: the workers and the engine are told to stop, and
    // their results are dropped from now on; the destructor waits for the engine's threads.
    m_bClosed = true;
    m_hold.Cancel();
    m_scan.Cancel();
    m_probe.Cancel();
    m_tripLister.Cancel();
    m_tripScan.Cancel();
    StopDownload();  // the worker uses the card parser: before the engine goes
    StopClipExport();
    KillTimer(TIMER_CARD);
    KillTimer(TIMER_POSITION);
    m_pZoomDlg.reset();
    if (m_bInitialised) {
        m_player.StopPlayAsync();
        m_cardLib.reset();  // goes with the last worker that still holds it
    }
    CDialogBase::OnDestroy();
}
