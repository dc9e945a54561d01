// The card library over a card folder. Each instance keeps the card it last found, the recording
// it has open and the number of key frames it has handed out since that open; one mutex per
// instance guards all of it, so a listing from the window thread and the reader thread's frame
// calls never meet inside the same state.
#include "platform/CardLib.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/CCardFolder.h"
#include "platform/CCardRecordingFile.h"

struct CardLibInstance {
    std::mutex lock;  // guards every member below
    CCardFolder card;
    bool located = false;  // card holds the result of a search (possibly "no card")
    uint8_t identity[kCardIdentitySize] = {};
    CCardRecordingFile recording;
    int openKind = -1;      // kind folder and listing position of the open recording; -1 unknown
    int openPosition = -1;
    long long keyFramesOut = 0;  // kind-0 frames handed out since the open
    CardOpenResult openResult = CARD_OPEN_NOT_FOUND;  // of the last open
    std::string cardIdentity;  // folder and device of the card the byte stands for
    char cardByte = 0;         // last non-zero card byte handed out
};

namespace {

std::mutex g_folderLock;  // guards g_folder, g_standIn, g_sawDriveCard
std::string g_folder;
std::string g_standIn;
bool g_sawDriveCard = false;  // a removable drive has held a card since the start
std::atomic<HCARDLIB> g_current{nullptr};

// The camera writes a key frame every this many front frames; a seek moves by whole groups.
constexpr int kGroupFrames = 24;

std::string ConfiguredFolder()
{
    std::lock_guard<std::mutex> g(g_folderLock);
    return g_folder;
}

// Where the card is now: the folder set, else the first removable drive in the camera's
// layout, else the stand-in folder until a drive has held a card once (a card taken out then
// leaves no card rather than the stand-in).
std::string FindCardFolder()
{
    std::string folder, standIn;
    {
        std::lock_guard<std::mutex> g(g_folderLock);
        folder = g_folder;
        standIn = g_standIn;
    }
    if (!folder.empty())
        return CCardFolder::Locate(folder);
    const std::string onDrive = CCardFolder::Locate(std::string());
    std::lock_guard<std::mutex> g(g_folderLock);
    if (!onDrive.empty()) {
        g_sawDriveCard = true;
        return onDrive;
    }
    if (g_sawDriveCard || standIn.empty())
        return std::string();
    return CCardFolder::Locate(standIn);
}

// Names one card: its folder and the device the folder lives on, so that another card mounted
// at the same place counts as another card.
std::string CardIdentity(const std::string& root)
{
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0)
        return root;
    return root + "\n" + std::to_string(static_cast<unsigned long long>(st.st_dev));
}

// Caller holds h->lock.
const CCardFolder& Card(HCARDLIB h)
{
    if (!h->located) {
        h->card = CCardFolder(FindCardFolder());
        h->located = true;
    }
    return h->card;
}

// The kind folder a recording name belongs to, from its first word ("REC_...", "EVENT_...").
int KindOfName(const char* name)
{
    static const struct {
        const char* word;
        int kind;
    } kWords[] = {{"EVENT", 0}, {"REC", 1}, {"PARKING", 2}, {"MANUAL", 3}};
    for (const auto& w : kWords) {
        const size_t n = std::strlen(w.word);
        if (::strncasecmp(name, w.word, n) == 0 && (name[n] == '_' || name[n] == '\0' || name[n] == '.'))
            return w.kind;
    }
    return -1;
}

const char* StripSlash(const char* name)
{
    if (!name)
        return "";
    return name[0] == '/' ? name + 1 : name;
}

int PositionInKind(const CCardFolder& card, int kind, const std::string& name)
{
    const auto list = card.List(kind, kCardNameSize);
    for (size_t i = 0; i < list.size(); ++i) {
        if (::strcasecmp(list[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void Put16(uint8_t* p, int v)
{
    const auto u = static_cast<uint16_t>(std::clamp(v, 0, 65535));
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}

// Caller holds h->lock. Opens `path` and fills the caller's records from it.
void OpenPath(HCARDLIB h, const std::string& path, int kind, int position, uint8_t* header,
              uint16_t* count0, uint16_t* count1, char* info)
{
    h->recording.Close();
    h->keyFramesOut = 0;
    h->openKind = h->openPosition = -1;
    if (count0)
        *count0 = 0;
    if (count1)
        *count1 = 0;
    if (path.empty()) {
        h->openResult = CARD_OPEN_NOT_FOUND;
        return;
    }
    if (!h->recording.Open(path)) {
        switch (h->recording.LastOpenResult()) {
        case CCardRecordingFile::OPEN_MISSING: h->openResult = CARD_OPEN_NOT_FOUND; break;
        case CCardRecordingFile::OPEN_EMPTY: h->openResult = CARD_OPEN_EMPTY; break;
        case CCardRecordingFile::OPEN_NOT_AVI: h->openResult = CARD_OPEN_NOT_RECORDING; break;
        case CCardRecordingFile::OPEN_NO_FRONT: h->openResult = CARD_OPEN_NO_FRONT_FRAME; break;
        default: h->openResult = CARD_OPEN_UNREADABLE; break;
        }
        return;
    }
    h->openResult = CARD_OPEN_OK;
    h->openKind = kind;
    h->openPosition = position;
    const CCardRecordingFile& r = h->recording;
    if (header) {
        header[3] = static_cast<uint8_t>(std::clamp(r.Fps(0), 0, 255));
        header[4] = static_cast<uint8_t>(std::clamp(r.Fps(1), 0, 255));
        Put16(header + 20, r.Height(0));
        Put16(header + 22, r.Height(1));
        Put16(header + 52, r.Width(0));
        Put16(header + 54, r.Width(1));
    }
    if (count0)
        *count0 = static_cast<uint16_t>(std::min(r.FrameCount(0), 65535));
    if (count1)
        *count1 = static_cast<uint16_t>(std::min(r.FrameCount(1), 65535));
    if (info) {
        std::snprintf(info, kCardInfoSize, "cntVideo0=%d; cntVideo1=%d; cntAudio=%d; cntACC=%d; cntGPS=%d",
                      r.FrameCount(0), r.FrameCount(1), r.AudioCount(), r.AccCount(), r.GpsCount());
    }
}

// Caller holds h->lock. Opens a recording by its bare file name, found in any kind folder.
void OpenName(HCARDLIB h, const char* name, uint8_t* header, uint16_t* count0, uint16_t* count1, char* info)
{
    const std::string bare = StripSlash(name);
    const CCardFolder& card = Card(h);
    const std::string path = card.FindRecording(bare);
    int kind = -1, position = -1;
    for (int k = 0; k < 4 && !path.empty(); ++k) {
        position = PositionInKind(card, k, bare);
        if (position >= 0) {
            kind = k;
            break;
        }
    }
    OpenPath(h, path, kind, position, header, count0, count1, info);
}

}  // namespace

void CardLib_SetCardFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> g(g_folderLock);
    g_folder = folder;
}

void CardLib_SetStandInFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> g(g_folderLock);
    g_standIn = folder;
    g_sawDriveCard = false;
}

std::string CardLib_GetCardFolder(HCARDLIB h)
{
    if (!h)
        return std::string();
    std::lock_guard<std::mutex> g(h->lock);
    return Card(h).Root();
}

HCARDLIB CardLib_Create() { return new CardLibInstance(); }

void CardLib_SetIdentity(HCARDLIB h, const uint8_t identity[kCardIdentitySize])
{
    if (!h || !identity)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    std::memcpy(h->identity, identity, kCardIdentitySize);
}

void CardLib_GetCard(HCARDLIB h, char* card)
{
    if (!h || !card)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    h->located = false;  // look again: the card may have come or gone
    const CCardFolder& c = Card(h);
    if (c.Empty()) {
        *card = 0;
        return;
    }
    // Another card gets another byte (1 to 127), so the caller sees the change.
    const std::string identity = CardIdentity(c.Root());
    if (identity != h->cardIdentity || h->cardByte == 0) {
        h->cardIdentity = identity;
        h->cardByte = static_cast<char>(h->cardByte % 127 + 1);
    }
    *card = h->cardByte;
}

void CardLib_CardInserted(HCARDLIB h)
{
    if (!h)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    h->located = false;
}

unsigned CardLib_GetCount(HCARDLIB h, char card, int kind)
{
    if (!h || card == 0)
        return 0;
    std::lock_guard<std::mutex> g(h->lock);
    return static_cast<unsigned>(Card(h).List(kind, kCardNameSize).size());
}

int CardLib_GetList(HCARDLIB h, char card, int kind, unsigned count, char* names, uint64_t* sizes,
                    uint32_t* indexes)
{
    if (!h || card == 0 || !names)
        return 0;
    std::lock_guard<std::mutex> g(h->lock);
    const auto list = Card(h).List(kind, kCardNameSize);
    const size_t n = std::min<size_t>(count, list.size());
    for (size_t i = 0; i < n; ++i) {
        char* slot = names + i * kCardNameSize;
        std::memset(slot, 0, kCardNameSize);
        std::memcpy(slot, list[i].name.data(), list[i].name.size());  // shorter than 40 by List
        if (sizes)
            sizes[i] = list[i].size;
        if (indexes)
            indexes[i] = static_cast<uint32_t>(i);
    }
    return static_cast<int>(n);
}

void CardLib_OpenByName(HCARDLIB h, const char* name, uint8_t* header, uint16_t* count0,
                        uint16_t* count1, char* buffer, char* info, char* scratch)
{
    if (!h)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    OpenName(h, name, header, count0, count1, info);
}

void CardLib_OpenByIndex(HCARDLIB h, const char* name, int index, uint8_t* header,
                         uint16_t* count0, uint16_t* count1, char* buffer, char* info,
                         char* scratch)
{
    if (!h)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    // The index counts in the listing of the name's kind; a name of no known kind, or an index
    // outside that listing, falls back to the name.
    const char* bare = StripSlash(name);
    const int kind = KindOfName(bare);
    const CCardFolder& card = Card(h);
    if (kind >= 0 && index >= 0) {
        const auto list = card.List(kind, kCardNameSize);
        if (static_cast<size_t>(index) < list.size()) {
            OpenPath(h, card.FindInFolder(CCardFolder::KindFolderName(kind), list[static_cast<size_t>(index)].name),
                     kind, index, header, count0, count1, info);
            return;
        }
    }
    OpenName(h, bare, header, count0, count1, info);
}

int CardLib_GetPositionByName(HCARDLIB h, int kind, const char* name)
{
    if (!h)
        return -1;
    std::lock_guard<std::mutex> g(h->lock);
    return PositionInKind(Card(h), kind, StripSlash(name));
}

int CardLib_GetPositionByIndex(HCARDLIB h, int kind, int index)
{
    if (!h || index < 0)
        return -1;
    std::lock_guard<std::mutex> g(h->lock);
    return static_cast<size_t>(index) < Card(h).List(kind, kCardNameSize).size() ? index : -1;
}

void CardLib_StartRead(HCARDLIB h, int kind, int zero, int position)
{
    if (!h)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    // The open recording itself, or a position that names no listed recording: read the open
    // one from its start. Another listed recording: open that one.
    if (position < 0 || (kind == h->openKind && position == h->openPosition)) {
        h->recording.Rewind();
        return;
    }
    const CCardFolder& card = Card(h);
    const auto list = card.List(kind, kCardNameSize);
    if (static_cast<size_t>(position) >= list.size()) {
        h->recording.Rewind();
        return;
    }
    OpenPath(h, card.FindInFolder(CCardFolder::KindFolderName(kind), list[static_cast<size_t>(position)].name),
             kind, position, nullptr, nullptr, nullptr, nullptr);
}

signed char CardLib_ReadFrame(HCARDLIB h, uint8_t* channel, uint8_t* frameKind, uint8_t* flag,
                              int* size, uint8_t* buffer, int* scratch)
{
    if (!h || !size)
        return CARD_READ_END;
    std::lock_guard<std::mutex> g(h->lock);
    if (!h->recording.IsOpen())
        return CARD_READ_END;
    const int capacity = buffer ? std::max(*size, 0) : 0;
    CCardRecordingFile::Frame f;
    switch (h->recording.ReadNext(buffer, capacity, &f)) {
    case CCardRecordingFile::READ_FRAME:
        if (channel)
            *channel = f.channel;
        if (frameKind)
            *frameKind = f.kind;
        if (flag)
            *flag = 0;
        *size = f.size;
        if (f.kind == CCardRecordingFile::FRAME_KEY)
            ++h->keyFramesOut;
        return CARD_READ_FRAME;
    case CCardRecordingFile::READ_TOO_BIG:
        // Passed over; no frame kind, the size tells the caller how much it would have needed
        // and, for a picture, the channel byte which camera it was from.
        *size = f.size;
        if (channel && f.kind == CCardRecordingFile::FRAME_VIDEO)
            *channel = f.channel;
        return CARD_READ_FRAME;
    case CCardRecordingFile::READ_FAILED:
        return CARD_READ_FAILED;
    case CCardRecordingFile::READ_CHANGED:
        return CARD_READ_CHANGED;
    case CCardRecordingFile::READ_END:
    default:
        return CARD_READ_END;
    }
}

void CardLib_Seek(HCARDLIB h, int first, int second)
{
    if (!h)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    // The caller adds its own count of key frames received to both numbers; that count equals
    // ours, so what remains is the group to go to and the number of whole groups.
    long long group = static_cast<long long>(first) - h->keyFramesOut - 1;
    const long long groups = static_cast<long long>(second) - h->keyFramesOut - 1;
    const int frames = h->recording.FrameCount(0);
    long long last = frames > 0 ? (frames - 1) / kGroupFrames : 0;
    if (groups >= 1)
        last = std::min(last, groups - 1);
    else
        last = 0;
    group = std::clamp(group, 0LL, last);
    h->recording.SeekToFrontFrame(static_cast<int>(group * kGroupFrames));
}

namespace {

// The settings text of the card at root (see CardLib_GetSettingsText).
int SettingsTextAt(const CCardFolder& card, char* buffer, int* length)
{
    if (!buffer || !length || *length <= 0 || card.Empty())
        return 0;
    const int capacity = *length;
    const std::string store = card.FindInFolder("SETTING", "CAMERA.DAT");
    struct stat st {};
    if (!store.empty() && ::stat(store.c_str(), &st) == 0) {
        // The camera's own store: all of it or nothing. A store that cannot be read or does
        // not fit the caller's buffer fails rather than giving a cut or made-up text.
        FILE* f = S_ISREG(st.st_mode) ? std::fopen(store.c_str(), "rb") : nullptr;
        if (!f)
            return 0;
        const size_t n = std::fread(buffer, 1, static_cast<size_t>(capacity), f);
        const bool failed = std::ferror(f) != 0;
        const bool longer = !failed && n == static_cast<size_t>(capacity) && std::fgetc(f) != EOF;
        std::fclose(f);
        if (failed || longer)
            return 0;
        *length = static_cast<int>(n);
        return 1;
    }
    const char* text = CardLib_FactorySettingsText();
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(capacity))
        return 0;
    std::memcpy(buffer, text, n);
    *length = static_cast<int>(n);
    return 1;
}

}  // namespace

int CardLib_GetSettingsText(HCARDLIB h, char* buffer, int* length)
{
    if (!h)
        return 0;
    std::lock_guard<std::mutex> g(h->lock);
    return SettingsTextAt(Card(h), buffer, length);
}

int CardLib_GetSettingsTextAt(const std::string& root, char* buffer, int* length)
{
    return SettingsTextAt(CCardFolder(CCardFolder::HoldsCameraFolders(root) ? root : std::string()), buffer, length);
}

CardOpenResult CardLib_GetOpenResult(HCARDLIB h)
{
    if (!h)
        return CARD_OPEN_NOT_FOUND;
    std::lock_guard<std::mutex> g(h->lock);
    return h->openResult;
}

void CardLib_SetReadHook(CardReadHook hook) { CCardRecordingFile::SetReadHook(hook); }

void CardLib_Destroy(HCARDLIB h)
{
    if (g_current.load() == h)
        g_current.store(nullptr);
    delete h;
}

const char* CardLib_FactorySettingsText()
{
    // The camera's settings as they leave the factory, in the form of blackbox.cfg: storage
    // shares adding up to 100, middle levels, cut-off at 12.0 V, clock left alone.
    return "[blackbox]\r\n"
           "morv_update=0\r\n"
           "power_off_vlt=12000\r\n"
           "mic_in=1\r\n"
           "mic_volume=3\r\n"
           "voice_out=1\r\n"
           "voice_volume=3\r\n"
           "acc_level=3\r\n"
           "motion_level=3\r\n"
           "version=1.0.0\r\n"
           "model=BBV-2CH\r\n"
           "[capacity]\r\n"
           "const=50\r\n"
           "park=20\r\n"
           "event=20\r\n"
           "manual=10\r\n"
           "[time]\r\n"
           "set=0\r\n"
           "year=2014\r\n"
           "month=1\r\n"
           "day=1\r\n"
           "hour=12\r\n"
           "min=0\r\n"
           "sec=0\r\n";
}

void CardLib_SetCurrentHandle(HCARDLIB h) { g_current.store(h); }

HCARDLIB CardLib_GetCurrentHandle() { return g_current.load(); }
