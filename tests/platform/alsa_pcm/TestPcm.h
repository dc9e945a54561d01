#pragma once
// Control of the test PCM "bbvtest" (TestPcm.cpp): a playback device that plays at the real
// rate of its format after a latency the test sets, and stands while held. One device at a
// time; any thread.
extern "C" {
// Forgets everything of earlier streams; the next stream plays latencyMs after its start.
void BbvTestPcmReset(int latencyMs);
// Non-zero: the device plays nothing until released with 0 (its position stands).
void BbvTestPcmHold(int hold);
// Frames played and frames given since the reset, over every stream since.
unsigned long long BbvTestPcmPlayedFrames();
unsigned long long BbvTestPcmGivenFrames();
// Opens of the PCM and pauses in place since the reset.
int BbvTestPcmOpens();
int BbvTestPcmPauses();
}
