// The main window's event marks: the telemetry scan of each opened recording, the marks of its
// sharp accelerations on the seek bar, and Ctrl+Left / Ctrl+Right to jump between them.
// UI thread, but for the scan's worker, which only posts its result back.
#include <QPointer>
#include <algorithm>

#include "mainwnd/CSamplePlayerDlg.h"
#include "media/GSensorEvents.h"
#include "platform/ui/VirtualKeys.h"
#include "skin/CBitmapSlider.h"

namespace {

// A seek lands on the frame of its target, up to a frame time before it: a position this close
// to the mark last jumped to (or played on a little from it) still stands for that mark.
constexpr int64_t kLandedBeforeMs = 100;
constexpr int64_t kLandedAfterMs = 500;

}  // namespace

void CSamplePlayerDlg::StartTelemetryScan(const std::string& name, bool scan)
{
    m_pScan.reset();
    m_eventMarksMs.clear();
    m_nLastMarkJumpMs = -1;
    m_sliderSeek->SetMarks({});
    if (!scan) {
        // No scan runs, and a result of the one before that is already on its way is not taken.
        m_scan.Cancel();
        m_nScanGeneration = 0;
        UpdateRecordingPanel();
        return;
    }
    QPointer<CSamplePlayerDlg> self(this);
    m_nScanGeneration = m_scan.Start(name, [self](uint64_t generation, std::shared_ptr<const TelemetryScanResult> r) {
        // Worker thread: hand the result to the UI thread. The window outlives the scan (its
        // destruction cancels and joins it); the guard covers a call queued just before.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, r] {
                if (self)
                    self->OnTelemetryScanned(generation, r);
            },
            Qt::QueuedConnection);
    });
    UpdateRecordingPanel();
}

void CSamplePlayerDlg::OnTelemetryScanned(uint64_t generation, std::shared_ptr<const TelemetryScanResult> result)
{
    if (generation != m_nScanGeneration || !result)
        return;  // the scan of a recording no longer open
    ShowScannedTelemetry(result, {});
}

void CSamplePlayerDlg::ShowScannedTelemetry(std::shared_ptr<const TelemetryScanResult> result,
                                            const std::vector<int64_t>& moreMarks)
{
    m_pScan = result;
    m_eventMarksMs = FindGSensorEvents(result->gsensor);
    m_eventMarksMs.insert(m_eventMarksMs.end(), moreMarks.begin(), moreMarks.end());
    std::sort(m_eventMarksMs.begin(), m_eventMarksMs.end());
    m_eventMarksMs.erase(std::unique(m_eventMarksMs.begin(), m_eventMarksMs.end()), m_eventMarksMs.end());
    std::vector<int> seconds;
    for (int64_t ms : m_eventMarksMs)
        seconds.push_back(int(ms / 1000));
    m_sliderSeek->SetMarks(std::move(seconds));
    DrawMapTrack(*result);
    UpdateRecordingPanel();
    ConsiderClockProposal(*result);
}

bool CSamplePlayerDlg::ControlKeyDown(int vk)
{
    if (vk != VK_LEFT && vk != VK_RIGHT)
        return false;
    if (!IsExporting())
        JumpToEventMark(vk == VK_RIGHT ? 1 : -1);
    return true;  // never also the ten-second skip
}

void CSamplePlayerDlg::JumpToEventMark(int direction)
{
    if (m_eventMarksMs.empty())
        return;
    int64_t now = m_player.GetPlayTimeMs();
    if (m_nLastMarkJumpMs >= 0 && now >= m_nLastMarkJumpMs - kLandedBeforeMs && now <= m_nLastMarkJumpMs + kLandedAfterMs)
        now = m_nLastMarkJumpMs;
    int64_t target = -1;
    if (direction > 0) {
        const auto it = std::upper_bound(m_eventMarksMs.begin(), m_eventMarksMs.end(), now);
        if (it != m_eventMarksMs.end())
            target = *it;
    } else {
        const auto it = std::lower_bound(m_eventMarksMs.begin(), m_eventMarksMs.end(), now);
        if (it != m_eventMarksMs.begin())
            target = *(it - 1);
    }
    if (target < 0)
        return;
    m_nLastMarkJumpMs = target;
    // What a release of the seek bar does.
    m_player.SeekAsync(int(target));
    ShowTelemetryAt(target);
    UpdatePosition();
}
