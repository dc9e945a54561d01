/*
 * Keeps the latest picture for a pane and the zoomed view of it, both under one mutex. Present
 * accepts a picture, stores it without row padding and asks for a repaint, after which CopyPicture
 * can hand it out. The view is separate state in fractions, so SetSize drops the picture but
 * leaves the zoom alone. ZoomAbout and PanBy read the old view and store the new one under a
 * single lock, passing moved views through Clamped.
 */
#include "platform/VideoPane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void VideoPane::SetSize(int width, int height)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // A negative size counts as 0, and at a size of 0 Present refuses every picture.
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
        // Only the pixels of a row are kept: at width 2 and stride 8, 6 bytes are copied and 2
        // skipped.
        const size_t row = static_cast<size_t>(width) * 3;
        m_picture.resize(row * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(m_picture.data() + row * y, bgr + static_cast<size_t>(stride) * y, row);
        m_picWidth = width;
        m_picHeight = height;
        ++m_presents;
        // Copied here because SetRepaintCallback may replace it meanwhile. Calling it under the
        // lock would deadlock if it called CopyPicture, as the mutex is not recursive.
        repaint = m_repaint;
    }
    if (repaint)
        repaint();
    return true;
}

bool VideoPane::CopyPicture(std::vector<uint8_t>& out, int* width, int* height) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // On false, out and the sizes are left untouched.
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
    // A Present that has already copied the old callback may still call it after this returns.
    m_repaint = std::move(callback);
}

uint64_t VideoPane::PresentCount() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_presents;
}

namespace {

// The view moved back inside the picture where it reaches past an edge.
VideoPane::View Clamped(VideoPane::View v)
{
    // The size is limited first because the edges' upper bounds depend on it: with w 0.5, an x of
    // 0.7 comes back to 0.5.
    v.w = std::clamp(v.w, 1.0 / VideoPane::kMaxZoom, 1.0);
    v.h = std::clamp(v.h, 1.0 / VideoPane::kMaxZoom, 1.0);
    v.x = std::clamp(v.x, 0.0, 1.0 - v.w);
    v.y = std::clamp(v.y, 0.0, 1.0 - v.h);
    return v;
}

}  // namespace

VideoPane::View VideoPane::GetView() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_view;
}

double VideoPane::Zoom() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return 1.0 / m_view.w;
}

bool VideoPane::ZoomAbout(double factor, double px, double py)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(px) || !std::isfinite(py))
        return false;
    px = std::clamp(px, 0.0, 1.0);
    py = std::clamp(py, 0.0, 1.0);
    std::lock_guard<std::mutex> lk(m_mutex);
    const View old = m_view;
    // 1 / old.w is the present zoom: at w 0.5 a factor of 2 gives 4, and a factor of 10 gives 20,
    // cut to 8.
    const double zoom = std::clamp(factor / old.w, 1.0, kMaxZoom);
    // The picture point under the pointer, and the view of the new size that keeps it there.
    const double ux = old.x + px * old.w, uy = old.y + py * old.h;
    View v;
    v.w = v.h = 1.0 / zoom;
    // From the whole picture, factor 2 at px 0.75 gives w 0.5 and x 0.375, and (0.75 - 0.375) /
    // 0.5 is 0.75 again.
    v.x = ux - px * v.w;
    v.y = uy - py * v.h;
    m_view = zoom == 1.0 ? View() : Clamped(v);
    return m_view != old;
}

bool VideoPane::PanBy(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false;
    std::lock_guard<std::mutex> lk(m_mutex);
    const View old = m_view;
    View v = old;
    // Dragging the picture right moves the view left, scaled from pane to picture: at w 0.25, a dx
    // of 0.4 lowers x by 0.1. Unzoomed, Clamped undoes any move.
    v.x -= dx * v.w;
    v.y -= dy * v.h;
    m_view = Clamped(v);
    return m_view != old;
}

bool VideoPane::ResetView()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    const bool changed = m_view != View();
    m_view = View();
    return changed;
}
