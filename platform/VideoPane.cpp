#include "platform/VideoPane.h"

#include <cstring>

void VideoPane::SetSize(int width, int height)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    if (width != m_width || height != m_height) {
        // Made for the old size: the renderer's next picture, or a redraw, is made for the new.
        m_picture.clear();
        m_picWidth = m_picHeight = 0;
    }
    m_width = width;
    m_height = height;
}

void VideoPane::GetSize(int* width, int* height) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
}

bool VideoPane::Present(const uint8_t* bgr, int stride, int width, int height)
{
    if (!bgr || width <= 0 || height <= 0 || stride < width * 3)
        return false;
    std::function<void()> repaint;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (width != m_width || height != m_height)
            return false;  // made for a size the pane has left
        const size_t row = static_cast<size_t>(width) * 3;
        m_picture.resize(row * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(m_picture.data() + row * y, bgr + static_cast<size_t>(stride) * y, row);
        m_picWidth = width;
        m_picHeight = height;
        ++m_presents;
        repaint = m_repaint;
    }
    if (repaint)
        repaint();
    return true;
}

bool VideoPane::CopyPicture(std::vector<uint8_t>& out, int* width, int* height) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_picture.empty())
        return false;
    out = m_picture;
    if (width)
        *width = m_picWidth;
    if (height)
        *height = m_picHeight;
    return true;
}

void VideoPane::SetRepaintCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_repaint = std::move(callback);
}

uint64_t VideoPane::PresentCount() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_presents;
}
