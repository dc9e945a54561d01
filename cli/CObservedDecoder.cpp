/*
 * Forwards each picture, and only after the inner decoder has accepted a shown one calls the
 * observer, on the same thread, before returning.
 */
#include "cli/CObservedDecoder.h"

#include "media/CKWOMediaPlayer.h"

bool CObservedDecoder::DecodeAndShow(int channel, VideoPane* window, const unsigned char* data,
                                     int length, bool show)
{
    const bool r = m_inner.DecodeAndShow(channel, window, data, length, show);
    if (r && show && m_observer)
        m_observer(channel, m_engine.m_nCurFrame.load(std::memory_order_relaxed), window);
    return r;
}
