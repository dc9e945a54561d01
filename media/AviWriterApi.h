#pragma once
// The process-wide recording writer, one function per CAVIWriter operation. The export worker
// calls Close (to finish an earlier file), SetVideoSize/SetFps for both channels,
// SetSampleRate, SetDualChannel, Open, AddData per packet, Close.
//
// Threads: every call takes one internal mutex, so calls from different threads never overlap;
// the sequence above still belongs to one caller at a time.
namespace AviWriter {

bool Open(const char* path);
// Prints "aviAddData \n" before each chunk. slot: 0 front, 1 rear, 2 audio, 3 text.
bool AddData(const void* data, int length, int slot);
// Returns the RIFF size of the finished file, 0 when none was open.
int Close();
void SetVideoSize(int channel, int width, int height);
void SetFps(int channel, int fps);
void SetSampleRate(int rate);
void SetDualChannel(bool dual);
// Whether some write of the last file (since its Open) failed; see CAVIWriter::HadWriteError.
bool HadWriteError();
// The error number of the first failed write of the last file; see CAVIWriter::WriteErrorNumber.
int WriteErrorNumber();

}  // namespace AviWriter
