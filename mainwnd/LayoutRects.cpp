#include "mainwnd/LayoutRects.h"

namespace {

// Control ids (the window's own enumeration names them too; kept here so that the table reads
// as one piece).
enum : int {
    kMinimize = 1000, kClose = 1001, kSeek = 1002, kVolume = 1004, kPrev = 1005, kPlay = 1006,
    kStop = 1007, kNext = 1008, kBack = 1009, kForward = 1010, kOpen = 1012, kList = 1013,
    kElapsed = 1014, kTotal = 1015, kSettings = 1016, kCapture = 1017, kFullScreen = 1018,
    kMute = 1023, kRestore = 1025, kSwap = 1097, kMapChoice = 1099, kRearChoice = 1100,
    kMapEnlarge = 1101, kBrightness = 1112, kPause = 1120, kZoom = 1121, kSelectAll = 1136,
    kDownload = 1143, kEvent = 1150, kParking = 1151, kDriving = 1152, kUser = 1153, kAll = 1154,
    kGraph = 1156, kRearMirror = 1236, kBrightnessIcon = 1237, kFrontVideo = 1238,
    kRearVideo = 1239, kSpeed = 1240,
};

using P = ControlPlacement;

}  // namespace

QRect FullScreenVideoRect(QSize client)
{
    // Between the top row (its buttons end at y 30) and the control rows (the lowest 111
    // pixels), so the picture never covers a button.
    const QRect area(0, kFullScreenTopRow, client.width(), client.height() - kFullScreenTopRow - kFullScreenControlRows);
    if (area.width() >= 1920 && area.height() >= 1080)
        return QRect(area.x() + (area.width() - 1920) / 2, area.y() + (area.height() - 1080) / 2, 1920, 1080);
    return area;
}

std::vector<ControlPlacement> LayoutPlacements(int mode, QSize client)
{
    if (mode == 1) {
        std::vector<P> v = {
            {kGraph, {30, 520, 760, 104}, P::kShown, false},
            {kWindowSize, {0, 0, 1020, 730}, P::kUnchanged, false},
            {kZoom, {431, 471, 21, 21}, P::kShown, false},
            {kSettings, {546, 471, 21, 21}, P::kShown, false},
            {kRearMirror, {599, 470, 30, 23}, P::kShown, false},
            {kCapture, {484, 472, 30, 20}, P::kShown, false},
            {kFullScreen, {922, 5, 25, 25}, P::kShown, false},
            {kMinimize, {898, 5, 25, 25}, P::kUnchanged, false},
            {kClose, {946, 5, 25, 25}, P::kUnchanged, false},
            {kSwap, {326, 38, 161, 24}, P::kShown, false},
            {kMapEnlarge, {485, 38, 161, 24}, P::kShown, false},
            {kRearChoice, {650, 246, 161, 24}, P::kShown, false},
            {kMapChoice, {809, 246, 161, 24}, P::kShown, false},
        };
        const int kinds[] = {kDriving, kEvent, kParking, kUser, kAll};
        for (int i = 0; i < 5; ++i)
            v.push_back({kinds[i], {650 + 64 * i, 38, 65, 24}, P::kShown, false});
        const std::vector<P> rest = {
            {kDownload, {825, 218, 117, 20}, P::kShown, false},
            {kSelectAll, {650, 218, 117, 20}, P::kHidden, false},
            {kOpen, {28, 473, 19, 17}, P::kShown, false},
            {kStop, {87, 474, 15, 17}, P::kUnchanged, false},
            {kPrev, {137, 473, 31, 17}, P::kUnchanged, false},
            {kBack, {198, 473, 25, 16}, P::kUnchanged, false},
            {kPlay, {261, 473, 15, 17}, P::kPlayPause, false},
            {kPause, {261, 473, 15, 17}, P::kPlayPause, false},
            {kForward, {313, 473, 25, 16}, P::kUnchanged, false},
            {kNext, {368, 473, 31, 17}, P::kUnchanged, false},
            {kSeek, {92, 432, 410, 14}, P::kUnchanged, true},
            {kVolume, {715, 474, 81, 14}, P::kUnchanged, true},
            {kBrightness, {864, 474, 81, 14}, P::kUnchanged, true},
            {kBrightnessIcon, {832, 472, 24, 25}, P::kUnchanged, false},
            {kMute, {684, 472, 27, 22}, P::kUnchanged, false},
            {kElapsed, {25, 433, 56, 14}, P::kUnchanged, false},
            {kTotal, {495, 433, 56, 14}, P::kUnchanged, false},
            {kSpeed, {580, 433, 56, 14}, P::kUnchanged, false},
            {kRestore, {}, P::kHidden, false},
            {kList, {}, P::kShown, true},
        };
        v.insert(v.end(), rest.begin(), rest.end());
        return v;
    }

    const int W = client.width(), H = client.height();
    const QRect video = FullScreenVideoRect(client);
    std::vector<P> v = {
        {kGraph, {}, P::kHidden, false},
        {kFrontVideo, video, P::kUnchanged, false},
        {kRearVideo, video, P::kUnchanged, false},
        {kClose, {W - 45, 5, 25, 25}, P::kUnchanged, false},
        {kMinimize, {W - 69, 5, 25, 25}, P::kUnchanged, false},
        {kRestore, {W - 93, 5, 25, 25}, P::kShown, false},
        {kSwap, {W - 300, 5, 161, 24}, P::kUnchanged, false},
        {kOpen, {W - 51, H - 43, 19, 17}, P::kHidden, false},
        {kNext, {W - 112, H - 43, 31, 17}, P::kUnchanged, false},
        {kForward, {W - 163, H - 43, 25, 16}, P::kUnchanged, false},
        {kPlay, {W - 204, H - 43, 15, 17}, P::kPlayPause, false},
        {kPause, {W - 204, H - 43, 15, 17}, P::kPlayPause, false},
        {kBack, {W - 265, H - 43, 25, 16}, P::kUnchanged, false},
        {kPrev, {W - 316, H - 43, 31, 17}, P::kUnchanged, false},
        {kStop, {W - 367, H - 43, 15, 17}, P::kUnchanged, false},
        {kSeek, {55, H - 50, 390, 14}, P::kUnchanged, true},
        {kBrightness, {W - 165, H - 80, 81, 14}, P::kUnchanged, false},
        {kBrightnessIcon, {W - 199, H - 85, 24, 25}, P::kUnchanged, false},
        {kVolume, {W - 298, H - 80, 81, 14}, P::kUnchanged, true},
        {kMute, {W - 337, H - 85, 27, 22}, P::kUnchanged, false},
        {kElapsed, {55, H - 25, 60, 12}, P::kUnchanged, false},
        {kTotal, {370, H - 25, 60, 12}, P::kUnchanged, false},
        {kSpeed, {470, H - 25, 60, 12}, P::kUnchanged, false},
    };
    for (int id : {kList, kSettings, kCapture, kZoom, kRearChoice, kMapChoice, kMapEnlarge, kFullScreen,
                   kDriving, kEvent, kParking, kUser, kAll, kRearMirror, kDownload, kSelectAll})
        v.push_back({id, {}, P::kHidden, false});
    return v;
}
