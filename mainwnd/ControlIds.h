#pragma once
// The control ids of the main window: the one table that the window, its layouts
// (LayoutRects), its tooltips (WindowTexts) and the tests name its controls by. Pure data, any
// thread.

enum : int {
    IDC_MINIMIZE = 1000,
    IDC_CLOSE = 1001,
    IDC_SLIDER_SEEK = 1002,
    IDC_SLIDER_VOLUME = 1004,
    IDC_PREV = 1005,
    IDC_PLAY = 1006,
    IDC_STOP = 1007,
    IDC_NEXT = 1008,
    IDC_BACK = 1009,
    IDC_FORWARD = 1010,
    IDC_OPEN = 1012,
    IDC_LIST = 1013,
    IDC_ELAPSED = 1014,
    IDC_TOTAL = 1015,
    IDC_SETTINGS = 1016,
    IDC_CAPTURE = 1017,
    IDC_FULLSCREEN = 1018,
    IDC_MUTE = 1023,
    IDC_RESTORE = 1025,
    IDC_SWAP = 1097,
    IDC_MAP_CHOICE = 1099,
    IDC_REAR_CHOICE = 1100,
    IDC_MAP_ENLARGE = 1101,
    IDC_MAP = 1106,  // the map pane
    IDC_SLIDER_BRIGHTNESS = 1112,
    IDC_PAUSE = 1120,
    IDC_ZOOM = 1121,
    IDC_EVENT = 1150,
    IDC_PARKING = 1151,
    IDC_DRIVING = 1152,
    IDC_USER = 1153,
    IDC_ALL = 1154,
    IDC_REAR_MIRROR = 1236,
    IDC_BRIGHTNESS_ICON = 1237,
    IDC_FRONT_VIDEO = 1238,
    IDC_REAR_VIDEO = 1239,
    IDC_SPEED = 1240,
    IDC_RECORDING_PANEL = 1241,  // the info panel's text: what the open recording holds
    IDC_GRAPH = 1156,
    IDC_SELECT_ALL = 1136,
    IDC_DOWNLOAD = 1143,
};
