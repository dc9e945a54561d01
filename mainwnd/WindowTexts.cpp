#include "mainwnd/WindowTexts.h"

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
    }
    return {};
}

QString ControlTip(int id, uint16_t langId)
{
    static const struct {
        int id;
        Pair text;
    } kTips[] = {
        {1000, {"최소화", "Minimise"}},
        {1001, {"종료", "Close"}},
        {1002, {"재생 위치", "Position"}},
        {1004, {"음량 (위/아래 키)", "Volume (Up/Down keys)"}},
        {1005, {"이전 영상 (Page Down)", "Previous, older recording (Page Down)"}},
        {1006, {"재생 (Space), 속도 ] 두 배, [ 절반, Backspace 1배",
                "Play (Space); speed: ] double, [ half, Backspace 1x"}},
        {1007, {"정지", "Stop"}},
        {1008, {"다음 영상 (Page Up)", "Next, newer recording (Page Up)"}},
        {1009, {"10초 뒤로 (왼쪽 키)", "Back 10 seconds (Left)"}},
        {1010, {"10초 앞으로 (오른쪽 키)", "Forward 10 seconds (Right)"}},
        {1012, {"SD 카드의 영상 목록 (F2)", "List the card's recordings (F2)"}},
        {1016, {"블랙박스 설정 (F3)", "Camera settings (F3)"}},
        {1017, {"현재 화면을 JPEG 파일로 저장", "Save the current pictures as JPEG files"}},
        {1018, {"전체 화면 (Enter)", "Full screen (Enter)"}},
        {1023, {"음소거", "Mute"}},
        {1025, {"원래 크기 (Enter)", "Back to the normal window (Enter)"}},
        {1097, {"전방/후방 화면 바꾸기", "Swap the front and rear pictures"}},
        {1099, {"작은 화면에 지도 보기", "Show the map in the small pane"}},
        {1100, {"작은 화면에 후방 영상 보기", "Show the rear picture in the small pane"}},
        {1101, {"지도 크게/작게 보기", "Enlarge or reduce the map"}},
        {1112, {"밝기", "Brightness"}},
        {1120, {"일시 정지 (Space), 한 장씩: . 다음, , 이전", "Pause (Space); one picture: . next, , previous"}},
        {1121, {"돋보기", "Magnifier"}},
        {1136, {"모든 영상 선택/해제", "Tick or untick every recording"}},
        {1143, {"선택한 영상을 PC에 저장", "Download the ticked recordings"}},
        {1150, {"이벤트 녹화", "Event recordings"}},
        {1151, {"주차 녹화", "Parking recordings"}},
        {1152, {"주행 녹화", "Driving recordings"}},
        {1153, {"수동 녹화", "Manual recordings"}},
        {1154, {"모든 녹화", "All recordings"}},
        {1236, {"후방 영상 좌우 반전", "Mirror the rear picture"}},
    };
    for (const auto& t : kTips)
        if (t.id == id)
            return Pick(t.text, langId);
    return {};
}
