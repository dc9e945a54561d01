/*
 * Buffers writes through stdio, so a full count from Write means accepted, not yet on disk.
 */
#include "media/CFSNormal.h"

#include "platform/DiagnosticLog.h"

CFSNormal::CFSNormal() = default;

CFSNormal::~CFSNormal()
{
    Close();
}

bool CFSNormal::Open(const char* path, const char* mode)
{
    if (m_pFile) {
        DiagnosticNote("[CFSNormal] FP is Already Opened\n");
        return false;
    }
    if (!path || !mode)
        return false;
    m_pFile = std::fopen(path, mode);
    if (!m_pFile)
        return false;
    m_buffer.resize(kBufferSize);
    // Must precede any other operation on the stream, which keeps using m_buffer until fclose.
    std::setvbuf(m_pFile, m_buffer.data(), _IOFBF, m_buffer.size());
    return true;
}

int CFSNormal::Write(const void* data, int n)
{
    if (!m_pFile || !data || n <= 0)
        return 0;
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(n), m_pFile));
}

bool CFSNormal::Close()
{
    if (!m_pFile)
        return true;
    // Flushes what is still buffered, so a full disk may show only here; the stream is gone even
    // on failure.
    const bool ok = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return ok;
}

int CFSNormal::Seek(long offset, int origin)
{
    if (!m_pFile)
        return -1;
    return std::fseek(m_pFile, offset, origin);
}

bool CFSNormal::IsOpen()
{
    return m_pFile != nullptr;
}
