// The series of dongles against a model of dongles behind the six calls: a
// property over generated cases (the library's free choices, runs in
// sequence against the same dongles, the operator's slips, the library's and
// the disk's faults), checked after every library call, event and sleep, and
// a table of fixed schedules, each named by the fault it once showed or must
// not show.

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>

#include "SeriesCase.h"

namespace {

// What CI runs: a fixed number of cases from a fixed seed, so that a run is
// the same every time. RC_PARAMS (scripts/explore-series.sh) sets both.
constexpr int kCiCases = 10000;
// A seed stands for the same cases only while the generators below stay as they are: a new field,
// changed weights or another order of draws gives different cases for the same number.
constexpr uint64_t kCiSeed = 20260301;

using rc::Gen;
namespace gen = rc::gen;

// Each field is drawn on its own, so every combination of the library's habits can come up. A
// field that gets no gen::set keeps its default in every generated case, so a new choice must be
// added here to be varied.
Gen<LibraryChoice> LibraryChoices() {
    using L = LibraryChoice;
    return gen::build<L>(gen::set(&L::fill, gen::element(L::Fill::PerDongle, L::Fill::Zero, L::Fill::NewEachCall)),
                         gen::set(&L::firstHandle, gen::element(0, 1)),
                         gen::set(&L::reuseHandles, gen::arbitrary<bool>()),
                         gen::set(&L::positiveSuccess, gen::arbitrary<bool>()),
                         gen::set(&L::findSaysOne, gen::arbitrary<bool>()),
                         gen::set(&L::uidAtOnce, gen::arbitrary<bool>()),
                         gen::set(&L::uidByProtect, gen::arbitrary<bool>()),
                         gen::set(&L::pick, gen::element(L::Pick::First, L::Pick::Last, L::Pick::Alternate)));
}

// The argument is only compared with 0. With 0, a moment may fall at a sleep (calls 0); with any
// other value it always falls before a library call, at least 1 and at most 16 calls on, since
// inRange leaves out its upper bound.
Gen<Moment> Moments(int fewestCalls) {
    // The weights 2 and 3 put two moments in five at a sleep and three in five at a library call.
    const Gen<int> calls = fewestCalls == 0
                               ? gen::weightedOneOf<int>({{2, gen::just(0)}, {3, gen::inRange(1, 17)}})
                               : gen::inRange(1, 17);
    return gen::build<Moment>(
        gen::set(&Moment::anchor,
                 gen::element(Anchor::RunStart, Anchor::WaitNext, Anchor::Writing, Anchor::PullAndPlug, Anchor::Remove,
                              Anchor::RemoveFailed, Anchor::AlreadyDone, Anchor::NotInHand)),
        gen::set(&Moment::nth, gen::inRange(1, 4)), gen::set(&Moment::calls, calls));
}

// The operator can act at a sleep as well as during a call, hence Moments(0). A value for `which`
// is drawn even for acts that take none, such as CtrlC.
Gen<Slip> Slips() {
    return gen::build<Slip>(gen::set(&Slip::at, Moments(0)),
                            gen::set(&Slip::act, gen::element(Act::PullInHand, Act::PullOne, Act::PlugFresh,
                                                              Act::PlugDone, Act::PlugAside, Act::QuickReplug,
                                                              Act::CtrlC, Act::CloseConsole, Act::Stall)),
                            gen::set(&Slip::which, gen::inRange(0, 3)));
}

// A fault needs a library call to strike, so its moment must have calls of at least 1, which
// Moments(1) ensures.
Gen<Fault> Faults() {
    return gen::build<Fault>(gen::set(&Fault::at, Moments(1)),
                             gen::set(&Fault::kind, gen::element(CallFault::Refuse, CallFault::DoneThenPulled)));
}

// The weights lean towards runs that get far: a wrong user ID comes in one run of nine, a full
// disk in one of five. Two runs in three keep the earlier log, so that history matters. The resize
// to 3 holds slips and faults to three each, either of which may be none. logBrokenAt is left
// unset and so stays empty in generated cases.
Gen<RunChoice> Runs() {
    return gen::build<RunChoice>(
        gen::set(&RunChoice::protect, gen::element(ProtectMode::ReadWrite, ProtectMode::ReadOnly)),
        gen::set(&RunChoice::userId,
                 gen::weightedElement<UserId>({{4, UserId::None}, {4, UserId::Right}, {1, UserId::Wrong}})),
        gen::set(&RunChoice::log, gen::weightedElement<LogChoice>({{1, LogChoice::New}, {2, LogChoice::Same}})),
        gen::set(&RunChoice::count, gen::inRange(1, 4)),
        gen::set(&RunChoice::leaveLastIn, gen::arbitrary<bool>()),
        gen::set(&RunChoice::reuseDone, gen::arbitrary<bool>()),
        gen::set(&RunChoice::quickReplug, gen::arbitrary<bool>()),
        gen::set(&RunChoice::slips, gen::resize(3, gen::container<std::vector<Slip>>(Slips()))),
        gen::set(&RunChoice::faults, gen::resize(3, gen::container<std::vector<Fault>>(Faults()))),
        gen::set(&RunChoice::diskFullAt,
                 gen::weightedOneOf<std::optional<int>>(
                     {{4, gen::just(std::optional<int>())},
                      {1, gen::map(gen::inRange(1, 13), [](int at) { return std::optional<int>(at); })}})));
}

// Eight dongles in twelve start blank. The pile is always five long, also while a failing case is
// being shrunk; the list of runs is kept short, and nonEmpty draws again when it comes out empty.
Gen<SeriesCase> Cases() {
    const Gen<DongleStart> start = gen::weightedElement<DongleStart>({{8, DongleStart::Blank},
                                                                       {1, DongleStart::HalfDone},
                                                                       {1, DongleStart::FinishedRw},
                                                                       {1, DongleStart::FinishedRo},
                                                                       {1, DongleStart::OtherProduct}});
    return gen::build<SeriesCase>(
        gen::set(&SeriesCase::library, LibraryChoices()),
        gen::set(&SeriesCase::dongles, gen::container<std::vector<DongleStart>>(5, start)),
        gen::set(&SeriesCase::runs,
                 gen::resize(3, gen::nonEmpty(gen::container<std::vector<RunChoice>>(Runs())))));
}

TEST(SeriesProperty, EveryPromiseHoldsOverGeneratedCases) {
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    // Only the presence of RC_PARAMS counts: if it sets just max_success, the fixed seed is not
    // used either, and the library picks one.
    if (!std::getenv("RC_PARAMS")) {
        params.maxSuccess = kCiCases;
        params.seed = kCiSeed;
    }
    rc::detail::TestMetadata metadata;
    metadata.id = "SeriesProperty/EveryPromiseHoldsOverGeneratedCases";
    metadata.description = metadata.id;
    // The case is drawn inside the property, so after a failure the library can shrink it by
    // calling Play again on simpler cases. That relies on Play giving the same outcome for the
    // same case.
    const auto result = rc::detail::checkProperty(rc::detail::toProperty([] {
                                                      const SeriesCase sc = *Cases();
                                                      const CaseOutcome outcome = Play(sc);
                                                      if (outcome.broken) RC_FAIL(*outcome.broken);
                                                  }),
                                                  metadata, params);
    // Anything but success fails the test, including a property that gave up before reaching its
    // number of cases.
    if (!result.template is<rc::detail::SuccessResult>()) {
        std::ostringstream text;
        rc::detail::printResultMessage(result, text);
        FAIL() << text.str() << "\nseed " << params.seed << "; replay with RC_PARAMS=\"seed=" << params.seed
               << " max_success=" << params.maxSuccess << "\"\n";
    }
}

}  // namespace
