#pragma once
// The skin's bitmaps, by resource id. Each is drawn from an SVG file of resources/skin/ and
// rendered at the device pixel ratio asked for, so it stays crisp on high-density screens:
// the returned image has size() == SkinBitmapSize(id) * dpr and devicePixelRatio() == dpr, so
// QPainter draws it at its logical size.
//
// Transparency is a key colour, not alpha (the controls draw through masks made from the key):
// - buttons and check boxes: pure black (#000000) marks the pixels that are not drawn; the art
//   never uses pure black for a visible pixel. Soft edges are blended over the control row's
//   panel colour, so they meet the background cleanly.
// - slider channels and thumb: the key is the colour of pixel (0, 0) (magenta here).
// - background 421 and icon 143: opaque, no key.
// The words on the art (kind and view buttons, choice boxes, Download, the background's
// captions) are in the skin's language: Korean for a Korean language id, else English.
// Any thread may call these (Qt's SVG renderer and QImage are reentrant); results are cached.
#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

// Background and icon.
constexpr int IDB_BACKGROUND = 421;  // 975 x 635
constexpr int IDI_APP = 143;         // 64 x 64, with alpha
// Transport row (normal, pressed).
constexpr int IDB_PLAY = 469, IDB_PLAY_DOWN = 470;
constexpr int IDB_PAUSE = 511;
constexpr int IDB_OPEN = 466, IDB_OPEN_DOWN = 467;
constexpr int IDB_STOP = 489, IDB_STOP_DOWN = 490;
constexpr int IDB_PREV = 472, IDB_PREV_DOWN = 473;
constexpr int IDB_BACK = 478, IDB_BACK_DOWN = 479;
constexpr int IDB_FORWARD = 481, IDB_FORWARD_DOWN = 482;
constexpr int IDB_NEXT = 460, IDB_NEXT_DOWN = 461;
// Kind buttons.
constexpr int IDB_DRIVING = 463, IDB_DRIVING_DOWN = 464;
constexpr int IDB_EVENT = 437, IDB_EVENT_DOWN = 438;
constexpr int IDB_PARKING = 457, IDB_PARKING_DOWN = 458;
constexpr int IDB_USER = 445, IDB_USER_DOWN = 446;
constexpr int IDB_ALL = 417, IDB_ALL_DOWN = 418;
constexpr int IDB_DOWNLOAD = 505, IDB_DOWNLOAD_DOWN = 506;
// View buttons (normal, pressed, disabled).
constexpr int IDB_SWAP = 431, IDB_SWAP_DOWN = 432, IDB_SWAP_DISABLED = 433;
constexpr int IDB_MAP_ENLARGE = 428, IDB_MAP_ENLARGE_DOWN = 429, IDB_MAP_ENLARGE_DISABLED = 430;
// Window and tool buttons.
constexpr int IDB_FULLSCREEN = 440, IDB_FULLSCREEN_DOWN = 441;
constexpr int IDB_MINIMIZE = 451, IDB_MINIMIZE_DOWN = 452;
constexpr int IDB_CLOSE = 434, IDB_CLOSE_DOWN = 435;
constexpr int IDB_RESTORE = 502, IDB_RESTORE_DOWN = 503;
constexpr int IDB_SETTINGS = 484, IDB_SETTINGS_DOWN = 485;
constexpr int IDB_ZOOM = 496, IDB_ZOOM_DOWN = 497;
constexpr int IDB_CAPTURE = 425, IDB_CAPTURE_DOWN = 426;
constexpr int IDB_BRIGHTNESS_ICON = 424;
// Check boxes (normal, checked, disabled).
constexpr int IDB_CHK_MAP = 448, IDB_CHK_MAP_ON = 449, IDB_CHK_MAP_DISABLED = 450;
constexpr int IDB_CHK_REAR = 475, IDB_CHK_REAR_ON = 476, IDB_CHK_REAR_DISABLED = 477;
constexpr int IDB_CHK_FRONT = 486, IDB_CHK_FRONT_ON = 487, IDB_CHK_FRONT_DISABLED = 488;
constexpr int IDB_CHK_MIRROR = 454, IDB_CHK_MIRROR_ON = 455;
constexpr int IDB_CHK_MUTE = 495, IDB_CHK_MUTE_ON = 494;
// Sliders.
constexpr int IDB_SEEK_CHANNEL = 443, IDB_SEEK_CHANNEL_ACTIVE = 444;    // 390 x 14
constexpr int IDB_LEVEL_CHANNEL = 422, IDB_LEVEL_CHANNEL_ACTIVE = 423;  // 81 x 14
constexpr int IDB_THUMB = 420;                                          // 14 x 14

// True when the skin has a bitmap with this id.
bool HasSkinBitmap(int id);
// Logical size of the bitmap (empty for an unknown id).
QSize SkinBitmapSize(int id);
// The bitmap at its own logical size, rendered for dpr (> 0). Null image for an unknown id.
QImage LoadSkinBitmap(int id, qreal dpr = 1.0);
// The bitmap drawn at another logical size (the key-colour rules above still hold).
QImage LoadSkinBitmap(int id, QSize size, qreal dpr);
// Every id of the skin, ascending.
std::vector<int> SkinBitmapIds();

// The language of the skin's words from now on (a language id as GetUserDefaultLangID gives:
// primary language 0x12 is Korean); bitmaps loaded before keep theirs.
void SetSkinLanguage(uint16_t langId);
bool SkinIsKorean();
