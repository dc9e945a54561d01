#pragma once
// Headless play: blackbox-viewer --card DIR --play NAME --headless [--trip] [--seek SECONDS]
// [--pause-at SECONDS] [--save-frames DIR] [--speed X] plays one recording of the card in real time through
// the playback engine, the card parser, the renderer (into off-screen panes of 640 x 360 and
// 320 x 180) and the sound output (the sound device, or the null device with
// BLACKBOX_AUDIO=null), and at the end of the recording prints one line:
//   shown_front=N shown_rear=N audio_bytes=N media_ms=N wall_ms=N av_offset_mean_ms=X
//   av_offset_max_ms=Y speed=X pace=P
// audio_bytes: the recorded sound's bytes the sound device played (at a tempo other than 1 it
// plays fewer or more of its own); media_ms: the position play reached; wall_ms: from
// the open to the end notice. The A/V offset is taken at each shown front picture: the media
// time of the sound the device is playing then minus the picture's media time (positive: the
// sound is ahead); max is the value of largest magnitude. A second line on standard error gives
// the offset's range and the sound read from the recording.
// --seek S seeks to S seconds right after the open (the engine shows nothing before the frame
// at S) and standard error gets "play: seek_frame=N first_front_frame=N first_front_ms=X
// first_rear_ms=Y": the frame at S, that of the first front picture shown, and the time from
// the open to the first front and rear pictures painted into the panes (-1: none); --pause-at S
// pauses for one second when the
// play position reaches S seconds; --save-frames DIR writes every 30th shown front picture (as
// the front pane shows it) as DIR/front_NNNNNN.jpg.
// --speed X (1/8 to 8) plays at X times the recorded pace (sound only from 1/2 to 2, at that
// tempo); pace is the media time the front pictures went through per wall time, from the first
// shown to the last.
// --trip plays the trip NAME belongs to (media/Trips.h: the driving recordings around it that
// follow each other without a pause), its members in order as one run through the trip source
// (media/CTripParser.h: a second card parser on a handle of its own opens the next member
// ahead). Standard output then gets one line per boundary before the summary:
//   boundary=N member=NAME picture_gap_ms=X sound_gap_ms=Y av_min_ms=A av_max_ms=B
// (the longest wall time between consecutive front pictures from a second before the member's
// first picture to three seconds after it; how much the device's played sound fell behind the
// wall clock over that span; the A/V offset's range over the pictures of the three seconds from
// the member's first), and the summary counts the whole trip (shown_front every member's
// pictures) and adds members=, boundaries= and the worst of the boundary figures. A member not
// played whole is named with its reason on standard error, and the exit is 1.
// Standard error also gets the process's CPU time and peak memory (getrusage).
// The engine's diagnostic lines are kept off standard output unless BBV_DIAGNOSTICS is set.
// BBV_AV_TRACE=FILE writes one line per shown front picture: wall ms since the open, picture
// media ms, sound media ms; standard error then also gets the offset measured on the content
// of a demo recording: each whole-second picture (white border) against the nearest beep the
// device played (flash_beep_*, positive: the beep started first).
//
// Threads: runs on the calling thread, which waits for the engine's end notice; the engine's
// playback thread runs the observing decoder wrapper.
#include <string>
#include <vector>

// A recording that cannot be played at all prints no summary line, only the reason on standard
// error; one whose reading stopped on a failure or passed over a frame gets its summary line and
// the reason. Both exit 1.
//
// args: the program's arguments without the program name. Returns 0 after a recording played
// whole, 1 on a failure (no card, unknown or unreadable recording, reading stopped early),
// 2 on a usage error.
int RunHeadlessPlay(const std::vector<std::string>& args);
