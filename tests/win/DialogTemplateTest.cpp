#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

struct Item {
    DWORD style, exStyle;
    short x, y, cx, cy;
    DWORD id;
    std::wstring cls;   // class name, or "#<atom>" for the predefined ones
    std::wstring text;  // caption, or "#<ordinal>" for a resource reference
};

struct Template {
    DWORD style, exStyle;
    short x, y, cx, cy;
    std::wstring menu, title, face;
    WORD points = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::vector<Item> items;
};

// Reads a sz_Or_Ord field.
std::wstring ReadSzOrOrd(const BYTE*& p) {
    WORD first;
    std::memcpy(&first, p, 2);
    if (first == 0) {
        p += 2;
        return L"";
    }
    if (first == 0xFFFF) {
        WORD ord;
        std::memcpy(&ord, p + 2, 2);
        p += 4;
        return L"#" + std::to_wstring(ord);
    }
    std::wstring s(reinterpret_cast<const wchar_t*>(p));
    p += (s.size() + 1) * 2;
    return s;
}

template <class T>
T Read(const BYTE*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

Template Load(UINT id) {
    HRSRC info = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    const BYTE* base = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, info)));
    const BYTE* p = base;
    Template t{};
    EXPECT_EQ(Read<WORD>(p), 1);       // extended template
    EXPECT_EQ(Read<WORD>(p), 0xFFFF);
    Read<DWORD>(p);  // help id
    t.exStyle = Read<DWORD>(p);
    t.style = Read<DWORD>(p);
    WORD count = Read<WORD>(p);
    t.x = Read<short>(p);
    t.y = Read<short>(p);
    t.cx = Read<short>(p);
    t.cy = Read<short>(p);
    t.menu = ReadSzOrOrd(p);
    ReadSzOrOrd(p);  // class
    t.title = ReadSzOrOrd(p);
    if (t.style & DS_SETFONT) {
        t.points = Read<WORD>(p);
        t.weight = Read<WORD>(p);
        t.italic = Read<BYTE>(p);
        t.charset = Read<BYTE>(p);
        t.face = ReadSzOrOrd(p);
    }
    for (WORD i = 0; i < count; ++i) {
        p = base + ((p - base + 3) & ~3);
        Item item{};
        Read<DWORD>(p);  // help id
        item.exStyle = Read<DWORD>(p);
        item.style = Read<DWORD>(p);
        item.x = Read<short>(p);
        item.y = Read<short>(p);
        item.cx = Read<short>(p);
        item.cy = Read<short>(p);
        item.id = Read<DWORD>(p);
        item.cls = ReadSzOrOrd(p);
        item.text = ReadSzOrOrd(p);
        WORD extra = Read<WORD>(p);
        p += extra;
        t.items.push_back(item);
    }
    return t;
}

// Predefined classes may be stored by name or by atom; compare by name.
const std::wstring kButton = L"BUTTON", kEdit = L"EDIT", kStatic = L"STATIC";
std::wstring ClassName(const std::wstring& stored) {
    if (stored == L"#128") return kButton;
    if (stored == L"#129") return kEdit;
    if (stored == L"#130") return kStatic;
    std::wstring upper = stored;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
    return upper;
}

}  // namespace

TEST(DialogTemplate, MainWindowTemplate) {
    Template t = Load(IDD_VELTOR_DIALOG);
    EXPECT_EQ(t.style, 0x90C800C0u);
    EXPECT_EQ(t.exStyle, 0x00040000u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 375);
    EXPECT_EQ(t.cy, 230);
    EXPECT_EQ(t.title, L"Veltor");
    EXPECT_EQ(t.menu, L"#130");
    EXPECT_EQ(t.face, L"Fixedsys");
    EXPECT_EQ(t.points, 12);
    EXPECT_EQ(t.weight, 400);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, 129);

    const std::vector<Item> expected = {
        {0x50020000, 0, 24, 10, 65, 8, 1000, kStatic, L"User ID 생성하기"},
        {0x50020002, 0, 24, 23, 55, 18, 1001, kStatic, L"SEED Code (0/64bytes)"},
        {0x50810080, 0, 85, 24, 180, 14, 1002, kEdit, L""},
        {0x40010000, 0, 269, 24, 80, 14, 1003, kButton, L"UID 생성하기"},
        {0x50020000, 0, 43, 47, 80, 8, 1004, kStatic, L"Data Read/Write :"},
        {0x50020009, 0, 129, 46, 61, 10, 1005, kButton, L"Read / Write"},
        {0x50000009, 0, 209, 46, 61, 10, 1006, kButton, L"Read Only"},
        {0x50020000, 0, 24, 73, 77, 8, 1007, kStatic, L"Data Read/Write하기"},
        {0x50020002, 0, 24, 88, 55, 8, 1008, kStatic, L"User ID"},
        {0x50812080, 0, 85, 85, 180, 14, 1009, kEdit, L""},
        {0x40010000, 0, 269, 85, 80, 14, 1010, kButton, L"User ID 확인"},
        {0x50020009, 0, 45, 104, 43, 10, 1011, kButton, L"BLOCK 0"},
        {0x50000009, 0, 105, 104, 43, 10, 1012, kButton, L"BLOCK 1"},
        {0x50000009, 0, 165, 104, 43, 10, 1013, kButton, L"BLOCK 2"},
        {0x50000009, 0, 225, 104, 43, 10, 1014, kButton, L"BLOCK 3"},
        {0x50000009, 0, 285, 104, 43, 10, 1015, kButton, L"BLOCK 4"},
        {0x50A11084, 0, 37, 118, 300, 90, 1016, kEdit, L""},
        {0x40010000, 0, 80, 213, 80, 14, 1017, kButton, L"Read"},
        {0x40010000, 0, 210, 213, 80, 14, 1018, kButton, L"Write"},
    };
    ASSERT_EQ(t.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Item& a = t.items[i];
        const Item& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(a.style, e.style);
        EXPECT_EQ(a.exStyle, e.exStyle);
        EXPECT_TRUE(ClassName(a.cls) == e.cls);
        EXPECT_TRUE(a.text == e.text);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.cx, e.cx);
        EXPECT_EQ(a.cy, e.cy);
    }
}

TEST(DialogTemplate, AboutBoxTemplate) {
    Template t = Load(IDD_ABOUTBOX);
    EXPECT_EQ(t.style, 0x80C800C8u);
    EXPECT_EQ(t.cx, 170);
    EXPECT_EQ(t.cy, 62);
    EXPECT_EQ(t.title, L"Veltor 정보");
    EXPECT_EQ(t.face, L"MS Shell Dlg");
    EXPECT_EQ(t.points, 9);
    EXPECT_EQ(t.weight, 0);
    EXPECT_EQ(t.charset, 1);
    ASSERT_EQ(t.items.size(), 4u);
    EXPECT_EQ(t.items[0].style, 0x50000003u);
    EXPECT_EQ(t.items[0].text, L"#128");
    EXPECT_EQ(t.items[0].id, 0xFFFFFFFFu);
    EXPECT_EQ(t.items[1].style, 0x50020080u);
    EXPECT_TRUE(t.items[1].text == L"Veltor, 버전 1.0");
    EXPECT_EQ(t.items[2].style, 0x50020000u);
    EXPECT_EQ(t.items[3].id, static_cast<DWORD>(IDOK));
    EXPECT_EQ(t.items[3].style, 0x50030001u);
    EXPECT_TRUE(t.items[3].text == L"확인");
    EXPECT_EQ(t.items[3].x, 113);
    EXPECT_EQ(t.items[3].y, 41);
}

TEST(Resources, MenuStringAndIcon) {
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(IDM_MAINMENU));
    ASSERT_NE(menu, nullptr);
    char text[64];
    ::GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "File");
    ::GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Help");
    HMENU file = ::GetSubMenu(menu, 0);
    const UINT ids[] = {IDM_OPEN_CONFIG, IDM_SAVE_CONFIG, 0, IDM_EXIT};
    const char* labels[] = {"Open Configure File", "Save Configure File", "", "Exit"};
    ASSERT_EQ(::GetMenuItemCount(file), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(::GetMenuItemID(file, i), ids[i]);
        ::GetMenuStringA(file, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, labels[i]);
    }
    HMENU help = ::GetSubMenu(menu, 1);
    EXPECT_EQ(::GetMenuItemID(help, 0), static_cast<UINT>(IDM_ABOUT));
    ::GetMenuStringA(help, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "About Rockey2");
    ::DestroyMenu(menu);

    char label[64] = {};
    ::LoadStringA(nullptr, IDS_ABOUTBOX, label, sizeof label);
    EXPECT_STREQ(label, "Veltor 정보(&A)...");
    EXPECT_EQ(::FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(9)), nullptr)
        << "the program has no accelerator table";

    HICON icon = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME),
                                                 IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ::GetIconInfo(icon, &info);
    BITMAP bm{};
    ::GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HRSRC group = ::FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_MAINFRAME), MAKEINTRESOURCEA(14));
    ASSERT_NE(group, nullptr);
    const BYTE* dir = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, group)));
    WORD images;
    std::memcpy(&images, dir + 4, 2);
    EXPECT_EQ(images, 1);
    EXPECT_EQ(dir[6], 64);  // width
    EXPECT_EQ(dir[7], 64);  // height
}
