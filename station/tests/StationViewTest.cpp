// The station window's view: the series' events in, the screen out. Each row
// plays a run of events as the series tells them and names what the operator
// must see: the status field's colour and lines, the counters, the list and
// the Stop button.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "station/StationArgs.h"
#include "station/StationView.h"

namespace {

SeriesEvent Event(Msg key, std::vector<std::string> args = {}, bool forPeople = true) {
    SeriesEvent event;
    event.key = key;
    event.args = std::move(args);
    event.forPeople = forPeople;
    return event;
}

DongleRecord Good(int64_t seq) {
    DongleRecord record;
    record.seq = seq;
    record.ok = true;
    record.localTime = "14:05:07";
    return record;
}

DongleRecord Failed(int64_t seq, Step step, int block, Msg reason = Msg::ReasonLibrary,
                    std::vector<std::string> args = {"ffffffff"}) {
    DongleRecord record;
    record.seq = seq;
    record.ok = false;
    record.step = step;
    record.block = block;
    record.code = -1;
    record.reason = reason;
    record.reasonArgs = std::move(args);
    record.hid = 0x2b000001;
    record.localTime = "14:06:00";
    return record;
}

// The events of one dongle from the take-up to the prompt after it.
struct Play {
    StationView& view;
    SeriesTally tally;
    void Begin() { view.Begin(tally); }
    void Say(Msg key, std::vector<std::string> args = {}) { view.Notice(Event(key, std::move(args))); }
    bool Record(const DongleRecord& record) {
        (record.ok ? tally.provisioned : tally.failed)++;
        return view.Dongle(record, tally);
    }
};

struct Row {
    const char* name;
    Lang lang;
    int wanted;
    std::function<void(Play&)> play;
    Tone tone;
    std::vector<std::string> lines;  // the status field, top to bottom
    std::string good;
    std::string failed;
};

class StationScreen : public ::testing::TestWithParam<Row> {};

TEST_P(StationScreen, ShowsWhatTheOperatorMustDo) {
    const Row& row = GetParam();
    StationView view(row.lang, row.wanted);
    Play play{view, {0, 0, row.wanted}};
    row.play(play);
    const StatusField& field = view.Status();
    EXPECT_EQ(field.tone, row.tone);
    EXPECT_EQ(field.background, ColoursOf(row.tone).background);
    std::vector<std::string> lines;
    for (const StatusLine& line : field.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(view.GoodText(), row.good);
    EXPECT_EQ(view.FailedText(), row.failed);
}

const Row kRows[] = {
    {"Waiting", Lang::En, 2, [](Play& p) { p.Begin(); p.Say(Msg::WaitNext); }, Tone::Waiting,
     {"Plug in ONE new dongle."}, "Good 0 / 2", "Failed 0"},
    {"Writing", Lang::En, 2, [](Play& p) { p.Begin(); p.Say(Msg::WaitNext); p.Say(Msg::Writing); }, Tone::Working,
     {"Writing the dongle: do not touch it."}, "Good 0 / 2", "Failed 0"},
    {"Replug", Lang::En, 2,
     [](Play& p) {
         p.Say(Msg::Writing);
         p.Say(Msg::PullAndPlug);
         // The wait's start repeats the prompt for scripts only.
         p.view.Notice(Event(Msg::PullAndPlug, {}, false));
     },
     Tone::Replug, {"Pull the dongle out and plug it in again."}, "Good 0 / 2", "Failed 0"},
    {"AnotherDongleAtTheReplug", Lang::En, 2,
     [](Play& p) { p.Say(Msg::Writing); p.Say(Msg::PullAndPlug); p.Say(Msg::NotInHandOther); }, Tone::Replug,
     {"That is another dongle. Plug in the one you just pulled out."}, "Good 0 / 2", "Failed 0"},
    {"OkStaysWhileTheNextIsAwaited", Lang::En, 2,
     [](Play& p) {
         p.Say(Msg::Writing);
         p.Record(Good(7));
         p.Say(Msg::Remove);
         p.view.Notice(Event(Msg::WaitRemoval, {}, false));
         p.Say(Msg::WaitNext);
     },
     Tone::Ok, {"OK", "Dongle #7", "Plug in ONE new dongle."}, "Good 1 / 2", "Failed 0"},
    {"FailedNamesTheStepAndSaysPutItAside", Lang::En, 2,
     [](Play& p) {
         p.Say(Msg::Writing);
         p.Record(Failed(8, Step::ReadBack, 2));
         p.Say(Msg::RemoveFailed);
     },
     Tone::Failed,
     {"FAILED", "Dongle #8  checking (block 2), put it aside", "the library failed (code ffffffff)",
      "Take the dongle out and put it aside."},
     "Good 0 / 2", "Failed 1"},
    {"TheNextTakeUpClearsTheResult", Lang::En, 0,
     [](Play& p) {
         p.Say(Msg::Writing);
         p.Record(Failed(8, Step::Write, 0));
         p.Say(Msg::RemoveFailed);
         p.Say(Msg::WaitNext);
         p.Say(Msg::Writing);
     },
     Tone::Working, {"Writing the dongle: do not touch it."}, "Good 0", "Failed 1"},
    {"AFinishedDongleTakenUpReplacesTheResult", Lang::En, 3,
     [](Play& p) {
         p.Say(Msg::Writing);
         p.Record(Good(1));
         p.Say(Msg::Remove);
         p.Say(Msg::AlreadyDone);
     },
     Tone::Waiting, {"This dongle is already finished: take it out, put it on the done pile."}, "Good 1 / 3",
     "Failed 0"},
    {"StopWithADongleInHandThenAbandoned", Lang::En, 2,
     [](Play& p) {
         p.Say(Msg::Writing);
         p.Say(Msg::StopOnce);
         p.Say(Msg::Abandoned);
         p.Record(Failed(3, Step::Write, 1, Msg::ReasonStopped, {}));
         p.Say(Msg::RemoveFailed);
     },
     Tone::Failed,
     {"FAILED", "Dongle #3  writing (block 1), put it aside", "abandoned by a second Stop",
      "Take the dongle out and put it aside."},
     "Good 0 / 2", "Failed 1"},
    {"StopOnceWhileWriting", Lang::En, 2, [](Play& p) { p.Say(Msg::Writing); p.Say(Msg::StopOnce); },
     Tone::Working,
     {"Writing the dongle: do not touch it.", "Stopping after the dongle in hand. Stop again abandons it."},
     "Good 0 / 2", "Failed 0"},
    {"KoreanResult", Lang::Ko, 5,
     [](Play& p) {
         p.Say(Msg::Writing);
         p.Record(Failed(2, Step::ReadAfterPlug, 4));
         p.Say(Msg::AsidePulled);
     },
     Tone::Failed,
     {"FAILED", "동글 #2  최종 확인 (블록 4), 따로 두세요", "라이브러리 오류 (코드 ffffffff)",
      "방금 뺀 동글은 실패했습니다. 따로 두세요."},
     "완료 0 / 5", "실패 1"},
};

INSTANTIATE_TEST_SUITE_P(Events, StationScreen, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

SeriesSummary Summary(int provisioned, int failed, int planned) {
    SeriesSummary summary;
    summary.provisioned = provisioned;
    summary.failed = failed;
    summary.planned = planned;
    return summary;
}

TEST(StationEnd, ShowsTheSummaryInTheColourOfHowTheSeriesEnded) {
    struct Case {
        SeriesSummary summary;
        Tone tone;
        std::vector<std::string> lines;
    };
    SeriesSummary leftAside = Summary(2, 1, 2);
    leftAside.failures.push_back(Failed(2, Step::ReadBack, 3));
    SeriesSummary stopped = Summary(1, 0, 2);
    stopped.stopped = true;
    SeriesSummary stoppedAside = Summary(1, 1, 3);
    stoppedAside.stopped = true;
    stoppedAside.failures.push_back(Failed(2, Step::PullAndPlug, -1, Msg::ReasonStopped, {}));
    SeriesSummary wrongFile = Summary(0, 1, 2);
    wrongFile.wrongFile = true;
    wrongFile.failures.push_back(Failed(1, Step::FileUserId, -1, Msg::ReasonUserId, {"5", "6"}));
    const Case cases[] = {
        {Summary(2, 0, 2), Tone::Ok, {"2 provisioned, 0 failed", "The series is complete."}},
        {leftAside, Tone::Failed,
         {"2 provisioned, 1 failed", "The series is complete.", "Failed dongles (put aside):",
          "#2  2b000001  14:06:00  checking (block 3): the library failed (code ffffffff)"}},
        {stopped, Tone::Ended, {"1 provisioned, 0 failed", "The series ended before its count: 1 of 2 done."}},
        // Ended short, and a dongle to put aside: red, with the window's own reason.
        {stoppedAside, Tone::Failed,
         {"1 provisioned, 1 failed", "The series ended before its count: 1 of 3 done.", "Failed dongles (put aside):",
          "#2  2b000001  14:06:00  plugging again: abandoned by a second Stop"}},
        {wrongFile, Tone::Failed,
         {"0 provisioned, 1 failed",
          "The file is wrong: its User ID is not the UID the dongle got. Fix the file.",
          "The series ended before its count: 0 of 2 done.", "Failed dongles (put aside):",
          "#1  2b000001  14:06:00  User ID in file: the file's User ID 5 is not the new UID 6"}},
    };
    for (const Case& c : cases) {
        StationView view(Lang::En, c.summary.planned);
        view.Notice(Event(Msg::WaitNext));
        view.End(c.summary);
        std::vector<std::string> lines;
        for (const StatusLine& line : view.Status().lines) lines.push_back(line.text);
        EXPECT_EQ(view.Status().tone, c.tone) << c.summary.provisioned;
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(view.Ended());
        EXPECT_FALSE(view.StopEnabled());
    }
}

TEST(StationEnd, KeepsWhatToDoWithTheLastDongleButNotTheWaitForTheNext) {
    StationView view(Lang::En, 0);
    view.Notice(Event(Msg::Writing));
    view.Dongle(Good(4), {1, 0, 0});
    view.Notice(Event(Msg::Remove));
    view.Notice(Event(Msg::Stopping));
    SeriesSummary summary = Summary(1, 0, 0);
    summary.stopped = true;
    view.End(summary);
    const std::string text = view.Status().Text();
    EXPECT_NE(text.find("Take the dongle out and put it on the done pile."), std::string::npos) << text;
    EXPECT_NE(text.find("Stopped."), std::string::npos) << text;

    StationView waiting(Lang::En, 0);
    waiting.Notice(Event(Msg::Writing));
    waiting.Dongle(Good(4), {1, 0, 0});
    waiting.Notice(Event(Msg::WaitNext));
    waiting.End(Summary(1, 0, 0));
    EXPECT_EQ(waiting.Status().Text().find("Plug in"), std::string::npos) << waiting.Status().Text();
}

TEST(StationStop, TheButtonAbandonsOnlyADongleInHandAfterTheFirstPress) {
    StationView view(Lang::En, 0);
    EXPECT_EQ(view.StopLabel(), "Stop");
    view.StopPressed(1);
    EXPECT_EQ(view.StopLabel(), "Stop");  // nothing in hand: the series simply ends
    StationView busy(Lang::En, 0);
    busy.Notice(Event(Msg::Writing));
    EXPECT_TRUE(busy.InHand());
    busy.StopPressed(1);
    EXPECT_EQ(busy.StopLabel(), "Abandon the dongle");
    EXPECT_TRUE(busy.StopEnabled());
    busy.StopPressed(2);
    EXPECT_FALSE(busy.StopEnabled());
    busy.Dongle(Failed(1, Step::Write, 0, Msg::ReasonStopped, {}), {0, 1, 0});
    EXPECT_FALSE(busy.InHand());
}

TEST(StationRecent, NewestFirstWithTimeResultAndStep) {
    StationView view(Lang::En, 0);
    SeriesTally tally;
    for (int64_t seq = 1; seq <= 60; ++seq) view.Dongle(seq % 2 ? Good(seq) : Failed(seq, Step::Reopen, -1), tally);
    ASSERT_EQ(view.Recent().size(), StationView::kRecentKept);
    EXPECT_EQ(view.RecentText(view.Recent()[0]), "#60  14:06:00  FAILED  finding it again");
    EXPECT_EQ(view.RecentText(view.Recent()[1]), "#59  14:05:07  OK");
    EXPECT_EQ(view.Title(), "Veltor: 0 ok, 0 failed");  // the tally is the series', not counted here
}

TEST(StationTitle, KeepsTheTallyInTheOperatorsLanguage) {
    StationView view(Lang::Ko, 10);
    view.Dongle(Good(1), {1, 0, 10});
    EXPECT_EQ(view.Title(), "Veltor: 10개 중 1개 완료, 0개 실패");
    StationView open(Lang::En, 0);
    open.Dongle(Failed(1, Step::Open, -1), {3, 1, 0});
    EXPECT_EQ(open.Title(), "Veltor: 3 ok, 1 failed");
}

TEST(StationColours, EachStateHasItsOwnBackground) {
    const Tone tones[] = {Tone::Waiting, Tone::Working, Tone::Replug, Tone::Ok, Tone::Failed};
    for (Tone a : tones)
        for (Tone b : tones)
            if (a != b) {
                EXPECT_FALSE(ColoursOf(a).background == ColoursOf(b).background);
            }
    // Green is green and red is red, whatever the shade.
    const Rgb ok = ColoursOf(Tone::Ok).background, failed = ColoursOf(Tone::Failed).background;
    EXPECT_GT(ok.g, ok.r + 60);
    EXPECT_GT(failed.r, failed.g + 60);
}

struct ArgsRow {
    std::vector<std::string> args;
    std::optional<Msg> error;
    std::function<bool(const StationArgs&)> holds;
};

TEST(StationArguments, FollowProvisionsRules) {
    const ArgsRow rows[] = {
        {{}, std::nullopt, [](const StationArgs& a) { return !a.config && !a.count && !a.fullscreen; }},
        {{"cfg.RK2", "--count", "2", "--log", "log.jsonl", "--lang", "en"}, std::nullopt,
         [](const StationArgs& a) { return a.config == "cfg.RK2" && a.count == 2 && a.log == "log.jsonl" && a.lang == Lang::En; }},
        {{"--protect", "ro", "--yes", "--fullscreen", "--quiet", "--timeout", "2.5", "x.RK2"}, std::nullopt,
         [](const StationArgs& a) {
             return a.protect == ProtectMode::ReadOnly && a.yes && a.fullscreen && a.quiet && a.timeoutSeconds == 2.5 &&
                    a.config == "x.RK2";
         }},
        {{"--count", "0"}, Msg::StationBadValue, nullptr},
        {{"--count", "1000001"}, Msg::StationBadValue, nullptr},
        {{"--count", "3x"}, Msg::StationBadValue, nullptr},
        {{"--count"}, Msg::StationNeedsValue, nullptr},
        {{"--timeout", "0"}, Msg::StationBadValue, nullptr},
        {{"--timeout", "-1"}, Msg::StationBadValue, nullptr},
        {{"--timeout", "nan"}, Msg::StationBadValue, nullptr},
        {{"--protect", "rx"}, Msg::StationBadValue, nullptr},
        {{"--lang", "de"}, Msg::StationBadValue, nullptr},
        {{"--log", ""}, Msg::StationBadValue, nullptr},
        {{"--json"}, Msg::StationUnknownOption, nullptr},
        {{"a.RK2", "b.RK2"}, Msg::StationUnknownOption, nullptr},
        // The refusal speaks the language given, wherever it stands.
        {{"--bad", "--lang", "ko"}, Msg::StationUnknownOption, [](const StationArgs& a) { return a.lang == Lang::Ko; }},
    };
    for (const ArgsRow& row : rows) {
        StationArgs parsed;
        const std::optional<ArgsError> error = ParseStationArgs(row.args, parsed);
        std::string line;
        for (const std::string& arg : row.args) line += arg + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(error ? std::optional<Msg>(error->key) : std::nullopt, row.error);
        if (row.holds) {
            EXPECT_TRUE(row.holds(parsed));
        }
    }
}

TEST(StationArguments, TheStartPanelsCountMayBeEmpty) {
    EXPECT_EQ(ParseCountField(""), std::optional<std::optional<int>>(std::optional<int>()));
    EXPECT_EQ(ParseCountField("  "), std::optional<std::optional<int>>(std::optional<int>()));
    EXPECT_EQ(ParseCountField(" 12 "), std::optional<std::optional<int>>(12));
    EXPECT_FALSE(ParseCountField("0"));
    EXPECT_FALSE(ParseCountField("twelve"));
    EXPECT_FALSE(ParseCountField("1 2"));
}

}  // namespace
