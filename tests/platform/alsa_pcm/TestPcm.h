#pragma once
// Control of the test PCM "bbvtest" (TestPcm.cpp): a playback device that plays at the real
// rate of its format after a latency the test sets, and stands while held. One device at a
// time; any thread.
extern "C" {
// Forgets everything of earlier streams; the next stream plays latencyMs after its start. With
// staleDelayFrames, once everything given has played, the device reports that delay for ever
// and never underruns (a sound server that keeps a latency of its own).
void BbvTestPcmReset(int latencyMs, int staleDelayFrames = 0);
// Non-zero: the device plays nothing until released with 0 (its position stands).
void BbvTestPcmHold(int hold);
// Frames played and frames given since the reset, over every stream since.
unsigned long long BbvTestPcmPlayedFrames();
unsigned long long BbvTestPcmGivenFrames();
// Opens of the PCM and pauses in place since the reset.
int BbvTestPcmOpens();
int BbvTestPcmPauses();
}
