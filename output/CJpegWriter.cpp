#include "output/CJpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <string>

#include "platform/CPartFile.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// libjpeg reports fatal errors through error_exit, which by default ends the process: jump
// back to Save instead.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr) {}

// Only plain C objects live in this frame, so the longjmp skips no destructor.
bool Compress(std::FILE* file, const unsigned char* bgr, int stride, int width, int height,
              int quality)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.output_message = OnMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgr + static_cast<size_t>(stride) * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool CJpegWriter::IsJpegPath(const char* path)
{
    if (!path)
        return false;
    const size_t n = std::strlen(path);
    return (n >= 4 && strcasecmp(path + n - 4, ".jpg") == 0) ||
           (n >= 5 && strcasecmp(path + n - 5, ".jpeg") == 0);
}

bool CJpegWriter::Save(const char* path, const unsigned char* bgr, int stride, int width, int height,
                       int quality)
{
    if (!path || !*path || !bgr || width <= 0 || height <= 0 || stride < width * 3 ||
        width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return false;
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;
    // Written under a temporary name and renamed when whole (the one scheme of every written
    // file): a failed write leaves a file already at `path` as it was, and nothing else behind.
    CPartFile part;
    std::string error;
    if (!part.Create(path, &error))
        return false;
    std::FILE* file = std::fopen(part.PartPath().c_str(), "wb");
    if (!file)
        return false;  // `part` removes its file
    bool ok = Compress(file, bgr, stride, width, height, quality);
    if (std::fflush(file) != 0 || std::ferror(file))
        ok = false;
    if (std::fclose(file) != 0)
        ok = false;
    return ok && part.Commit(&error) == CPartFile::Outcome::Done;
}
