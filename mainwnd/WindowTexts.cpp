/*
 * Turns the window's message and control ids into display text, using UTF-8 literals built into
 * the program. Messages live in one table per language, and a text's enumerator is its row number,
 * so a lookup is a plain array index. That index is only right while each table has its rows in
 * enum order, which a compile-time check enforces. The overload with arguments fetches its pattern
 * through the plain one and then fills in the numbered placeholders. Tooltips have their own list,
 * searched by control id and holding both languages side by side. The tables are constant, so
 * calls leave no state behind and may come in any order.
 */
#include "mainwnd/WindowTexts.h"

#include "mainwnd/ControlIds.h"
#include "platform/Lang.h"

namespace {

// Both languages of one tooltip, filled by position: Korean first, then English. Both members have
// the same type, so a pair written the other way round still compiles and shows each language in
// place of the other.
struct Pair {
    const char* korean;
    const char* english;
};

QString Pick(const Pair& p, uint16_t langId)
{
    return QString::fromUtf8(langId == LANG_KOREAN ? p.korean : p.english);
}

// One line of a language table. Tables of these are indexed by the enumerator's value, so a row's
// place in the array decides which text it serves.
struct Row {
    // Read only by the compile-time order check; the lookup goes by position and never looks at
    // this tag. It ties a row to its enumerator so that a misplaced row stops the build.
    WindowText text;
    // Must hold UTF-8 bytes, since the lookup decodes it with fromUtf8. It points at a string
    // literal, which lives as long as the program, so nothing owns or frees it.
    const char* utf8;
};

// Placeholder numbers are the callers' argument positions, not the reading order: DownloadSummary
// puts %2 before %1, so the arguments 5, 3 and /tmp/out give "3 of 5 recordings were saved in
// /tmp/out." A row may also leave numbers out, as ListTheOneTooSmall uses only %3, but the rest
// must keep their numbers, because the same arguments have to fit the Korean row. Where a row
// spans two source lines, the adjacent literals join into one string, so the space before the
// break has to be in one of them.
constexpr Row kEnglish[] = {
    {WindowText::CaptureReplace, "These files already exist:\n%1\nDo you want to replace them?"},
    {WindowText::CaptureFailed, "The picture was not saved.\n%1\n%2"},
    {WindowText::ReasonNoPicture, "No picture has been shown yet."},
    {WindowText::ReasonNoFolder, "The folder does not exist."},
    {WindowText::ReasonIsFolder, "A folder of that name exists."},
    {WindowText::ReasonNoPermission, "There is no permission to write there."},
    {WindowText::ReasonWriteFailed, "The file could not be written (the disk may be full or removed)."},
    {WindowText::CaptureCaption, "Capture"},
    {WindowText::ClipMenuStart, "Mark clip start here\tI"},
    {WindowText::ClipMenuEnd, "Mark clip end here\tO"},
    {WindowText::ClipMenuClear, "Clear clip marks"},
    {WindowText::ClipMenuExport, "Export clip…"},
    {WindowText::ClipStartSet, "Clip start: %1"},
    {WindowText::ClipEndSet, "Clip end: %1"},
    {WindowText::ClipMarksCleared, "Clip marks cleared: the clip is the whole recording"},
    {WindowText::ClipNoRecording, "No recording is open: open one first"},
    {WindowText::ClipStartNotBefore, "The clip's start must come before its end (%1)"},
    {WindowText::ClipEndNotAfter, "The clip's end must come after its start (%1)"},
    {WindowText::ClipCaption, "Export clip"},
    {WindowText::ClipRange, "%1\n%2 to %3 (%4 s)"},
    {WindowText::ClipPictureLabel, "Picture"},
    {WindowText::ClipLayoutTracks, "Front and rear, as two video tracks"},
    {WindowText::ClipLayoutFront, "Front camera only"},
    {WindowText::ClipLayoutRear, "Rear camera only"},
    {WindowText::ClipLayoutSideBySide, "Front and rear side by side (one picture)"},
    {WindowText::ClipLayoutPip, "Rear inset in the front (one picture)"},
    {WindowText::ClipOverlay, "Draw the date and time, speed and position into the picture"},
    {WindowText::ClipNoteCopy, "The camera's pictures are copied unchanged. The clip begins at the key frame at or before the "
     "start mark and ends at the end mark."},
    {WindowText::ClipNoteReencode, "The pictures are encoded again as one picture: the clip begins and ends exactly at the marks, "
     "but this takes longer than a copy."},
    {WindowText::ClipNoteGpx, "The clip's GPS track is saved beside it as a .gpx file of the same name."},
    {WindowText::ClipFolderLabel, "Folder"},
    {WindowText::ClipBrowse, "Browse…"},
    {WindowText::ClipFileLabel, "File name"},
    {WindowText::ClipExportButton, "Export"},
    {WindowText::ClipCancelButton, "Cancel"},
    {WindowText::ClipBadName, "The file name is empty or holds a '/'."},
    {WindowText::ClipNoFolder, "Choose a folder for the clip (a full path)."},
    {WindowText::FolderUnusable, "Nothing can be saved in %1: %2"},
    {WindowText::ClipReplace, "These files already exist:\n%1\nDo you want to replace them?"},
    {WindowText::FolderNotKept, "The folder could not be remembered: %1"},
    {WindowText::ClipCancelTip, "Stop the export: nothing of the clip is kept"},
    {WindowText::ClipSaved, "The clip was saved as\n%1\nwith its GPS track beside it, %2.\n\nIt holds %3 to %4 of the recording."},
    {WindowText::ClipBeganEarlier, "The copied clip begins %1 s before the start mark, at the key frame there."},
    {WindowText::ClipPartial, "The clip is incomplete (%1); what was written is kept as\n%2\n\nIt holds %3 to %4 of the recording."},
    {WindowText::ClipFailed, "The clip was not saved: %1\nNothing of it was kept."},
    {WindowText::ClipCancelled, "The clip export was cancelled: nothing of it was kept"},
    {WindowText::ClipTripShown, "The trip from %1 (%2 recordings)"},
    {WindowText::ClipNoteTrip, "The times count from the trip's start and the clip runs on across its recordings; a recording "
     "of it that cannot be read, or a damaged stretch, makes the clip incomplete (.partial.mp4)."},
    {WindowText::ClipMarksClearedTrip, "Clip marks cleared: the clip is the whole trip"},
    {WindowText::ClipSavedTrip, "The clip was saved as\n%1\nwith its GPS track beside it, %2.\n\nIt holds %3 to %4 of the trip."},
    {WindowText::ClipPartialTrip, "The clip is incomplete (%1); what was written is kept as\n%2\n\nIt holds %3 to %4 of the trip."},
    {WindowText::ListNoCard, "There is no card."},
    {WindowText::ListReadingCard, "Reading the card…"},
    {WindowText::ListNoneOfKind, "The card holds no recordings of this kind."},
    {WindowText::ListTheOneNotPlayable, "The one file of this kind is not a recording that can be played."},
    {WindowText::ListTheOneTooSmall, "The one file of this kind is not a recording that can be played: it is too small to be one (under %3 KiB)."},
    {WindowText::ListNonePlayable, "None of the %1 files of this kind is a recording that can be played."},
    {WindowText::ListNonePlayableOneTooSmall, "None of the %1 files of this kind is a recording that can be played: %2 is too small to be one (under %3 KiB)."},
    {WindowText::ListNonePlayableTooSmall, "None of the %1 files of this kind is a recording that can be played: %2 are too small to be one (under %3 KiB)."},
    {WindowText::Opening, "Opening %1…"},
    {WindowText::NameRefused, "%1"},
    {WindowText::NotOpened, "Not opened %1: %2"},
    {WindowText::NoCardReason, "there is no card"},
    {WindowText::PlaybackStopped, "Playback stopped: %1"},
    {WindowText::Skipped, "Skipped %1: %2"},
    {WindowText::NothingPlayableTheOne, "The recording in the list cannot be played"},
    {WindowText::NothingPlayable, "None of the %1 recordings in the list can be played"},
    {WindowText::RowStoppedAt, "stopped at %1: %2"},
    {WindowText::PlaybackStoppedAt, "Playback of %1 stopped at %2: %3"},
    {WindowText::PlayedWithGapOne, "%1 played with gaps: %2 frame damaged or too large"},
    {WindowText::PlayedWithGaps, "%1 played with gaps: %2 frames damaged or too large"},
    {WindowText::DownloadCancelledKept, "%1: cancelled after %2 of %3 front frames; what was written is kept as %4"},
    {WindowText::DownloadPartialKept, "%1 is incomplete (%2): %3 of %4 front frames, kept as %5"},
    {WindowText::DownloadNotReadable, "%1 was not saved: it cannot be read (%2)"},
    {WindowText::DownloadWriteFailed, "%1 was not saved: %2; nothing of it was kept"},
    {WindowText::DownloadNotSaved, "%1 was not saved: %2"},
    {WindowText::DownloadCancelTip, "Stop the download: the file being written is kept as .partial.avi, the rest are not begun"},
    {WindowText::DownloadNameRefused, "the card reader cannot be given this name"},
    {WindowText::DownloadPathTooLong, "the path in the folder is too long (%1 characters at most)"},
    {WindowText::DownloadIsTheRecording, "that is the recording itself on the card; choose another folder"},
    {WindowText::DownloadReplace, "These files already exist in %1:\n%2\n\nReplace them? (No: leave them as they are and save the others)"},
    {WindowText::DownloadFolderGone, "The folder %1 is no longer there."},
    {WindowText::DownloadNotStarted, "Not started: %1"},
    {WindowText::DownloadSummary, "%2 of %1 recordings were saved in %3."},
    {WindowText::CardFolderIsFile, "it is a file, not a folder"},
    {WindowText::CardFolderNoCameraFolders, "it holds none of the camera's folders REC, EVENT, PARKING, MANUAL, SETTING"},
    {WindowText::CardFolderCaption, "Open card folder"},
    {WindowText::CardFolderRefused, "%1 is not a camera's card: %2."},
    {WindowText::CardFolderKept, "The card in use stays open."},
    {WindowText::ClockProposal, "By the GPS time, the camera's clock runs %1 %2 of this computer's time zone (%3). Click to put it right."},
    {WindowText::ClockAhead, "ahead"},
    {WindowText::ClockBehind, "behind"},
    {WindowText::ClockProposed, "proposed %1"},
    {WindowText::ClockNotSet, "not set"},
    {WindowText::ClockMenu, "Camera clock (%1)…"},
    {WindowText::ClockButton, "Clock"},
    {WindowText::ClockShownWith, "The camera's times are shown with %1 added. Click to change it."},
    {WindowText::ClockNotKept, "The camera clock offset could not be kept.\n\n%1"},
    {WindowText::ListShowTrips, "Show by trip\tT"},
    {WindowText::ListShowRecordings, "Show recordings\tT"},
};

// Uses the same argument numbers as the English table, though the sentence order may differ.
// Korean needs no separate singular, so pairs such as PlayedWithGapOne and PlayedWithGaps carry
// the same words here; both rows must still exist, and a change to one usually belongs in the
// other. NameRefused has no %1: it spells the reasons out in Korean, so the English reason passed
// to it is dropped, and its wording doesn't follow a change in that reason. Some rows write a
// particle as (으)로 because its form depends on the last sound of the inserted name.
constexpr Row kKorean[] = {
    {WindowText::CaptureReplace, "다음 파일이 이미 있습니다.\n%1\n바꾸시겠습니까?"},
    {WindowText::CaptureFailed, "화면을 저장하지 못했습니다.\n%1\n%2"},
    {WindowText::ReasonNoPicture, "아직 표시된 화면이 없습니다."},
    {WindowText::ReasonNoFolder, "폴더가 없습니다."},
    {WindowText::ReasonIsFolder, "같은 이름의 폴더가 있습니다."},
    {WindowText::ReasonNoPermission, "쓰기 권한이 없습니다."},
    {WindowText::ReasonWriteFailed, "파일을 쓰지 못했습니다 (디스크가 가득 찼거나 빠졌을 수 있습니다)."},
    {WindowText::CaptureCaption, "화면 저장"},
    {WindowText::ClipMenuStart, "클립 시작을 여기로\tI"},
    {WindowText::ClipMenuEnd, "클립 끝을 여기로\tO"},
    {WindowText::ClipMenuClear, "클립 표시 지우기"},
    {WindowText::ClipMenuExport, "클립 내보내기…"},
    {WindowText::ClipStartSet, "클립 시작: %1"},
    {WindowText::ClipEndSet, "클립 끝: %1"},
    {WindowText::ClipMarksCleared, "클립 표시를 지웠습니다: 클립은 녹화 전체입니다"},
    {WindowText::ClipNoRecording, "재생 중인 영상이 없습니다: 영상을 열고 다시 하세요"},
    {WindowText::ClipStartNotBefore, "클립 시작은 클립 끝(%1)보다 앞이어야 합니다"},
    {WindowText::ClipEndNotAfter, "클립 끝은 클립 시작(%1)보다 뒤여야 합니다"},
    {WindowText::ClipCaption, "클립 내보내기"},
    {WindowText::ClipRange, "%1\n%2 ~ %3 (%4초)"},
    {WindowText::ClipPictureLabel, "화면"},
    {WindowText::ClipLayoutTracks, "전방과 후방, 영상 트랙 두 개"},
    {WindowText::ClipLayoutFront, "전방 카메라만"},
    {WindowText::ClipLayoutRear, "후방 카메라만"},
    {WindowText::ClipLayoutSideBySide, "전방과 후방 나란히 (한 화면)"},
    {WindowText::ClipLayoutPip, "전방 안에 작은 후방 화면 (한 화면)"},
    {WindowText::ClipOverlay, "날짜와 시간, 속도, 위치를 화면에 넣기"},
    {WindowText::ClipNoteCopy, "영상을 다시 압축하지 않고 그대로 복사합니다. 클립은 시작 표시 또는 그 앞의 키 프레임에서 시작하고 "
     "끝 표시에서 끝납니다."},
    {WindowText::ClipNoteReencode, "영상을 한 화면으로 다시 압축합니다. 클립은 표시한 곳에서 정확히 시작하고 끝나지만, 복사보다 "
     "오래 걸립니다."},
    {WindowText::ClipNoteGpx, "클립의 GPS 경로는 같은 이름의 .gpx 파일로 옆에 저장됩니다."},
    {WindowText::ClipFolderLabel, "저장 폴더"},
    {WindowText::ClipBrowse, "찾아보기…"},
    {WindowText::ClipFileLabel, "파일 이름"},
    {WindowText::ClipExportButton, "내보내기"},
    {WindowText::ClipCancelButton, "취소"},
    {WindowText::ClipBadName, "파일 이름이 비어 있거나 '/'를 담고 있습니다."},
    {WindowText::ClipNoFolder, "저장할 폴더를 고르세요 (전체 경로)."},
    {WindowText::FolderUnusable, "%1 폴더에 저장할 수 없습니다: %2"},
    {WindowText::ClipReplace, "다음 파일이 이미 있습니다.\n%1\n바꾸시겠습니까?"},
    {WindowText::FolderNotKept, "저장 폴더를 기억하지 못했습니다: %1"},
    {WindowText::ClipCancelTip, "내보내기를 멈춥니다: 클립 파일은 남지 않습니다"},
    {WindowText::ClipSaved, "클립을 저장했습니다:\n%1\nGPS 경로는 옆에 %2(으)로 저장했습니다.\n\n녹화의 %3부터 %4까지입니다."},
    {WindowText::ClipBeganEarlier, "복사한 클립은 시작 표시보다 %1초 앞의 키 프레임에서 시작합니다."},
    {WindowText::ClipPartial, "클립이 완전하지 않습니다 (%1). 쓴 부분을\n%2\n(으)로 남겼습니다.\n\n녹화의 %3부터 %4까지입니다."},
    {WindowText::ClipFailed, "클립을 저장하지 못했습니다: %1\n아무 파일도 남기지 않았습니다."},
    {WindowText::ClipCancelled, "클립 내보내기를 취소했습니다: 아무 파일도 남기지 않았습니다"},
    {WindowText::ClipTripShown, "%1부터의 주행 (녹화 %2개)"},
    {WindowText::ClipNoteTrip, "시간은 주행 시작부터 세며 클립은 주행의 녹화들을 이어 갑니다. 읽을 수 없는 녹화나 손상된 부분이 있으면 "
     "클립은 불완전합니다 (.partial.mp4)."},
    {WindowText::ClipMarksClearedTrip, "클립 표시를 지웠습니다: 클립은 주행 전체입니다"},
    {WindowText::ClipSavedTrip, "클립을 저장했습니다:\n%1\nGPS 경로는 옆에 %2(으)로 저장했습니다.\n\n주행의 %3부터 %4까지입니다."},
    {WindowText::ClipPartialTrip, "클립이 완전하지 않습니다 (%1). 쓴 부분을\n%2\n(으)로 남겼습니다.\n\n주행의 %3부터 %4까지입니다."},
    {WindowText::ListNoCard, "카드가 없습니다"},
    {WindowText::ListReadingCard, "카드를 읽는 중…"},
    {WindowText::ListNoneOfKind, "카드에 이 종류의 녹화가 없습니다"},
    {WindowText::ListTheOneNotPlayable, "이 종류의 파일 %1개 중 재생할 수 있는 녹화가 없습니다"},
    {WindowText::ListTheOneTooSmall, "이 종류의 파일 %1개 중 재생할 수 있는 녹화가 없습니다 (%2개는 녹화로 보기에 너무 작습니다: %3 KiB 미만)"},
    {WindowText::ListNonePlayable, "이 종류의 파일 %1개 중 재생할 수 있는 녹화가 없습니다"},
    {WindowText::ListNonePlayableOneTooSmall, "이 종류의 파일 %1개 중 재생할 수 있는 녹화가 없습니다 (%2개는 녹화로 보기에 너무 작습니다: %3 KiB 미만)"},
    {WindowText::ListNonePlayableTooSmall, "이 종류의 파일 %1개 중 재생할 수 있는 녹화가 없습니다 (%2개는 녹화로 보기에 너무 작습니다: %3 KiB 미만)"},
    {WindowText::Opening, "%1 여는 중…"},
    {WindowText::NameRefused, "카드 리더가 열 수 없는 이름입니다 (쉼표, 공백, 제어 문자 또는 40바이트 이상)"},
    {WindowText::NotOpened, "%1 열지 않음: %2"},
    {WindowText::NoCardReason, "카드가 없습니다"},
    {WindowText::PlaybackStopped, "재생 멈춤: %1"},
    {WindowText::Skipped, "%1 건너뜀: %2"},
    {WindowText::NothingPlayableTheOne, "목록의 녹화 %1개 중 재생할 수 있는 것이 없습니다"},
    {WindowText::NothingPlayable, "목록의 녹화 %1개 중 재생할 수 있는 것이 없습니다"},
    {WindowText::RowStoppedAt, "%1에서 멈춤: %2"},
    {WindowText::PlaybackStoppedAt, "%1 재생이 %2에서 멈춤: %3"},
    {WindowText::PlayedWithGapOne, "%1: 손상되었거나 너무 큰 프레임 %2개를 건너뛰었습니다"},
    {WindowText::PlayedWithGaps, "%1: 손상되었거나 너무 큰 프레임 %2개를 건너뛰었습니다"},
    {WindowText::DownloadCancelledKept, "%1: 취소됨, 전방 영상 %2/%3 프레임까지 %4(으)로 저장"},
    {WindowText::DownloadPartialKept, "%1: 일부만 저장됨 (%2), 전방 영상 %3/%4 프레임, %5(으)로 저장"},
    {WindowText::DownloadNotReadable, "%1: 읽을 수 없어 저장하지 않음 (%2)"},
    {WindowText::DownloadWriteFailed, "%1: 쓰기 실패 (%2), 파일을 남기지 않음"},
    {WindowText::DownloadNotSaved, "%1: 저장하지 않음 (%2)"},
    {WindowText::DownloadCancelTip, "저장을 멈춥니다: 쓰던 파일은 .partial.avi로 남고 나머지는 시작하지 않습니다"},
    {WindowText::DownloadNameRefused, "카드 리더가 열 수 없는 이름"},
    {WindowText::DownloadPathTooLong, "경로가 너무 깁니다 (%1자까지)"},
    {WindowText::DownloadIsTheRecording, "카드의 원본 파일입니다; 다른 폴더를 고르세요"},
    {WindowText::DownloadReplace, "%1 폴더에 같은 이름의 파일이 있습니다:\n%2\n\n바꾸시겠습니까? (아니요: 그 파일들은 그대로 두고 나머지만 저장)"},
    {WindowText::DownloadFolderGone, "%1 폴더가 없어졌습니다."},
    {WindowText::DownloadNotStarted, "시작하지 않음: %1"},
    {WindowText::DownloadSummary, "녹화 %1개 중 %2개를 %3 폴더에 저장했습니다."},
    {WindowText::CardFolderIsFile, "폴더가 아닌 파일입니다"},
    {WindowText::CardFolderNoCameraFolders, "REC, EVENT, PARKING, MANUAL, SETTING 폴더가 없습니다"},
    {WindowText::CardFolderCaption, "카드 폴더 열기"},
    {WindowText::CardFolderRefused, "%1: 블랙박스 카드가 아닙니다 (%2)."},
    {WindowText::CardFolderKept, "사용 중인 카드는 그대로입니다."},
    {WindowText::ClockProposal, "GPS 시각으로 보면 카메라 시계가 이 컴퓨터의 시간대(%3)보다 %1 %2. 눌러서 보정하세요."},
    {WindowText::ClockAhead, "빠릅니다"},
    {WindowText::ClockBehind, "느립니다"},
    {WindowText::ClockProposed, "권장 %1"},
    {WindowText::ClockNotSet, "설정 안 됨"},
    {WindowText::ClockMenu, "카메라 시계 보정 (%1)…"},
    {WindowText::ClockButton, "시계"},
    {WindowText::ClockShownWith, "카메라 시각에 %1을 더해 보여 줍니다. 눌러서 바꾸세요."},
    {WindowText::ClockNotKept, "카메라 시계 보정을 저장하지 못했습니다.\n\n%1"},
    {WindowText::ListShowTrips, "주행별로 보기\tT"},
    {WindowText::ListShowRecordings, "녹화별로 보기\tT"},
};

// Takes the table by reference to an array, so N is deduced as its real row count. Being
// constexpr, it can run inside the assertions below and costs nothing when the program runs. It
// compares only tags and positions; the wording and the placeholders of a row are not checked.
template <size_t N>
constexpr bool OneRowPerTextInOrder(const Row (&rows)[N])
{
    // The loop alone would accept a table that merely lacks its last rows, since the rows present
    // would still match their positions. Count is the last enumerator and the numbering starts at
    // 0, so its value is the number of texts.
    if (N != static_cast<size_t>(WindowText::Count))
        return false;
    // Row i must carry the enumerator whose value is i. With rows 1 and 2 exchanged, rows[1].text
    // is 2, which differs from 1, and the check fails. A duplicated row fails in the same way,
    // because one tag cannot equal two positions.
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].text) != i)
            return false;
    // Reaching here means that every enumerator below Count has exactly one row, at its own index.
    return true;
}
// This is what lets LoadWindowText index without searching. An enumerator added in the middle of
// the enum shifts the values after it, so the build stops until the new row stands at the same
// place in both tables. Two rows whose tags are right but whose strings were exchanged still pass.
static_assert(OneRowPerTextInOrder(kEnglish), "the English table needs one row per WindowText, in order");
static_assert(OneRowPerTextInOrder(kKorean), "the Korean table needs one row per WindowText, in order");

}  // namespace

// Returns the raw pattern: any %1 to %9 in it stays as written, so a text with placeholders
// belongs to the overload with arguments. The result is a new string decoded from the table and
// does not refer to it.
QString LoadWindowText(WindowText text, uint16_t langId)
{
    // An enum class doesn't convert to an integer by itself, hence the cast. A negative value
    // forced into the enum becomes a huge unsigned one, so the single upper bound below rejects it
    // too.
    const size_t i = static_cast<size_t>(text);
    // Count is a legal value of the enum but has no row; indexing with it would read just past the
    // end of the table. It gives an empty string, as does any larger value.
    if (i >= static_cast<size_t>(WindowText::Count))
        return {};
    // Goes by the primary language, so a Korean id that also carries a sublanguage, such as
    // 0x0412, selects the Korean table. Any other language falls back to English. One index serves
    // both tables because both passed the order check.
    return QString::fromUtf8(PrimaryLangId(langId) == LANG_KOREAN ? kKorean[i].utf8 : kEnglish[i].utf8);
}

// Arguments are matched by position only, and nothing checks their number against the text.
// Surplus ones are ignored and missing ones leave a gap, so the order at a call must follow the
// numbering noted beside the enumerator.
QString LoadWindowText(WindowText text, uint16_t langId, std::initializer_list<QString> args)
{
    // An id outside the table gives an empty pattern here; the loop then never runs and the result
    // is empty, whatever the arguments.
    const QString pattern = LoadWindowText(text, langId);
    QString out;
    // Only a starting size: the placeholders are dropped but the arguments may be far longer, such
    // as a list of file names, and the string then grows as needed.
    out.reserve(pattern.size());
    // Walks the pattern and writes to a separate string, which is why inserted text isn't scanned
    // again. With the file name a%2.mp4 as the first argument, "Skipped %1: %2" keeps that %2 as
    // part of the name and puts the second argument only where the pattern has its own %2.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // One UTF-16 unit at a time is enough: '%' and the digits are single units that cannot
        // occur inside a surrogate pair, and the halves of a pair are copied one after the other,
        // so they stay together.
        const QChar c = pattern[i];
        // The length test comes first so that a '%' at the very end of the pattern doesn't read
        // beyond it. Such a '%', and one followed by 0 or by anything but a digit, is ordinary
        // text and gets copied. Only one digit is taken, so %12 means the first argument followed
        // by a 2.
        if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
            // Placeholders count from 1 and arguments from 0: for %3, '3' - '1' gives index 2. The
            // test above keeps the digit between 1 and 9, so the difference lies between 0 and 8
            // and cannot go negative before the cast.
            const size_t n = static_cast<size_t>(pattern[i + 1].unicode() - u'1');
            // A placeholder without an argument adds nothing, and the user sees a gap instead of a
            // stray %3. Without this test the read would run past the end of the list.
            if (n < args.size())
                out += *(args.begin() + n);
            // Steps onto the digit, and the loop's own increment then steps past it. Without this
            // the digit would be copied after the argument, turning "Clip start: %1" into the time
            // followed by a 1.
            ++i;
            continue;
        }
        out += c;
    }
    // Empty arguments leave the text around them as it is, including spaces and brackets, so a
    // caller that has nothing to report gets a sentence with a hole in it.
    return out;
}

// Compares ids one by one, so unlike the message tables this list may stand in any order, and a
// control id can change its value without moving a row. Nothing checks at compile time that a
// control has a row.
QString ControlTip(int id, uint16_t langId)
{
    // Static, so the list is not built again on each call; it holds only ids and pointers to
    // literals. Many rows name keys, mouse gestures or limits in words, such as F2 or "up to 8x".
    // These are plain text, so a change to a shortcut or limit has to be made here as well, in
    // both languages.
    static const struct {
        // Should be unique in the list: the search stops at the first match, so a second row with
        // the same id would never be shown.
        int id;
        // Tooltips take no arguments, so their texts are returned without any placeholder being
        // filled in.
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
        {IDC_FULLSCREEN, {"전체 화면 (Enter, 확대하지 않은 화면 두 번 클릭)",
                      "Full screen (Enter, or double-click the picture while not zoomed)"}},
        {IDC_FRONT_VIDEO, {"휠: 포인터 위치로 확대/축소 (8배까지), 끌기: 이동, 두 번 클릭 또는 0: 확대 해제"
                           " (확대하지 않았을 때 두 번 클릭: 전체 화면)",
                           "Wheel: zoom about the pointer (up to 8x); drag: pan; double-click or 0: the whole "
                           "picture again (double-click while not zoomed: full screen)"}},
        {IDC_REAR_VIDEO, {"휠: 포인터 위치로 확대/축소 (8배까지), 끌기: 이동, 두 번 클릭 또는 0: 확대 해제"
                          " (확대하지 않았을 때 두 번 클릭: 전체 화면)",
                          "Wheel: zoom about the pointer (up to 8x); drag: pan; double-click or 0: the whole "
                          "picture again (double-click while not zoomed: full screen)"}},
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
        {IDC_DRIVING, {"주행 녹화 (T: 주행별로)", "Driving recordings (T: by trip)"}},
        {IDC_USER, {"수동 녹화", "Manual recordings"}},
        {IDC_ALL, {"모든 녹화", "All recordings"}},
        {IDC_REAR_MIRROR, {"후방 영상 좌우 반전", "Mirror the rear picture"}},
    };
    // A linear search is enough for a few dozen rows. The rows are taken by reference, and the
    // string is made only for the one that matches.
    for (const auto& t : kTips)
        if (t.id == id)
            return Pick(t.text, langId);
    // A control without a row is an ordinary case, not an error; the empty string tells the caller
    // that there is no tooltip to show.
    return {};
}
