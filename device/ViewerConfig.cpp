#include "device/ViewerConfig.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Profile.h"

namespace {

constexpr int kMissing = -200;

int ReadValue(const char* key, const char* file)
{
    char text[10];
    GetPrivateProfileString("config", key, "-200", text, sizeof text, file);
    return std::atoi(text);
}

}  // namespace

ViewerConfigValues ReadViewerConfig(const char* file)
{
    if (FILE* f = std::fopen(file, "r"))
        std::fclose(f);
    else if (FILE* created = std::fopen(file, "w"))
        std::fclose(created);
    std::printf("InitConfig\n");
    ViewerConfigValues v;
    const int brightness = ReadValue("brightness", file);
    std::printf("Brightness => %d\n", brightness);
    v.brightness = brightness == kMissing ? kDefaultBrightness : brightness;
    const int volume = ReadValue("volume", file);
    std::printf("Volume => %d\n", volume);
    v.volume = volume == kMissing ? kDefaultVolume : volume;
    return v;
}

bool WriteViewerConfig(int brightness, int volume, const char* file)
{
    std::printf("SaveConfig\n");
    char text[16];
    std::snprintf(text, sizeof text, "%d", brightness);
    bool ok = WritePrivateProfileString("config", "brightness", text, file);
    std::printf("Brightness => %d\n", brightness);
    std::snprintf(text, sizeof text, "%d", volume);
    ok = WritePrivateProfileString("config", "volume", text, file) && ok;
    std::printf("Volume => %d\n", volume);
    return ok;
}
