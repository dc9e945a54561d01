#pragma once
// The thread-safe surface that stands for a video pane's window handle.
// UI thread: SetSize (the pane widget's size; 0x0 while hidden), SetRepaintCallback, CopyPicture.
// Playback thread: GetSize, Present. The lock guards every member; Present copies the picture
// under it and then calls the repaint callback outside it (the widget queues a repaint on the UI
// thread: no thread but the UI thread touches a widget).
//
// The pane holds only a picture made for its present size: a change of size drops the one it
// holds, and a picture of another size (made before the change reached the renderer) is
// refused. So the first picture held after SetSize tells that the renderer has taken the new
// size, and nobody waits for it to.
//
// View: the part of the picture that the pane shows, in fractions of the picture's width and
// height (the whole picture until zoomed). The UI thread changes it (ZoomAbout, PanBy,
// ResetView); the renderer reads it with GetView and crops the full-size decoded picture to it
// before scaling into the pane, so a zoomed view keeps the picture's own sharpness. A view is
// never outside the picture and never smaller than 1/kMaxZoom of it; its aspect is the
// picture's (one zoom for both directions).
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class VideoPane {
public:
    struct View {
        double x = 0, y = 0;  // left and top edge
        double w = 1, h = 1;  // width and height
        bool operator==(const View& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
        bool operator!=(const View& o) const { return !(*this == o); }
    };
    static constexpr double kMaxZoom = 8.0;

    VideoPane() = default;
    VideoPane(int width, int height) : m_width(width), m_height(height) {}

    void SetSize(int width, int height);
    void GetSize(int* width, int* height) const;

    // Copies a BGR24 picture (top row first, stride bytes a row) into the pane; false (nothing
    // kept, no repaint) for one that is not of the pane's present size.
    bool Present(const uint8_t* bgr, int stride, int width, int height);

    // Copies the last presented picture out (tightly packed, stride = 3 * width).
    // False when none has been presented at the present size.
    bool CopyPicture(std::vector<uint8_t>& out, int* width, int* height) const;

    // Called on the presenting thread after each Present, without the pane's lock held.
    void SetRepaintCallback(std::function<void()> callback);

    // Pictures presented (and kept) since construction.
    uint64_t PresentCount() const;

    View GetView() const;
    // 1 for the whole picture, up to kMaxZoom.
    double Zoom() const;
    // Multiplies the zoom by factor (limited to 1..kMaxZoom) about the pane point (px, py), in
    // fractions of the pane: the picture point under it stays under it wherever the view can
    // keep it inside the picture. False when the view did not change.
    bool ZoomAbout(double factor, double px, double py);
    // Moves the picture by (dx, dy) fractions of the pane, as a drag does, kept inside the
    // picture. False when the view did not change.
    bool PanBy(double dx, double dy);
    // The whole picture again. False when it was shown already.
    bool ResetView();

private:
    mutable std::mutex m_mutex;
    int m_width = 0, m_height = 0;          // size the UI thread last gave
    std::vector<uint8_t> m_picture;         // last presented picture, packed BGR
    int m_picWidth = 0, m_picHeight = 0;
    uint64_t m_presents = 0;
    View m_view;
    std::function<void()> m_repaint;
};
