#pragma once
// Test cards: folders with the camera's layout and small synthetic recordings written with the
// project's own AVI writer. Video payloads look like H.264 byte streams (00 00 00 01 65 for a
// key frame every 24 front frames, aligned in both channels; 00 00 00 01 41 otherwise) and
// carry their channel and frame number so that tests can tell which frame came out.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/CAVIWriter.h"

namespace cardtest {

struct Packet {
    int slot;  // 0 front, 1 rear, 2 audio, 3 text
    std::vector<uint8_t> bytes;
};

struct RecordingShape {
    int frames = 72;  // front frames
    int fps = 30;
    bool dual = true;
    int frontWidth = 320, frontHeight = 240, rearWidth = 160, rearHeight = 120;
    int bigFrame = -1;       // front frame number made larger than 1 MiB (-1: none)
    int bigFrameBytes = 0;   // when > 0: the big frame's payload length, exactly
    int frontExtra = 0;      // bytes added to every front frame
    int gsensorEvery = 3;    // one 'M' line every n front frames
    int gpsEvery = 30;       // one 'G' line every n front frames
    bool gsensorSame = false;       // every 'M' line the same sample
    std::vector<std::string> gpsLines{};  // when not empty: the 'G' lines in order, then no more
};

inline std::vector<uint8_t> VideoPayload(int channel, int frame, size_t extra)
{
    const bool key = frame % 24 == 0;
    std::vector<uint8_t> p = {0, 0, 0, 1, static_cast<uint8_t>(key ? 0x65 : 0x41)};
    p.push_back(static_cast<uint8_t>(channel));
    for (int i = 0; i < 4; ++i)
        p.push_back(static_cast<uint8_t>(frame >> (8 * i)));
    // Odd and even lengths alternate so that pad bytes are exercised.
    const size_t n = 20 + static_cast<size_t>(frame % 7) + extra;
    for (size_t i = 0; i < n; ++i)
        p.push_back(static_cast<uint8_t>((frame * 31 + i) & 0x7F) | 0x02);
    return p;
}

// Frame number carried by a video payload of VideoPayload; -1 when it is not one.
inline int FrameNumber(const uint8_t* p, int size)
{
    if (size < 10)
        return -1;
    return p[6] | p[7] << 8 | p[8] << 16 | p[9] << 24;
}
inline int Channel(const uint8_t* p, int size) { return size < 10 ? -1 : p[5]; }

// The packets of a recording, in file order.
inline std::vector<Packet> MakePackets(const RecordingShape& s)
{
    std::vector<Packet> out;
    for (int f = 0; f < s.frames; ++f) {
        const size_t extra = (f == s.bigFrame ? (1u << 20) + 100 : 0) + static_cast<size_t>(s.frontExtra);
        out.push_back({0, VideoPayload(0, f, extra)});
        if (f == s.bigFrame && s.bigFrameBytes > 0)
            out.back().bytes.resize(static_cast<size_t>(s.bigFrameBytes), 0x5A);
        if (s.dual)
            out.push_back({1, VideoPayload(1, f, 0)});
        if (f % 3 == 0) {
            std::vector<uint8_t> pcm(1600 + static_cast<size_t>(f % 2));
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<uint8_t>(i * 7 + f);
            out.push_back({2, pcm});
        }
        // No byte of a sample is 0: the line would end there.
        if (s.gsensorEvery > 0 && f % s.gsensorEvery == 0)
            out.push_back({3, {'M', 0x80, static_cast<uint8_t>(s.gsensorSame ? 0x70 : f % 255 + 1), 0x7F, 0}});
        if (s.gpsEvery > 0 && f % s.gpsEvery == 1) {
            const size_t k = static_cast<size_t>(f / s.gpsEvery);
            const std::string g = s.gpsLines.empty()
                                      ? "GPGPRMC,120000.00,A,3733.1234,N,12658.5678,E,10.5,90.0,010314,,,A*53"
                                      : k < s.gpsLines.size() ? s.gpsLines[k] : std::string();
            if (!g.empty())
                out.push_back({3, std::vector<uint8_t>(g.begin(), g.end())});
        }
    }
    return out;
}

inline bool WriteRecording(const std::string& path, const RecordingShape& s)
{
    CAVIWriter w;
    w.SetDualChannel(s.dual);
    w.SetVideoSize(0, s.frontWidth, s.frontHeight);
    w.SetVideoSize(1, s.dual ? s.rearWidth : 0, s.dual ? s.rearHeight : 0);
    w.SetFps(0, s.fps);
    w.SetFps(1, s.dual ? s.fps : 0);
    w.SetSampleRate(8000);
    if (!w.Open(path.c_str()))
        return false;
    for (const Packet& p : MakePackets(s))
        w.AddData(p.bytes.data(), static_cast<int>(p.bytes.size()), p.slot);
    return w.Close() > 0;
}

inline std::string TempDir(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    // A parameterised test's name holds '/': one folder per test, so that RemoveTree takes it all.
    std::string leaf = name;
    std::replace(leaf.begin(), leaf.end(), '/', '_');
    std::string dir = std::string(base && *base ? base : "/tmp") + "/bbv_card_" + std::to_string(getpid()) + "_" + leaf;
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        return std::string();
    return dir;
}

inline void RemoveTree(const std::string& dir)
{
    if (dir.find("/bbv_card_") == std::string::npos)
        return;
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
}

inline void MakeFolder(const std::string& dir) { ::mkdir(dir.c_str(), 0777); }

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace cardtest
