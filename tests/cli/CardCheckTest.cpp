// The card check: a whole demo card reads ok; damaged recordings are named with the reason and
// make the exit code 1; a card that starts failing reads is reported partial.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CardLib.h"
#include "tests/cli/CommandCapture.h"
#include "tests/support/SmallCard.h"
#include "cli/CardCheck.h"
#include "demo/DemoCard.h"

namespace fs = std::filesystem;

namespace {

class CardCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new std::string(ScratchDir("bbv_cardcheck"));
        fs::create_directories(*s_dir);
        std::string error;
        ASSERT_TRUE(MakeDemoCard(*s_dir + "/card", true, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*s_dir);
        delete s_dir;
    }
    void TearDown() override { CardLib_SetReadHook(nullptr); }

    // A copy of the demo card to damage.
    std::string CopyCard(const std::string& tag)
    {
        const std::string to = *s_dir + "/" + tag;
        fs::remove_all(to);
        fs::copy(*s_dir + "/card", to, fs::copy_options::recursive);
        return to;
    }
    CommandRun Check(const std::vector<std::string>& args)
    {
        return RunCaptured(RunCheckCommand, args, *s_dir);
    }
    // The output line of one recording.
    static std::string LineOf(const std::string& out, const std::string& name)
    {
        const size_t at = out.find(name + "\t");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    }

    static std::string* s_dir;
};
std::string* CardCheckTest::s_dir = nullptr;

// The recordings of a card folder (all kinds), by name.
std::vector<std::string> Recordings(const std::string& card)
{
    std::vector<std::string> names;
    for (const char* kind : {"REC", "EVENT", "PARKING", "MANUAL"})
        for (const auto& e : fs::directory_iterator(card + "/" + kind))
            names.push_back(kind + std::string("/") + e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(CardCheckTest, AWholeCardIsOk)
{
    const CommandRun r = Check({"--card", *s_dir + "/card", "--check"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> files = Recordings(*s_dir + "/card");
    for (const std::string& f : files) {
        const std::string name = fs::path(f).filename().string();
        const std::string line = LineOf(r.out, name);
        EXPECT_NE(line.find("\tok\t"), std::string::npos) << line;
        EXPECT_NE(line.find(name.find("_D.") != std::string::npos ? "\t2 ch" : "\t1 ch"), std::string::npos) << line;
        EXPECT_NE(line.find(" s\t"), std::string::npos) << "a duration: " << line;
    }
    const std::string summary = std::to_string(files.size()) + " recordings checked: " + std::to_string(files.size()) +
                                " ok, 0 partial, 0 unreadable";
    EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;

    // One kind only.
    const CommandRun events = Check({"--card", *s_dir + "/card", "--check", "0"});
    EXPECT_EQ(events.status, 0);
    EXPECT_EQ(events.out.find("REC_"), std::string::npos) << events.out;
    EXPECT_NE(events.out.find("EVENT_"), std::string::npos) << events.out;
}

TEST_F(CardCheckTest, DamagedRecordingsAreNamedWithTheReason)
{
    const std::string card = CopyCard("damaged");
    const std::vector<std::string> files = Recordings(card);
    ASSERT_GE(files.size(), 3u);
    const std::string cut = card + "/" + files[0], notAvi = card + "/" + files[1];
    // Five front pictures in the middle whose chunk headers claim more bytes than the index
    // gives them: the index still promises every picture, the reader cannot trust those five.
    {
        std::fstream f(cut, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t at = bytes.size() / 3;
        for (int n = 0; n < 5; ++n) {
            at = bytes.find("00dc", at);
            ASSERT_NE(at, std::string::npos);
            f.seekp(std::streamoff(at + 4));
            f.write("\x00\x00\xF0\x7F", 4);
            at += 8;
        }
    }
    {
        std::fstream f(notAvi, std::ios::in | std::ios::out | std::ios::binary);
        f.write("XXXX", 4);  // no longer a RIFF file
    }
    // A stretch of the data list zeroed (a bad card region): the index intact, the chunks it
    // points at gone. Each must count as lost, not as an empty picture.
    ASSERT_GE(files.size(), 4u);
    const std::string zeroed = card + "/" + files[3];
    {
        const auto size = fs::file_size(zeroed);
        std::fstream f(zeroed, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(size / 3));
        const std::string zeros(size / 4, '\0');
        f.write(zeros.data(), std::streamsize(zeros.size()));
    }
    const CommandRun r = Check({"--card", card, "--check"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string cutLine = LineOf(r.out, fs::path(cut).filename().string());
    const std::string aviLine = LineOf(r.out, fs::path(notAvi).filename().string());
    EXPECT_NE(cutLine.find("\tpartial ("), std::string::npos) << cutLine;
    EXPECT_NE(aviLine.find("\tunreadable (not a recording"), std::string::npos) << aviLine;
    const std::string zeroedLine = LineOf(r.out, fs::path(zeroed).filename().string());
    EXPECT_NE(zeroedLine.find("\tpartial ("), std::string::npos) << zeroedLine;
    EXPECT_NE(zeroedLine.find(" front pictures readable)"), std::string::npos) << zeroedLine;
    EXPECT_NE(LineOf(r.out, fs::path(files[2]).filename().string()).find("\tok\t"), std::string::npos);
    EXPECT_NE(r.out.find(" ok, 2 partial, 1 unreadable"), std::string::npos) << r.out;
}

TEST_F(CardCheckTest, ReadsThatStartFailingMakeARecordingPartial)
{
    const std::string card = CopyCard("failing");
    const std::string victim = fs::path(Recordings(card)[0]).filename().string();
    static std::string s_victim;
    s_victim = victim;
    // Reads of that one file's pictures and sound start failing a third of the way in (its
    // headers and its index at the end still read, so the open promises every picture).
    CardLib_SetReadHook([](const char* path, uint64_t offset, size_t) {
        return !(std::string(path).find(s_victim) != std::string::npos && offset > 200000 && offset < 400000);
    });
    const CommandRun r = Check({"--card", card, "--check"});
    CardLib_SetReadHook(nullptr);
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string line = LineOf(r.out, victim);
    EXPECT_NE(line.find("\tpartial (read error after "), std::string::npos) << line;
}

TEST_F(CardCheckTest, BadArgumentsAndMissingCards)
{
    EXPECT_EQ(Check({"--check"}).status, 2);
    EXPECT_EQ(Check({"--card", *s_dir + "/card", "--check", "7"}).status, 2);
    const CommandRun none = Check({"--card", *s_dir + "/nowhere", "--check"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no card at"), std::string::npos) << none.err;
}
