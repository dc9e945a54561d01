#pragma once
// Changes the tempo of mono PCM sound (8-bit unsigned or 16-bit signed) with its pitch kept:
// libavfilter's atempo (0.5 to 2.0) in a graph abuffer -> atempo -> abuffersink.
//
// Threads: one thread at a time (the sound output's feeder calls it); no locks of its own.
// Ownership: owns its filter graph; Reset or a new Configure frees the old one.
//
// The filter keeps a window of sound (some tens of milliseconds) before it gives anything out:
// Process returns what has come out so far, and Reset drops what it keeps (a seek, a discard).
#include <cstdint>
#include <string>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

class CTempoFilter {
public:
    CTempoFilter() = default;
    ~CTempoFilter();
    CTempoFilter(const CTempoFilter&) = delete;
    CTempoFilter& operator=(const CTempoFilter&) = delete;

    // False (the reason in Error()) when the graph cannot be built or the format or tempo is
    // outside what the filter takes.
    bool Configure(int bitsPerSample, int sampleRate, double tempo);
    // Appends the sound the filter gives out for this input to out; false on a filter error.
    bool Process(const uint8_t* data, int length, std::vector<uint8_t>& out);
    // Appends the sound the filter still keeps (the end of the sound handed on) and frees the
    // graph; the next sound needs a Configure.
    bool Flush(std::vector<uint8_t>& out);
    // Drops the sound the filter keeps; the next Process starts afresh at the same tempo.
    void Reset();
    bool IsConfigured() const { return m_graph != nullptr; }
    double Tempo() const { return m_tempo; }
    const std::string& Error() const { return m_error; }
    // Frees the graph: not configured until the next Configure.
    void Free();

private:

    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_frame = nullptr;
    int m_bits = 16, m_rate = 8000;
    double m_tempo = 1.0;
    int64_t m_pts = 0;
    std::string m_error;
};
