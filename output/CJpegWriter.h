#pragma once
// Writes a packed BGR24 picture (top row first) as a baseline JPEG file over libjpeg-turbo.
// Stateless; safe to call from any thread.

class CJpegWriter {
public:
    // True when the whole file was written. It is written under a temporary name (device/
    // CPartFile) and renamed when whole: on failure a file already at `path` stays as it was and
    // no partial file is left behind.
    static bool Save(const char* path, const unsigned char* bgr, int stride, int width, int height,
                     int quality = 90);
    // True for names ending in ".jpg" or ".jpeg" (any case): the file types Save writes.
    static bool IsJpegPath(const char* path);
};
