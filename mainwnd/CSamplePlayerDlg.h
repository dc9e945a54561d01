#pragma once
// The viewer's main window: one borderless skinned dialog that owns the playback engine and
// everything plugged into it, the recording list, the transport controls and the position
// display.
//
// Threads:
// - UI thread: every handler, timer and paint.
// - the engine's control thread: PlayerOpenedCallback (only posts WM_PLAYER_OPENED) and the
//   open's card preparation (CardLib_CardInserted on the playback handle when the card changed).
//   Every open and stop goes to the engine as an asynchronous request, so no handler waits for a
//   card read: while an open is on its way the window says which recording it is opening and
//   answers every command; the open's result comes back as WM_PLAYER_OPENED with its serial, and
//   one of an open the user has since replaced (or stopped) is dropped.
// - workers of the recording probe and the telemetry scan: read the card on handles of their
//   own and only post their results (dropped when stale: a generation of their own).
// - playback thread (the engine's): PlayerStatusCallback (only posts WM_PLAYER_END),
//   TripMemberCallback (only posts WM_TRIP_MEMBER) and TextDataCallback (appends to m_textData,
//   whose own lock keeps appends apart from the UI thread's reads and its emptying on open).
// - workers of the trip lister and the trip's telemetry scan (CSamplePlayerDlg_Trips.cpp): read
//   the card on handles of their own and only post their results (dropped when stale).
// - settings threads (CSamplePlayerDlg_Settings.cpp): the reads of the camera's settings on a
//   card and of config.cfg, and the save of config.cfg, each on a detached thread of its own
//   that owns copies of all it uses; results come back to the UI thread through a watcher that
//   is a child of the window (dropped when the window has gone), never through a wait.
// No handler takes the engine's control lock while a play-loop run may hold it: every control
// first clears the run state (Pause/StopPlay) or only posts a request (SeekTo while playing,
// the skips), as the engine's interface is built for; a seek while paused, a frame step and
// Play after steps go to the engine's control thread (SeekAsync, StepFrameAsync, PlayAsync),
// since a read that stalls during play keeps the lock and the parser's reader.
//
// Card library handles: m_cardLib is the one of the card poll and the kind buttons' listing,
// which run on workers of their own (a stat or directory read of a card may stall), each holding
// the handle while it runs (the handle goes with the last of them): the UI thread never calls the
// library with it, and takes the card's folder from the poll's result (m_strCardFolder). It is never
// the one a read is in progress on. m_hPlayLib is the card parser's own handle (the engine's
// threads and the download worker read through it), and the process-wide current handle from a
// download's start on (its check of the targets); the UI thread never calls the library with
// it, since a reader in a stalled read holds its lock.
//
// Ownership: the engine, renderer, card parser and sound output are members for the window's
// whole life; the controls are Qt children. OnDestroy asks the engine to stop without waiting
// for it (a read that stalls would keep the window); the destructor shuts the engine down (its
// threads stop, after any read in progress has ended) before any member or child is destroyed.
//
// States by name: the layout (WindowLayout), where each of the three panes stands (PaneSlot),
// the download's phase (DownloadPhase), how the position reads (PositionReadout) and what the
// engine holds (PlayerStatus) are each one enumerator in one member. A mode the window gains
// is another enumerator of the state it changes, handled where that state is switched on (the
// switches have no default, so the compiler names each one that does not handle it yet), never
// a flag beside the state: frame study's stepping is PositionReadout::Frame (the time to the
// frame; the seek bar and telemetry follow the picture standing, not the play clock), a layout
// of its own would be a WindowLayout with its placements in LayoutRects. A trip playing is the
// engine's: its positions, length and seeks are the trip's as the engine reports them, so the
// states above serve it unchanged; what the window shows of a trip alone (the time of day) is a
// PositionReadout of its own, and where the window must tell a trip from a recording, that is
// one value of what is open, not a flag beside it.
#include <QImage>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/ExportToFile.h"
#include "mainwnd/CardFolderCheck.h"
#include "mainwnd/CRecordingBrowser.h"
#include "mainwnd/CRecordingProbe.h"
#include "mainwnd/CCardClock.h"
#include "mainwnd/CRecordingBrowser.h"
#include "mainwnd/CTransportHold.h"
#include "mainwnd/CTripLister.h"
#include "mainwnd/CTripTelemetry.h"
#include "mainwnd/ControlIds.h"
#include "mainwnd/LayoutRects.h"
#include "media/CAVIExtractor.h"
#include "media/CKWOMediaPlayer.h"
#include "media/CMorvParser.h"
#include "media/CTelemetryScan.h"
#include "media/CTextData.h"
#include "media/CTripParser.h"
#include "media/Trips.h"
#include "output/CDecoder.h"
#include "output/CWaveBox.h"
#include "output/ClipExport.h"
#include "platform/CSingleThread.h"
#include "platform/CardLib.h"
#include "platform/ui/CDialogBase.h"

class CBitmapButtonTrans;
class CGraphLine;
class CGraphStatic;
class CMapView;
class CxSkinButton;
class CBitmapSlider;
class CRecordingListView;
class CStatusLine;
class QPushButton;
class CProgressDlg;
class QCheckBox;
class CVideoPaneWidget;
class QDragEnterEvent;
class QDropEvent;
class CZoomDlg;
class QLabel;
class QMenu;


// Private window messages.
constexpr UINT WM_PLAYER_END = WM_USER + 1000;  // 0x7E8: the engine reached the end
constexpr UINT WM_SKIP_UNPLAYABLE = WM_USER + 1001;  // wParam: the open that could not be played
constexpr UINT WM_PLAYER_OPENED = WM_USER + 1002;    // wParam: the serial of the engine's open
constexpr UINT WM_TRIP_MEMBER = WM_USER + 1003;      // wParam: the open's serial, lParam: the member
// From the download worker to the UI thread (CSamplePlayerDlg_Download.cpp).
constexpr UINT WM_DOWNLOAD_SHOW = WM_USER + 1010;    // show the progress window
constexpr UINT WM_DOWNLOAD_FILE = WM_USER + 1011;    // wParam: file index, lParam: number of files
constexpr UINT WM_DOWNLOAD_FRAMES = WM_USER + 1012;  // the front frame count has moved (see
                                                      // m_downloadFrames; one notice at a time)
constexpr UINT WM_DOWNLOAD_HIDE = WM_USER + 1013;    // Cancel seen: hide the progress window
constexpr UINT WM_DOWNLOAD_DONE = WM_USER + 1014;    // the worker is done with the download
// From the clip export's worker to the UI thread (CSamplePlayerDlg_Clip.cpp).
constexpr UINT WM_CLIP_FRAMES = WM_USER + 1020;  // the pictures done have moved (one notice at a time)
constexpr UINT WM_CLIP_DONE = WM_USER + 1021;    // the worker has finished the clip

// Timers.
enum : UINT_PTR { TIMER_IDLE = 1, TIMER_POSITION = 100, TIMER_CARD = 101 };

// The user's primary language id, read at the start of the window's initialisation.
extern uint16_t g_wLang;
// Length of the open recording in whole seconds.
extern int64_t g_nTotalSec;

void PlayerStatusCallback(void* user, int code, int argument, int zero);
void PlayerOpenedCallback(void* user, uint64_t serial);
void TextDataCallback(void* user, const char* text, int length, int timeMs);
void TripMemberCallback(void* user, uint64_t serial, int index);

class CSamplePlayerDlg : public CDialogBase {
    Q_OBJECT
public:
    // The download's phase: Running from its start until the worker has finished with it or
    // seen Cancel, Ending until the UI thread has shown the summary.
    enum class DownloadPhase { Idle, Running, Ending };
    // How the position reads: to the second from the play clock, or to the frame of the picture
    // standing after a step (HH:MM:SS.ff) until play goes on.
    enum class PositionReadout { Seconds, Frame };

    explicit CSamplePlayerDlg(QWidget* parent = nullptr);
    ~CSamplePlayerDlg() override;

    // Builds the controls, starts the engine and the timers. Call once before DoModal/show.
    bool OnInitDialog();

    // --- recording browser -------------------------------------------------------------------
    bool FillRecordingList(int kind);
    void OnBnClickedEvent() { OnKindButton(CARD_KIND_EVENT); }
    void OnBnClickedDriving() { OnKindButton(CARD_KIND_REGULAR); }
    void OnBnClickedParking() { OnKindButton(CARD_KIND_PARKING); }
    void OnBnClickedUser() { OnKindButton(CARD_KIND_MANUAL); }
    void OnBnClickedAll() { OnKindButton(kKindAll); }
    void OnBnClickedOpen();
    void OnNMDblclkList(int row);

    // --- playback ------------------------------------------------------------------------------
    // Asks the engine to open `name` (the result comes as WM_PLAYER_OPENED); true unless refused
    // because a download runs.
    bool OpenRecording(const std::string& name);
    // True from an open's request until its result has been taken (or the open was replaced by
    // a stop).
    bool IsOpening() const { return m_nOpening != 0; }
    void OnBnClickedPlay();
    void OnBnClickedPause();
    void OnBnClickedStop();
    void OnBnClickedPrev();
    void OnBnClickedNext();
    void OpenCurrentRow();  // selects row m_nCurItem and opens its recording (prev and next)
    // Ten seconds back and on: the engine's skip while its run plays; paused or standing on a
    // step (where the engine drops a skip), a seek while idle to the picture ten seconds away.
    void OnBnClickedBack();
    void OnBnClickedForward();
    void OnBnClickedMute();
    void OnBnClickedRearMirror();
    void OnSliderChanged(int id, int position);
    void UpdatePosition();
    void UpdateTimeLabels(int64_t seconds, int64_t total);

    // --- window ------------------------------------------------------------------------------
    void OnBnClickedMinimize();
    void OnBnClickedClose();
    void OnTextData(const char* text, int length, int timeMs);

    // --- layouts and panes (CSamplePlayerDlg_Layout.cpp) ------------------------------------
    // Places and shows the controls of a layout (full screen at the current client size), then
    // disables the pane commands (swap, map enlarge, map and rear choices).
    void SetLayout(WindowLayout layout);
    // Places the three panes in their slots and sets the choice boxes' check marks; nothing
    // waits for the renderer to meet the panes' new sizes (CVideoPaneWidget's size handshake).
    void ApplyViewLayout();
    void SizeToBackground();
    void OnBnClickedFullScreen();
    void OnBnClickedRestore();
    void OnBnClickedButtonChangeView();
    void OnBnClickedMapView();
    void OnBnClickedRearView();
    void OnBnClickedMapEnlarge();
    // The magnifier: a new one each time (also during a download).
    void OnBnClickedZoom();
    CZoomDlg* ZoomDlg() const { return m_pZoomDlg.get(); }
    WindowLayout LayoutMode() const { return m_layout; }
    PaneSlot MapView() const { return m_mapSlot; }
    QRect WindowRectBeforeFullScreen() const { return m_rcWindow; }

    // --- frame capture (CSamplePlayerDlg_Capture.cpp) ------------------------------------------
    void OnBnClickedCapture();

    // --- settings (CSamplePlayerDlg_Settings.cpp) ----------------------------------------------
    // The camera's settings: drive dialog, settings file, settings dialog; message 421/422 when
    // the file cannot be provided.
    void OnBnClickedSettings();
    // The file on the drive named by driveText (entries: what the drive dialog listed), read
    // (and made when needed) off the UI thread while the window goes on; then the settings
    // dialog on it, or message 421/422 with m_strSettingsProblem.
    void ReadCameraSettings(const std::string& driveText, const std::vector<std::string>& entries);
    bool IsReadingCameraSettings() const { return m_bReadingCameraSettings; }
    // The viewer's own settings in ./config.cfg: restored at start-up (read off the UI thread;
    // the defaults show until then), saved by the close command (off the UI thread too).
    void InitConfig();
    void SaveConfig();
    bool IsConfigPending() const { return m_bConfigPending; }
    // The volume slider and the mute box to the engine's sound (silent while muted or at 0).
    void ApplyVolume();
    // The brightness and volume sliders' positions to the pictures and the sound.
    void ApplyConfigValues();
    // Ctrl+O: a folder chooser; the folder chosen, or one dropped on the window, becomes the card
    // once a check off the UI thread has found it to be one (CSamplePlayerDlg_CardFolder.cpp);
    // any other folder is refused with a message naming it and the card in use stays.
    void OnOpenCardFolder();
    void OpenCardFolder(const std::string& folder);
    // True while the check of a folder named by hand runs.
    bool IsCheckingCardFolder() const { return m_bCheckingFolder; }
    const std::string& CurrentDrive() const { return m_strDrive; }

    // --- telemetry display (CSamplePlayerDlg_Telemetry.cpp) -----------------------------------
    // The rebuild of the three G-sensor lines, at most once per new whole second.
    void UpdateGraph(int second);
    CGraphStatic* Graph() const { return m_graph; }
    // The map page's address: "res://<executable's full path>/<id>".
    QString GetResourceUrl(int id) const;
    // Loads the map page (tiles only when a connection is reported), then hides the map.
    void LoadMapPage();
    CMapView* Map() const { return m_map; }

    // --- event marks (CSamplePlayerDlg_Events.cpp) ---------------------------------------------
    // The moments of sharp acceleration of the open recording (ms, ascending), from its
    // telemetry scan; empty until the scan is in.
    const std::vector<int64_t>& EventMarks() const { return m_eventMarksMs; }
    // The telemetry scan of the open recording (null until it is in).
    std::shared_ptr<const TelemetryScanResult> TelemetryScan() const { return m_pScan; }

    // --- download (CSamplePlayerDlg_Download.cpp) ----------------------------------------------
    // What became of one recording of the last download.
    struct DownloadFileReport {
        std::string name;
        ExportFileOutcome outcome;
    };
    void OnBnClickedDownload();
    void OnBnClickedSelectAll();
    CProgressDlg* ProgressDlg() const { return m_pProgressDlg; }
    bool IsExporting() const { return m_download.load() != DownloadPhase::Idle; }
    const std::string& TargetFolder() const { return m_strTargetFolder; }
    // The last finished download (UI thread): one entry per recording the worker began, in
    // order, and the names it did not begin (cancelled, or the folder went away).
    const std::vector<DownloadFileReport>& LastDownload() const { return m_lastDownload; }
    const std::vector<std::string>& LastDownloadNotStarted() const { return m_lastNotStarted; }

    // --- clip marks and export (CSamplePlayerDlg_Clip.cpp) ------------------------------------
    // The clip's start and end in ms of the open recording, or of the open trip from its start
    // (across its recordings), -1 where no mark is set (the clip then runs from the start or to
    // the end). I and O, or the video's context menu, set them at the position shown; a start not
    // before the clip's end or an end not after its start is refused (the status line says why).
    // Another open, or Stop, clears them.
    int64_t ClipStartMs() const { return m_nClipStartMs; }
    int64_t ClipEndMs() const { return m_nClipEndMs; }
    bool MarkClipStart();
    bool MarkClipEnd();
    void ClearClipMarks();
    // The export dialog, then the clip written by a worker of its own with its own card parser
    // (playback goes on), the progress window with Cancel, and one summary.
    void OnExportClip();
    QMenu* VideoMenu() const { return m_menuVideo; }
    bool IsExportingClip() const { return m_bClipRunning.load(); }
    CProgressDlg* ClipProgressDlg() const { return m_pClipProgressDlg; }
    // The outcome of the last clip export (UI thread, after its summary).
    const ClipOutcome& LastClip() const { return m_lastClip; }

    // --- trips (CSamplePlayerDlg_Trips.cpp) ----------------------------------------------------
    // The driving list by trip and back (the T key, the list's context menu): one row per trip
    // of the card, listed off the UI thread, its members under it; the distances follow once
    // every member's GPS is read. A kind button shows recordings again.
    void ToggleTripView();
    bool IsTripView() const;
    // True while the trips (or their distances) are being listed.
    bool IsListingTrips() const { return m_nTripGeneration != 0; }
    // The trips shown in the trip view, oldest first (row 0 is the newest); null until listed.
    std::shared_ptr<const TripListing> ListedTrips() const { return m_pTrips; }
    // Plays the trip of `row` as one run from the start of its member `member` (0: its start);
    // true unless refused (no such trip row, a download runs).
    bool PlayTrip(int row, int member);
    // The open asked for last (or shown) is a trip; the trip, and the member whose pictures are
    // shown (-1 before the first).
    bool IsTripOpen() const { return m_openKind == OpenKind::Trip; }
    const Trip& OpenedTrip() const { return m_openTrip; }
    int TripMember() const { return m_nTripMember; }

    // --- read access for the command line, tests and diagnostics --------------------------------
    CKWOMediaPlayer& Player() { return m_player; }
    CDecoder& Decoder() { return m_decoder; }
    CTextData& TextData() { return m_textData; }
    CRecordingListView* List() const { return m_list; }
    CVideoPaneWidget* FrontPane() const { return m_staticFront; }
    CVideoPaneWidget* RearPane() const { return m_staticRear; }
    CBitmapSlider* SeekSlider() const { return m_sliderSeek; }
    CBitmapSlider* VolumeSlider() const { return m_sliderVolume; }
    CxSkinButton* MuteBox() const { return m_chkMute; }
    int CurItem() const { return m_nCurItem; }
    int ListedKind() const { return m_nListedKind; }
    char CardByte() const { return m_cCard; }
    PaneSlot FrontView() const { return m_frontSlot; }
    PaneSlot RearView() const { return m_rearSlot; }
    QString LabelText(int id) const;
    // The window's status line: what could not be played and why ("" when nothing is shown).
    QString StatusMessage() const;
    // Workers of the recording probe still running (a cancelled one may be in a stalled read).
    size_t ProbeWorkers() { return m_probe.RunningWorkers(); }
    bool IsListProbing() const { return m_nProbeGeneration != 0; }
    // True while the kind button's listing, or the card poll, is out on its worker.
    bool IsListing() const { return m_bListing; }
    bool IsPollingCard() const { return m_bPolling; }
    // True while the window waits after play or pause; commands wait with it.
    bool IsTransportHeld() const { return m_hold.IsHeld(); }
    // Milliseconds from `since` (steady clock, ms) to the first paint are printed as
    // "startup: first paint after N ms" and the window then closes itself.
    void SetBenchStartup(int64_t sinceMs) { m_benchStartSinceMs = sinceMs; }
    // The idle-cost run (after OnInitDialog): nothing open, then the newest recording of all
    // kinds played for 3 s, paused, then stopped, each state held `seconds` + 2 s; a line
    // "bench-idle: STATE" on standard error as each begins, "bench-idle: done" before the
    // window closes itself.
    void StartIdleBench(int seconds);

protected:
    bool PreTranslateMessage(MSG& msg) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(int id, int code) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    int OnNcHitTest(const QPoint& pos) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct CtlColor {
        QColor text;
        bool transparent;
    };
    // Colours of the static controls (white time labels, red speed text).
    static CtlColor OnCtlColor(int id);
    void InitPlayer();
    void CreateControls();
    void SkinControls();
    void OnKindButton(int kind);
    // Tooltips of every control in the user's language (CSamplePlayerDlg_Cues.cpp).
    void ApplyControlTips();
    // Draws the kind button of `kind` as chosen and the others not (-1: none listed).
    void ShowListedKind(int kind);
    // The card poll on its worker: the card byte and folder it finds are taken on the UI thread
    // (OnCardPolled), then `then` runs. The caller waits up to waitMs for it (0: the timer's
    // poll, which never waits); a poll whose result is not in by then is taken when it comes,
    // unless a newer one was started meanwhile. The timer starts none while one is out.
    void CardPoll(int waitMs = 0, std::function<void()> then = {});
    // How long a poll that a result is waited for, and the kind button's listing, may keep the
    // UI thread before their result is left to come when it comes: a good card answers well
    // within it.
    static constexpr int kCardLookWaitMs = 150;
    struct CardLook {
        char card = 0;       // 0: no card
        std::string folder;  // the card's folder ("" with no card)
    };
    void OnCardPolled(const CardLook& look);
    // The kind button's listing of m_nListedKind, from its worker: the rows shown, their probe.
    void ShowListing(RecordingListing listing);
    bool KeyDown(int vk);
    // Enter and a double-click on a picture: full screen, or back to the normal window.
    void ToggleFullScreen();
    bool IsCursorOverList() const;
    void ShowPlayButton(bool play);
    // The video half of ApplyViewLayout (both layouts) and the map half.
    void ApplyVideoViewLayout(bool twoChannels);
    void ApplyMapViewLayout();
    // The pane commands become usable with the recording's first valid GPS fix.
    void EnableViewCommandsOnFix();
    // What that fix gives for the channels playing now: both pane boxes with two channels, the
    // map in the small slot with one. Run again when a trip's member changes the channels.
    void ApplyViewCommandsForChannels();
    void PlacePane(QWidget* pane, const QRect& slot);
    // The small slot's video box names the video it shows or would bring there: "Front View"
    // when that is the front video, else "Rear View".
    void NameSmallSlotChoice(bool front);
    bool SmallSlotChoiceIsFront() const;
    // The info panel: one or two channels, G-sensor and GPS of the open recording, or that
    // nothing is open.
    void UpdateRecordingPanel();
    void HidePanesForOpen();
    // Full screen on the screen the window is on (m_rcWindow keeps the normal rectangle), and
    // back to the skin's normal window; each does nothing in the layout it leads to. ShowLayout
    // places the controls and panes of the layout the window has now.
    void EnterFullScreen();
    void LeaveFullScreen();
    void ShowLayout();
    void SetLabel(QLabel* label, const QString& text);
    void OnPlayerEnd(int serial);
    // Trips (CSamplePlayerDlg_Trips.cpp): the trip view's listing and rows, the trip's open and
    // its member notices (WM_TRIP_MEMBER), the whole trip's telemetry scan, and where a moment of
    // the camera's clock falls on the trip's time line.
    void ShowTripList();
    void LeaveTripView();  // the recording columns back; a listing under way is dropped
    void OnTripsListed(uint64_t generation, std::shared_ptr<const TripListing> listing);
    void FillTripRows();
    const Trip* TripOfRow(int row) const;
    QString TripListEmptyText() const;
    void ForgetTrip();         // an ordinary open or a stop
    bool ShowTripOpened();     // the trip's part of ShowOpened; false when none of it plays
    void StartTripLanding();   // after Play: to the member asked for
    void OnTripMember(uint64_t serial, int index);
    // The list marks what plays in the view it shows: the trip's row and its member, or the
    // member's own row; the current row follows.
    void ShowPlayingInList();
    int64_t RecordingPositionMs() const;  // the position in the recording shown (a member's own)
    QString TripPanelText() const;
    void StartTripTelemetryScan();
    void OnTripTelemetryScanned(uint64_t generation, std::shared_ptr<const TelemetryScanResult> result);
    int64_t TimelineMs(int64_t wallMs) const;
    // A telemetry scan is in (of the recording or of the whole trip): the marks (its jolts and
    // `moreMarks`), the map's track and the info panel.
    void ShowScannedTelemetry(std::shared_ptr<const TelemetryScanResult> result, const std::vector<int64_t>& moreMarks);
    // WM_PLAYER_OPENED: the engine's open of `serial` is done; dropped unless it is the open
    // asked for last. ShowOpened then shows the recording (length, panes) and plays it.
    void OnPlayerOpened(uint64_t serial);
    void ShowOpened();
    // The probe of the rows just listed (and of the entries of unknown size), on its worker;
    // its results on the UI thread.
    void StartListProbe(const RecordingListing& listing);
    void OnListProbed(uint64_t generation, const CRecordingProbe::Result& result);
    void OnListProbeDone(uint64_t generation);
    // Says in the list why it is empty (CSamplePlayerDlg_Failures.cpp); nothing when it has rows.
    void UpdateEmptyListText();
    // The open's step on the engine's control thread: points the library at the card (the
    // playback handle looks for it again after a change of card).
    void PrepareCardForPlay();
    // Writes channel i's picture to files[i], after asking before replacing any that exist;
    // names every file that could not be written, with the reason, in one message.
    void SaveCaptureFiles(const QStringList& files);

    // Telemetry display (CSamplePlayerDlg_Telemetry.cpp): the controls, the graph's set-up at
    // the end of the initialisation, what an open resets, and the display's part of the
    // 100 ms position update while playing (speed, graph).
    void CreateTelemetryControls();
    void InitTelemetryDisplay();
    void ResetTelemetryDisplay();
    // Stop and a change of card: the marks, the scan, the graph lines, the speed and the map
    // track of the recording that was shown go, drawn empty at once.
    void ForgetRecordingTelemetry();
    // A seek to ms: the speed, the map marker and the graph show the telemetry at ms at once
    // (the newest line at or before it, from the scan), not the old place's until play brings
    // a line.
    void ShowTelemetryAt(int64_t ms);
    void UpdateTelemetryDisplay(int64_t second);
    // The map's part of the position update (marker to the newest record when it is a valid
    // fix) and of a finished telemetry scan (the drive's track).
    void UpdateMapMarker();
    void DrawMapTrack(const TelemetryScanResult& scan);
    // Event marks (CSamplePlayerDlg_Events.cpp): the scan of the whole recording started at each
    // open, its result on the UI thread, and Ctrl+Left / Ctrl+Right, which seek to the previous
    // / next mark (true when the key was one of those). With scan false the marks are cleared
    // and no scan runs.
    void StartTelemetryScan(const std::string& name, bool scan);
    void OnTelemetryScanned(uint64_t generation, std::shared_ptr<const TelemetryScanResult> result);
    bool ControlKeyDown(int vk);
    // The keys to study a moment (CSamplePlayerDlg_Study.cpp): . and , step a picture, [ and ]
    // halve and double the speed, Backspace back to 1x. True when the key was one of them.
    bool StudyKeyDown(int qtKey);
    // Both video panes show their whole picture again (a new recording, Stop).
    void ResetPictureZoom();
    void StepPicture(int direction);
    void ChangeSpeed(double speed);
    // The elapsed label's text: to the frame (HH:MM:SS.ff, ff the frame within its second)
    // while standing on a step, else to the second; and the speed beside it unless 1x.
    QString ElapsedText(int64_t seconds) const;
    void ShowSpeedLabel();
    void JumpToEventMark(int direction);
    // Keeps a key press for the end of the transport hold: it is delivered again then, to the
    // same receiver, and pre-translated as a new press.
    void DeferKey(const MSG& msg);

    // The result of the check of a folder named by hand.
    void OnCardFolderChecked(const CardFolderCheck& result);

    // The camera's clock put right (CSamplePlayerDlg_Clock.cpp): the clock button beside the
    // Download button and the list's context menu; the card's kept offset followed and applied
    // to the rows when the list is filled; the proposal from an opened recording's telemetry
    // scan; the list's dates shown again after a change; the moment a capture is named after
    // (the picture's corrected time).
    void CreateClockControls();
    void FollowCardClock();
    void ShowCardClock(std::vector<RecordingRow>& rows);
    void ConsiderClockProposal(const TelemetryScanResult& scan);
    void UpdateClockButton();
    void PlaceClockButton();
    void ShowListDates();
    std::tm CaptureMoment() const;

public:
    // Opens the camera clock dialog for the card shown; keeps what it confirms.
    void OnClockOffsetCommand();
    const CCardClock& CardClock() const { return m_cardClock; }

private:
    // Recordings that cannot be played (CSamplePlayerDlg_Failures.cpp).
    void ShowStatusMessage(const QString& text, int ms);  // ms <= 0: until replaced
    void PlaceStatusLine();
    // Why the player cannot open a recording, in the user's language ("" for an open that works).
    static QString OpenFailureText(RecordingFailure failure);
    // The status line while an open waits for the card: "Opening NAME...".
    static QString OpeningText(const std::string& name);
    // Takes "Opening NAME..." of the open last asked for off the status line (another message
    // that has replaced it stays).
    void ClearOpeningMessage();
    // "Opening NAME..." once the open of `serial` has taken kOpeningNoticeMs (a quick open does
    // not flash the line, nor replace what it said).
    void AnnounceOpening(uint64_t serial);
    static constexpr int kOpeningNoticeMs = 150;
    // True (and says why) when the card reader cannot be given this name.
    bool RefuseUnpassableName(const std::string& name);
    // No card to open `name` from: says so in the status line; `stopped` when playback stopped
    // for it rather than a row not being opened.
    void TellNoCard(const std::string& name, bool stopped);
    // After OpenFile, or instead of it for a refused name: true when the recording opened;
    // otherwise shows nothing of it, reports it and posts WM_SKIP_UNPLAYABLE.
    bool OpenedOrSkipped(const std::string& name, bool refused, const std::string& nameReason);
    void OnSkipUnplayable(int serial);
    // The end notice of a recording that opened: reports a read that stopped short, moves on.
    void AdvanceAfterEnd();

    // Download (CSamplePlayerDlg_Download.cpp). DownloadStep and DownloadProgress run on the
    // worker thread; the rest on the UI thread.
    void CreateDownloadControls();
    void InitDownload();  // reads the target folder, makes the progress window, starts the worker
    void StopDownload();  // OnDestroy: ends a running download and the worker
    bool OnDownloadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The checks before the worker starts: names and paths refused, same-name files asked about
    // once. False when nothing is to be written (the user cancelled, or every name was refused).
    bool PrepareDownload();
    void FinishDownload();  // WM_DOWNLOAD_DONE: the summary, then commands are taken again
    static bool DownloadStep(void* self);
    static bool DownloadProgress(void* self, int frames, int total);
    void RunDownload();

    // Clip (CSamplePlayerDlg_Clip.cpp). RunClipExport and ClipProgressStep run on m_clipThread;
    // the rest on the UI thread.
    void CreateClipControls();
    void StopClipExport();  // OnDestroy: cancels a running export and joins its worker
    bool OnClipMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowClipSpan();
    // The open recording's (or trip's) length in ms; 0 when nothing is open to mark.
    int64_t ClipRecordingMs() const;
    void RunClipExport(ClipRequest request);
    static bool ClipProgressStep(void* self, int done, int total);
    void FinishClipExport();

    // Members in the window's own order; the ones that belong to the parts not built here
    // (map, graph, export, zoom, full screen) are absent rather than dead.
    CBitmapButtonTrans* m_btnPause = nullptr;
    CBitmapButtonTrans* m_btnSetting = nullptr;
    CKWOMediaPlayer m_player;
    CDecoder m_decoder;
    CAVIExtractor m_extractor;  // constructed and destroyed only
    CMorvParser m_parser;
    // The trip's second reader: it opens the next member on a card library handle of its own
    // (m_hAheadLib: the trip parser's ahead thread, and the open's card preparation on the
    // engine's control thread). The engine reads through m_tripParser, which plays a recording
    // through m_parser as that one would.
    CMorvParser m_parserAhead;
    CTripParser m_tripParser{m_parser, &m_parserAhead};
    HCARDLIB m_hAheadLib = nullptr;
    CWaveBox m_wave;
    std::shared_ptr<CardLibInstance> m_cardLib;  // the poll's and the listing's (workers)
    std::string m_strCardFolder;  // the card's folder as of the last poll taken ("" none)
    // The poll and the listing out on their workers (UI thread): the serial of the last one
    // started, whose result alone is taken, and whether it is still out.
    uint64_t m_nPollSerial = 0;
    bool m_bPolling = false;
    uint64_t m_nListSerial = 0;
    bool m_bListing = false;
    HCARDLIB m_hPlayLib = nullptr;  // the card parser's: playback and download worker
    // The card changed since the playback handle last looked for it: set by the UI thread, taken
    // by the open's step on the control thread (or the download worker).
    std::atomic<bool> m_bPlayCardStale{false};
    char m_cCard = 0;  // card byte of the last poll; 0 = no card
    char m_cListCard = 0;  // the last card seen present; the list's rows are of that card
    CVideoPaneWidget* m_staticFront = nullptr;
    CVideoPaneWidget* m_staticRear = nullptr;
    WindowLayout m_layout = WindowLayout::Normal;
    PaneSlot m_frontSlot = PaneSlot::Hidden, m_rearSlot = PaneSlot::Hidden, m_mapSlot = PaneSlot::Hidden;
    CTextData m_textData;
    QRect m_rcWindow;
    QSize m_fullScreenClient;  // the client size the full-screen layout was last made for
    CBitmapSlider* m_sliderSeek = nullptr;
    CBitmapSlider* m_sliderVolume = nullptr;
    CBitmapSlider* m_sliderBrightness = nullptr;
    QLabel* m_staticTotal = nullptr;
    QLabel* m_staticElapsed = nullptr;
    CBitmapButtonTrans* m_btnCapture = nullptr;
    CBitmapButtonTrans* m_btnFullScreen = nullptr;
    CBitmapButtonTrans* m_btnRestore = nullptr;
    CBitmapButtonTrans* m_btnSwap = nullptr;
    CBitmapButtonTrans* m_btnMapEnlarge = nullptr;
    CBitmapButtonTrans* m_btnZoom = nullptr;
    std::unique_ptr<CZoomDlg> m_pZoomDlg;  // a window of its own, deleted with this one
    CxSkinButton* m_chkMapView = nullptr;
    CxSkinButton* m_chkRearView = nullptr;
    CBitmapButtonTrans* m_btnMinimize = nullptr;
    CBitmapButtonTrans* m_btnClose = nullptr;
    CBitmapButtonTrans* m_btnPrev = nullptr;
    CBitmapButtonTrans* m_btnPlay = nullptr;
    CBitmapButtonTrans* m_btnStop = nullptr;
    CBitmapButtonTrans* m_btnNext = nullptr;
    CBitmapButtonTrans* m_btnOpen = nullptr;
    CBitmapButtonTrans* m_btnBrightness = nullptr;
    CRecordingListView* m_list = nullptr;
    int m_nCurItem = -1;  // list row of the recording in the engine; -1 none
    int m_nListedKind = -1;  // kind of the rows in the list (a CardKind or kKindAll); -1 none
    CxSkinButton* m_chkMute = nullptr;
    CxSkinButton* m_chkRearMirror = nullptr;
    CBitmapButtonTrans* m_btnForward = nullptr;
    CBitmapButtonTrans* m_btnBack = nullptr;
    QImage m_bmpBackground;  // bitmap 421; null when released
    CBitmapButtonTrans* m_btnDriving = nullptr;
    CBitmapButtonTrans* m_btnEvent = nullptr;
    CBitmapButtonTrans* m_btnParking = nullptr;
    CBitmapButtonTrans* m_btnUser = nullptr;
    CBitmapButtonTrans* m_btnAll = nullptr;
    QLabel* m_staticSpeed = nullptr;
    QLabel* m_staticRecording = nullptr;  // the info panel's text (IDC_RECORDING_PANEL)
    bool m_bChoiceNamesFront = false;     // the small-slot box is skinned "Front View"
    QLabel* m_staticRate = nullptr;  // the playback speed beside the elapsed time (made at need)
    PositionReadout m_readout = PositionReadout::Seconds;
    std::string m_strDrive;            // the drive text of the last settings command
    std::string m_strSettingsProblem;  // why the last read of the camera's settings failed
    bool m_bReadingCameraSettings = false;  // that read is under way
    // config.cfg is being read; the slider positions shown when its read began.
    bool m_bConfigPending = false;
    int m_nConfigShownBrightness = 0;
    int m_nConfigShownVolume = 0;

    // The user pressed stop and nothing has been opened since: an end notice still on its way
    // (from the last picture of the run, or from stop's own seek) must not start a recording.
    bool m_bStoppedByUser = false;
    uint64_t m_nOpening = 0;       // the serial of the open on its way; 0 none
    uint64_t m_nOpenedSerial = 0;  // the serial of the open shown (end notices carry it); 0 none
    bool m_bClosed = false;        // OnDestroy has run: posted results are dropped
    QString m_strOpeningShown;     // the "Opening NAME..." on the status line; "" none
    QString m_strBeforeOpening;    // what the status line said when that replaced it
    bool m_bInitialised = false;
    // The wait after play and pause; the commands that arrive meanwhile are kept in it.
    CTransportHold m_hold;
    int64_t m_benchStartSinceMs = -1;

    // Telemetry display. The graph is a Qt child (deleted with the window) that owns its
    // lines; the three pointers are handles into it.
    CGraphStatic* m_graph = nullptr;
    CGraphLine* m_pLineX = nullptr;
    CGraphLine* m_pLineY = nullptr;
    CGraphLine* m_pLineZ = nullptr;
    int m_nGraphSecond = 0;  // playback second of the last rebuild; 0 after an open
    // Written by the UI thread at a seek, read and cleared by the playback thread (OnTextData):
    // the seek's target while lines from elsewhere are dropped; -1 when none are.
    std::atomic<int64_t> m_nTelemetryGateMs{-1};
    // The map pane, control 1106 (a Qt child; its web view is made at the first page load).
    CMapView* m_map = nullptr;

    // Event marks. The scan runs on its own thread and reports through a queued call; a report
    // of an earlier open (another generation) is dropped. UI thread only, but for m_scan's
    // worker.
    CTelemetryScan m_scan;
    uint64_t m_nScanGeneration = 0;
    std::shared_ptr<const TelemetryScanResult> m_pScan;
    std::vector<int64_t> m_eventMarksMs;
    int64_t m_nLastMarkJumpMs = -1;  // the mark the last jump went to; -1 after an open

    // Trips, UI thread but for the workers of m_tripLister and m_tripScan, which only post their
    // results (a listing or scan of another generation is dropped). m_openTrip is the trip asked
    // for last, a copy of its row's, kept while it plays.
    CTripLister m_tripLister;
    uint64_t m_nTripGeneration = 0;               // the listing whose reports are taken; 0 none
    std::shared_ptr<const TripListing> m_pTrips;  // the trip view's rows
    // What the open asked for last (or shown) is: a recording, or a trip (m_openTrip).
    enum class OpenKind { Recording, Trip };
    OpenKind m_openKind = OpenKind::Recording;
    Trip m_openTrip;
    std::string m_strTripKey;     // its row's key in the list
    int m_nTripStartMember = 0;   // the member its play starts from
    int m_nTripMember = -1;       // the member whose pictures are shown; -1 none yet
    CTripTelemetry m_tripScan;
    uint64_t m_nTripScanGeneration = 0;

    // The checks of folders named by hand (UI thread): the number of the last one started,
    // whose result alone is taken, and whether it is still out.
    uint64_t m_nFolderCheck = 0;
    bool m_bCheckingFolder = false;
    CCardClock m_cardClock;  // the shown card's camera clock offset
    QPushButton* m_btnClock = nullptr;  // shown while an offset is kept or proposed
    // Places m_btnClock beside the Download button as that one moves; deleted first when the
    // window goes, so that the Download button's hide at its deletion calls no member of a
    // window that is no longer whole.
    QObject* m_pClockFollow = nullptr;

    // The probe of the listed rows: the worker's generation of the current listing (0: none
    // running), and what the listing left out, for the words of an empty list.
    CRecordingProbe m_probe;
    uint64_t m_nProbeGeneration = 0;
    RecordingListing m_listing;  // rows taken out; the counts and unknown sizes of the last fill

    // Recordings that cannot be played.
    CStatusLine* m_statusLine = nullptr;  // made at its first message
    std::string m_strOpenName;            // the recording last handed to the engine
    int m_nOpenSerial = 0;                // counts opens, so a skip knows whether it is stale
    bool m_bOpenFailed = false;           // the last open could not be played
    int m_nUnplayableRun = 0;             // unplayable opens in a row (one round of the list stops)
    bool m_bAutoAdvance = false;          // the open comes from the end of the one before

    // Download. m_download is Running from the start of a download until the worker has
    // finished with it or seen Cancel, Ending from then until the UI thread has shown the
    // summary, Idle otherwise; every command is refused while it is not Idle. The UI thread
    // writes the names, destinations and folder only while it is Idle, before it stores
    // Running; the worker reads them only while it is Running (the atomic orders the two).
    std::atomic<DownloadPhase> m_download{DownloadPhase::Idle};
    CBitmapButtonTrans* m_btnDownload = nullptr;
    QCheckBox* m_chkSelectAll = nullptr;  // hidden; its state changes nothing
    std::vector<std::string> m_arrDownload;     // ticked names to write, in list order
    std::vector<std::string> m_arrDestination;  // the final path of each
    std::string m_strTargetFolder;
    CProgressDlg* m_pProgressDlg = nullptr;  // Qt child window of this one, for its whole life
    CSingleThread m_threadWorker;            // runs DownloadStep
    std::atomic<int> m_convertRun{0};        // the current file's run flag (cleared: that file ends)
    std::atomic<int> m_downloadFrames{0};    // worker -> UI: front frames of the current file
    std::atomic<int> m_downloadTotal{0};     // ... and its front frame count
    std::atomic<bool> m_bFramesPosted{false};  // a WM_DOWNLOAD_FRAMES is on its way
    std::mutex m_reportLock;  // guards the three below, written by the worker, read by the UI
    std::vector<DownloadFileReport> m_downloadResults;
    std::vector<std::string> m_downloadNotStarted;
    bool m_bFolderGone = false;  // the target folder went away during the download
    // UI thread: what was refused before the start (name and reason), the last download.
    std::vector<std::pair<std::string, QString>> m_downloadRefused;
    std::vector<DownloadFileReport> m_lastDownload;
    std::vector<std::string> m_lastNotStarted;

    // Clip. The marks, the menu and the progress window are the UI thread's. m_bClipRunning is
    // true from the start of an export until its summary; meanwhile the worker owns its request
    // copy, its card handle and parser, and writes m_clipOutcome (under m_clipLock) once, before
    // it posts WM_CLIP_DONE. The UI thread joins the worker there or in OnDestroy.
    int64_t m_nClipStartMs = -1, m_nClipEndMs = -1;
    QMenu* m_menuVideo = nullptr;              // Qt child, for the window's whole life
    CProgressDlg* m_pClipProgressDlg = nullptr;  // Qt child window, for the window's whole life
    std::string m_strClipFolder;               // the folder of the last clip (the profile's)
    std::thread m_clipThread;
    std::atomic<bool> m_bClipRunning{false};
    std::atomic<int> m_clipRun{0};             // cleared to cancel the export
    std::atomic<int> m_clipDone{0}, m_clipTotal{0};  // worker -> UI: pictures done, of
    std::atomic<bool> m_bClipFramesPosted{false};   // a WM_CLIP_FRAMES is on its way
    std::mutex m_clipLock;                     // guards m_clipOutcome
    ClipOutcome m_clipOutcome;
    double m_clipAskedFrom = 0;                // UI thread: the start the running export was given
    std::vector<std::string> m_clipAskedMembers;  // ... and the trip's members (empty: a recording)
    ClipOutcome m_lastClip;
};
