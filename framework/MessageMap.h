#pragma once
// Message maps: each window class lists the messages, notifications and
// commands it handles, one handler each; a class's map falls back to its base
// class's map. Entries are built from member function pointers at compile time,
// and a per-message cracker turns WPARAM/LPARAM into the handler's arguments.

#include <windows.h>

#include <cstddef>
#include <type_traits>

class CWnd;
class CDC;

using MessageThunk = LRESULT (*)(CWnd* self, UINT msg, WPARAM wp, LPARAM lp);

struct MessageMapEntry {
    UINT firstMessage;
    UINT lastMessage;
    UINT code;      // WM_COMMAND: notification code
    UINT firstId;   // WM_COMMAND: control or command id range
    UINT lastId;
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;
    std::size_t count;

    const MessageMapEntry* Find(UINT msg, WPARAM wp) const;
};

namespace afx_detail {

template <class F> struct MemberClass;
template <class C, class R, class... A> struct MemberClass<R (C::*)(A...)> { using type = C; };

template <auto> inline constexpr bool kUnsupported = false;

CWnd* WndFromHandle(HWND h);
LRESULT CtlColorThunkCall(CWnd* self, UINT msg, WPARAM wp, LPARAM lp,
                          HBRUSH (*call)(CWnd*, CDC*, CWnd*, UINT));

template <UINT M, auto Fn>
LRESULT MessageCall(CWnd* w, UINT, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<typename MemberClass<decltype(Fn)>::type*>(w);
    if constexpr (M == WM_PAINT || M == WM_DESTROY || M == WM_CLOSE) {
        (self->*Fn)();
        return 0;
    } else if constexpr (M == WM_SIZE) {
        (self->*Fn)(static_cast<UINT>(wp), static_cast<int>(LOWORD(lp)), static_cast<int>(HIWORD(lp)));
        return 0;
    } else if constexpr (M == WM_KEYDOWN) {
        (self->*Fn)(static_cast<UINT>(wp), static_cast<UINT>(LOWORD(lp)), static_cast<UINT>(HIWORD(lp)));
        return 0;
    } else if constexpr (M == WM_TIMER) {
        (self->*Fn)(static_cast<UINT_PTR>(wp));
        return 0;
    } else if constexpr (M == WM_GETMINMAXINFO) {
        (self->*Fn)(reinterpret_cast<MINMAXINFO*>(lp));
        return 0;
    } else if constexpr (M == WM_SYSCOMMAND) {
        (self->*Fn)(static_cast<UINT>(wp), lp);
        return 0;
    } else if constexpr (M == WM_QUERYDRAGICON) {
        return reinterpret_cast<LRESULT>((self->*Fn)());
    } else if constexpr (M == WM_ENABLE || M == WM_ENDSESSION) {
        (self->*Fn)(static_cast<BOOL>(wp));
        return 0;
    } else if constexpr (M == WM_SETFOCUS || M == WM_KILLFOCUS) {
        (self->*Fn)(WndFromHandle(reinterpret_cast<HWND>(wp)));
        return 0;
    } else {
        static_assert(kUnsupported<Fn>, "no cracker for this message");
        return 0;
    }
}

template <auto Fn>
LRESULT RawCall(CWnd* w, UINT, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<typename MemberClass<decltype(Fn)>::type*>(w);
    return (self->*Fn)(wp, lp);
}

template <auto Fn>
LRESULT CommandCall(CWnd* w, UINT, WPARAM, LPARAM) {
    auto* self = static_cast<typename MemberClass<decltype(Fn)>::type*>(w);
    (self->*Fn)();
    return 0;
}

template <auto Fn>
HBRUSH CtlColorCall(CWnd* w, CDC* dc, CWnd* ctl, UINT type) {
    auto* self = static_cast<typename MemberClass<decltype(Fn)>::type*>(w);
    return (self->*Fn)(dc, ctl, type);
}

template <auto Fn>
LRESULT CtlColorThunk(CWnd* w, UINT msg, WPARAM wp, LPARAM lp) {
    return CtlColorThunkCall(w, msg, wp, lp, &CtlColorCall<Fn>);
}

}  // namespace afx_detail

// A window message with its own cracker: WM_PAINT, WM_DESTROY, WM_CLOSE,
// WM_SYSCOMMAND, WM_QUERYDRAGICON, WM_ENABLE, WM_SETFOCUS, WM_KILLFOCUS,
// WM_SIZE (type, width, height), WM_KEYDOWN (key, repeat count, flags),
// WM_TIMER (id), WM_GETMINMAXINFO (MINMAXINFO*), WM_ENDSESSION (whether the
// session ends).
template <UINT M, auto Fn>
constexpr MessageMapEntry OnMessage() {
    return {M, M, 0, 0, 0, &afx_detail::MessageCall<M, Fn>};
}

// A program's own message (WM_APP and above, or a registered one known at
// compile time) to LRESULT Fn(WPARAM, LPARAM): such a message has no fixed
// meaning to crack.
template <UINT M, auto Fn>
constexpr MessageMapEntry OnAppMessage() {
    static_assert(M >= WM_APP, "only the program's own messages are passed raw");
    return {M, M, 0, 0, 0, &afx_detail::RawCall<Fn>};
}

// WM_COMMAND from a control or menu: the id and notification code (0 for a
// menu command and for BN_CLICKED).
template <auto Fn>
constexpr MessageMapEntry OnCommand(UINT id, UINT code = 0) {
    return {WM_COMMAND, WM_COMMAND, code, id, id, &afx_detail::CommandCall<Fn>};
}

// WM_COMMAND with this notification code from any control whose id lies in
// [firstId, lastId].
template <auto Fn>
constexpr MessageMapEntry OnCommandRange(UINT firstId, UINT lastId, UINT code = 0) {
    return {WM_COMMAND, WM_COMMAND, code, firstId, lastId, &afx_detail::CommandCall<Fn>};
}

// Every control-colour message (WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC) to one
// handler HBRUSH OnCtlColor(CDC*, CWnd*, UINT kind), kind being CTLCOLOR_*.
template <auto Fn>
constexpr MessageMapEntry OnCtlColorMessages() {
    return {WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0, 0, &afx_detail::CtlColorThunk<Fn>};
}

template <std::size_t N>
constexpr MessageMap MakeMessageMap(const MessageMap* base, const MessageMapEntry (&entries)[N]) {
    return {base, entries, N};
}
