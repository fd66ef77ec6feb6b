#pragma once
// The series on a thread of its own: the window never waits on the library.
// Each event of the series is queued and the window is woken with a posted
// message; the window takes the queued events on its own thread, in order.
// The operator's Stop reaches the series through its StopFlag, and wakes a
// wait at once.

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/series/Series.h"

// One event of the series, as the window takes it.
struct QueuedEvent {
    enum class Kind { Begin, Notice, Dongle, End, Fault };
    Kind kind = Kind::Notice;
    SeriesTally tally;
    SeriesEvent event;
    DongleRecord record;
    SeriesSummary summary;
    std::string fault;  // Fault: the series' thread stopped on an error of its own
};

// The operator's presses of Stop, as the series reads them (a first press
// finishes the dongle in hand, a second abandons it).
class WindowStopFlag final : public StopFlag {
public:
    bool IsSet() const override { return presses > 0; }
    int Presses() const override { return presses; }
    int Press() { return ++presses; }

private:
    std::atomic<int> presses{0};
};

class SeriesWorker {
public:
    SeriesWorker();
    ~SeriesWorker();
    SeriesWorker(const SeriesWorker&) = delete;
    SeriesWorker& operator=(const SeriesWorker&) = delete;

    // Starts the series; each event then wakes `window` with `message`. Every
    // argument must outlive the worker (Join).
    void Start(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, LogSink& log, HWND window,
               UINT message);
    // The events queued since the last call, oldest first.
    std::vector<QueuedEvent> Take();
    // Stop pressed: the series sees it at its next step, and a wait ends now.
    int PressStop();
    int Presses() const { return stop.Presses(); }
    // The series' StopFlag, for the start-up's check that a stop can be taken.
    const StopFlag& Stop() const { return stop; }
    // Waits for the thread; the series has ended (its End was queued) when
    // the window calls this, so it returns at once.
    void Join();
    // Waits up to this long for the series to end on its own thread; true
    // once it has (or when it never started).
    bool WaitEnded(DWORD milliseconds);
    bool Started() const { return thread.joinable(); }

private:
    void Run(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, LogSink& log);
    void Push(QueuedEvent event);

    WindowStopFlag stop;
    HANDLE wake = nullptr;   // set by Stop: the wait between two steps ends
    HANDLE ended = nullptr;  // set once the series' thread has nothing left to do
    HWND window = nullptr;
    UINT message = 0;
    std::mutex mutex;
    std::deque<QueuedEvent> queue;
    std::thread thread;
};
