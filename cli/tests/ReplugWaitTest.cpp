// The re-plug wait on its own: what each poll saw in, what to do out.

#include <gtest/gtest.h>

#include <vector>

#include "cli/series/ReplugWait.h"

namespace {

using Seen = ReplugWait::Seen;
using Next = ReplugWait::Next;

struct Poll {
    Seen seen;
    double at;
    Next next;
};

struct Case {
    const char* name;
    std::vector<Poll> polls;
    bool inHandAttached;  // after the last poll
    bool otherAttached;
};

TEST(ReplugWait, DecidesFromWhatEachPollSaw) {
    const Case cases[] = {
        {"BackAtOnce", {{Seen::NoDongle, 0, Next::Wait}, {Seen::InHand, 0.1, Next::Done}}, true, false},
        // A re-plug quicker than a poll: the dongle in hand answers without a removal seen.
        {"QuickerThanAPoll", {{Seen::InHand, 0, Next::Done}}, true, false},
        // Not pulled yet: the new UID does not answer, and the wait goes on however long.
        {"NotPulledYet", {{Seen::InHandNoUid, 0, Next::Wait}, {Seen::InHandNoUid, 100, Next::Wait}}, true, false},
        // Re-plugged, and still no answer: tried again for 3 s after it came back.
        {"NoAnswerAfterTheReplug",
         {{Seen::NoDongle, 0, Next::Wait}, {Seen::InHandNoUid, 1, Next::Wait}, {Seen::InHandNoUid, 3.9, Next::Wait},
          {Seen::InHandNoUid, 4, Next::GiveUp}},
         true, false},
        {"AFinishedOneIsNamedOnce",
         {{Seen::NoDongle, 0, Next::Wait}, {Seen::Finished, 1, Next::TellFinished}, {Seen::Finished, 5, Next::Wait}},
         false, true},
        // A blank one: named, and the retry time starts only with the next plug.
        {"ABlankOneIsNamedAndDoesNotRunTheClock",
         {{Seen::NoDongle, 0, Next::Wait}, {Seen::Other, 1, Next::TellOther}, {Seen::NoAnswer, 9, Next::Wait},
          {Seen::NoDongle, 10, Next::Wait}, {Seen::InHand, 11, Next::Done}},
         true, false},
        {"NamedAgainAfterItWasTakenOut",
         {{Seen::Other, 0, Next::TellOther}, {Seen::NoDongle, 1, Next::Wait}, {Seen::Other, 2, Next::TellOther}},
         false, true},
        {"PulledAndNothingBack", {{Seen::NoDongle, 0, Next::Wait}, {Seen::NoDongle, 60, Next::Wait}}, false, false},
    };
    for (const Case& c : cases) {
        ReplugWait wait(3.0);
        for (const Poll& poll : c.polls) EXPECT_EQ(wait.Saw(poll.seen, poll.at, -5), poll.next) << c.name << " at " << poll.at;
        EXPECT_EQ(wait.InHandAttached(), c.inHandAttached) << c.name;
        EXPECT_EQ(wait.OtherAttached(), c.otherAttached) << c.name;
    }
}

TEST(ReplugWait, KeepsTheLastFailingCode) {
    ReplugWait wait(3.0);
    wait.Saw(Seen::NoDongle, 0);
    wait.Saw(Seen::InHandNoUid, 1, -18);
    wait.Saw(Seen::InHandNoUid, 2);
    EXPECT_EQ(wait.LastCode(), -18);
}

}  // namespace
