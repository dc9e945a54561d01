#include "mainwnd/WindowTexts.h"

#include "mainwnd/ControlIds.h"
#include "platform/Lang.h"

namespace {

struct Pair {
    const char* korean;
    const char* english;
};

QString Pick(const Pair& p, uint16_t langId)
{
    return QString::fromUtf8(langId == LANG_KOREAN ? p.korean : p.english);
}

}  // namespace

QString LoadWindowText(WindowText text, uint16_t langId)
{
    switch (text) {
    case WindowText::CaptureReplace:
        return Pick({"다음 파일이 이미 있습니다.\n%1\n바꾸시겠습니까?",
                     "These files already exist:\n%1\nDo you want to replace them?"}, langId);
    case WindowText::CaptureFailed:
        return Pick({"화면을 저장하지 못했습니다.\n%1\n%2", "The picture was not saved.\n%1\n%2"}, langId);
    case WindowText::ReasonNoPicture:
        return Pick({"아직 표시된 화면이 없습니다.", "No picture has been shown yet."}, langId);
    case WindowText::ReasonNoFolder:
        return Pick({"폴더가 없습니다.", "The folder does not exist."}, langId);
    case WindowText::ReasonIsFolder:
        return Pick({"같은 이름의 폴더가 있습니다.", "A folder of that name exists."}, langId);
    case WindowText::ReasonNoPermission:
        return Pick({"쓰기 권한이 없습니다.", "There is no permission to write there."}, langId);
    case WindowText::ReasonWriteFailed:
        return Pick({"파일을 쓰지 못했습니다 (디스크가 가득 찼거나 빠졌을 수 있습니다).",
                     "The file could not be written (the disk may be full or removed)."}, langId);
    case WindowText::CaptureCaption:
        return Pick({"화면 저장", "Capture"}, langId);
    case WindowText::ClipMenuStart:
        return Pick({"클립 시작을 여기로\tI", "Mark clip start here\tI"}, langId);
    case WindowText::ClipMenuEnd:
        return Pick({"클립 끝을 여기로\tO", "Mark clip end here\tO"}, langId);
    case WindowText::ClipMenuClear:
        return Pick({"클립 표시 지우기", "Clear clip marks"}, langId);
    case WindowText::ClipMenuExport:
        return Pick({"클립 내보내기…", "Export clip…"}, langId);
    case WindowText::ClipStartSet:
        return Pick({"클립 시작: %1", "Clip start: %1"}, langId);
    case WindowText::ClipEndSet:
        return Pick({"클립 끝: %1", "Clip end: %1"}, langId);
    case WindowText::ClipMarksCleared:
        return Pick({"클립 표시를 지웠습니다: 클립은 녹화 전체입니다", "Clip marks cleared: the clip is the whole recording"},
                    langId);
    case WindowText::ClipNoRecording:
        return Pick({"재생 중인 영상이 없습니다: 영상을 열고 다시 하세요", "No recording is open: open one first"}, langId);
    case WindowText::ClipStartNotBefore:
        return Pick({"클립 시작은 클립 끝(%1)보다 앞이어야 합니다", "The clip's start must come before its end (%1)"},
                    langId);
    case WindowText::ClipEndNotAfter:
        return Pick({"클립 끝은 클립 시작(%1)보다 뒤여야 합니다", "The clip's end must come after its start (%1)"},
                    langId);
    case WindowText::ClipCaption:
        return Pick({"클립 내보내기", "Export clip"}, langId);
    case WindowText::ClipRange:
        return Pick({"%1\n%2 ~ %3 (%4초)", "%1\n%2 to %3 (%4 s)"}, langId);
    case WindowText::ClipPictureLabel:
        return Pick({"화면", "Picture"}, langId);
    case WindowText::ClipLayoutTracks:
        return Pick({"전방과 후방, 영상 트랙 두 개", "Front and rear, as two video tracks"}, langId);
    case WindowText::ClipLayoutFront:
        return Pick({"전방 카메라만", "Front camera only"}, langId);
    case WindowText::ClipLayoutRear:
        return Pick({"후방 카메라만", "Rear camera only"}, langId);
    case WindowText::ClipLayoutSideBySide:
        return Pick({"전방과 후방 나란히 (한 화면)", "Front and rear side by side (one picture)"}, langId);
    case WindowText::ClipLayoutPip:
        return Pick({"전방 안에 작은 후방 화면 (한 화면)", "Rear inset in the front (one picture)"}, langId);
    case WindowText::ClipOverlay:
        return Pick({"날짜와 시간, 속도, 위치를 화면에 넣기", "Draw the date and time, speed and position into the picture"},
                    langId);
    case WindowText::ClipNoteCopy:
        return Pick({"영상을 다시 압축하지 않고 그대로 복사합니다. 클립은 시작 표시 또는 그 앞의 키 프레임에서 시작하고 "
                     "끝 표시에서 끝납니다.",
                     "The camera's pictures are copied unchanged. The clip begins at the key frame at or before the "
                     "start mark and ends at the end mark."},
                    langId);
    case WindowText::ClipNoteReencode:
        return Pick({"영상을 한 화면으로 다시 압축합니다. 클립은 표시한 곳에서 정확히 시작하고 끝나지만, 복사보다 "
                     "오래 걸립니다.",
                     "The pictures are encoded again as one picture: the clip begins and ends exactly at the marks, "
                     "but this takes longer than a copy."},
                    langId);
    case WindowText::ClipNoteGpx:
        return Pick({"클립의 GPS 경로는 같은 이름의 .gpx 파일로 옆에 저장됩니다.",
                     "The clip's GPS track is saved beside it as a .gpx file of the same name."},
                    langId);
    case WindowText::ClipFolderLabel:
        return Pick({"저장 폴더", "Folder"}, langId);
    case WindowText::ClipBrowse:
        return Pick({"찾아보기…", "Browse…"}, langId);
    case WindowText::ClipFileLabel:
        return Pick({"파일 이름", "File name"}, langId);
    case WindowText::ClipExportButton:
        return Pick({"내보내기", "Export"}, langId);
    case WindowText::ClipCancelButton:
        return Pick({"취소", "Cancel"}, langId);
    case WindowText::ClipBadName:
        return Pick({"파일 이름이 비어 있거나 '/'를 담고 있습니다.", "The file name is empty or holds a '/'."}, langId);
    case WindowText::ClipNoFolder:
        return Pick({"저장할 폴더를 고르세요 (전체 경로).", "Choose a folder for the clip (a full path)."}, langId);
    case WindowText::ClipFolderUnusable:
        return Pick({"%1 폴더에 저장할 수 없습니다: %2", "Nothing can be saved in %1: %2"}, langId);
    case WindowText::ClipReplace:
        return Pick({"다음 파일이 이미 있습니다.\n%1\n바꾸시겠습니까?", "These files already exist:\n%1\nDo you want to replace them?"},
                    langId);
    case WindowText::ClipFolderNotKept:
        return Pick({"저장 폴더를 기억하지 못했습니다: %1", "The folder could not be remembered: %1"}, langId);
    case WindowText::ClipCancelTip:
        return Pick({"내보내기를 멈춥니다: 클립 파일은 남지 않습니다", "Stop the export: nothing of the clip is kept"}, langId);
    case WindowText::ClipSaved:
        return Pick({"클립을 저장했습니다:\n%1\nGPS 경로는 옆에 %2(으)로 저장했습니다.\n\n녹화의 %3부터 %4까지입니다.",
                     "The clip was saved as\n%1\nwith its GPS track beside it, %2.\n\nIt holds %3 to %4 of the recording."},
                    langId);
    case WindowText::ClipBeganEarlier:
        return Pick({"복사한 클립은 시작 표시보다 %1초 앞의 키 프레임에서 시작합니다.",
                     "The copied clip begins %1 s before the start mark, at the key frame there."},
                    langId);
    case WindowText::ClipPartial:
        return Pick({"클립이 완전하지 않습니다 (%1). 쓴 부분을\n%2\n(으)로 남겼습니다.\n\n녹화의 %3부터 %4까지입니다.",
                     "The clip is incomplete (%1); what was written is kept as\n%2\n\nIt holds %3 to %4 of the recording."},
                    langId);
    case WindowText::ClipFailed:
        return Pick({"클립을 저장하지 못했습니다: %1\n아무 파일도 남기지 않았습니다.",
                     "The clip was not saved: %1\nNothing of it was kept."},
                    langId);
    case WindowText::ClipCancelled:
        return Pick({"클립 내보내기를 취소했습니다: 아무 파일도 남기지 않았습니다",
                     "The clip export was cancelled: nothing of it was kept"},
                    langId);
    }
    return {};
}

QString ControlTip(int id, uint16_t langId)
{
    static const struct {
        int id;
        Pair text;
    } kTips[] = {
        {IDC_MINIMIZE, {"최소화", "Minimise"}},
        {IDC_CLOSE, {"종료", "Close"}},
        {IDC_SLIDER_SEEK, {"재생 위치 (I/O: 클립 시작/끝 표시, 화면 오른쪽 클릭: 클립 메뉴)",
                  "Position (I / O: mark the clip's start / end; right-click the picture for the clip menu)"}},
        {IDC_SLIDER_VOLUME, {"음량 (위/아래 키)", "Volume (Up/Down keys)"}},
        {IDC_PREV, {"이전 영상 (Page Down)", "Previous, older recording (Page Down)"}},
        {IDC_PLAY, {"재생 (Space), 속도 ] 두 배, [ 절반, Backspace 1배",
                "Play (Space); speed: ] double, [ half, Backspace 1x"}},
        {IDC_STOP, {"정지", "Stop"}},
        {IDC_NEXT, {"다음 영상 (Page Up)", "Next, newer recording (Page Up)"}},
        {IDC_BACK, {"10초 뒤로 (왼쪽 키)", "Back 10 seconds (Left)"}},
        {IDC_FORWARD, {"10초 앞으로 (오른쪽 키)", "Forward 10 seconds (Right)"}},
        {IDC_OPEN, {"SD 카드의 영상 목록 (F2)", "List the card's recordings (F2)"}},
        {IDC_SETTINGS, {"블랙박스 설정 (F3)", "Camera settings (F3)"}},
        {IDC_CAPTURE, {"현재 화면을 JPEG 파일로 저장", "Save the current pictures as JPEG files"}},
        {IDC_FULLSCREEN, {"전체 화면 (Enter)", "Full screen (Enter)"}},
        {IDC_MUTE, {"음소거", "Mute"}},
        {IDC_RESTORE, {"원래 크기 (Enter)", "Back to the normal window (Enter)"}},
        {IDC_SWAP, {"전방/후방 화면 바꾸기", "Swap the front and rear pictures"}},
        {IDC_MAP_CHOICE, {"작은 화면에 지도 보기", "Show the map in the small pane"}},
        {IDC_REAR_CHOICE, {"작은 화면에 후방 영상 보기", "Show the rear picture in the small pane"}},
        {IDC_MAP_ENLARGE, {"지도 크게/작게 보기", "Enlarge or reduce the map"}},
        {IDC_SLIDER_BRIGHTNESS, {"밝기", "Brightness"}},
        {IDC_PAUSE, {"일시 정지 (Space), 한 장씩: . 다음, , 이전", "Pause (Space); one picture: . next, , previous"}},
        {IDC_ZOOM, {"돋보기", "Magnifier"}},
        {IDC_SELECT_ALL, {"모든 영상 선택/해제", "Tick or untick every recording"}},
        {IDC_DOWNLOAD, {"선택한 영상을 PC에 저장", "Download the ticked recordings"}},
        {IDC_EVENT, {"이벤트 녹화", "Event recordings"}},
        {IDC_PARKING, {"주차 녹화", "Parking recordings"}},
        {IDC_DRIVING, {"주행 녹화", "Driving recordings"}},
        {IDC_USER, {"수동 녹화", "Manual recordings"}},
        {IDC_ALL, {"모든 녹화", "All recordings"}},
        {IDC_REAR_MIRROR, {"후방 영상 좌우 반전", "Mirror the rear picture"}},
    };
    for (const auto& t : kTips)
        if (t.id == id)
            return Pick(t.text, langId);
    return {};
}
