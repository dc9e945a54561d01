// The main window's keys to study a moment: frame steps (. next picture, , previous one; a step
// pauses play first) and the playback speed ([ halves, ] doubles between 1/8x and 8x,
// Backspace back to 1x), the time to the frame while standing on a step and the speed beside
// it; `0` shows the whole picture again in the video pane under the pointer (the wheel zooms
// it, CVideoPaneWidget). UI thread only; a step never waits for the card (StepFrameAsync).
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"

namespace {

constexpr double kSlowest = 0.125;
constexpr double kFastest = 8.0;

}  // namespace

bool CSamplePlayerDlg::StudyKeyDown(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
        if (!IsExporting())
            StepPicture(qtKey == Qt::Key_Period ? 1 : -1);
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        if (!IsExporting())
            ChangeSpeed(m_player.GetSpeed() * (qtKey == Qt::Key_BracketRight ? 2 : 0.5));
        return true;
    case Qt::Key_Backspace:
        if (!IsExporting())
            ChangeSpeed(1);
        return true;
    case Qt::Key_0:
        for (CVideoPaneWidget* pane : {m_staticFront, m_staticRear})
            if (pane && pane->PointerOver())
                pane->ResetZoom();
        return true;
    default:
        return false;
    }
}

void CSamplePlayerDlg::ResetPictureZoom()
{
    for (CVideoPaneWidget* pane : {m_staticFront, m_staticRear})
        if (pane)
            pane->ResetZoom();
}

void CSamplePlayerDlg::StepPicture(int direction)
{
    const bool wasPlaying = m_player.GetRunState() == CKWOMediaPlayer::kPlaying;
    if (!m_player.StepFrameAsync(direction))
        return;  // no recording, or no picture that way
    if (wasPlaying)
        ShowPlayButton(true);  // the step paused play: Space or Play goes on from the picture
    m_readout = PositionReadout::Frame;
    if (direction < 0) {
        // A step back is a seek: the telemetry is rebuilt up to the picture, as for the others.
        const int fps = m_player.GetFps() > 0 ? m_player.GetFps() : 30;
        ShowTelemetryAt(int64_t(m_player.GetPictureFrame()) * 1000 / fps);
    }
    UpdatePosition();
}

void CSamplePlayerDlg::ChangeSpeed(double speed)
{
    speed = std::clamp(speed, kSlowest, kFastest);
    if (speed == m_player.GetSpeed())
        return;
    m_player.SetSpeed(speed);
    ShowSpeedLabel();
}

QString CSamplePlayerDlg::ElapsedText(int64_t seconds) const
{
    char text[64] = {};
    const int fps = m_player.GetFps() > 0 ? m_player.GetFps() : 30;
    switch (m_readout) {
    case PositionReadout::Frame: {
        const int frame = m_player.GetPictureFrame();
        seconds = frame / fps;
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02d", static_cast<long long>(seconds / 3600),
                      static_cast<long long>((seconds % 3600) / 60), static_cast<long long>(seconds % 60),
                      frame % fps);
        break;
    }
    case PositionReadout::Seconds:
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>((seconds % 3600) / 60), static_cast<long long>(seconds % 60));
        break;
    }
    return QString::fromLatin1(text);
}

void CSamplePlayerDlg::ShowSpeedLabel()
{
    // The frame digits need more room than the layout's box for the seconds.
    const int wide = m_staticElapsed->fontMetrics().horizontalAdvance(m_staticElapsed->text()) + 6;
    if (m_staticElapsed->width() < wide)
        m_staticElapsed->resize(wide, m_staticElapsed->height());
    const double speed = m_player.GetSpeed();
    if (speed == 1.0 && !m_staticRate)
        return;
    if (!m_staticRate) {
        m_staticRate = new QLabel(this);
        m_staticRate->setStyleSheet(m_staticElapsed->styleSheet());
        m_staticRate->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_staticRate->setObjectName("playbackSpeed");
    }
    QString text;
    if (speed != 1.0) {
        // 1/8x, 1/4x, 1/2x below 1; 2x, 4x, 8x (or 1.5x) above.
        if (speed < 1.0)
            text = QString("1/%1x").arg(std::lround(1.0 / speed));
        else
            text = QString::number(speed, 'g', 3) + "x";
    }
    SetLabel(m_staticRate, text);
    // Right of the recording's length, in the gap before the speed readout: left of it the
    // seek bar begins at the elapsed time's box.
    const QRect at = m_staticTotal->geometry();
    m_staticRate->setGeometry(at.right() + 1, at.top(), m_staticRate->fontMetrics().horizontalAdvance("1/8x") + 4,
                              at.height());
    m_staticRate->setVisible(!text.isEmpty() && m_staticTotal->isVisible());
    m_staticRate->raise();
}
