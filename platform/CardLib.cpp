// The card library over a card folder. Each instance keeps the card it last found, the recording
// it has open and the number of key frames it has handed out since that open; one mutex per
// instance guards all of it, so a listing from the window thread and the reader thread's frame
// calls never meet inside the same state. The listings of the kind folders are the process's
// shared cache (CCardListing), taken after the instance's own lock.
#include "platform/CardLib.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/CCardFolder.h"
#include "platform/CCardListing.h"
#include "platform/CCardRecordingFile.h"
#include "platform/RegularFile.h"

struct CardLibInstance {
    std::mutex lock;  // guards every member below
    CCardFolder card;
    bool located = false;  // card holds the result of a search (possibly "no card")
    bool pollDue = false;  // the next search is a card poll: the listings are read again after it
    uint8_t identity[kCardIdentitySize] = {};
    CCardRecordingFile recording;
    int openKind = -1;      // kind folder of the open recording; -1 unknown
    int openPosition = -1;  // its index in that kind's listing; -1 when opened without a listing
    std::string openName;   // its file name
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

CCardListing& Listings() { return CCardListing::Shared(); }

// Caller holds h->lock. The card poll's part in the listings: each listing of the card is read
// again at its next use as a listing, so that files added, removed or resized since show.
void RefreshListingsAtPoll(HCARDLIB h)
{
    Listings().Polled(h->card.Root());
}

// Caller holds h->lock. A look for the card made as a poll (the card byte asked for, a card
// inserted) refreshes the listings; an instance's first look otherwise (a probe's or a reader's
// own handle) is not a poll and leaves the listings held to the other handles.
const CCardFolder& Card(HCARDLIB h)
{
    if (!h->located) {
        h->card = CCardFolder(FindCardFolder());
        h->located = true;
        if (h->pollDue)
            RefreshListingsAtPoll(h);
        h->pollDue = false;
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

// A recording found on the card: its path, kind folder and index in that kind's listing (-1
// when it was found without a listing).
struct Located {
    std::string path;
    int kind = -1;
    int position = -1;
};

Located At(const CCardListing::Snapshot& s, int kind, int index)
{
    Located l;
    if (index >= 0 && static_cast<size_t>(index) < s.entries.size()) {
        l.path = s.PathOf(static_cast<size_t>(index));
        l.kind = kind;
        l.position = index;
    }
    return l;
}

// Whether entry index of s is still on the card with the size listed (one stat): the size is
// all a listing tells of a file; an open reads the file as it is now.
bool StillListed(const CCardListing::Snapshot& s, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= s.entries.size())
        return false;
    const CCardFolder::Entry& listed = s.entries[static_cast<size_t>(index)];
    CCardFolder::Entry now;
    return CCardFolder::StatEntry(s.dir, listed.name, kCardNameSize, &now) && now.size == listed.size;
}

// Entry `index` of the kind's listing held (read only when none is), checked with one stat; a
// file that changed or went makes the listing be read again, and the index counts in that.
Located ByIndex(const CCardFolder& card, int kind, int index)
{
    if (index < 0)
        return Located();
    CCardListing::Ptr s = Listings().Held(card, kind);
    if (static_cast<size_t>(index) < s->entries.size() && !StillListed(*s, index))
        s = Listings().Reread(card, kind);
    return At(*s, kind, index);
}

// The kind of the name's first word first, then the others in kind order.
void KindOrder(const std::string& bare, int order[4])
{
    const int first = KindOfName(bare.c_str());
    int n = 0;
    if (first >= 0)
        order[n++] = first;
    for (int k = 0; k < 4; ++k)
        if (k != first)
            order[n++] = k;
}

// A recording by its bare file name, in any kind folder: a lookup in the listings held (one stat
// to check the file), else one stat per kind folder for the name as given; only a name in
// another case that no listing holds makes the listings that are missing be read.
Located ByName(const CCardFolder& card, const std::string& bare)
{
    if (bare.empty() || bare == "." || bare == ".." || bare.find('/') != std::string::npos || card.Empty())
        return Located();
    int order[4];
    KindOrder(bare, order);
    for (int k : order) {
        CCardListing::Ptr s = Listings().Peek(card, k);
        const int i = s ? s->Find(bare) : -1;
        if (i < 0)
            continue;
        if (StillListed(*s, i))
            return At(*s, k, i);
        s = Listings().Reread(card, k);
        if (const int j = s->Find(bare); j >= 0)
            return At(*s, k, j);
    }
    for (int k : order) {
        const std::string dir = card.KindFolder(k);
        if (!CCardFolder::StatEntry(dir, bare, kCardNameSize, nullptr))
            continue;
        if (!Listings().Peek(card, k)) {
            Located l;  // no listing of that kind yet: none is read for one open
            l.path = dir + "/" + bare;
            l.kind = k;
            return l;
        }
        // On the card but not in the listing held: added since it was read.
        CCardListing::Ptr s = Listings().Reread(card, k);
        if (const int j = s->Find(bare); j >= 0)
            return At(*s, k, j);
    }
    for (int k : order) {
        if (Listings().Peek(card, k))
            continue;  // searched above
        CCardListing::Ptr s = Listings().Held(card, k);
        if (const int j = s->Find(bare); j >= 0 && StillListed(*s, j))
            return At(*s, k, j);
    }
    return Located();
}

// Position of a name in a kind's listing held; a file that changed, or one added since the
// listing was read, makes it be read again.
int PositionInKind(const CCardFolder& card, int kind, const std::string& bare)
{
    CCardListing::Ptr s = Listings().Held(card, kind);
    const int i = s->Find(bare);
    if (i >= 0 ? !StillListed(*s, i) : CCardFolder::StatEntry(s->dir, bare, kCardNameSize, nullptr))
        return Listings().Reread(card, kind)->Find(bare);
    return i;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    h->openName.clear();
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
    h->openName = BaseName(path);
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
        // hdrVideo0: the front frames the header announces (0: it announces none), more than
        // cntVideo0 in a file cut short.
        std::snprintf(info, kCardInfoSize, "cntVideo0=%d; cntVideo1=%d; cntAudio=%d; cntACC=%d; cntGPS=%d; hdrVideo0=%d",
                      r.FrameCount(0), r.FrameCount(1), r.AudioCount(), r.AccCount(), r.GpsCount(),
                      r.AnnouncedFrontFrames());
    }
}

// Caller holds h->lock. Opens a recording by its bare file name, found in any kind folder.
void OpenName(HCARDLIB h, const char* name, uint8_t* header, uint16_t* count0, uint16_t* count1, char* info)
{
    const Located l = ByName(Card(h), StripSlash(name));
    OpenPath(h, l.path, l.kind, l.position, header, count0, count1, info);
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
    h->pollDue = true;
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
    h->pollDue = true;
}

unsigned CardLib_GetCount(HCARDLIB h, char card, int kind)
{
    if (!h || card == 0)
        return 0;
    std::lock_guard<std::mutex> g(h->lock);
    return static_cast<unsigned>(Listings().Fresh(Card(h), kind)->entries.size());
}

int CardLib_GetList(HCARDLIB h, char card, int kind, unsigned count, char* names, uint64_t* sizes,
                    uint32_t* indexes)
{
    if (!h || card == 0 || !names)
        return 0;
    std::lock_guard<std::mutex> g(h->lock);
    const CCardListing::Ptr s = Listings().Fresh(Card(h), kind);
    const auto& list = s->entries;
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
    if (kind >= 0 && index >= 0) {
        const Located l = ByIndex(Card(h), kind, index);
        if (!l.path.empty()) {
            OpenPath(h, l.path, l.kind, l.position, header, count0, count1, info);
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
    const std::string bare = StripSlash(name);
    const CCardFolder& card = Card(h);
    // The open recording keeps the position it was opened at; one opened without a listing has
    // -1, which StartRead reads as the open recording too.
    if (h->recording.IsOpen() && kind == h->openKind && ::strcasecmp(bare.c_str(), h->openName.c_str()) == 0) {
        if (h->openPosition >= 0)
            return h->openPosition;
        const CCardListing::Ptr s = Listings().Peek(card, kind);
        const int i = s ? s->Find(bare) : -1;
        return i >= 0 && StillListed(*s, i) ? i : -1;
    }
    return PositionInKind(card, kind, bare);
}

int CardLib_GetPositionByIndex(HCARDLIB h, int kind, int index)
{
    if (!h || index < 0)
        return -1;
    std::lock_guard<std::mutex> g(h->lock);
    return static_cast<size_t>(index) < Listings().Held(Card(h), kind)->entries.size() ? index : -1;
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
    const Located l = ByIndex(Card(h), kind, position);
    if (l.path.empty()) {
        h->recording.Rewind();
        return;
    }
    OpenPath(h, l.path, l.kind, l.position, nullptr, nullptr, nullptr, nullptr);
}

namespace {

// Ordinal 18 and its view; data null: the frame is copied into buffer.
signed char ReadFrame(HCARDLIB h, uint8_t* channel, uint8_t* frameKind, uint8_t* flag, int* size, uint8_t* buffer,
                      const uint8_t** data)
{
    if (!h || !size)
        return CARD_READ_END;
    std::lock_guard<std::mutex> g(h->lock);
    if (!h->recording.IsOpen())
        return CARD_READ_END;
    const int capacity = buffer ? std::max(*size, 0) : 0;
    CCardRecordingFile::Frame f;
    const CCardRecordingFile::ReadResult r = data ? h->recording.ReadNextView(buffer, capacity, &f, data)
                                                  : h->recording.ReadNext(buffer, capacity, &f);
    switch (r) {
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
        // and the channel byte which camera a picture was from, or that it was sound.
        *size = f.size;
        if (channel && f.kind == CCardRecordingFile::FRAME_VIDEO)
            *channel = f.channel;
        else if (channel && f.kind == CCardRecordingFile::FRAME_AUDIO)
            *channel = kCardSoundChannel;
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

}  // namespace

signed char CardLib_ReadFrame(HCARDLIB h, uint8_t* channel, uint8_t* frameKind, uint8_t* flag,
                              int* size, uint8_t* buffer, int* scratch)
{
    return ReadFrame(h, channel, frameKind, flag, size, buffer, nullptr);
}

signed char CardLib_ReadFrameView(HCARDLIB h, uint8_t* channel, uint8_t* frameKind, int* size, uint8_t* buffer,
                                  const uint8_t** data)
{
    uint8_t flag = 0;
    if (data)
        *data = buffer;
    return ReadFrame(h, channel, frameKind, &flag, size, buffer, data);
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

// The settings text of the card at root (see CardLib_GetSettingsText); *reason (may be null)
// says why there is none.
int SettingsTextAt(const CCardFolder& card, char* buffer, int* length, std::string* reason)
{
    if (!buffer || !length || *length <= 0 || card.Empty()) {
        if (reason)
            *reason = card.Empty() ? "no camera card there" : "no room for the settings text";
        return 0;
    }
    const int capacity = *length;
    const std::string store = card.FindInFolder("SETTING", "CAMERA.DAT");
    if (!store.empty()) {
        // The camera's own store: all of it or nothing. A store that cannot be read (or is no
        // regular file: a FIFO would hold the reader for good) or does not fit the caller's
        // buffer fails rather than giving a cut or made-up text.
        std::string text;
        bool longer = false;
        switch (ReadRegularFile(store, static_cast<size_t>(capacity), &text, &longer, reason)) {
        case FileRead::Missing:
            break;  // gone since the folder was listed: as if it had never been there
        case FileRead::Failed:
            return 0;
        case FileRead::Read:
            if (longer) {
                if (reason)
                    *reason = store + " holds more than " + std::to_string(capacity) + " bytes";
                return 0;
            }
            std::memcpy(buffer, text.data(), text.size());
            *length = static_cast<int>(text.size());
            return 1;
        }
    }
    const char* text = CardLib_FactorySettingsText();
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(capacity)) {
        if (reason)
            *reason = "no room for the settings text";
        return 0;
    }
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
    return SettingsTextAt(Card(h), buffer, length, nullptr);
}

int CardLib_GetSettingsTextAt(const std::string& root, char* buffer, int* length, std::string* reason)
{
    const bool card = CCardFolder::HoldsCameraFolders(root);
    const int ok = SettingsTextAt(CCardFolder(card ? root : std::string()), buffer, length, reason);
    if (!ok && !card && reason)
        *reason = root + " holds none of the camera's folders";
    return ok;
}

CardOpenResult CardLib_GetOpenResult(HCARDLIB h)
{
    if (!h)
        return CARD_OPEN_NOT_FOUND;
    std::lock_guard<std::mutex> g(h->lock);
    return h->openResult;
}

void CardLib_SetReadHook(CardReadHook hook) { CCardRecordingFile::SetReadHook(hook); }

std::vector<std::pair<uint64_t, uint64_t>> CardLib_GetUnreadableRanges(HCARDLIB h)
{
    std::vector<std::pair<uint64_t, uint64_t>> out;
    if (!h)
        return out;
    std::lock_guard<std::mutex> g(h->lock);
    for (const CCardRecordingFile::ByteRange& r : h->recording.UnreadableRanges())
        out.emplace_back(r.begin, r.end);
    return out;
}

void CardLib_SetEndWithPictures(HCARDLIB h, bool on)
{
    if (!h)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    h->recording.SetEndWithPictures(on);
}

void CardLib_SetCountTextLines(HCARDLIB h, bool on)
{
    if (!h)
        return;
    std::lock_guard<std::mutex> g(h->lock);
    h->recording.SetCountTextLines(on);
}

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

std::string CardLib_RecordingPath(HCARDLIB h, const char* name)
{
    if (!h)
        return std::string();
    std::lock_guard<std::mutex> g(h->lock);
    return ByName(Card(h), StripSlash(name)).path;
}

std::vector<std::pair<std::string, std::string>> CardLib_ListedPaths(HCARDLIB h, int kind)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!h || kind < 0 || kind > 3)
        return out;
    std::lock_guard<std::mutex> g(h->lock);
    const CCardFolder& card = Card(h);
    if (card.Empty())
        return out;
    const CCardListing::Ptr s = Listings().Held(card, kind);
    out.reserve(s->entries.size());
    for (size_t i = 0; i < s->entries.size(); ++i)
        out.emplace_back(s->entries[i].name, s->PathOf(i));
    return out;
}

std::vector<std::string> CardLib_NamesTooLong(HCARDLIB h, int kind)
{
    std::vector<std::string> out;
    if (!h)
        return out;
    std::lock_guard<std::mutex> g(h->lock);
    for (int k = 0; k < 4; ++k) {
        if (kind != 4 && kind != k)
            continue;
        for (const auto& e : Listings().Fresh(Card(h), k)->tooLong)
            out.push_back(e.name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void CardLib_SetCurrentHandle(HCARDLIB h) { g_current.store(h); }

HCARDLIB CardLib_GetCurrentHandle() { return g_current.load(); }
