#include "cli/series/ReplugWait.h"

ReplugWait::Next ReplugWait::Saw(Seen seen, double now, std::optional<int32_t> code) {
    switch (seen) {
        case Seen::NoDongle:
            sawNone = true;
            backSince = -1;
            told = false;
            inHandAttached = false;
            otherAttached = false;
            return Next::Wait;
        case Seen::InHand:
            inHandAttached = true;
            otherAttached = false;
            return Next::Done;
        case Seen::Finished:
        case Seen::Other: {
            // A wrong dongle: the retry time starts again with the next plug.
            otherAttached = true;
            inHandAttached = false;
            sawNone = false;
            backSince = -1;
            if (told) return Next::Wait;
            told = true;
            return seen == Seen::Finished ? Next::TellFinished : Next::TellOther;
        }
        case Seen::InHandNoUid:
        case Seen::NoAnswer:
            if (seen == Seen::InHandNoUid) {
                inHandAttached = true;
                otherAttached = false;
            }
            if (code) lastCode = code;
            // Tried at every poll, also before any removal was seen (a re-plug
            // can be quicker than a poll), but given up only a while after a
            // re-plug was seen: the library may need a moment.
            if (sawNone && backSince < 0) backSince = now;
            return backSince >= 0 && now - backSince >= retrySeconds ? Next::GiveUp : Next::Wait;
    }
    return Next::Wait;
}
