#include "resources/StringTable.h"

#include "platform/Lang.h"

namespace {

struct Entry {
    unsigned id;
    const char* text;
};

// Sorted by id.
const Entry kEntries[] = {
    {312, "저장 공간 (%%)"}, {313, "Storage (%%)"},
    {314, "주행 녹화 (%%)"}, {315, "Driving (%%)"},
    {316, "주차 녹화 (%%)"}, {317, "Parking (%%)"},
    {318, "이벤트 녹화 (%%)"}, {319, "Event (%%)"},
    {320, "강제 녹화 (%%)"}, {321, "User (%%)"},
    {322, "(주의) 저장 공간의 합은 100%% 입니다."}, {323, "Notice) Total Size = 100%%"},
    {324, "저전압 설정"}, {325, "Battery"},
    {326, "전압설정 (V)"}, {327, "Voltage (V)"},
    {328, "시간설정 (시간)"}, {329, "Time (H)"},
    {330, "기타설정"}, {331, "RTC/GPS"},
    {332, "안전운전도우미"}, {333, "Safe Driving"},
    {334, "서머타임"}, {335, "Summer Time"},
    {336, "세계표준시 (시간)"}, {337, "GMT (hour)"},
    {338, "PC 시간 동기화"}, {339, "RTC Time"},
    {340, "버전 정보"}, {341, "Version"},
    {342, "모델명"}, {343, "Product"},
    {344, "펌웨어"}, {345, "Firmware"},
    {346, "설정"}, {347, "Audio/Sensor"},
    {348, "최소"}, {349, "min"},
    {350, "최대"}, {351, "max"},
    {352, "음성 녹음"}, {353, "Microphone"},
    {354, "음성 안내"}, {355, "Speaker"},
    {356, "G-센서 감도"}, {357, "G-Sensor"},
    {358, "둔감"}, {359, "Insensitive"},
    {360, "민감"}, {361, "Sensitive"},
    {362, "모션 감도"}, {363, "Motion"},
    {364, "2초"}, {365, "2sec"},
    {366, "4초"}, {367, "4sec"},
    {368, "6초"}, {369, "6sec"},
    {370, "8초"}, {371, "8sec"},
    {372, "10초"}, {373, "10sec"},
    {374, "12V 출력"}, {375, "12V Output"},
    {376, "주행"}, {377, "Driving"},
    {378, "주차"}, {379, "Parking"},
    {380, "화면설정"}, {381, "Camera"},
    {382, "어둡게"}, {383, "dark"},
    {384, "최적"}, {385, "TUNE"},
    {386, "밝게"}, {387, "bright"},
    {388, "명암"}, {389, "Brightness"},
    {390, "흐림"}, {391, "blur"},
    {392, "선명"}, {393, "sharp"},
    {394, "선명도"}, {395, "Contrast"},
    {396, "저장"}, {397, "Save"},
    {398, "블랙박스 설정"}, {399, "BlackBox Configuration"},
    {400, "PC Viewer"}, {401, "PC Viewer"},
    {402, "Morv PC Viewer"},
    {403, "드라이브 선택"}, {404, "Select Drive"},
    {405, "파일이름"}, {406, "FileName"},
    {407, "날짜"}, {408, "Date"},
    {409, "크기"}, {410, "Size"},
    {411, "경로"}, {412, "Path"},
    {413, "종료 하시겠습니까?"}, {414, "Are you sure you want to quit?"},
    {415, "선택"}, {416, "Select"},
    {417, "Source Filter가 등록되지 않았습니다."}, {418, "Source Filter Error. Please reinstall."},
    {419, "Video Filter(ffdshow)가 등록되지 않았습니다."},
    {420, "Video Filter(ffdshow) Error. Please reinstall."},
    {421, "경로에 블랙박스 정보가 없습니다.\n확인 후 다시 한번 시도해 주세요."},
    {422, "Blackbox info not found.\nPlease check location of drive"},
    {423, "블랙박스 설정 오류"}, {424, "Configuration Error"},
    {425, "저장 공간 설정을 확인해 주세요\r.\n저장공간의 합은 100%%입니다."},
    {426, "Please check storage percetege.\r\nTotal sum should equal 100%%"},
    {427, "드라이브"}, {428, "Drive"},
    {429, "블랙박스에 사용되는 드라이브를 선택하세요."}, {430, "Select location of blackbox drive"},
    {431, "종류"},
    {432, "확인"}, {433, "Ok"},
    {434, "SD Card 포맷"}, {435, "SD Card Format"},
    {436, "SD Card를 포맷 하시겠습니까?"}, {437, "Are you sure you want to format?"},
    {438, "SD Card 포맷이 완료되었습니다."}, {439, "SD Card format has been completed."},
    {440, "SD Card 포맷이 실패하였습니다."}, {441, "SD Card format has been failed."},
    {442, "Type"},
    {443, "후방"}, {444, "Rear"},
    {445, "SD Card를 인식하지 못하였습니다.\n잠시 후 다시 시도해 주세요."},
    {446, "Does not recognize SD Card. \n Please try again in a few minutes."},
    {447, "저장할 파일을 선택하여 주세요."}, {448, "Please tick the recordings to save."},
    {449, "저장 폴더 지정"}, {450, "Choose the folder to save in"},
    {451, "취소"}, {452, "Cancel"},
};

}  // namespace

const char* StringTableEntry(unsigned id)
{
    if (id < kStringTableFirstId || id > kStringTableLastId)
        return nullptr;
    // The table holds every id of its range: index = id - first.
    const Entry& e = kEntries[id - kStringTableFirstId];
    return e.id == id ? e.text : nullptr;
}

std::string LoadResString(unsigned id)
{
    const char* text = StringTableEntry(id);
    std::string out;
    if (!text)
        return out;
    // The entry is never used as a printf format: only its "%%" escapes are resolved.
    for (const char* p = text; *p; ++p) {
        out += *p;
        if (p[0] == '%' && p[1] == '%')
            ++p;
    }
    return out;
}

std::string LoadResStringFor(uint16_t langId, unsigned koreanId, unsigned englishId)
{
    return LoadResString(PrimaryLangId(langId) == LANG_KOREAN ? koreanId : englishId);
}

static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == kStringTableLastId - kStringTableFirstId + 1,
              "every id of the range has its entry");
