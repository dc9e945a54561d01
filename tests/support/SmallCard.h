#pragma once
// A card folder for the play tests: the camera's kind folders and one small two-channel day
// recording (320x180 front, 160x90 rear, 30 fps, key frames every 24 frames, the A/V sync
// flash on every whole second) made by the demo generator.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/DemoCard.h"

// A fresh scratch folder under $TMPDIR (or /tmp) named for the test and the process.
inline std::string ScratchDir(const std::string& tag)
{
    const char* base = std::getenv("TMPDIR");
    const std::string dir = std::string(base && *base ? base : "/tmp") + "/" + tag + "_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    return dir;
}

// Writes the card under `card`; on success *path is the recording's path and the result its name,
// else the result is empty (the reason on stderr).
inline std::string MakeSmallCard(const std::string& card, int seconds, std::string* path)
{
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
        std::filesystem::create_directories(card + "/" + sub);
    DemoRecordingSpec spec;
    spec.kind = 1;
    spec.stamp = "20140301_120000";  // noon: a day scene
    spec.dual = true;
    spec.seconds = seconds;
    spec.frontWidth = 320;
    spec.frontHeight = 180;
    spec.rearWidth = 160;
    spec.rearHeight = 90;
    spec.syncFlash = true;  // the A/V trace sets the flashes against the beeps
    const std::string name = DemoRecordingFileName(spec);
    *path = card + "/REC/" + name;
    std::string error;
    if (!WriteDemoRecording(*path, spec, &error)) {
        std::fprintf(stderr, "demo recording: %s\n", error.c_str());
        return std::string();
    }
    return name;
}
