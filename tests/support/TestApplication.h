#pragma once
// The one QApplication of a window test binary: made by the first suite that needs it (on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise), kept across tests, and deleted
// after the last test (TestApplication.cpp). Callers set the environment the toolkit reads at
// start-up (language, map engine) before the first call. Test thread only.
class QApplication;

QApplication* TestApplication();
