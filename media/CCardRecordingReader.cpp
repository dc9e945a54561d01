/*
 * Drives the card library for one recording: an open fills the header, frame counts and info text,
 * then each read pulls one frame into a CardFrame. Both opens finish in Opened, which turns the
 * handle's open result into a RecordingFailure. The static reads use only the handle and buffer
 * passed in, so a recording must already be open on that handle.
 */
#include "media/CCardRecordingReader.h"

#include <cstdio>
#include <cstring>

CCardRecordingReader::CCardRecordingReader(HCARDLIB borrowed)
    : m_h(borrowed ? borrowed : CardLib_Create()), m_bOwned(borrowed == nullptr)
{
}

CCardRecordingReader::~CCardRecordingReader()
{
    if (m_bOwned)
        CardLib_Destroy(m_h);
}

RecordingFailure CCardRecordingReader::Open(const std::string& name)
{
    char buffer[256] = {}, scratch[kCardNameSize] = {};
    CardLib_OpenByName(m_h, name.c_str(), m_header, &m_count0, &m_count1, buffer, m_info, scratch);
    return Opened();
}

RecordingFailure CCardRecordingReader::OpenAt(const std::string& name, int index)
{
    char buffer[256] = {}, scratch[256] = {};
    CardLib_OpenByIndex(m_h, name.c_str(), index, m_header, &m_count0, &m_count1, buffer, m_info, scratch);
    return Opened();
}

RecordingFailure CCardRecordingReader::Opened()
{
    // InfoCount searches this text as a C string, so text filling the whole array must still end
    // inside it.
    m_info[kCardInfoSize - 1] = '\0';
    return RecordingFailureOfOpen(CardLib_GetOpenResult(m_h));
}

int CCardRecordingReader::InfoCount(const char* key, int fallback) const
{
    const char* at = std::strstr(m_info, key);
    if (!at)
        return fallback;
    int v = 0;
    // With key "cntVideo0=", the text "cntVideo0=450;" gives 450; a key with no number after it
    // gives fallback.
    return std::sscanf(at + std::strlen(key), "%d", &v) == 1 ? v : fallback;
}

CardFrame CCardRecordingReader::ReadFrom(HCARDLIB h, uint8_t* buffer, int capacity)
{
    CardFrame f;
    uint8_t kind = static_cast<uint8_t>(CardFrameKind::Untouched), flag = 255;
    int scratch = 0;
    // Goes in as the buffer's capacity and comes back as the frame's length.
    f.size = capacity;
    f.result = static_cast<CardReadResult>(CardLib_ReadFrame(h, &f.channel, &kind, &flag, &f.size, buffer, &scratch));
    f.kind = static_cast<CardFrameKind>(kind);
    f.data = buffer;
    return f;
}

CardFrame CCardRecordingReader::ViewFrom(HCARDLIB h, uint8_t* buffer, int capacity)
{
    CardFrame f;
    uint8_t kind = static_cast<uint8_t>(CardFrameKind::Untouched);
    f.size = capacity;
    f.data = buffer;  // where the library leaves it without a frame
    f.result = static_cast<CardReadResult>(CardLib_ReadFrameView(h, &f.channel, &kind, &f.size, buffer, &f.data));
    f.kind = static_cast<CardFrameKind>(kind);
    return f;
}
