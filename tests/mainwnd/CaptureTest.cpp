// Frame capture on the real window: the files derived from the chosen name, their pictures,
// the engine's state afterwards, the question before replacing and the failure report.
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include "mainwnd/CaptureNames.h"
#include "skin/CBitmapSlider.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

class CaptureTest : public window_fixture::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_dir = QDir::tempPath() + QString("/bbv-capture-%1").arg(getpid());
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
    }
    void TearDown() override
    {
        QDir(m_dir).removeRecursively();
        WindowFixture::TearDown();
    }
    PlayerStatus Status() { return m_dlg->Player().GetStatus(); }
    // Pictures of the recording just opened are on screen. The pane's present count alone does
    // not say so: opening redraws the panes at their new sizes with the picture the decoder
    // still holds, the previous recording's. The engine's picture frame starts at 0 with each
    // open and names the front frame about to be shown, so at 3 the first three have been shown.
    bool PicturesOfTheRecordingArrive()
    {
        return PicturesArrive(m_dlg->FrontPane()) &&
               WaitProcessingEvents([&] { return m_dlg->Player().GetPictureFrame() >= 3; }, 4000);
    }
    QString m_dir;
};

TEST(CaptureNames, ProposedNameHasNoLeadingZeros)
{
    std::tm t{};
    t.tm_year = 2014 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 9, t.tm_min = 7, t.tm_sec = 2;
    EXPECT_EQ(ProposedCaptureName(t), "Capture_201435_972.jpg");
}

TEST_F(CaptureTest, ChosenNameGivesOneFilePerChannelAndTheEngineGoesOnAsBefore)
{
    const struct {
        const char* recording;
        const char* chosen;  // relative to the test folder
        int before;  // 0 playing, 1 paused, 2 paused and moved (standing on a picture)
        std::vector<const char*> files;  // written, front first
        std::vector<QSize> sizes;
    } cases[] = {
        {kDual, "a.jpg", 0, {"a_front.jpg", "a_rear.jpg"}, {{320, 180}, {160, 90}}},
        {kSingle, "b", 0, {"b_front.jpg"}, {{240, 136}}},
        {kDual, "b", 1, {"b_front.jpg", "b_rear.jpg"}, {{320, 180}, {160, 90}}},
        {kDual, "c.jpeg", 2, {"c._front.jpg", "c._rear.jpg"}, {{320, 180}, {160, 90}}},
        // An extension shorter than three letters: the cut stops at the folder.
        {kSingle, "d.p", 0, {"_front.jpg"}, {{240, 136}}},
        {kSingle, "sub.dir/e", 1, {"sub.dir/e_front.jpg"}, {{240, 136}}},
    };
    QDir().mkpath(m_dir + "/sub.dir");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.recording) + " " + c.chosen);
        OpenRecording(c.recording);
        ASSERT_TRUE(PicturesOfTheRecordingArrive());
        if (c.before > 0) {
            WaitForHold();
            Click(IDC_PAUSE);
            WaitForHold();
        }
        if (c.before == 2) {
            m_dlg->SeekSlider()->SetValue(3);
            m_dlg->OnSliderChanged(IDC_SLIDER_SEEK, 3);
            ASSERT_TRUE(WaitProcessingEvents([&] { return Status() == PlayerStatus::Standing; }, 3000));
        }
        m_script.ClearAsked();
        m_script.PushSaveFileName(m_dir + "/" + c.chosen);
        Click(IDC_CAPTURE);
        ASSERT_EQ(m_script.Asked().size(), 1u) << "only the save dialog";
        const auto& q = m_script.Asked()[0];
        EXPECT_EQ(q.kind, CScriptedModalUi::Question::kSaveFile);
        EXPECT_TRUE(QRegularExpression("^Capture_\\d+_\\d+\\.jpg$").match(q.text).hasMatch()) << q.text.toStdString();
        EXPECT_EQ(q.flags, 0u) << "the window asks about the files it writes, not the dialog";
        for (size_t i = 0; i < c.files.size(); ++i) {
            const QString path = m_dir + "/" + c.files[i];
            QImage picture(path);
            EXPECT_FALSE(picture.isNull()) << c.files[i];
            EXPECT_EQ(picture.size(), c.sizes[i]) << c.files[i];
            QFile::remove(path);
        }
        EXPECT_EQ(QDir(m_dir).entryList(QDir::Files).size(), 0) << "no other file";
        if (c.before > 0) {
            QTest::qWait(100);
            EXPECT_EQ(Status(), c.before == 2 ? PlayerStatus::Standing : PlayerStatus::Playing);
            EXPECT_EQ(m_dlg->Player().GetRunState(), CKWOMediaPlayer::kIdle) << "a paused recording stays paused";
            EXPECT_TRUE(Item(IDC_PAUSE)->isHidden());
        } else {
            EXPECT_TRUE(WaitProcessingEvents([&] { return Status() == PlayerStatus::Playing; }, 3000)) << "playing resumes";
            EXPECT_FALSE(Item(IDC_PAUSE)->isHidden());
            EXPECT_TRUE(Item(IDC_PLAY)->isHidden());
        }
        Click(IDC_STOP);
    }
}

TEST_F(CaptureTest, NothingWhileStoppedOrWithAnEmptyList)
{
    Click(IDC_CAPTURE);  // empty list
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    Click(IDC_STOP);
    Click(IDC_CAPTURE);  // stopped
    EXPECT_TRUE(m_script.Asked().empty());
    EXPECT_EQ(QDir(m_dir).entryList(QDir::Files).size(), 0);

    // Cancelling the dialog writes nothing and resumes.
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    Click(IDC_CAPTURE);
    EXPECT_EQ(m_script.Asked().size(), 1u);
    EXPECT_EQ(QDir(m_dir).entryList(QDir::Files).size(), 0);
    EXPECT_TRUE(WaitProcessingEvents([&] { return Status() == PlayerStatus::Playing; }, 3000));
}

TEST_F(CaptureTest, AsksBeforeReplacingTheFilesItWrites)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->RearPane()));
    const QString rear = m_dir + "/a_rear.jpg";
    {
        QFile f(rear);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const struct {
        int answer;
        bool written;
    } cases[] = {{IDNO, false}, {IDYES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_script.ClearAsked();
        m_script.PushSaveFileName(m_dir + "/a.jpg");
        m_script.PushMessageBoxAnswer(c.answer);
        Click(IDC_CAPTURE);
        ASSERT_EQ(m_script.Asked().size(), 2u);
        EXPECT_TRUE(m_script.Asked()[1].text.contains(rear)) << "names the file that exists";
        EXPECT_FALSE(m_script.Asked()[1].text.contains("a_front.jpg"));
        EXPECT_EQ(QFileInfo::exists(m_dir + "/a_front.jpg"), c.written);
        EXPECT_EQ(QImage(rear).isNull(), !c.written);
        EXPECT_TRUE(WaitProcessingEvents([&] { return Status() == PlayerStatus::Playing; }, 3000));
    }
}

TEST_F(CaptureTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->RearPane()));
    ASSERT_TRUE(QDir().mkpath(m_dir + "/f_rear.jpg"));  // a folder where the rear file goes
    const struct {
        QString chosen;
        int boxAnswer;  // to the replace question, 0: none asked
        QString failed;
        QString reason;
    } cases[] = {
        {m_dir + "/gone/g.jpg", 0, m_dir + "/gone/g_front.jpg", "The folder does not exist."},
        {m_dir + "/f.jpg", IDYES, m_dir + "/f_rear.jpg", "A folder of that name exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        m_script.ClearAsked();
        m_script.PushSaveFileName(c.chosen);
        if (c.boxAnswer)
            m_script.PushMessageBoxAnswer(c.boxAnswer);
        Click(IDC_CAPTURE);
        ASSERT_FALSE(m_script.Asked().empty());
        const auto& report = m_script.Asked().back();
        EXPECT_EQ(report.kind, CScriptedModalUi::Question::kMessageBox);
        EXPECT_TRUE(report.text.contains(c.failed)) << report.text.toStdString();
        EXPECT_TRUE(report.text.contains(c.reason)) << report.text.toStdString();
        EXPECT_TRUE(WaitProcessingEvents([&] { return Status() == PlayerStatus::Playing; }, 3000));
    }
    EXPECT_FALSE(QImage(m_dir + "/f_front.jpg").isNull()) << "the other channel is still saved";
}

}  // namespace
