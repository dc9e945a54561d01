#pragma once
// Where the main window's controls go in each layout: the rectangles of the normal skin and of
// the full-screen layout as one function of the client size, and the two pane slots. Pure
// data, any thread; CSamplePlayerDlg::SetLayout applies it.
#include <QRect>
#include <QSize>
#include <vector>

// The window's layouts: the skin's fixed window, or full screen at the client size it has.
enum class WindowLayout { Normal, FullScreen };

// Where a pane (the front video, the rear video, the map) stands in the normal layout. In full
// screen a video in the large slot fills the video rectangle and the others are not seen.
enum class PaneSlot { Hidden, Large, Small };

// The two pane slots of the normal layout.
constexpr QRect kLargeSlot(4, 64, 640, 360);
constexpr QRect kSmallSlot(650, 268, 320, 180);

struct ControlPlacement {
    enum Show { kUnchanged, kShown, kHidden, kPlayPause };
    int id;          // control id; kWindowSize for the window itself (size only)
    QRect rect;      // client pixels; null: not moved
    Show show;       // kPlayPause: play keeps its visibility and pause takes the opposite
    bool repaint;    // repainted after the move
};
constexpr int kWindowSize = 0;

// The placements of a layout (the normal one ignores the client size; full screen is made for
// it), in the order they are applied.
std::vector<ControlPlacement> LayoutPlacements(WindowLayout layout, QSize client);

// The full-screen layout's top row (window buttons, y 5 to 30) and its control rows at the
// bottom (seek bar, transport, volume and brightness).
constexpr int kFullScreenTopRow = 30;
constexpr int kFullScreenControlRows = 111;
// The video rectangle of the full-screen layout: the area between the top row and the control
// rows; a 1920 x 1080 picture centred in it when it has room for one, else the whole area.
QRect FullScreenVideoRect(QSize client);
