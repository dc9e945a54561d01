// The normal and full-screen layouts on the real window: every control's rectangle and
// visibility, the pane commands as state tables checked on the panes' geometry, Enter, and the
// background that full screen releases and the normal window loads again.
#include <algorithm>
#include <functional>

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include "mainwnd/CVideoPaneWidget.h"
#include "mainwnd/LayoutRects.h"
#include "resources/SkinBitmaps.h"
#include "skin/CxSkinButton.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

// The panes' slots, short for the tables.
constexpr PaneSlot H = PaneSlot::Hidden, L = PaneSlot::Large, S = PaneSlot::Small;

struct Expected {
    int id;
    QRect rect;  // null: not checked
    int shown;   // 1 shown, 0 hidden, -1 not checked
};

// The rectangles of the normal layout (client pixels). The seek bar takes its channel
// bitmap's width (390) when it is skinned at start-up; a later normal layout gives it 410.
std::vector<Expected> NormalLayout(bool startUp)
{
    const int seekWidth = startUp ? 390 : 410;
    return {
        {IDC_MINIMIZE, {898, 5, 25, 25}, 1},   {IDC_CLOSE, {946, 5, 25, 25}, 1},
        {IDC_FULLSCREEN, {922, 5, 25, 25}, 1}, {IDC_RESTORE, {}, 0},
        {IDC_ZOOM, {431, 471, 21, 21}, 1},         {IDC_CAPTURE, {484, 472, 30, 20}, 1},
        {IDC_REAR_MIRROR, {599, 470, 30, 23}, 1}, {IDC_SWAP, {326, 38, 161, 24}, 1},
        {IDC_MAP_ENLARGE, {485, 38, 161, 24}, 1}, {IDC_REAR_CHOICE, {650, 246, 161, 24}, 1},
        {IDC_MAP_CHOICE, {809, 246, 161, 24}, 1}, {IDC_DRIVING, {650, 38, 65, 24}, 1},
        {IDC_EVENT, {714, 38, 65, 24}, 1},     {IDC_PARKING, {778, 38, 65, 24}, 1},
        {IDC_USER, {842, 38, 65, 24}, 1},      {IDC_ALL, {906, 38, 65, 24}, 1},
        {IDC_OPEN, {28, 473, 19, 17}, 1},      {IDC_STOP, {87, 474, 15, 17}, 1},
        {IDC_PREV, {137, 473, 31, 17}, 1},     {IDC_BACK, {198, 473, 25, 16}, 1},
        {IDC_PLAY, {261, 473, 15, 17}, -1},    {IDC_PAUSE, {261, 473, 15, 17}, -1},
        {IDC_FORWARD, {313, 473, 25, 16}, 1},  {IDC_NEXT, {368, 473, 31, 17}, 1},
        {IDC_SLIDER_SEEK, {92, 432, seekWidth, 14}, 1}, {IDC_SLIDER_VOLUME, {715, 474, 81, 14}, 1},
        {IDC_SLIDER_BRIGHTNESS, {864, 474, 81, 14}, 1}, {IDC_BRIGHTNESS_ICON, {832, 472, 24, 25}, 1},
        {IDC_MUTE, {684, 472, 27, 22}, 1},     {IDC_ELAPSED, {25, 433, 56, 14}, 1},
        {IDC_TOTAL, {495, 433, 56, 14}, 1},    {IDC_SPEED, {580, 433, 56, 14}, 1},
        {IDC_LIST, {}, 1},                     {IDC_GRAPH, {30, 520, 760, 104}, 1},
        {IDC_SETTINGS, {546, 471, 21, 21}, 1},         {IDC_DOWNLOAD, {825, 218, 117, 20}, 1},
        {IDC_SELECT_ALL, {650, 218, 117, 20}, 0},
    };
}

// The full-screen layout for a client of W x H, with the video rectangle given separately.
std::vector<Expected> FullScreenLayout(int W, int H)
{
    std::vector<Expected> v = {
        {IDC_CLOSE, {W - 45, 5, 25, 25}, 1},     {IDC_MINIMIZE, {W - 69, 5, 25, 25}, 1},
        {IDC_RESTORE, {W - 93, 5, 25, 25}, 1},   {IDC_SWAP, {W - 300, 5, 161, 24}, 1},
        {IDC_OPEN, {W - 51, H - 43, 19, 17}, 0}, {IDC_NEXT, {W - 112, H - 43, 31, 17}, 1},
        {IDC_FORWARD, {W - 163, H - 43, 25, 16}, 1}, {IDC_PLAY, {W - 204, H - 43, 15, 17}, -1},
        {IDC_PAUSE, {W - 204, H - 43, 15, 17}, -1}, {IDC_BACK, {W - 265, H - 43, 25, 16}, 1},
        {IDC_PREV, {W - 316, H - 43, 31, 17}, 1}, {IDC_STOP, {W - 367, H - 43, 15, 17}, 1},
        {IDC_SLIDER_SEEK, {55, H - 50, 390, 14}, 1}, {IDC_SLIDER_BRIGHTNESS, {W - 165, H - 80, 81, 14}, 1},
        {IDC_BRIGHTNESS_ICON, {W - 199, H - 85, 24, 25}, 1}, {IDC_SLIDER_VOLUME, {W - 298, H - 80, 81, 14}, 1},
        {IDC_MUTE, {W - 337, H - 85, 27, 22}, 1}, {IDC_ELAPSED, {55, H - 25, 60, 12}, 1},
        {IDC_TOTAL, {370, H - 25, 60, 12}, 1},   {IDC_SPEED, {470, H - 25, 60, 12}, 1},
    };
    for (int id : std::initializer_list<int>{IDC_LIST, IDC_SETTINGS, IDC_CAPTURE, IDC_ZOOM, IDC_REAR_CHOICE, IDC_MAP_CHOICE, IDC_MAP_ENLARGE,
                   IDC_FULLSCREEN, IDC_DRIVING, IDC_EVENT, IDC_PARKING, IDC_USER, IDC_ALL, IDC_REAR_MIRROR,
                   IDC_DOWNLOAD, IDC_SELECT_ALL, IDC_GRAPH})
        v.push_back({id, {}, 0});
    return v;
}

class LayoutTest : public window_fixture::WindowFixture {
protected:
    void ExpectLayout(const std::vector<Expected>& expected)
    {
        for (const Expected& e : expected) {
            QWidget* w = m_dlg->GetDlgItem(e.id);
            if (!w)
                continue;  // a control this build does not have yet
            SCOPED_TRACE(e.id);
            if (!e.rect.isNull())
                EXPECT_EQ(w->geometry(), e.rect);
            if (e.shown >= 0)
                EXPECT_EQ(w->isVisible(), e.shown == 1);
        }
        // One of play and pause, at the same place.
        EXPECT_NE(Item(IDC_PLAY)->isVisible(), Item(IDC_PAUSE)->isVisible());
        EXPECT_EQ(Item(IDC_PLAY)->geometry(), Item(IDC_PAUSE)->geometry());
    }
    struct States {
        PaneSlot front, rear, map;
    };
    States Now() { return {m_dlg->FrontView(), m_dlg->RearView(), m_dlg->MapView()}; }
    // The panes' real placement in the normal layout for these states.
    void ExpectPanes(const States& s, bool twoChannels)
    {
        const struct {
            QWidget* pane;
            PaneSlot slot;
        } panes[] = {{m_dlg->FrontPane(), s.front}, {m_dlg->RearPane(), twoChannels ? s.rear : H}};
        for (const auto& p : panes) {
            SCOPED_TRACE(p.pane == m_dlg->FrontPane() ? "front" : "rear");
            EXPECT_EQ(p.pane->isVisible(), p.slot != H);
            if (p.slot == L)
                EXPECT_EQ(p.pane->geometry(), kLargeSlot);
            if (p.slot == S)
                EXPECT_EQ(p.pane->geometry(), kSmallSlot);
        }
        if (QWidget* map = m_dlg->GetDlgItem(IDC_MAP)) {
            // One channel: the first valid fix shows the map in the small slot, its slot still
            // Hidden.
            const bool shownByFix = !twoChannels && s.map == H && Item(IDC_MAP_ENLARGE)->isEnabled();
            const QRect want = s.map == L ? kLargeSlot
                               : s.map == S || shownByFix ? kSmallSlot
                                                          : QRect(650, 268, 0, 0);
            EXPECT_EQ(map->geometry(), want);
        }
    }
    // Opens the recording and waits for its first valid GPS fix, which enables the pane
    // commands.
    void OpenWithFix(const char* name)
    {
        OpenRecording(name);
        ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
        ASSERT_TRUE(WaitProcessingEvents([&] { return Item(IDC_MAP_ENLARGE)->isEnabled(); }, 5000));
        WaitForHold();
    }
    QImage Shot()
    {
        QImage shot(m_dlg->size(), QImage::Format_RGB32);
        m_dlg->render(&shot);
        return shot;
    }
    // The title area of the skin (no control on it) shows the background bitmap.
    bool ShowsBackground()
    {
        const QImage shot = Shot();
        const QImage art = LoadSkinBitmap(IDB_BACKGROUND).convertToFormat(QImage::Format_RGB32);
        for (int y = 4; y < 32; ++y)
            for (int x = 30; x < 260; ++x)
                if (shot.pixel(x, y) != art.pixel(x, y))
                    return false;
        return true;
    }
};

TEST(LayoutRects, FullScreenVideoCoversNoControl)
{
    // Every screen: the picture lies inside the client and meets none of the controls of the
    // full-screen layout (the top row's buttons, the control rows); with room for it, it is a
    // whole 1920 x 1080 picture, centred.
    const struct {
        QSize client;
        bool wholePicture;
    } cases[] = {
        {{1920, 1200}, false}, {{1920, 1080}, false}, {{1920, 1189}, false}, {{1920, 1220}, false},
        {{1920, 1221}, true},  {{2560, 1440}, true},  {{3840, 2160}, true},  {{1280, 1024}, false},
        {{1024, 700}, false},  {{800, 600}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client.width()) + "x" + std::to_string(c.client.height()));
        const QRect video = FullScreenVideoRect(c.client);
        EXPECT_TRUE(QRect(QPoint(0, 0), c.client).contains(video));
        for (const ControlPlacement& p : LayoutPlacements(WindowLayout::FullScreen, c.client)) {
            if (p.id == IDC_FRONT_VIDEO || p.id == IDC_REAR_VIDEO || p.rect.isNull() || p.show == ControlPlacement::kHidden)
                continue;
            EXPECT_FALSE(video.intersects(p.rect)) << "control " << p.id;
        }
        if (c.wholePicture) {
            EXPECT_EQ(video.size(), QSize(1920, 1080));
            EXPECT_EQ(video.center().x(), QRect(QPoint(0, 0), c.client).center().x());
        } else {
            EXPECT_EQ(video.width(), c.client.width()) << "a smaller screen: the whole width";
        }
    }
}

TEST_F(LayoutTest, NormalLayoutIsTheFixedSkin)
{
    EXPECT_EQ(m_dlg->size(), QSize(975, 635));
    EXPECT_EQ(m_dlg->minimumSize(), m_dlg->maximumSize()) << "the normal window is not resizable";
    ExpectLayout(NormalLayout(true));
    for (int id : {IDC_SWAP, IDC_MAP_ENLARGE, IDC_MAP_CHOICE, IDC_REAR_CHOICE})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
}

TEST_F(LayoutTest, FullScreenCoversTheScreenAndEnterComesBack)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    const QRect screen = m_dlg->screen()->geometry();
    ASSERT_TRUE(ShowsBackground());

    QTest::keyClick(List(), Qt::Key_Return);  // keys reach the window from any control
    ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::FullScreen);
    EXPECT_EQ(m_dlg->geometry(), screen);
    ExpectLayout(FullScreenLayout(screen.width(), screen.height()));
    const QRect video = FullScreenVideoRect(screen.size());
    EXPECT_EQ(m_dlg->FrontPane()->geometry(), video);
    EXPECT_EQ(m_dlg->RearPane()->geometry(), video);
    EXPECT_TRUE(m_dlg->FrontPane()->isVisible());
    EXPECT_FALSE(m_dlg->RearPane()->isVisible()) << "the small slot's video is not seen";
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    EXPECT_EQ(Shot().pixel(100, 10), qRgb(0, 0, 0)) << "full screen is black, the skin is released";

    // The layout follows the client size the window really gets: the large-screen rule.
    for (QSize client : {QSize(1920, 1189), QSize(2000, 1300), QSize(1024, 700)}) {
        SCOPED_TRACE(client.width());
        m_dlg->resize(client);
        ASSERT_EQ(m_dlg->size(), client);
        ExpectLayout(FullScreenLayout(client.width(), client.height()));
        EXPECT_EQ(m_dlg->FrontPane()->geometry(), FullScreenVideoRect(client));
    }

    // The swap button swaps which video fills the screen.
    Click(IDC_SWAP);
    EXPECT_FALSE(m_dlg->FrontPane()->isVisible());
    EXPECT_TRUE(m_dlg->RearPane()->isVisible());
    EXPECT_TRUE(PicturesArrive(m_dlg->RearPane()));

    QTest::keyClick(m_dlg.get(), Qt::Key_Return);
    ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal);
    EXPECT_EQ(m_dlg->size(), QSize(975, 635));
    EXPECT_EQ(m_dlg->minimumSize(), m_dlg->maximumSize());
    const QRect avail = m_dlg->screen()->availableGeometry();
    if (avail.width() >= 975)
        EXPECT_NEAR(m_dlg->geometry().center().x(), avail.center().x(), 1);
    else
        EXPECT_EQ(m_dlg->geometry().left(), avail.left());
    ExpectLayout(NormalLayout(false));
    ExpectPanes({S, L, H}, true);
    EXPECT_TRUE(ShowsBackground()) << "the skin is loaded again";
}

TEST_F(LayoutTest, FullScreenWhileStoppedClearsTheTimes)
{
    Click(IDC_FULLSCREEN);
    ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::FullScreen);
    EXPECT_EQ(m_dlg->LabelText(IDC_ELAPSED), "00:00:00");
    EXPECT_EQ(m_dlg->LabelText(IDC_TOTAL), "00:00:00");
    EXPECT_FALSE(m_dlg->FrontPane()->isVisible());
    Click(IDC_RESTORE);
    EXPECT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal);
    EXPECT_EQ(m_dlg->size(), QSize(975, 635));
}

TEST_F(LayoutTest, TheFullScreenCommandEntersAndTheRestoreCommandLeavesFromEitherLayout)
{
    // Sent in the layout it leads to (its button is hidden there: the message or key path), a
    // command changes nothing; sent in the other, it makes the whole layout of its side.
    using Command = void (CSamplePlayerDlg::*)();
    const Command enter = &CSamplePlayerDlg::OnBnClickedFullScreen, leave = &CSamplePlayerDlg::OnBnClickedRestore;
    const struct {
        const char* what;
        std::vector<Command> commands;  // from the normal window
        WindowLayout after;
    } cases[] = {
        {"full screen", {enter}, WindowLayout::FullScreen},
        {"full screen twice", {enter, enter}, WindowLayout::FullScreen},
        {"restore", {leave}, WindowLayout::Normal},
        {"full screen, restore", {enter, leave}, WindowLayout::Normal},
        {"full screen, restore twice", {enter, leave, leave}, WindowLayout::Normal},
    };
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    const QRect screen = m_dlg->screen()->geometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (m_dlg->LayoutMode() == WindowLayout::FullScreen)
            QTest::keyClick(List(), Qt::Key_Escape);
        ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal);
        for (Command command : c.commands)
            (m_dlg.get()->*command)();
        ASSERT_EQ(m_dlg->LayoutMode(), c.after);
        if (c.after == WindowLayout::FullScreen) {
            EXPECT_EQ(m_dlg->geometry(), screen);
            ExpectLayout(FullScreenLayout(screen.width(), screen.height()));
            EXPECT_EQ(Shot().pixel(100, 10), qRgb(0, 0, 0)) << "full screen is black";
        } else {
            EXPECT_EQ(m_dlg->size(), QSize(975, 635));
            EXPECT_EQ(m_dlg->minimumSize(), m_dlg->maximumSize());
            ExpectLayout(NormalLayout(false));
            EXPECT_TRUE(ShowsBackground());
        }
    }
}

TEST_F(LayoutTest, APaneMovedWhileNoPictureComesGetsThePictureStandingMadeForItsNewSize)
{
    // Paused or standing on a step, a pane moved to a slot of another size shows the picture
    // standing made again for that size, not the old one scaled, and play does not go on.
    const auto madeForItsSize = [](CVideoPaneWidget* pane) {
        std::vector<uint8_t> picture;
        int w = 0, h = 0;
        const qreal dpr = pane->devicePixelRatioF();
        return pane->Pane()->CopyPicture(picture, &w, &h) &&
               QSize(w, h) == QSize(qRound(pane->width() * dpr), qRound(pane->height() * dpr));
    };
    const struct {
        const char* what;
        const char* name;
        bool step;  // standing on a step, else paused
        std::function<void()> move;
    } cases[] = {
        {"paused, swap", kDual, false, [&] { Click(IDC_SWAP); }},
        {"stepped, swap", kDual, true, [&] { Click(IDC_SWAP); }},
        {"paused, map enlarged", kDual, false, [&] { Click(IDC_MAP_ENLARGE); }},
        {"one channel paused, map enlarged", kSingle, false, [&] { Click(IDC_MAP_ENLARGE); }},
        {"paused, full screen", kDual, false, [&] { QTest::keyClick(List(), Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (m_dlg->LayoutMode() == WindowLayout::FullScreen)
            QTest::keyClick(List(), Qt::Key_Escape);
        OpenWithFix(c.name);
        if (c.step)
            QTest::keyClick(m_dlg.get(), Qt::Key_Period);
        else
            Click(IDC_PAUSE);
        WaitForHold();
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetRunState() == CKWOMediaPlayer::kIdle; }, 3000));
        const int frame = m_dlg->Player().GetPictureFrame();
        const uint64_t presented = m_dlg->FrontPane()->Pane()->PresentCount();
        c.move();
        std::vector<CVideoPaneWidget*> shown;
        for (CVideoPaneWidget* pane : {m_dlg->FrontPane(), m_dlg->RearPane()})
            if (pane->isVisible())
                shown.push_back(pane);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(WaitProcessingEvents([&] {
            return std::all_of(shown.begin(), shown.end(), madeForItsSize);
        }, 3000));
        EXPECT_GT(m_dlg->FrontPane()->Pane()->PresentCount(), presented);
        EXPECT_EQ(m_dlg->Player().GetRunState(), CKWOMediaPlayer::kIdle) << "still paused";
        EXPECT_EQ(m_dlg->Player().GetPictureFrame(), frame) << "the same picture";
    }
}

TEST_F(LayoutTest, PaneCommandsOnTwoChannels)
{
    const struct {
        const char* what;
        std::vector<int> clicks;  // from the open (front large, rear small, no map)
        States after;
        int rearChecked, mapChecked;
    } cases[] = {
        {"open", {}, {L, S, H}, 1, 0},
        {"swap", {IDC_SWAP}, {S, L, H}, 1, 0},
        {"swap twice", {IDC_SWAP, IDC_SWAP}, {L, S, H}, 1, 0},
        {"swap, enlarge", {IDC_SWAP, IDC_MAP_ENLARGE}, {H, S, L}, 0, 1},
        {"swap, enlarge twice", {IDC_SWAP, IDC_MAP_ENLARGE, IDC_MAP_ENLARGE}, {H, L, S}, 0, 1},
        {"enlarge", {IDC_MAP_ENLARGE}, {S, H, L}, 1, 0},
        {"enlarge, swap", {IDC_MAP_ENLARGE, IDC_SWAP}, {H, S, L}, 0, 1},
        {"enlarge twice", {IDC_MAP_ENLARGE, IDC_MAP_ENLARGE}, {L, H, S}, 0, 1},
        {"enlarge twice, swap", {IDC_MAP_ENLARGE, IDC_MAP_ENLARGE, IDC_SWAP}, {H, L, S}, 0, 1},
        {"swap, enlarge, swap", {IDC_SWAP, IDC_MAP_ENLARGE, IDC_SWAP}, {S, H, L}, 1, 0},
        {"swap, enlarge twice, swap", {IDC_SWAP, IDC_MAP_ENLARGE, IDC_MAP_ENLARGE, IDC_SWAP}, {L, H, S}, 0, 1},
        {"map choice twice", {IDC_MAP_CHOICE, IDC_MAP_CHOICE}, {L, H, S}, 0, 1},
        {"rear choice", {IDC_REAR_CHOICE}, {L, S, H}, 1, 0},
        {"map choice, enlarge", {IDC_MAP_CHOICE, IDC_MAP_ENLARGE}, {S, H, L}, 1, 0},
        {"map choice", {IDC_MAP_CHOICE}, {L, H, S}, 0, 1},
        {"map choice, rear choice", {IDC_MAP_CHOICE, IDC_REAR_CHOICE}, {L, S, H}, 1, 0},
        {"enlarge, map choice", {IDC_MAP_ENLARGE, IDC_MAP_CHOICE}, {H, S, L}, 0, 1},
        {"enlarge, rear choice", {IDC_MAP_ENLARGE, IDC_REAR_CHOICE}, {L, S, H}, 1, 0},
        {"swap, map choice, rear choice", {IDC_SWAP, IDC_MAP_CHOICE, IDC_REAR_CHOICE}, {S, L, H}, 1, 0},
    };
    OpenWithFix(kDual);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWithFix(kDual);
        for (int id : c.clicks)
            Click(id);
        const States s = Now();
        EXPECT_EQ(s.front, c.after.front);
        EXPECT_EQ(s.rear, c.after.rear);
        EXPECT_EQ(s.map, c.after.map);
        ExpectPanes(c.after, true);
        EXPECT_EQ(Item<CxSkinButton>(IDC_REAR_CHOICE)->GetCheck(), c.rearChecked);
        EXPECT_EQ(Item<CxSkinButton>(IDC_MAP_CHOICE)->GetCheck(), c.mapChecked);
        EXPECT_TRUE(Item(IDC_SWAP)->isEnabled());
    }
}

TEST_F(LayoutTest, PaneCommandsOnOneChannel)
{
    OpenWithFix(kSingle);
    for (int id : {IDC_SWAP, IDC_MAP_CHOICE, IDC_REAR_CHOICE})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    ExpectPanes({L, H, H}, false);
    // The map enlarge button moves the map between the slots, the front video the other way.
    const States steps[] = {{S, H, L}, {L, H, S}, {S, H, L}};
    for (const States& want : steps) {
        Click(IDC_MAP_ENLARGE);
        const States s = Now();
        EXPECT_EQ(s.front, want.front);
        EXPECT_EQ(s.map, want.map);
        ExpectPanes(want, false);
        for (int id : {IDC_SWAP, IDC_MAP_CHOICE, IDC_REAR_CHOICE})
            EXPECT_FALSE(Item(id)->isEnabled()) << id;
    }
    // A command sent anyway (the key or message path) changes nothing on one channel.
    m_dlg->OnBnClickedButtonChangeView();
    m_dlg->OnBnClickedRearView();
    EXPECT_EQ(Now().front, S);
    EXPECT_EQ(Now().map, L);
}

TEST_F(LayoutTest, FullScreenWithTheMapLargeMakesItSmallFirst)
{
    OpenWithFix(kDual);
    Click(IDC_MAP_ENLARGE);  // front small, rear hidden, map large
    ASSERT_EQ(Now().map, L);
    Click(IDC_FULLSCREEN);
    ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::FullScreen);
    EXPECT_EQ(Now().front, L);
    EXPECT_EQ(Now().rear, H);
    EXPECT_EQ(Now().map, S);
    EXPECT_TRUE(m_dlg->FrontPane()->isVisible()) << "the video fills the screen";
    EXPECT_EQ(m_dlg->FrontPane()->geometry(), FullScreenVideoRect(m_dlg->size()));
    EXPECT_FALSE(m_dlg->RearPane()->isVisible());
    if (QWidget* map = m_dlg->GetDlgItem(IDC_MAP))
        EXPECT_EQ(map->size(), QSize(0, 0));
    Click(IDC_RESTORE);
    EXPECT_EQ(Now().front, L);
    EXPECT_EQ(Now().map, S);
    ExpectPanes({L, H, S}, true);
}

TEST_F(LayoutTest, StopHidesThePanesAndClearsTheChoices)
{
    OpenWithFix(kDual);
    Click(IDC_MAP_CHOICE);
    Click(IDC_STOP);
    EXPECT_EQ(Now().front, H);
    EXPECT_EQ(Now().rear, H);
    EXPECT_EQ(Now().map, H);
    EXPECT_FALSE(m_dlg->FrontPane()->isVisible());
    EXPECT_EQ(Item<CxSkinButton>(IDC_REAR_CHOICE)->GetCheck(), 0);
    EXPECT_EQ(Item<CxSkinButton>(IDC_MAP_CHOICE)->GetCheck(), 0);
}

}  // namespace

namespace {

TEST_F(LayoutTest, FullScreenKeepsTheNormalRectangleAndTheLayoutsDisableThePaneCommands)
{
    const struct {
        const char* name;
        bool twoChannels;
    } cases[] = {{kDual, true}, {kSingle, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithFix(c.name);
        Click(IDC_PAUSE);  // no position update re-enables the commands meanwhile
        WaitForHold();
        m_dlg->move(m_dlg->pos() + QPoint(7, 5));
        const QRect normal = m_dlg->geometry();
        for (WindowLayout layout : {WindowLayout::FullScreen, WindowLayout::Normal}) {
            SCOPED_TRACE(layout == WindowLayout::Normal ? "normal" : "full screen");
            QTest::keyClick(List(), Qt::Key_Return);
            ASSERT_EQ(m_dlg->LayoutMode(), layout);
            EXPECT_EQ(m_dlg->WindowRectBeforeFullScreen(), normal) << "kept on the way to full screen only";
            for (int id : {IDC_MAP_ENLARGE, IDC_MAP_CHOICE, IDC_REAR_CHOICE})
                EXPECT_FALSE(Item(id)->isEnabled()) << id;
            EXPECT_EQ(Item(IDC_SWAP)->isEnabled(), c.twoChannels);
        }
        // The normal window comes back centred at the skin's size, not at the kept rectangle.
        EXPECT_EQ(m_dlg->size(), QSize(975, 635));
        // Playing again, the next valid fix makes the commands usable again.
        Click(IDC_PLAY);
        EXPECT_TRUE(WaitProcessingEvents([&] { return Item(IDC_MAP_ENLARGE)->isEnabled(); }, 3000));
        EXPECT_EQ(Item(IDC_MAP_CHOICE)->isEnabled(), c.twoChannels);
        EXPECT_EQ(Item(IDC_REAR_CHOICE)->isEnabled(), c.twoChannels);
        WaitForHold();
    }
}

// The controls of the full-screen control row, the ones that stay visible there.
const int kControlRow[] = {IDC_CLOSE, IDC_MINIMIZE, IDC_RESTORE, IDC_SWAP, IDC_NEXT, IDC_FORWARD,
                           IDC_BACK, IDC_PREV, IDC_STOP, IDC_SLIDER_SEEK, IDC_SLIDER_BRIGHTNESS,
                           IDC_BRIGHTNESS_ICON, IDC_SLIDER_VOLUME, IDC_MUTE, IDC_ELAPSED, IDC_TOTAL,
                           IDC_SPEED};

// Three screens side by side, the last at twice the density: the full-screen window takes the
// one it is on.
const char kScreens[] = R"({"screens": [
  {"name": "fhd", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "uhd", "x": 1920, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "uhd2x", "x": 5760, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})";

TEST_F(LayoutTest, FullScreenTakesTheScreenTheWindowIsOnWithAReadableControlRow)
{
    if (qEnvironmentVariable("BBV_TEST_SCREENS_CHILD") != "1") {
        // The screens are fixed when the application starts: run again in a process of its own.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("screens.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kScreens);
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName());
        env.insert("BBV_TEST_SCREENS_CHILD", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("/proc/self/exe",
                    {"--gtest_filter=LayoutTest.FullScreenTakesTheScreenTheWindowIsOnWithAReadableControlRow"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->geometry();
        m_dlg->move(area.center() - QPoint(m_dlg->width() / 2, m_dlg->height() / 2));
        QTest::keyClick(List(), Qt::Key_Return);
        ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::FullScreen);
        EXPECT_EQ(m_dlg->geometry(), area);
        EXPECT_EQ(m_dlg->screen(), screen);
        const int W = area.width(), H = area.height();
        ExpectLayout(FullScreenLayout(W, H));
        const QRect video = FullScreenVideoRect(area.size());
        EXPECT_EQ(m_dlg->FrontPane()->geometry(), video);

        // Readable: every control of the row is on the screen, clear of the picture and of each
        // other, and the labels' texts fit their rectangles.
        std::vector<QRect> seen;
        for (int id : kControlRow) {
            SCOPED_TRACE(id);
            QWidget* w = Item(id);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(m_dlg->rect().contains(w->geometry()));
            if (id != IDC_SWAP && id != IDC_CLOSE && id != IDC_MINIMIZE && id != IDC_RESTORE)
                EXPECT_FALSE(w->geometry().intersects(video)) << "under the picture";
            // The top row's skin buttons share their one-pixel edge, as in the normal layout.
            for (const QRect& other : seen)
                EXPECT_LE(std::min(w->geometry().intersected(other).width(),
                                   w->geometry().intersected(other).height()), 1);
            seen.push_back(w->geometry());
        }
        for (int id : {IDC_ELAPSED, IDC_TOTAL}) {
            auto* label = Item<QLabel>(id);
            const QRect ink = label->fontMetrics().tightBoundingRect(label->text());
            EXPECT_LE(ink.width(), label->width()) << id;
            EXPECT_LE(ink.height(), label->height()) << id;
        }
        const QImage shot = m_dlg->grab(m_dlg->GetDlgItem(IDC_ELAPSED)->geometry()).toImage();
        EXPECT_EQ(shot.devicePixelRatio(), screen->devicePixelRatio());
        int light = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                light += qGray(shot.pixel(x, y)) > 160;
        EXPECT_GT(light, 20) << "the elapsed time is drawn";

        QTest::keyClick(List(), Qt::Key_Return);
        ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal);
        EXPECT_TRUE(area.contains(m_dlg->geometry().center())) << "back on the same screen";
    }
}

}  // namespace
