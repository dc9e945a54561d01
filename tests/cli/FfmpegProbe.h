#pragma once
// What FFmpeg's own tools read in a file the viewer wrote: ffprobe's plain values and the MD5 of
// each packet of a stream as copied. Each run's output goes through files in `scratch`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/ProgramRun.h"
#include "tests/support/Shell.h"

// ffprobe's plain answer for a file (`what`: its options, e.g. -show_entries), one value per line.
inline std::vector<std::string> ProbeValues(const std::string& file, const std::vector<std::string>& what,
                                            const std::string& scratch)
{
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), what.begin(), what.end());
    argv.insert(argv.end(), {"-of", "csv=p=0", file});
    const CommandRun r = RunProgram(argv, scratch);
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    return Lines(r.out);
}

// The MD5 of each packet of a file's stream (`-map` form, "0:v:1"), in order.
inline std::vector<std::string> StreamPacketHashes(const std::string& file, const std::string& stream,
                                                   const std::string& scratch)
{
    const CommandRun r = RunProgram(
        {"ffmpeg", "-v", "error", "-i", file, "-map", stream, "-c", "copy", "-f", "framemd5", "-"}, scratch);
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    std::vector<std::string> hashes;
    for (const std::string& l : Lines(r.out))
        if (!l.empty() && l[0] != '#')
            hashes.push_back(l.substr(l.rfind(',') + 1));
    return hashes;
}
