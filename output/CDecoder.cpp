#include "output/CDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>

#include "output/CJpegWriter.h"
#include "platform/VideoPane.h"

namespace {

// OpenCV flip code of a flip mode; false for "as decoded".
bool FlipCode(int mode, int* code)
{
    switch (mode) {
    case 1: *code = 0; return true;    // about the horizontal axis: upside down
    case 2: *code = -1; return true;   // about both axes: turned by 180 degrees
    case 3: *code = 1; return true;    // about the vertical axis: mirrored left to right
    default: return false;
    }
}

}  // namespace

void CDecoder::Image::Allocate(int w, int h)
{
    if (w == width && h == height && !pixels.empty())
        return;
    width = w;
    height = h;
    stride = (w * 3 + 63) & ~63;
    pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
}

CDecoder::CDecoder()
{
    m_nFlipMode[0].store(0, std::memory_order_relaxed);
    m_nFlipMode[1].store(0, std::memory_order_relaxed);
}

CDecoder::~CDecoder() = default;

bool CDecoder::Init()
{
    for (int c = 0; c < 2; ++c) {
        CSyncGuard lock(m_syncDecode[c]);
        m_decoder[c].Open();  // a missing decoder only makes every later decode fail
    }
    return true;
}

void CDecoder::Release()
{
    for (int c = 0; c < 2; ++c) {
        CSyncGuard lock(m_syncDecode[c]);
        m_decoder[c].Close();
    }
}

void CDecoder::ClearPictures()
{
    for (int c = 0; c < 2; ++c) {
        CSyncGuard lock(m_syncDecode[c]);
        m_decoder[c].Reset();
        std::fill(m_img[c].pixels.begin(), m_img[c].pixels.end(), 0);
    }
}

bool CDecoder::PaneSizeUsable(int width, int height)
{
    // Zero: a pane hidden by its size. Beyond the converter's limit: nothing sensible to show.
    return width > 0 && height > 0 && width <= CFFMH264_Decoder::kMaxSize &&
           height <= CFFMH264_Decoder::kMaxSize;
}

bool CDecoder::IsJpegPacket(const unsigned char* data, int length)
{
    return data && length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

CFFMH264_Decoder::Part CDecoder::PartOf(const VideoPane::View& view, int flipMode, int width, int height)
{
    // The view is of the picture as shown: a flip mirrors where it lies in the decoded one.
    double x = view.x, y = view.y;
    if (flipMode == 2 || flipMode == 3)
        x = 1.0 - view.x - view.w;
    if (flipMode == 1 || flipMode == 2)
        y = 1.0 - view.y - view.h;
    CFFMH264_Decoder::Part part;
    part.x = static_cast<int>(std::lround(x * width));
    part.y = static_cast<int>(std::lround(y * height));
    part.w = std::max(1, static_cast<int>(std::lround(view.w * width)));
    part.h = std::max(1, static_cast<int>(std::lround(view.h * height)));
    return part;
}

bool CDecoder::ConvertAndFlip(int channel, const VideoPane::View& view)
{
    Image& img = m_img[channel];
    const int flipMode = m_nFlipMode[channel].load(std::memory_order_relaxed);
    int width = 0, height = 0;
    if (!m_decoder[channel].GetLastPictureSize(&width, &height))
        return false;
    if (m_decoder[channel].ConvertTo(img.data(), img.stride, img.width, img.height,
                                     PartOf(view, flipMode, width, height)) <= 0)
        return false;
    int code = 0;
    if (FlipCode(flipMode, &code)) {
        cv::Mat view(img.height, img.width, CV_8UC3, img.data(), static_cast<size_t>(img.stride));
        cv::flip(view, view, code);
    }
    return true;
}

bool CDecoder::DecodeAndShow(int channel, VideoPane* window, const unsigned char* data, int length,
                             bool show)
{
    if (channel != 0 && channel != 1)
        return false;

    if (!window) {
        // Diagnostic path: channel 0's decoder and image whatever the channel; there is no
        // viewer window to show the image in, so it is only kept.
        CSyncGuard lock(m_syncDecode[0]);
        m_img[0].Allocate(kDiagnosticWidth, kDiagnosticHeight);
        if (!IsJpegPacket(data, length) && m_decoder[0].Decode(data, length))
            m_decoder[0].ConvertTo(m_img[0].data(), m_img[0].stride, m_img[0].width,
                                   m_img[0].height);
        return false;
    }

    int width = 0, height = 0;
    window->GetSize(&width, &height);
    const VideoPane::View view = window->GetView();

    CSyncGuard lock(m_syncDecode[channel]);
    // Every packet is decoded, also for a pane hidden by its size (the window lays the panes out
    // anew while a recording opens): the pictures after it refer to it, and a key frame left
    // out would have them decoded against the stream before, at its size and with errors.
    const bool decoded = !IsJpegPacket(data, length) && m_decoder[channel].Decode(data, length);
    if (!PaneSizeUsable(width, height))
        return false;
    if (!show)
        return true;

    Image& img = m_img[channel];
    img.Allocate(width, height);
    // Without a new picture the image is presented as it stands (it already carries its flip).
    if (decoded)
        ConvertAndFlip(channel, view);
    window->Present(img.data(), img.stride, img.width, img.height);
    return true;
}

bool CDecoder::Redraw(int channel, VideoPane* window)
{
    if (channel != 0 && channel != 1)
        return false;
    if (!window)
        return false;
    int width = 0, height = 0;
    window->GetSize(&width, &height);
    if (!PaneSizeUsable(width, height))
        return false;
    const VideoPane::View view = window->GetView();

    CSyncGuard lock(m_syncDecode[channel]);
    Image& img = m_img[channel];
    img.Allocate(width, height);
    ConvertAndFlip(channel, view);
    window->Present(img.data(), img.stride, img.width, img.height);
    return true;
}

void CDecoder::SetContrast(int channel, int value)
{
    channel = ClampChannel(channel);
    float contrast = static_cast<float>(value / 10.0 + 1.0);
    if (contrast < 0.01f)
        contrast = 0.01f;
    if (contrast > 2.0f)
        contrast = 2.0f;
    CSyncGuard lock(m_syncDecode[channel]);
    m_decoder[channel].SetContrast(contrast);
}

void CDecoder::SetBrightness(int channel, int value)
{
    channel = ClampChannel(channel);
    const float brightness = static_cast<float>(value / 10.0);
    CSyncGuard lock(m_syncDecode[channel]);
    m_decoder[channel].SetBrightness(brightness);
}

void CDecoder::SetFlipMode(int channel, int mode)
{
    m_nFlipMode[ClampChannel(channel)].store(mode, std::memory_order_relaxed);
}

bool CDecoder::CaptureFrame(int channel, const char* path)
{
    channel = ClampChannel(channel);
    if (!CJpegWriter::IsJpegPath(path))
        return false;
    Image shot;
    {
        CSyncGuard lock(m_syncDecode[channel]);
        int width = 0, height = 0;
        m_decoder[channel].GetPictureSize(&width, &height);
        if (width <= 0 || height <= 0)
            return false;
        // The last picture's own size: the stream may already announce the next one's.
        if (!m_decoder[channel].GetLastPictureSize(&width, &height))
            return false;
        shot.Allocate(width, height);
        if (m_decoder[channel].ConvertTo(shot.data(), shot.stride, width, height) != height)
            return false;
    }
    // Encoding runs outside the lock so the playback thread is not held up by it.
    return CJpegWriter::Save(path, shot.data(), shot.stride, shot.width, shot.height);
}

int CDecoder::GetFlipMode(int channel) const
{
    return m_nFlipMode[ClampChannel(channel)].load(std::memory_order_relaxed);
}

float CDecoder::GetBrightness(int channel)
{
    channel = ClampChannel(channel);
    CSyncGuard lock(m_syncDecode[channel]);
    return m_decoder[channel].GetBrightness();
}

float CDecoder::GetContrast(int channel)
{
    channel = ClampChannel(channel);
    CSyncGuard lock(m_syncDecode[channel]);
    return m_decoder[channel].GetContrast();
}

bool CDecoder::CopyChannelImage(int channel, std::vector<uint8_t>& out, int* width, int* height)
{
    channel = ClampChannel(channel);
    CSyncGuard lock(m_syncDecode[channel]);
    const Image& img = m_img[channel];
    if (img.pixels.empty())
        return false;
    const size_t row = static_cast<size_t>(img.width) * 3;
    out.resize(row * static_cast<size_t>(img.height));
    for (int y = 0; y < img.height; ++y)
        std::memcpy(out.data() + row * y, img.pixels.data() + static_cast<size_t>(img.stride) * y,
                    row);
    if (width)
        *width = img.width;
    if (height)
        *height = img.height;
    return true;
}

void CDecoder::GetPictureSize(int channel, int* width, int* height)
{
    channel = ClampChannel(channel);
    CSyncGuard lock(m_syncDecode[channel]);
    m_decoder[channel].GetPictureSize(width, height);
}

int CDecoder::GetDecodeErrors(int channel)
{
    channel = ClampChannel(channel);
    CSyncGuard lock(m_syncDecode[channel]);
    return m_decoder[channel].DecodeErrors();
}
