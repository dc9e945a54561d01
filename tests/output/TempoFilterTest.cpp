// The sound output's tempo filter and the output at a tempo: the sound takes 1/tempo of its
// time with its pitch kept, the filter's last window comes out at the end, and the output
// counts what it played in recorded bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "output/CTempoFilter.h"
#include "output/CWaveBox.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

// Sixteen-bit mono tone of the given frequency.
std::vector<uint8_t> Tone(double hz, int samples)
{
    std::vector<uint8_t> pcm(static_cast<size_t>(samples) * 2);
    for (int i = 0; i < samples; ++i) {
        const int16_t v = static_cast<int16_t>(std::lround(8000 * std::sin(2 * kPi * hz * i / kRate)));
        std::memcpy(&pcm[static_cast<size_t>(i) * 2], &v, 2);
    }
    return pcm;
}

// Frequency from the rising zero crossings of the middle of the sound (the ends are the
// filter's fades).
double Frequency(const std::vector<uint8_t>& pcm)
{
    const size_t n = pcm.size() / 2;
    auto at = [&](size_t i) {
        int16_t v;
        std::memcpy(&v, &pcm[i * 2], 2);
        return v;
    };
    int crossings = 0;
    const size_t from = n / 4, to = n * 3 / 4;
    for (size_t i = from + 1; i < to; ++i)
        if (at(i - 1) < 0 && at(i) >= 0)
            ++crossings;
    return crossings * double(kRate) / double(to - from);
}

struct TempoCase {
    double tempo;
};

class TempoFilterTest : public ::testing::TestWithParam<TempoCase> {};

TEST_P(TempoFilterTest, KeepsThePitchAndTakesTheTimeOverTheTempo)
{
    const double tempo = GetParam().tempo;
    const std::vector<uint8_t> in = Tone(440, kRate * 2);  // 2 s in packets of 3840 bytes
    CTempoFilter filter;
    ASSERT_TRUE(filter.Configure(16, kRate, tempo)) << filter.Error();
    std::vector<uint8_t> out;
    for (size_t at = 0; at < in.size(); at += 3840)
        ASSERT_TRUE(filter.Process(in.data() + at, static_cast<int>(std::min<size_t>(3840, in.size() - at)), out));
    ASSERT_TRUE(filter.Flush(out));
    EXPECT_FALSE(filter.IsConfigured());
    EXPECT_NEAR(double(out.size()), in.size() / tempo, in.size() / tempo * 0.02);
    EXPECT_NEAR(Frequency(out), 440, 440 * 0.03) << "the pitch is kept";
}

INSTANTIATE_TEST_SUITE_P(Tempos, TempoFilterTest, ::testing::Values(TempoCase{0.5}, TempoCase{1.5}, TempoCase{2.0}),
                         [](const auto& info) { return "x" + std::to_string(int(info.param.tempo * 10)); });

TEST(TempoFilter, TakesOnlyTheTemposAndFormatsItCan)
{
    CTempoFilter filter;
    EXPECT_FALSE(filter.Configure(16, kRate, 4.0));
    EXPECT_FALSE(filter.Configure(16, kRate, 0.25));
    EXPECT_FALSE(filter.Configure(24, kRate, 1.5));
    EXPECT_FALSE(filter.Error().empty());
    EXPECT_TRUE(filter.Configure(8, kRate, 1.5)) << filter.Error();
}

TEST(WaveBoxTempo, PlaysFasterAndCountsTheRecordedBytesPlayed)
{
    CWaveBox box;
    ASSERT_TRUE(box.Open(16, kRate));
    box.SetTempo(1.5);
    const std::vector<uint8_t> in = Tone(440, 3840 / 2 * 5);  // five packets, 1.2 s recorded
    for (size_t at = 0; at < in.size(); at += 3840)
        box.Play(in.data() + at, 3840);
    box.Play(nullptr, 0);  // the end: the filter's last window is played out
    ASSERT_TRUE(WaitUntil([&] { return box.FreeBuffers() == 2; }, std::chrono::seconds(10)));
    ASSERT_TRUE(WaitUntil([&] { return box.PlayedBytes() >= in.size() / 1.5 * 0.98; }, std::chrono::seconds(10)));
    EXPECT_NEAR(double(box.PlayedBytes()), in.size() / 1.5, in.size() / 1.5 * 0.02) << "device bytes";
    EXPECT_NEAR(double(box.MediaPlayedBytes()), double(in.size()), in.size() * 0.02) << "recorded bytes";
    EXPECT_EQ(box.TempoError(), "");
    box.Close();
}

}  // namespace
