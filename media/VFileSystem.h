#pragma once
// Small abstract output file: the recording writer writes through it.
class VFileSystem {
public:
    // Fails when a file is already open.
    virtual bool Open(const char* path, const char* mode) = 0;
    // Returns the number of bytes written.
    virtual int Write(const void* data, int n) = 0;
    // Closes the file if one is open. False when buffered data could not be written out.
    virtual bool Close() = 0;
    // stdio seek: 0 on success.
    virtual int Seek(long offset, int origin) = 0;
    virtual bool IsOpen() = 0;
    // Owners delete through this interface.
    virtual ~VFileSystem() = default;
};
