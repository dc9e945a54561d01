/*
 * Turns the entries of a card into rows for the recording list, newest first, with the row texts
 * cut from the underscore-separated names. ListKind fetches one kind and parts its entries by
 * size: large enough, size 0 (unknown) and too small. BuildRows opens the unknown ones to decide
 * on them, while ListWithoutReads opens nothing and hands them back in the listing, to be tried
 * with ProbeUnknownSize. CorrectDates can then shift the dates shown without touching the names.
 */
#include "mainwnd/CRecordingBrowser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "device/ClockOffset.h"
#include "media/CCardRecordingReader.h"

namespace {

// A card library handle of the probe's own, made at its first use: opening an entry to probe
// it on the caller's handle would close the recording that handle is playing.
class ProbeHandle {
public:
    ~ProbeHandle()
    {
        if (m_h)
            CardLib_Destroy(m_h);
    }
    HCARDLIB Get()
    {
        // Later calls reuse the handle; if creation gave null, the next call tries again.
        if (!m_h)
            m_h = CardLib_Create();
        return m_h;
    }

private:
    HCARDLIB m_h = nullptr;
};

// The last two characters of the first `end` characters of s (fewer when s is shorter).
std::string Piece(const std::string& s, size_t end)
{
    // For "20240131" an end of 6 keeps "202401" and gives "01", and an end of 8 gives "31".
    std::string head = s.substr(0, std::min(end, s.size()));
    return head.size() <= 2 ? head : head.substr(head.size() - 2);
}

}  // namespace

// Fields count from 0: in "REC_20240131_101500_D" field 2 is "101500". The last field runs to the
// end of the name. A name with too few fields gives an empty string, just as an empty field does.
std::string CRecordingBrowser::NameField(const std::string& name, int n)
{
    size_t begin = 0;
    for (int i = 0; i < n; ++i) {
        size_t us = name.find('_', begin);
        if (us == std::string::npos)
            return std::string();
        begin = us + 1;
    }
    size_t end = name.find('_', begin);
    return name.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string CRecordingBrowser::TypeText(const std::string& name)
{
    std::string word = NameField(name, 0);
    static const struct {
        const char* word;
        const char* text;
    } kTypes[] = {{"REC", "REC"}, {"EVENT", "EVT"}, {"PARKING", "PAK"}, {"MANUAL", "MAN"}};
    for (const auto& t : kTypes)
        if (strcasecmp(word.c_str(), t.word) == 0)
            return t.text;
    // An unknown word is shown as it stands in the name.
    return word;
}

// Fields "20240131" and "101500" become "2024.01.31 10:15:00". With the largest unit first and
// fixed widths, comparing two such texts as strings compares their times, and the sorting relies
// on that. Missing fields leave the separators in place.
std::string CRecordingBrowser::DateText(const std::string& name)
{
    std::string date = NameField(name, 1);
    std::string time = NameField(name, 2);
    std::string out;
    out.reserve(19);
    out += date.substr(0, std::min<size_t>(4, date.size()));
    out += '.';
    out += Piece(date, 6);
    out += '.';
    out += Piece(date, 8);
    out += ' ';
    out += time.substr(0, std::min<size_t>(2, time.size()));
    out += ':';
    out += Piece(time, 4);
    out += ':';
    out += Piece(time, 6);
    return out;
}

std::string CRecordingBrowser::RearMark(const std::string& name)
{
    std::string field = NameField(name, 3);
    // Only the first character of field 3 counts, so whatever follows it in the name makes no
    // difference.
    return (!field.empty() && (field[0] == 'D' || field[0] == 'd')) ? "0" : "";
}

RecordingRow CRecordingBrowser::MakeRow(const std::string& name)
{
    return RecordingRow{TypeText(name), name, DateText(name), RearMark(name)};
}

bool CRecordingBrowser::CompareRecordingNames(const std::string& a, const std::string& b)
{
    // Strictly greater, so two equal dates give false both ways, as the standard sort functions
    // require of a comparison.
    return DateText(a).compare(DateText(b)) > 0;
}

namespace {

// The entries of one kind: names of a recording's size into `names`, those of size 0 into
// `unknown`; counts into `listing`.
void ListKind(HCARDLIB h, char card, int kind, std::vector<std::string>& names,
              std::vector<RecordingListing::Unknown>& unknown, RecordingListing* listing)
{
    if (card == 0)
        return;
    unsigned count = CardLib_GetCount(h, card, kind);
    if (count == 0)
        return;
    // The library fills one slot of kCardNameSize bytes per entry, so entry i starts at i *
    // kCardNameSize.
    std::vector<char> nameArea(size_t(count) * kCardNameSize, 0);
    std::vector<uint64_t> sizes(size_t(count) + 1, 0);
    std::vector<uint32_t> indexes(size_t(count) + 2, 0);
    int n = CardLib_GetList(h, card, kind, count, nameArea.data(), sizes.data(), indexes.data());
    if (n <= 0)
        return;
    n = std::min<int>(n, int(count));  // never read past the area the library was given
    names.reserve(names.size() + size_t(n));
    if (listing)
        listing->entries += n;
    for (int i = 0; i < n; ++i) {
        const char* p = nameArea.data() + size_t(i) * kCardNameSize;
        // strnlen stops at the slot's end, so a name that fills its slot without a terminator does
        // not run into the next one.
        std::string name(p, strnlen(p, kCardNameSize));
        int32_t size = int32_t(uint32_t(sizes[size_t(i)] & 0xFFFFFFFFu));
        // An entry of size 0 is set aside with i, its position in this kind's list, because
        // opening it later takes both name and position.
        if (size >= kMinRecordingBytes)
            names.push_back(std::move(name));
        else if (size == 0)
            unknown.push_back({std::move(name), i});
        else if (listing)
            ++listing->tooSmall;
    }
}

}  // namespace

// The probe handle must not be one that is playing, since opening an entry on it closes that
// recording.
bool CRecordingBrowser::ProbeUnknownSize(HCARDLIB probe, const std::string& name, int index)
{
    // Size unknown: a recording the library can open leaves the info text empty.
    CCardRecordingReader reader(probe);
    reader.OpenAt(name, index);
    return reader.Info()[0] == '\0';
}

void CRecordingBrowser::CollectRecordings(HCARDLIB h, char card, int kind,
                                          std::vector<std::string>& names)
{
    std::vector<RecordingListing::Unknown> unknown;
    ListKind(h, card, kind, names, unknown, nullptr);
    if (unknown.empty())
        return;
    // One handle serves all the unknown entries of this call and is destroyed on return. Each
    // entry is opened in turn on the calling thread, so the call takes longer the more of them
    // there are.
    ProbeHandle probe;
    for (auto& u : unknown)
        if (ProbeUnknownSize(probe.Get(), u.name, u.index))
            names.push_back(std::move(u.name));
}

// Rows with equal dates keep the order in which they were collected.
void CRecordingBrowser::SortNewestFirst(std::vector<RecordingRow>& rows)
{
    // Same order as sorting the names with CompareRecordingNames, with each key built once.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RecordingRow& a, const RecordingRow& b) { return a.date.compare(b.date) > 0; });
}

RecordingListing CRecordingBrowser::ListWithoutReads(HCARDLIB h, char card, int kind)
{
    RecordingListing listing;
    std::vector<std::string> names;
    // A kind outside 0 to 3 that is not kKindAll matches nothing and gives an empty listing.
    for (int k = 0; k <= 3; ++k)
        if (k == kind || kind == kKindAll)
            ListKind(h, card, k, names, listing.unknownSize, &listing);
    listing.rows.reserve(names.size());
    for (const auto& name : names)
        listing.rows.push_back(MakeRow(name));
    SortNewestFirst(listing.rows);
    return listing;
}

std::vector<RecordingRow> CRecordingBrowser::BuildRows(HCARDLIB h, char card, int kind)
{
    std::vector<std::string> names;
    if (kind >= 0 && kind <= 3) {
        CollectRecordings(h, card, kind, names);
    } else if (kind == kKindAll) {
        for (int k = 0; k <= 3; ++k)
            CollectRecordings(h, card, k, names);
    }
    std::vector<RecordingRow> rows;
    rows.reserve(names.size());
    for (const auto& name : names)
        rows.push_back(MakeRow(name));
    SortNewestFirst(rows);
    return rows;
}

void CRecordingBrowser::CorrectDates(std::vector<RecordingRow>& rows, int offsetMinutes)
{
    if (offsetMinutes == 0)
        return;
    // The time is read from the name and not from the date shown, so a second call with a nonzero
    // offset replaces the first shift instead of adding to it. An offset of 90 adds 5400 seconds.
    // A row whose name yields no time keeps its date.
    for (RecordingRow& r : rows) {
        int64_t civil = 0;
        if (NameCivilTime(r.name, &civil))
            r.date = ListDateText(civil + int64_t(offsetMinutes) * 60);
    }
}
