#pragma once
// A field of the station's window: a flat colour with lines of text whose
// sizes follow the field's own size, so that the words stay readable from a
// metre away in a small window and fill the screen in a full one. Its window
// text is its lines joined by line ends (what a test or a screen reader reads).

#include <string>
#include <vector>

#include "framework/Gdi.h"
#include "framework/Wnd.h"
#include "station/StationView.h"

class CTextPanel : public CWnd {
public:
    enum class Align { Centre, Left };

    BOOL Create(CWnd* parent, UINT id, Align align);
    // Shows these lines on this background; repaints only when something changed.
    void Show(const std::vector<StatusLine>& lines, Rgb background, Rgb text);

    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // The pixel height of a line of this size for a field of this size: the
    // result's word takes most of the field, the rest a share of it.
    static int NominalHeight(LineSize size, int fieldHeight);

private:
    static const MessageMapEntry messageEntries[];
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    // A left-aligned panel is a list: rows of one height.
    void PaintList(CDC& dc, int width, int height);
    static constexpr int kListRows = 14;
    // The font for a line of this size and pixel height (kept while it fits).
    HFONT FontFor(LineSize size, int height);

    Align align = Align::Centre;
    std::vector<StatusLine> lines;
    Rgb background{0xe8, 0xe8, 0xe8};
    Rgb textColour{0x20, 0x20, 0x20};
    struct CachedFont {
        LineSize size;
        int height;
        CFont font;
    };
    std::vector<CachedFont> fonts;
};

// The face the station's texts are drawn in: one that holds Hangul where the
// system has one, else the system's sans-serif face.
const char* StationFontFace();
