#pragma once
// The wait for the dongle in hand after its new UID was generated: the
// operator pulls it out and plugs it in again, and the tool finds it by its
// new UID and its take-up mark. What each poll saw goes in; what to do comes
// out. Plain data and transitions, tested on their own.

#include <cstdint>
#include <optional>

class ReplugWait {
public:
    explicit ReplugWait(double retrySeconds = 3.0) : retrySeconds(retrySeconds) {}

    // What a poll found.
    enum class Seen {
        NoDongle,     // no dongle attached
        InHand,       // the new UID answers, and the dongle holds the mark
        Finished,     // the new UID answers, and the dongle holds the file's last block: a finished one
        Other,        // an attached dongle that is not the one in hand (another mark, a blank one)
        InHandNoUid,  // the dongle in hand is attached (its mark), but its new UID does not answer
        NoAnswer,     // a dongle is attached, but nothing answers or can be read
    };
    // What the tool does next.
    enum class Next {
        Done,          // the dongle in hand is back: finish it
        Wait,          // poll again
        TellFinished,  // say once that this is a finished dongle, not the one in hand
        TellOther,     // say once that this is another dongle
        GiveUp,        // the dongle in hand was re-plugged and its UID does not answer: it fails
    };

    // One poll at `now` seconds; `code` is the failing call's result, if any.
    Next Saw(Seen seen, double now, std::optional<int32_t> code = std::nullopt);

    // Whether the dongle in hand was attached at the last poll, as far as it
    // could be told: after a failure the operator is told what to do with
    // the dongle plugged in and with the one in hand.
    bool InHandAttached() const { return inHandAttached; }
    // Whether some other dongle was attached at the last poll.
    bool OtherAttached() const { return otherAttached; }
    // The last failing call's result while the new UID did not answer.
    std::optional<int32_t> LastCode() const { return lastCode; }

private:
    double retrySeconds;
    bool sawNone = false;        // a removal was seen since the prompt or the last wrong dongle
    double backSince = -1;       // when a dongle came back after that removal; -1: not yet
    bool told = false;           // the wrong dongle attached now was named
    bool inHandAttached = true;  // it is attached when the prompt is given
    bool otherAttached = false;
    std::optional<int32_t> lastCode;
};
