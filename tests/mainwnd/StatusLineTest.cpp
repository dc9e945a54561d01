// The window's status line shows its message whole where the room allows, or cut with an
// ellipsis: never clipped in the middle of a letter. The line's own font (set by its style
// sheet) is the one measured, also for the first message of a line that was never shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "mainwnd/CStatusLine.h"
#include "tests/support/TestApplication.h"

namespace {

class StatusLine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
    }
};

const QChar kEllipsis(0x2026);

TEST_F(StatusLine, TheMessageIsShownWholeOrCutWithAnEllipsis)
{
    const QString longName = "Skipped REC_20260101_000500_D.avi: the file is empty";
    const struct {
        const char* what;
        int roomWidth;
        int messagesBefore;  // messages shown on the same line first
        int parentPixels;    // the window's own font size, which the line's style sheet overrides
        QString text;
        bool whole;  // the room holds the whole text
    } cases[] = {
        {"first message of a new line, wide room", 630, 0, 11, longName, true},
        {"second message, wide room", 630, 1, 11, longName, true},
        {"first message of a new line, narrow room", 160, 0, 11, longName, false},
        {"second message, narrow room", 160, 1, 11, longName, false},
        {"first message, window font larger than the line's", 630, 0, 16, longName, true},
        {"short text", 630, 0, 11, "Not opened", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        QFont font;
        font.setPixelSize(c.parentPixels);
        parent.setFont(font);
        parent.resize(1000, 100);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        auto* line = new CStatusLine(&parent);
        line->SetRoom(QRect(250, 8, c.roomWidth, 20));
        for (int i = 0; i < c.messagesBefore; ++i)
            line->ShowMessage("an earlier message", 0);
        line->ShowMessage(c.text, 0);
        QApplication::processEvents();

        EXPECT_EQ(line->Message(), c.text);
        // What a user reads: the label's text, in the font the label paints with.
        const QFontMetrics painted(line->font());
        const QString shown = line->text();
        const int need = painted.horizontalAdvance(shown);
        const int inner = line->contentsRect().width() - line->contentsMargins().left() -
                          line->contentsMargins().right();
        EXPECT_LE(line->width(), c.roomWidth);
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
        } else {
            EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
            EXPECT_TRUE(c.text.startsWith(shown.left(shown.size() - 1))) << shown.toStdString();
        }
        // The label is wide enough for the text it holds (its padding left aside).
        EXPECT_GE(line->width() - 12, need) << "label " << line->width() << " px, text " << need
                                            << " px, contents " << inner << " px";
    }
}

}  // namespace
