/*
 * Runs a series on a second thread and hands its events to the window's thread. Run steps the
 * series, QueueingEvents copies each callback into a QueuedEvent, Push stores it under the mutex
 * and posts a message, and Take empties the queue on the window's side. Stop travels the other
 * way: PressStop raises the count and signals wake, which cuts short the wait between two steps.
 */
#include "station/SeriesWorker_win.h"

#include <exception>
#include <functional>

namespace {

// The series' events, queued for the window's thread.
class QueueingEvents final : public SeriesEvents {
public:
    explicit QueueingEvents(std::function<void(QueuedEvent)> push) : push(std::move(push)) {}
    void Begin(const SeriesTally& tally) override {
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::Begin;
        e.tally = tally;
        push(std::move(e));
    }
    void Notice(const SeriesEvent& event) override {
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::Notice;
        e.event = event;
        push(std::move(e));
    }
    void Dongle(const DongleRecord& record, const RecordContext&, const SeriesTally& tally) override {
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::Dongle;
        e.record = record;
        e.tally = tally;
        push(std::move(e));
    }
    void End(const SeriesSummary& summary) override {
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::End;
        e.summary = summary;
        push(std::move(e));
    }

private:
    std::function<void(QueuedEvent)> push;
};

}  // namespace

// wake resets itself after releasing one wait, and a press made during a step leaves it signalled,
// so the next wait returns at once. ended is manual-reset, so WaitEnded can be asked again after
// it was set.
SeriesWorker::SeriesWorker()
    : wake(::CreateEventA(nullptr, FALSE, FALSE, nullptr)), ended(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

SeriesWorker::~SeriesWorker() {
    // The program never leaves a series running: the window ends only after
    // the series did. Should it come here all the same, the series is asked
    // to stop at once (two presses) and awaited, rather than cut off with a
    // dongle open.
    if (thread.joinable()) {
        while (stop.Presses() < 2) stop.Press();
        if (wake) ::SetEvent(wake);
        thread.join();
    }
    if (wake) ::CloseHandle(wake);
    if (ended) ::CloseHandle(ended);
}

void SeriesWorker::Start(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, LogSink& log, HWND target,
                         UINT wakeMessage) {
    // Stored before the thread exists, because Push reads both without the lock.
    window = target;
    message = wakeMessage;
    thread = std::thread([this, &dongle, &plan, &clock, &log] { Run(dongle, plan, clock, log); });
}

void SeriesWorker::Run(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, LogSink& log) {
    QueueingEvents events([this](QueuedEvent e) { Push(std::move(e)); });
    try {
        Series series(dongle, plan, clock, stop, log, events);
        // An empty result ends the loop, 0 goes straight to the next step, and 500 waits up to 500
        // ms.
        while (const std::optional<int> wait = series.Step())
            if (*wait > 0 && wake) ::WaitForSingleObject(wake, static_cast<DWORD>(*wait));
    } catch (const std::exception& error) {
        // An exception leaving the thread function would end the process through std::terminate,
        // so it becomes a last event instead.
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::Fault;
        e.fault = error.what();
        Push(std::move(e));
    } catch (...) {
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::Fault;
        e.fault = "unknown error";
        Push(std::move(e));
    }
    // Set after the last Push, on the fault paths too, so once WaitEnded sees it the final event
    // is already queued.
    if (ended) ::SetEvent(ended);
}

void SeriesWorker::Push(QueuedEvent event) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(event));
    }
    // One wake-up may carry several events; a window that is gone takes none.
    ::PostMessageA(window, message, 0, 0);
}

std::vector<QueuedEvent> SeriesWorker::Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<QueuedEvent> taken(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();
    return taken;
}

int SeriesWorker::PressStop() {
    // Counted before the signal, so the woken loop already finds the new count.
    const int presses = stop.Press();
    if (wake) ::SetEvent(wake);
    return presses;
}

bool SeriesWorker::WaitEnded(DWORD milliseconds) {
    if (!thread.joinable() || !ended) return true;
    return ::WaitForSingleObject(ended, milliseconds) == WAIT_OBJECT_0;
}

void SeriesWorker::Join() {
    if (thread.joinable()) thread.join();
}
