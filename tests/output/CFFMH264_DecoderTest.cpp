/*
 * Drives CFFMH264_Decoder with whole H.264 units and checks what it returns, the sizes and scaling
 * state it reports and the pixels it converts. Units come from the fixture's Solid and Encode or
 * from EncodeSolidInFormat; DecodeUnit passes in one at a time, Convert turns the last decoded
 * picture into 3-byte pixels, and AllNear and WrittenOutside judge the buffer. A decoder has to be
 * opened before it accepts anything, and a stream has to start at its IDR picture, because the
 * later units refer back to it. The conversion context is made by the first successful conversion,
 * so tests that read the colour adjustment decode and convert first.
 */
#include "output/CFFMH264_Decoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "tests/output/H264Fixture.h"

using namespace fixture;

namespace {

// Corrupt input makes libavcodec log; keep the test output readable.
struct QuietLog : ::testing::Environment {
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
};
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
const auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietLog);

bool DecodeUnit(CFFMH264_Decoder& d, const std::vector<uint8_t>& unit)
{
    return d.Decode(unit.data(), static_cast<int>(unit.size()));
}

// Converts the last picture into a padded buffer; returns rows written.
struct Converted {
    std::vector<uint8_t> buf;
    // rows holds what ConvertTo returned: the destination height on success, 0 when there was no
    // picture to convert.
    int stride = 0, width = 0, height = 0, rows = 0;
    // The view is built on the address of buf's bytes, so the Converted has to outlive it. Calling
    // view() on a temporary works within one full expression, as the AllNear checks do.
    View view() const { return View{buf.data(), stride, width, height}; }
};

// Row padding of `pad` bytes, and 64 guard bytes behind the last row.
Converted Convert(CFFMH264_Decoder& d, int w, int h, uint8_t fill = 0xAB, int pad = 16)
{
    Converted c;
    c.width = w;
    c.height = h;
    c.stride = w * 3 + pad;
    // A 64x48 picture with pad 16 has a stride of 64 * 3 + 16 = 208, which makes 208 * 48 + 64 =
    // 10048 bytes. The fill value marks the bytes that have not been written.
    c.buf.assign(static_cast<size_t>(c.stride) * h + 64, fill);
    c.rows = d.ConvertTo(c.buf.data(), c.stride, w, h);
    return c;
}

// Bytes outside the picture's rows that the conversion wrote.
int WrittenOutside(const Converted& c, uint8_t fill = 0xAB)
{
    int n = 0;
    for (size_t k = 0; k < c.buf.size(); ++k) {
        // Guard bytes fall out as rows at or below the height: in the 10048-byte example k = 9984
        // gives y = 48. A stray write that happens to equal the fill value is not counted.
        const size_t y = k / c.stride, x = k % c.stride;
        if ((y >= static_cast<size_t>(c.height) || x >= static_cast<size_t>(c.width) * 3) &&
            c.buf[k] != fill)
            ++n;
    }
    return n;
}

// One solid-colour IDR picture in a pixel format that the project's encoder does not make
// (libx264 through libavcodec, parameter sets in-band).
std::vector<uint8_t> EncodeSolidInFormat(int w, int h, AVPixelFormat format, Bgr colour)
{
    // Stays empty when no packet comes out, so the caller has to check for that before decoding.
    std::vector<uint8_t> unit;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        ADD_FAILURE() << "no libx264";
        return unit;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = format;
    ctx->time_base = AVRational{1, 30};
    // One picture per group makes the picture an IDR. No global-header flag is set on the context,
    // and that keeps SPS and PPS inside the packet.
    ctx->gop_size = 1;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    if (avcodec_open2(ctx, codec, nullptr) >= 0) {
        frame->format = format;
        frame->width = w;
        frame->height = h;
        av_frame_get_buffer(frame, 32);
        const YuvColor c = ToYuv(colour);
        const uint8_t values[3] = {c.y, c.u, c.v};
        for (int plane = 0; plane < 3; ++plane) {
            // 4:2:0 chroma planes have half the rows, 24 for a height of 48, while 4:4:4 planes
            // have all 48. Filling the full linesize covers the row padding too, so the chroma
            // width need not be worked out.
            const int rows = plane == 0 || format == AV_PIX_FMT_YUV444P ? h : h / 2;
            for (int y = 0; y < rows; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], values[plane],
                            static_cast<size_t>(frame->linesize[plane]));
        }
        frame->pts = 0;
        avcodec_send_frame(ctx, frame);
        // The null frame flushes the encoder. Without it libx264 may hold the single picture back
        // and the receive loop would end with no packet.
        avcodec_send_frame(ctx, nullptr);
        while (avcodec_receive_packet(ctx, pkt) >= 0) {
            // The bytes are copied before the unref below, which releases the packet's data.
            if (unit.empty())
                unit.assign(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    } else {
        ADD_FAILURE() << "libx264 refused the format";
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return unit;
}

// GetPictureSize must write zeros while no picture exists, both before and after Open, and
// GetLastPictureSize must return false. The outputs start at -1 so that a call which leaves them
// untouched fails the check.
TEST(CFFMH264_DecoderSize, ZeroBeforeOpenAndBeforeFirstPicture)
{
    CFFMH264_Decoder d;
    int w = -1, h = -1;
    d.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    ASSERT_TRUE(d.Open());
    w = h = -1;
    d.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(d.GetLastPictureSize(&w, &h));

    Stream s = Solid(96, 64, 2, kGrey);
    // Only the first of the two units is sent, so the picture has to come out of the very call
    // that took its packet, with no delay of one picture.
    ASSERT_TRUE(DecodeUnit(d, s.units[0]));
    d.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    EXPECT_TRUE(d.GetLastPictureSize(&w, &h));
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
}

TEST(CFFMH264_DecoderLifecycle, CloseIsIdempotentAndStopsDecoding)
{
    Stream s = Solid(64, 48, 1, kGrey);
    CFFMH264_Decoder d;
    EXPECT_FALSE(DecodeUnit(d, s.units[0]));  // not open
    ASSERT_TRUE(d.Open());
    EXPECT_TRUE(DecodeUnit(d, s.units[0]));
    d.Close();
    d.Close();
    EXPECT_FALSE(DecodeUnit(d, s.units[0]));
    // Close also drops the last picture and its size: a conversion yields 0 rows and the size
    // reads 0x0 again.
    EXPECT_EQ(Convert(d, 64, 48).rows, 0);
    int w = -1, h = -1;
    d.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Opening again gives a working decoder.
    ASSERT_TRUE(d.Open());
    EXPECT_TRUE(DecodeUnit(d, s.units[0]));
}

// The format is 16.16 fixed point. 0.3 * 65536 = 19660.8 becomes 19660, and -0.3 becomes -19660
// where rounding down would give -19661. Values beyond the int range, such as 1e9, are clamped to
// INT_MAX or INT_MIN.
TEST(CFFMH264_DecoderFixedPoint, TruncatesTowardZero)
{
    struct Case {
        float value;
        int fixed;
    } cases[] = {
        {0.3f, 19660}, {2.0f, 131072}, {0.0f, 0},      {1.0f, 65536},     {-0.3f, -19660},
        {-0.5f, -32768}, {0.01f, 655}, {1.5f, 98304}, {1e9f, INT_MAX},   {-1e9f, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFFMH264_Decoder::ToFixed16(c.value), c.fixed) << c.value;
}

TEST(CFFMH264_DecoderConvert, BeforeAnyPictureWritesNothing)
{
    CFFMH264_Decoder d;
    EXPECT_EQ(Convert(d, 32, 16).rows, 0);
    ASSERT_TRUE(d.Open());
    Converted c = Convert(d, 32, 16, 0x5A);
    EXPECT_EQ(c.rows, 0);
    EXPECT_TRUE(std::all_of(c.buf.begin(), c.buf.end(), [](uint8_t b) { return b == 0x5A; }));
    // A conversion that has no picture must return before it makes a context.
    EXPECT_FALSE(d.HasConversionContext());
}

TEST(CFFMH264_DecoderConvert, SolidColoursAtAnySize)
{
    struct Case {
        Bgr colour;
        int dstW, dstH;
    } cases[] = {
        {kRed, 64, 48},   {kGreen, 64, 48},  {kBlue, 64, 48},   {kGrey, 64, 48},
        {kWhite, 32, 24}, {kOrange, 100, 30}, {kBlack, 128, 96}, {kRed, 7, 5},
        {kGrey, 650, 4},  {kBlue, 102, 3},    {kGreen, 94, 6},   {kWhite, 1, 1},
    };
    for (const Case& c : cases) {
        // With pad 16 the stride leaves a gap behind each row, so an overrun of any row shows.
        // With pad 0 the rows touch and only the 64 guard bytes can show one, behind the last row.
        for (int pad : {16, 0}) {
            SCOPED_TRACE(Str(c.colour) + " at " + std::to_string(c.dstW) + "x" +
                         std::to_string(c.dstH) + " pad " + std::to_string(pad));
            Stream s = Solid(64, 48, 1, c.colour);
            CFFMH264_Decoder d;
            ASSERT_TRUE(d.Open());
            ASSERT_TRUE(DecodeUnit(d, s.units[0]));
            Converted out = Convert(d, c.dstW, c.dstH, 0xAB, pad);
            EXPECT_EQ(out.rows, c.dstH);
            // The tolerance of 10 absorbs the loss from coding and from the conversion between YUV
            // and BGR.
            EXPECT_TRUE(AllNear(out.view(), c.colour, 10));
            // Nothing is written behind a row or behind the last row.
            EXPECT_EQ(WrittenOutside(out), 0);
        }
    }
}

TEST(CFFMH264_DecoderConvert, KeepsOnlyTheNewestPicture)
{
    const Bgr colours[] = {kRed, kGreen, kBlue, kWhite, kOrange};
    // Each picture fills the whole frame with another colour, so converting an older picture by
    // mistake gives a clearly wrong result.
    Stream s = Encode(64, 48, 5, [&](YuvPicture& p, int i) { p.FillRect(0, 0, 64, 48, ToYuv(colours[i])); });
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(DecodeUnit(d, s.units[i])) << i;
        EXPECT_TRUE(AllNear(Convert(d, 64, 48).view(), colours[i], 12)) << i;
    }
    // A rejected packet leaves the last picture in place.
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(d.Decode(junk, sizeof junk));
    EXPECT_TRUE(AllNear(Convert(d, 32, 24).view(), colours[4], 12));
}

TEST(CFFMH264_DecoderConvert, ContextReusedForSameSizeAndRenewedForNewSize)
{
    Stream s = Solid(64, 48, 1, kGrey);
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    // Before the first conversion the setters only store the values.
    d.SetBrightness(0.3f);
    d.SetContrast(2.0f);
    EXPECT_FALSE(d.HasConversionContext());
    EXPECT_FLOAT_EQ(d.GetBrightness(), 0.3f);
    EXPECT_FLOAT_EQ(d.GetContrast(), 2.0f);
    ASSERT_TRUE(DecodeUnit(d, s.units[0]));

    struct Step {
        int w, h;
        // Running total, not a count for this step. Going back to 64x48 in the last step raises it
        // to 3, since just the latest context is kept and earlier sizes are not remembered.
        int contextsMade;
    } steps[] = {{64, 48, 1}, {64, 48, 1}, {32, 24, 2}, {32, 24, 2}, {64, 48, 3}};
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.w) + "x" + std::to_string(st.h));
        EXPECT_EQ(Convert(d, st.w, st.h).rows, st.h);
        EXPECT_EQ(d.ConversionContextsMade(), st.contextsMade);
        // Every context carries the stored adjustment from the moment it is made.
        int b = 0, c = 0, sat = 0;
        ASSERT_TRUE(d.GetColorAdjustment(&b, &c, &sat));
        // 0.3 and 2.0 in 16.16 form. Saturation has no setter call in this test and stays at 1.0,
        // which is 65536.
        EXPECT_EQ(b, 19660);
        EXPECT_EQ(c, 131072);
        EXPECT_EQ(sat, 65536);
    }
    // Setters apply to the present context at once.
    d.SetBrightness(-0.5f);
    d.SetContrast(1.0f);
    int b = 0, c = 0, sat = 0;
    ASSERT_TRUE(d.GetColorAdjustment(&b, &c, &sat));
    EXPECT_EQ(b, -32768);
    EXPECT_EQ(c, 65536);
    // The count is still 3: the setters changed the present context in place and did not make
    // another.
    EXPECT_EQ(d.ConversionContextsMade(), 3);
}

TEST(CFFMH264_DecoderConvert, NeutralAdjustmentByDefault)
{
    Stream s = Solid(64, 48, 1, kGrey);
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    ASSERT_TRUE(DecodeUnit(d, s.units[0]));
    Convert(d, 64, 48);
    int b = -1, c = -1, sat = -1;
    ASSERT_TRUE(d.GetColorAdjustment(&b, &c, &sat));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 65536);
    EXPECT_EQ(sat, 65536);
}

TEST(CFFMH264_DecoderConvert, BrightnessAndContrastChangeThePicture)
{
    const Bgr dark{60, 60, 60};
    Stream s = Solid(64, 48, 1, dark);
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    ASSERT_TRUE(DecodeUnit(d, s.units[0]));
    // The reference is measured through the same decoder before any setter call, so coding loss
    // affects both sides of the comparison alike. One pixel is enough because the picture is a
    // single colour.
    const int neutral = Luma(Convert(d, 64, 48).view().At(30, 20));
    struct Case {
        float brightness, contrast;
        int sign;  // of the change against the neutral picture
    } cases[] = {{0.3f, 1.0f, +1}, {-0.3f, 1.0f, -1}, {0.0f, 0.5f, -1}, {0.0f, 2.0f, +1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.brightness) + "/" + std::to_string(c.contrast));
        // Both values are set for every case, otherwise the brightness or contrast of the case
        // before would carry over.
        d.SetBrightness(c.brightness);
        d.SetContrast(c.contrast);
        const int l = Luma(Convert(d, 64, 48).view().At(30, 20));
        // Contrast scales the distance from black.
        if (c.sign > 0)
            EXPECT_GT(l, neutral + 10);
        else
            EXPECT_LT(l, neutral - 10);
    }
}

TEST(CFFMH264_DecoderConvert, StreamOfAnotherSizeGetsANewContext)
{
    Stream a = Solid(64, 48, 2, kRed);
    Stream b = Solid(96, 32, 2, kBlue);
    Stream c = Solid(48, 96, 1, kGreen);
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    d.SetBrightness(0.1f);
    struct Leg {
        const Stream* s;
        Bgr colour;
        int contextsMade;
    } legs[] = {{&a, kRed, 1}, {&b, kBlue, 2}, {&c, kGreen, 3}, {&a, kRed, 4}};
    // The decoder is not reopened between legs. Each leg begins with an IDR unit that brings its
    // own parameter sets, and the new size takes effect from there.
    for (const Leg& leg : legs) {
        SCOPED_TRACE(std::to_string(leg.s->width) + "x" + std::to_string(leg.s->height));
        for (const auto& unit : leg.s->units)
            ASSERT_TRUE(DecodeUnit(d, unit));
        int w = 0, h = 0;
        ASSERT_TRUE(d.GetLastPictureSize(&w, &h));
        EXPECT_EQ(w, leg.s->width);
        EXPECT_EQ(h, leg.s->height);
        // Same destination size throughout: only the source changed.
        Converted out = Convert(d, 80, 40);
        EXPECT_EQ(out.rows, 40);
        EXPECT_EQ(d.ConversionContextsMade(), leg.contextsMade);
        int bright = 0;
        ASSERT_TRUE(d.GetColorAdjustment(&bright, nullptr, nullptr));
        // The new context must have picked up the stored brightness without another setter call.
        EXPECT_EQ(bright, CFFMH264_Decoder::ToFixed16(0.1f));
        // Brightness is made neutral for the colour check and then put back, so that the next
        // leg's new context again has a non-zero value to take over.
        d.SetBrightness(0.0f);
        EXPECT_TRUE(AllNear(Convert(d, 80, 40).view(), leg.colour, 12));
        d.SetBrightness(0.1f);
    }
}

TEST(CFFMH264_DecoderConvert, StreamOfAnotherPixelFormatGetsANewContext)
{
    // Same size throughout; only the chroma layout of the pictures changes.
    const std::vector<uint8_t> red420 = EncodeSolidInFormat(64, 48, AV_PIX_FMT_YUV420P, kRed);
    const std::vector<uint8_t> blue444 = EncodeSolidInFormat(64, 48, AV_PIX_FMT_YUV444P, kBlue);
    const std::vector<uint8_t> green444 = EncodeSolidInFormat(64, 48, AV_PIX_FMT_YUV444P, kGreen);
    ASSERT_FALSE(red420.empty() || blue444.empty() || green444.empty());
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    struct Leg {
        const std::vector<uint8_t>* unit;
        Bgr colour;
        // blue444 to green444 keeps the count at 2 because size and format both match. Going back
        // to 4:2:0 makes a third, so the source format decides about reuse just as the sizes do.
        int contextsMade;
    } legs[] = {{&red420, kRed, 1}, {&blue444, kBlue, 2}, {&green444, kGreen, 2}, {&red420, kRed, 3}};
    for (const Leg& leg : legs) {
        SCOPED_TRACE(Str(leg.colour));
        ASSERT_TRUE(DecodeUnit(d, *leg.unit));
        Converted out = Convert(d, 80, 40);
        EXPECT_EQ(out.rows, 40);
        EXPECT_EQ(d.ConversionContextsMade(), leg.contextsMade);
        EXPECT_TRUE(AllNear(out.view(), leg.colour, 12));
    }
}

TEST(CFFMH264_DecoderDecode, RejectedPacketLeavesPacketSizeZero)
{
    Stream s = Solid(64, 48, 2, kGrey);
    const std::vector<uint8_t>& idr = s.units[0];
    // The parameter sets in front of the IDR slice: 4-byte start code, SPS, start code, PPS.
    size_t sliceAt = 0;
    // Finds the start code in front of the IDR slice; the search begins at 4 to step over the
    // first one. The low five bits of the byte after it are the NAL unit type, and 5 means an IDR
    // slice: 0x65 & 0x1F = 5. sliceAt is the offset of the start code itself, so the bytes before
    // it are exactly the parameter sets.
    for (size_t k = 4; k + 4 < idr.size(); ++k)
        if (idr[k] == 0 && idr[k + 1] == 0 && idr[k + 2] == 0 && idr[k + 3] == 1 &&
            (idr[k + 4] & 0x1F) == 5) {
            sliceAt = k;
            break;
        }
    ASSERT_GT(sliceAt, 0u);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"no start code", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"forbidden bit", {0, 0, 0, 1, 0x80, 1, 2, 3}},
        {"parameter sets alone", std::vector<uint8_t>(idr.begin(), idr.begin() + sliceAt)},
        {"P picture before any IDR", s.units[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFFMH264_Decoder d;
        ASSERT_TRUE(d.Open());
        ASSERT_TRUE(DecodeUnit(d, idr));  // a good packet leaves its size in the record
        EXPECT_EQ(d.PacketSize(), static_cast<int>(idr.size()));
        // This decoder has seen no IDR, so the P picture has nothing to refer to. Parameter sets
        // alone are valid data but hold no picture, and Decode returns false for them as well.
        CFFMH264_Decoder fresh;
        ASSERT_TRUE(fresh.Open());
        EXPECT_FALSE(DecodeUnit(fresh, c.data));
        EXPECT_EQ(fresh.PacketSize(), 0);
        EXPECT_EQ(Convert(fresh, 16, 16).rows, 0);
    }
    // Empty and null packets are refused without starting the decoder's drain.
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    EXPECT_FALSE(d.Decode(nullptr, 10));
    EXPECT_EQ(d.PacketSize(), 0);
    EXPECT_FALSE(d.Decode(idr.data(), 0));
    EXPECT_FALSE(d.Decode(idr.data(), -5));
    // In libavcodec an empty packet starts draining, after which further packets are refused until
    // a flush. That the IDR and the P picture after it still decode shows that the refused calls
    // did not reach that state.
    EXPECT_TRUE(DecodeUnit(d, idr));
    EXPECT_TRUE(DecodeUnit(d, s.units[1]));
}

TEST(CFFMH264_DecoderDecode, CorruptPacketsAndGarbageNeverBreakTheDecoder)
{
    Stream s = Solid(64, 48, 30, kOrange);
    CFFMH264_Decoder d;
    ASSERT_TRUE(d.Open());
    // The fixed seed produces the same damage on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Garbage before any picture.
    for (int i = 0; i < 50; ++i) {
        std::vector<uint8_t> junk(1 + rng() % 4000);
        for (auto& b : junk)
            b = static_cast<uint8_t>(rng());
        if (i % 3 == 0 && junk.size() > 8) {  // make some of it look like NAL units
            junk[0] = junk[1] = junk[2] = 0;
            junk[3] = 1;
        }
        // The result is ignored because random bytes may or may not be accepted. What counts is
        // that decoding and the conversion after it come through.
        d.Decode(junk.data(), static_cast<int>(junk.size()));
        Convert(d, 32, 24);
    }
    // Damaged and truncated units in the middle of a stream, converted after each.
    for (size_t i = 0; i < s.units.size(); ++i) {
        std::vector<uint8_t> unit = s.units[i];
        // Units rotate through four treatments: intact, cut to half, every third byte scrambled,
        // and 64 bytes of 0xFF inserted in the middle. Unit 0, the IDR, stays intact, so the
        // damage meets a decoder that already holds a picture.
        if (i % 4 == 1)
            unit.resize(unit.size() / 2);
        if (i % 4 == 2)
            for (size_t k = 5; k < unit.size(); k += 3)
                unit[k] ^= static_cast<uint8_t>(rng());
        if (i % 4 == 3)
            unit.insert(unit.begin() + static_cast<long>(unit.size() / 2), 64, 0xFF);
        d.Decode(unit.data(), static_cast<int>(unit.size()));
        Convert(d, 32, 24);
    }
    // A clean stream afterwards decodes correctly again from its IDR.
    Stream clean = Solid(64, 48, 3, kBlue);
    for (const auto& unit : clean.units)
        ASSERT_TRUE(DecodeUnit(d, unit));
    EXPECT_TRUE(AllNear(Convert(d, 64, 48).view(), kBlue, 12));
}

}  // namespace
