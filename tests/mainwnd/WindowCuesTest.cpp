// What the window shows a person beyond the controls' own pictures: a tooltip on every button
// and slider in the user's language, the listed kind's button drawn as chosen, the recording
// in the player marked in the list whatever kind is listed, and the list's columns drawn only
// where they can be seen whole.
#include <QHeaderView>
#include <QScrollBar>
#include <set>

#include "skin/CBitmapSlider.h"
#include "skin/CButton.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

class WindowCuesTest : public window_fixture::WindowFixture {
protected:
    void Reopen(const char* locale)
    {
        setenv("LANG", locale, 1);
        ShowWindow();
    }
    void TearDown() override
    {
        setenv("LANG", "en_US.UTF-8", 1);
        WindowFixture::TearDown();
    }
    QImage Grab(int id) { return m_dlg->GetDlgItem(id)->grab().toImage(); }
};

bool HasHangul(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    return false;
}

TEST_F(WindowCuesTest, EveryButtonAndSliderHasATipInTheUsersLanguage)
{
    const struct {
        const char* locale;
        bool korean;
    } cases[] = {{"ko_KR.UTF-8", true}, {"en_US.UTF-8", false}, {"C", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Reopen(c.locale);
        std::set<int> checked;
        for (QWidget* w : m_dlg->findChildren<QWidget*>()) {
            const int id = CDialogBase::GetDlgCtrlID(w);
            const bool control = qobject_cast<CButton*>(w) || qobject_cast<CBitmapSlider*>(w);
            // The brightness icon takes no mouse: nothing to point at.
            if (!control || id == 0 || w->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            checked.insert(id);
            EXPECT_FALSE(w->toolTip().isEmpty()) << id;
            EXPECT_EQ(HasHangul(w->toolTip()), c.korean) << id << " " << w->toolTip().toStdString();
        }
        // At least these (more once the window has more controls).
        for (int id : {IDC_MINIMIZE, IDC_CLOSE, IDC_SLIDER_SEEK, IDC_SLIDER_VOLUME, IDC_PREV, IDC_PLAY, IDC_STOP,
                       IDC_NEXT, IDC_BACK, IDC_FORWARD, IDC_OPEN, IDC_SETTINGS, IDC_CAPTURE, IDC_FULLSCREEN, IDC_MUTE,
                       IDC_RESTORE, IDC_SWAP, IDC_MAP_CHOICE, IDC_REAR_CHOICE, IDC_MAP_ENLARGE, IDC_SLIDER_BRIGHTNESS,
                       IDC_PAUSE, IDC_ZOOM, IDC_EVENT, IDC_PARKING, IDC_DRIVING, IDC_USER, IDC_ALL, IDC_REAR_MIRROR})
            EXPECT_EQ(checked.count(id), 1u) << id << " is not a button or slider of the window";
    }
    EXPECT_EQ(Item(IDC_ZOOM)->toolTip(), QStringLiteral("Magnifier"));
}

TEST_F(WindowCuesTest, TheListedKindsButtonIsDrawnAsChosen)
{
    const int kinds[] = {IDC_DRIVING, IDC_EVENT, IDC_PARKING, IDC_USER, IDC_ALL};
    std::map<int, QImage> plain;
    for (int id : kinds)
        plain[id] = Grab(id);
    EXPECT_EQ(m_dlg->ListedKind(), -1);
    const struct {
        int button, kind;
    } cases[] = {{IDC_DRIVING, CARD_KIND_REGULAR}, {IDC_EVENT, CARD_KIND_EVENT}, {IDC_ALL, 4},
                 {IDC_PARKING, CARD_KIND_PARKING}, {IDC_USER, CARD_KIND_MANUAL}, {IDC_USER, CARD_KIND_MANUAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        // Away from the button, so that no hover picture is drawn.
        QTest::mouseMove(m_dlg.get(), QPoint(5, 600));
        EXPECT_EQ(m_dlg->ListedKind(), c.kind);
        for (int id : kinds) {
            const QImage now = Grab(id);
            if (id == c.button)
                EXPECT_NE(now, plain[id]) << id << " is drawn as the others";
            else
                EXPECT_EQ(now, plain[id]) << id << " is drawn as chosen";
        }
    }
}

TEST_F(WindowCuesTest, ThePlayingRecordingStaysMarkedAcrossKinds)
{
    OpenRecording(kSingle);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    const int row = Row(kSingle);
    EXPECT_EQ(List()->PlayingRow(), row);
    // The cases: another kind without it, back to the one with it, all kinds.
    const struct {
        int button;
        bool listed;
    } cases[] = {{IDC_EVENT, false}, {IDC_DRIVING, true}, {IDC_ALL, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        const int at = Row(kSingle);
        EXPECT_EQ(at >= 0, c.listed);
        EXPECT_EQ(List()->PlayingRow(), at);
        for (int i = 0; i < List()->GetItemCount(); ++i)
            EXPECT_EQ(List()->topLevelItem(i)->font(2).bold(), i == at) << i;
        if (at >= 0) {
            // The bar along the row's left edge, in the pixels the list draws.
            const QRect r = List()->visualItemRect(List()->topLevelItem(at));
            const QImage shown = List()->viewport()->grab().toImage();
            EXPECT_EQ(shown.pixel(r.left() + 1, r.center().y()), CRecordingListView::kPlayingBarColor);
            const int other = at == 0 ? 1 : 0;
            const QRect o = List()->visualItemRect(List()->topLevelItem(other));
            EXPECT_NE(shown.pixel(o.left() + 1, o.center().y()), CRecordingListView::kPlayingBarColor);
        }
    }
    Click(IDC_STOP);
    EXPECT_EQ(List()->PlayingRow(), -1);
    for (int i = 0; i < List()->GetItemCount(); ++i)
        EXPECT_FALSE(List()->topLevelItem(i)->font(2).bold()) << i;
}

TEST_F(WindowCuesTest, ListColumnsAreDrawnOnlyWhereTheyFitWhole)
{
    const struct {
        const char* locale;
        std::vector<int> shown;  // the columns drawn
    } cases[] = {{"en_US.UTF-8", {0, 2, 3}}, {"ko_KR.UTF-8", {0, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Reopen(c.locale);
        Click(IDC_ALL);
        std::vector<int> shown;
        int right = 0;
        for (int i = 0; i < List()->columnCount(); ++i)
            if (!List()->isColumnHidden(i)) {
                shown.push_back(i);
                right = List()->header()->sectionPosition(i) + List()->columnWidth(i);
            }
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(right, List()->viewport()->width()) << "the last column is cut";
        EXPECT_EQ(List()->horizontalScrollBar()->maximum(), 0);
    }
}

}  // namespace
