/*
 * Notifies the parser before forwarding each open, reopen or block to the wrapped output.
 */
#include "tools/CObservedAudio.h"

#include "tools/CObservedParser.h"

bool CObservedAudio::Open(int bitsPerSample, int samplesPerSecond)
{
    // The device counts its played bytes from each open.
    m_parser.OnDeviceOpen();
    return m_inner.Open(bitsPerSample, samplesPerSecond);
}

int CObservedAudio::Reopen()
{
    m_parser.OnDeviceOpen();
    return m_inner.Reopen();
}

void CObservedAudio::Play(const unsigned char* data, unsigned length)
{
    // Null or empty blocks add nothing to the parser's count but are still forwarded.
    if (data && length > 0)
        m_parser.OnDeviceBlock(data, length);
    m_inner.Play(data, length);
}
