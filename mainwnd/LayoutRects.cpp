/*
 * Builds a fresh list of placements per call, from fixed pixel numbers for the normal window or
 * from the client's width and height for full screen. LayoutPlacements picks the builder, and the
 * full-screen one takes the rectangle of both videos from FullScreenVideoRect. The two lists work
 * as a pair: what one moves, hides or shows, the other has to put back, so a control added to one
 * usually needs an entry in the other.
 */
#include "mainwnd/LayoutRects.h"

#include "mainwnd/ControlIds.h"

QRect FullScreenVideoRect(QSize client)
{
    // Between the top row (its buttons end at y 30) and the control rows (the lowest 111
    // pixels), so the picture never covers a button.
    const QRect area(0, kFullScreenTopRow, client.width(), client.height() - kFullScreenTopRow - kFullScreenControlRows);
    // Both sides must fit, else the whole area is used. A 2560 x 1440 client leaves 2560 x 1299,
    // so the rectangle starts at x 320 and y 30 + 109 = 139; a 1920 x 1080 client leaves only 939
    // rows and gives (0, 30, 1920, 939).
    if (area.width() >= 1920 && area.height() >= 1080)
        return QRect(area.x() + (area.width() - 1920) / 2, area.y() + (area.height() - 1080) / 2, 1920, 1080);
    return area;
}

namespace {

using P = ControlPlacement;

std::vector<ControlPlacement> NormalPlacements()
{
    std::vector<P> v = {
        {IDC_GRAPH, {30, 520, 760, 104}, P::kShown, false},
        {kWindowSize, {0, 0, 1020, 730}, P::kUnchanged, false},
        {IDC_ZOOM, {431, 471, 21, 21}, P::kShown, false},
        {IDC_SETTINGS, {546, 471, 21, 21}, P::kShown, false},
        {IDC_REAR_MIRROR, {599, 470, 30, 23}, P::kShown, false},
        {IDC_CAPTURE, {484, 472, 30, 20}, P::kShown, false},
        {IDC_FULLSCREEN, {922, 5, 25, 25}, P::kShown, false},
        {IDC_MINIMIZE, {898, 5, 25, 25}, P::kUnchanged, false},
        {IDC_CLOSE, {946, 5, 25, 25}, P::kUnchanged, false},
        {IDC_SWAP, {326, 38, 161, 24}, P::kShown, false},
        {IDC_MAP_ENLARGE, {485, 38, 161, 24}, P::kShown, false},
        {IDC_REAR_CHOICE, {650, 246, 161, 24}, P::kShown, false},
        {IDC_MAP_CHOICE, {809, 246, 161, 24}, P::kShown, false},
    };
    const int kinds[] = {IDC_DRIVING, IDC_EVENT, IDC_PARKING, IDC_USER, IDC_ALL};
    // The step of 64 is one less than the width of 65, so neighbours share a one-pixel column; the
    // last starts at 650 + 256 = 906.
    for (int i = 0; i < 5; ++i)
        v.push_back({kinds[i], {650 + 64 * i, 38, 65, 24}, P::kShown, false});
    // Play and pause have the same rectangle, as kPlayPause leaves one of them visible at a time.
    // An empty rectangle means no move, so the entries for restore and the list leave their
    // position alone.
    const std::vector<P> rest = {
        {IDC_DOWNLOAD, {825, 218, 117, 20}, P::kShown, false},
        {IDC_SELECT_ALL, {650, 218, 117, 20}, P::kHidden, false},
        {IDC_OPEN, {28, 473, 19, 17}, P::kShown, false},
        {IDC_STOP, {87, 474, 15, 17}, P::kUnchanged, false},
        {IDC_PREV, {137, 473, 31, 17}, P::kUnchanged, false},
        {IDC_BACK, {198, 473, 25, 16}, P::kUnchanged, false},
        {IDC_PLAY, {261, 473, 15, 17}, P::kPlayPause, false},
        {IDC_PAUSE, {261, 473, 15, 17}, P::kPlayPause, false},
        {IDC_FORWARD, {313, 473, 25, 16}, P::kUnchanged, false},
        {IDC_NEXT, {368, 473, 31, 17}, P::kUnchanged, false},
        {IDC_SLIDER_SEEK, {92, 432, 410, 14}, P::kUnchanged, true},
        {IDC_SLIDER_VOLUME, {715, 474, 81, 14}, P::kUnchanged, true},
        {IDC_SLIDER_BRIGHTNESS, {864, 474, 81, 14}, P::kUnchanged, true},
        {IDC_BRIGHTNESS_ICON, {832, 472, 24, 25}, P::kUnchanged, false},
        {IDC_MUTE, {684, 472, 27, 22}, P::kUnchanged, false},
        {IDC_ELAPSED, {25, 433, 56, 14}, P::kUnchanged, false},
        {IDC_TOTAL, {495, 433, 56, 14}, P::kUnchanged, false},
        {IDC_SPEED, {580, 433, 56, 14}, P::kUnchanged, false},
        {IDC_RESTORE, {}, P::kHidden, false},
        {IDC_LIST, {}, P::kShown, true},
    };
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

std::vector<ControlPlacement> FullScreenPlacements(QSize client)
{
    // Window buttons and transport are measured from the right edge, the seek bar and the times
    // from the left, and the lower rows from the bottom: at 1920 x 1080 play lands at (1716,
    // 1037).
    const int W = client.width(), H = client.height();
    const QRect video = FullScreenVideoRect(client);
    std::vector<P> v = {
        {IDC_GRAPH, {}, P::kHidden, false},
        {IDC_FRONT_VIDEO, video, P::kUnchanged, false},
        {IDC_REAR_VIDEO, video, P::kUnchanged, false},
        {IDC_CLOSE, {W - 45, 5, 25, 25}, P::kUnchanged, false},
        {IDC_MINIMIZE, {W - 69, 5, 25, 25}, P::kUnchanged, false},
        {IDC_RESTORE, {W - 93, 5, 25, 25}, P::kShown, false},
        {IDC_SWAP, {W - 300, 5, 161, 24}, P::kUnchanged, false},
        {IDC_OPEN, {W - 51, H - 43, 19, 17}, P::kHidden, false},
        {IDC_NEXT, {W - 112, H - 43, 31, 17}, P::kUnchanged, false},
        {IDC_FORWARD, {W - 163, H - 43, 25, 16}, P::kUnchanged, false},
        {IDC_PLAY, {W - 204, H - 43, 15, 17}, P::kPlayPause, false},
        {IDC_PAUSE, {W - 204, H - 43, 15, 17}, P::kPlayPause, false},
        {IDC_BACK, {W - 265, H - 43, 25, 16}, P::kUnchanged, false},
        {IDC_PREV, {W - 316, H - 43, 31, 17}, P::kUnchanged, false},
        {IDC_STOP, {W - 367, H - 43, 15, 17}, P::kUnchanged, false},
        {IDC_SLIDER_SEEK, {55, H - 50, 390, 14}, P::kUnchanged, true},
        {IDC_SLIDER_BRIGHTNESS, {W - 165, H - 80, 81, 14}, P::kUnchanged, false},
        {IDC_BRIGHTNESS_ICON, {W - 199, H - 85, 24, 25}, P::kUnchanged, false},
        {IDC_SLIDER_VOLUME, {W - 298, H - 80, 81, 14}, P::kUnchanged, true},
        {IDC_MUTE, {W - 337, H - 85, 27, 22}, P::kUnchanged, false},
        {IDC_ELAPSED, {55, H - 25, 60, 12}, P::kUnchanged, false},
        {IDC_TOTAL, {370, H - 25, 60, 12}, P::kUnchanged, false},
        {IDC_SPEED, {470, H - 25, 60, 12}, P::kUnchanged, false},
    };
    // Hidden without a move, so they keep the rectangles they had. The normal list shows them
    // again, except select-all, which it hides too.
    for (int id : {IDC_LIST, IDC_SETTINGS, IDC_CAPTURE, IDC_ZOOM, IDC_REAR_CHOICE, IDC_MAP_CHOICE, IDC_MAP_ENLARGE, IDC_FULLSCREEN,
                   IDC_DRIVING, IDC_EVENT, IDC_PARKING, IDC_USER, IDC_ALL, IDC_REAR_MIRROR, IDC_DOWNLOAD, IDC_SELECT_ALL})
        v.push_back({id, {}, P::kHidden, false});
    return v;
}

}  // namespace

std::vector<ControlPlacement> LayoutPlacements(WindowLayout layout, QSize client)
{
    switch (layout) {
    case WindowLayout::Normal:
        return NormalPlacements();
    case WindowLayout::FullScreen:
        return FullScreenPlacements(client);
    }
    // Reached only by a value outside the enum. Without a default label the compiler can warn when
    // a new layout has no case.
    return {};
}
