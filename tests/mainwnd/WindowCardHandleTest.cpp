// The window reads its recordings through the card handle it gave its card parser, whatever
// the process-wide current handle is meanwhile (a command of the same process may set it, or
// let it go).
#include "platform/CardLib.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

class WindowCardHandleTest : public window_fixture::WindowFixture {};

TEST_F(WindowCardHandleTest, PlaysFromItsOwnHandleWithoutACurrentOne)
{
    CardLib_SetCurrentHandle(nullptr);
    OpenRecording(kDual);
    EXPECT_TRUE(m_script.Asked().empty()) << "no message: the recording opened";
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    EXPECT_TRUE(PicturesArrive(m_dlg->RearPane()));
}

}  // namespace
