#include "station/StationView.h"

#include "dongle/DongleBlocks.h"

ToneColours ColoursOf(Tone tone) {
    // Strong, flat colours that read from across a bench; text in the colour
    // that stands out most on each.
    switch (tone) {
        case Tone::Working: return {{0xff, 0xb0, 0x00}, {0x20, 0x18, 0x00}};
        case Tone::Replug: return {{0x1e, 0x5a, 0xd2}, {0xff, 0xff, 0xff}};
        case Tone::Ok: return {{0x12, 0x9a, 0x3a}, {0xff, 0xff, 0xff}};
        case Tone::Failed: return {{0xd2, 0x1e, 0x1e}, {0xff, 0xff, 0xff}};
        case Tone::Waiting:
        case Tone::Ended: break;
    }
    return {{0xe8, 0xe8, 0xe8}, {0x20, 0x20, 0x20}};
}

Tone ToneOfEnd(const SeriesSummary& summary) {
    // Red while a dongle is still to be put aside, also when the series ended
    // short (whose exit code says that first).
    if (!summary.failures.empty() || summary.unrecorded) return Tone::Failed;
    switch (ExitCodeOf(summary)) {
        case 0: return Tone::Ok;
        case 4: return Tone::Ended;
        default: return Tone::Failed;
    }
}

std::string StatusField::Text() const {
    std::string text;
    for (const StatusLine& line : lines) {
        if (!text.empty()) text += '\n';
        text += line.text;
    }
    return text;
}

StationView::StationView(Lang lang, int wanted) : lang(lang) {
    tally.wanted = wanted;
    Compose();
}

std::string StationView::Say(Msg key, std::initializer_list<std::string_view> args) const {
    return Text(lang, key, args);
}

void StationView::Begin(const SeriesTally& begun) {
    tally = begun;
    Compose();
}

void StationView::Notice(const SeriesEvent& event) {
    // An event that repeats what the operator was just told changes nothing.
    if (!event.forPeople) return;
    const std::string text = Text(lang, event.key, event.args);
    switch (event.key) {
        case Msg::Writing:
            // The next dongle is taken up: the last result gives way.
            result.reset();
            prompt.clear();
            tone = Tone::Working;
            headline = text;
            inHand = true;
            break;
        case Msg::PullAndPlug:
        case Msg::NotTheOneInHand:
        case Msg::NotInHandOther:
            tone = Tone::Replug;
            headline = text;
            break;
        case Msg::AlreadyDone:
        case Msg::NotThisSeries:
        case Msg::Unreadable:
            // A dongle was taken up and sent away untouched: no result of its own.
            result.reset();
            prompt.clear();
            tone = Tone::Waiting;
            headline = text;
            break;
        case Msg::WaitNext:
        case Msg::SeveralAttached:
            // Under a result, the result stays and this says what to do next.
            if (result) {
                prompt = text;
            } else {
                tone = Tone::Waiting;
                headline = text;
            }
            break;
        case Msg::StopOnce: banner = Say(Msg::StationStopOnce); break;
        case Msg::Stopping: banner = Say(Msg::StationStopped); break;
        case Msg::Abandoned:
        case Msg::FindFailed: banner = text; break;
        // Why the series ends, kept for the end's screen.
        case Msg::TimedOut:
        case Msg::LogFailed:
        case Msg::LogFailedInHand: endLines.push_back(text); break;
        default:
            // What to do with the dongle that just ended, and anything else
            // the series says to the operator.
            if (result) prompt = text;
            else headline = text;
            break;
    }
    Compose();
}

bool StationView::Dongle(const DongleRecord& record, const SeriesTally& now) {
    tally = now;
    inHand = false;
    Result shown;
    shown.seq = record.seq;
    shown.ok = record.ok;
    if (!record.ok) {
        shown.step = StepWords(lang, record.step, record.block);
        // The log keeps the series' own reason; the window names its own button.
        shown.reason = record.reason == Msg::ReasonStopped ? Say(Msg::StationReasonAbandoned) : record.Reason(lang);
    }
    result = shown;
    prompt.clear();
    banner.clear();
    tone = record.ok ? Tone::Ok : Tone::Failed;
    RecentResult line;
    line.seq = record.seq;
    line.time = record.localTime;
    line.ok = record.ok;
    if (!record.ok) line.step = shown.step;
    recent.push_front(line);
    if (recent.size() > kRecentKept) recent.pop_back();
    Compose();
    return !record.ok;
}

void StationView::End(const SeriesSummary& summary) {
    ended = true;
    inHand = false;
    tone = ToneOfEnd(summary);
    tally.provisioned = summary.provisioned;
    tally.failed = summary.failed;
    // Why the series ended, beside what the series said while it ran.
    if (summary.wrongFile) endLines.push_back(Say(Msg::WrongFile));
    if (summary.libraryFault) endLines.push_back(Say(Msg::OtherUidStops));
    if (summary.Complete() && summary.planned > 0) endLines.push_back(Say(Msg::StationEndedComplete));
    if (!summary.Complete() && summary.planned > 0)
        endLines.push_back(
            Say(Msg::EndedShort, {std::to_string(summary.provisioned), std::to_string(summary.planned)}));
    if (!summary.failures.empty()) {
        endLines.push_back(Say(Msg::FailedListHeading));
        for (const DongleRecord& failure : summary.failures) {
            const std::string reason =
                failure.reason == Msg::ReasonStopped ? Say(Msg::StationReasonAbandoned) : failure.Reason(lang);
            // Without the console's indent: the screen has room of its own.
            std::string line = Say(Msg::FailedListLine,
                                   {std::to_string(failure.seq), failure.hid ? CodeHex(*failure.hid) : "-",
                                    failure.localTime.empty() ? "-" : failure.localTime,
                                    StepWords(lang, failure.step, failure.block), reason.empty() ? "-" : reason});
            line.erase(0, line.find_first_not_of(' '));
            endLines.push_back(line);
        }
    }
    // A prompt to wait for the next dongle means nothing once the series ended;
    // one about the last dongle still does.
    if (prompt == Say(Msg::WaitNext)) prompt.clear();
    Compose();
}

void StationView::Fault(const std::string& what) {
    ended = true;
    inHand = false;
    tone = Tone::Failed;
    endLines.push_back(what);
    Compose();
}

void StationView::StopPressed(int count) {
    presses = count;
    Compose();
}

void StationView::Compose() {
    status = StatusField{};
    status.tone = tone;
    const ToneColours colours = ColoursOf(tone);
    status.background = colours.background;
    status.text = colours.text;
    auto add = [this](LineSize size, const std::string& text) {
        if (!text.empty()) status.lines.push_back({size, text});
    };
    if (ended) {
        add(LineSize::Large, Say(Msg::Summary, {std::to_string(tally.provisioned), std::to_string(tally.failed)}));
        for (const std::string& line : endLines) add(LineSize::Normal, line);
        add(LineSize::Normal, prompt);
        add(LineSize::Normal, banner);
        return;
    }
    if (result) {
        add(LineSize::Huge, Say(result->ok ? Msg::WordOk : Msg::WordFailed));
        const std::string number = Say(Msg::StationDongleNumber, {std::to_string(result->seq)});
        if (result->ok) {
            add(LineSize::Large, number);
        } else {
            add(LineSize::Large, number + "  " + result->step + ", " + Say(Msg::PutAside));
            add(LineSize::Normal, result->reason);
        }
        add(LineSize::Normal, prompt);
    } else {
        add(LineSize::Large, headline.empty() ? Say(Msg::WaitNext) : headline);
    }
    add(LineSize::Normal, banner);
}

std::string StationView::GoodText() const {
    const std::string good = std::to_string(tally.provisioned);
    return tally.wanted > 0 ? Say(Msg::StationGood, {good, std::to_string(tally.wanted)})
                            : Say(Msg::StationGoodOpen, {good});
}

std::string StationView::FailedText() const { return Say(Msg::StationFailed, {std::to_string(tally.failed)}); }

std::string StationView::RecentHeading() const { return Say(Msg::StationRecent); }

std::string StationView::RecentText(const RecentResult& line) const {
    std::string text(1, '#');
    text += std::to_string(line.seq);
    text += "  ";
    if (!line.time.empty()) text += line.time + "  ";
    text += Say(line.ok ? Msg::WordOk : Msg::WordFailed);
    if (!line.ok && !line.step.empty()) text += "  " + line.step;
    return text;
}

std::string StationView::RecentLines() const {
    std::string text;
    for (const RecentResult& line : recent) {
        if (!text.empty()) text += '\n';
        text += RecentText(line);
    }
    return text;
}

std::string StationView::Title() const { return FormatTitle(lang, tally.provisioned, tally.wanted, tally.failed); }

std::string StationView::StopLabel() const {
    return Say(presses >= 1 && inHand && !ended ? Msg::StationAbandon : Msg::StationStop);
}

bool StationView::StopEnabled() const { return !ended && presses < 2; }
