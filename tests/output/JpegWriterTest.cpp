// A snapshot is written under a temporary name and gets its own name only when whole: a write
// that fails leaves the file that was there before as it was (the user said to replace it, not
// to lose it) and no temporary file behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/CJpegWriter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes fail past `bytes` bytes of any one file (EFBIG, the signal ignored) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_old{};
    void (*m_signal)(int) = SIG_DFL;
};

TEST(JpegWriter, AFailedWriteKeepsWhatWasThereAndLeavesNoTemporaryFile)
{
    const fs::path dir = fs::temp_directory_path() / ("bbv-jpeg-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Noise, so that the JPEG is far larger than the limit below.
    const int w = 320, h = 180;
    std::vector<unsigned char> bgr(size_t(w) * h * 3);
    uint32_t x = 12345;
    for (auto& b : bgr) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(x >> 24);
    }
    const struct {
        const char* what;
        bool existing;  // a snapshot of that name is there already
        bool fails;     // the file system refuses the write part-way
    } cases[] = {
        {"new name, written whole", false, false},
        {"existing name, written whole", true, false},
        {"new name, write fails", false, true},
        {"existing name, write fails", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path path = dir / "Capture_front.jpg";
        const std::string before = "an earlier snapshot";
        if (c.existing)
            std::ofstream(path, std::ios::binary) << before;
        bool saved = false;
        {
            FileSizeLimit limit(c.fails ? 4096 : RLIM_INFINITY);
            saved = CJpegWriter::Save(path.c_str(), bgr.data(), w * 3, w, h);
        }
        EXPECT_EQ(saved, !c.fails);
        if (c.fails) {
            if (c.existing)
                EXPECT_EQ(ReadAll(path), before) << "the earlier snapshot is kept";
            else
                EXPECT_FALSE(fs::exists(path)) << "nothing under the final name";
        } else {
            const std::string now = ReadAll(path);
            ASSERT_GT(now.size(), 4096u);
            EXPECT_EQ(static_cast<unsigned char>(now[0]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(now[1]), 0xD8);
        }
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != path)
                left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left.front());
    }
    fs::remove_all(dir);
}

}  // namespace
