#include "station/TextPanel_win.h"

#include <algorithm>

const MessageMapEntry CTextPanel::messageEntries[] = {
    OnMessage<WM_PAINT, &CTextPanel::OnPaint>(),
    OnMessage<WM_SIZE, &CTextPanel::OnSize>(),
};

namespace {

COLORREF ColourRef(Rgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

constexpr int kMargin = 8;

// The share of a line's height the gap under it takes.
constexpr int kGapPercent = 18;

}  // namespace

const MessageMap CTextPanel::messageMap = MakeMessageMap(&CWnd::messageMap, messageEntries);

const char* StationFontFace() {
    // Korean faces first: a face without Hangul would show the Korean texts as boxes.
    static const char* face = [] {
        const char* const korean[] = {"Malgun Gothic", "NanumGothic", "Gulim"};
        for (const char* candidate : korean)
            if (AfxFontFaceAvailable(candidate, HANGEUL_CHARSET)) return candidate;
        return "Arial";
    }();
    return face;
}

BOOL CTextPanel::Create(CWnd* parent, UINT id, Align how) {
    align = how;
    // No background brush: the panel paints every pixel itself, in one go, so
    // that a change of colour never flickers through an erased field.
    LPCSTR className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW));
    if (!className) return FALSE;
    return CreateEx(0, className, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, parent, id);
}

void CTextPanel::Show(const std::vector<StatusLine>& shown, Rgb back, Rgb text) {
    if (shown == lines && back == background && text == textColour) return;
    lines = shown;
    background = back;
    textColour = text;
    std::string joined;
    for (const StatusLine& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += line.text;
    }
    SetWindowText(joined.c_str());
    Invalidate(FALSE);
}

int CTextPanel::NominalHeight(LineSize size, int fieldHeight) {
    switch (size) {
        case LineSize::Huge: return fieldHeight * 42 / 100;
        case LineSize::Large: return fieldHeight * 12 / 100;
        case LineSize::Normal: break;
    }
    return std::max(fieldHeight * 6 / 100, 12);
}

HFONT CTextPanel::FontFor(LineSize size, int height) {
    for (const CachedFont& cached : fonts)
        if (cached.size == size && cached.height == height) return cached.font;
    CFont font;
    font.CreateFont(-height, 0, 0, 0, size == LineSize::Normal ? FW_NORMAL : FW_BOLD, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, StationFontFace());
    // A handful of sizes are in use at a time; older ones go.
    if (fonts.size() > 32) fonts.erase(fonts.begin());
    fonts.push_back({size, height, std::move(font)});
    return fonts.back().font;
}

void CTextPanel::OnSize(UINT, int, int) { Invalidate(FALSE); }

void CTextPanel::PaintList(CDC& dc, int width, int height) {
    // One height for every row, the first one (the heading) bold: as large as
    // kListRows rows allow, and smaller where the widest row would not fit.
    const int room = width - 2 * kMargin;
    const int rows = std::max<int>(static_cast<int>(lines.size()), kListRows);
    int fontHeight = std::max((height - 2 * kMargin) * 100 / (rows * (100 + kGapPercent)), 8);
    int widest = 0;
    for (const StatusLine& line : lines) {
        SelectGuard font(dc, FontFor(line.size, fontHeight));
        SIZE extent{};
        ::GetTextExtentPoint32A(dc.m_hDC, line.text.c_str(), static_cast<int>(line.text.size()), &extent);
        widest = std::max<int>(widest, extent.cx);
    }
    // Text does not narrow exactly in step with its height: a little to spare.
    if (widest > room && widest > 0) fontHeight = std::max(fontHeight * room * 92 / (widest * 100), 8);
    int y = kMargin;
    for (const StatusLine& line : lines) {
        SelectGuard font(dc, FontFor(line.size, fontHeight));
        RECT row{kMargin, y, width - kMargin, y + fontHeight * 13 / 10};
        dc.DrawText(line.text.c_str(), static_cast<int>(line.text.size()), &row,
                    DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        y += fontHeight + fontHeight * kGapPercent / 100;
    }
}

void CTextPanel::OnPaint() {
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;

    // Drawn off screen, then shown whole.
    CMemoryDC dc(paint);
    if (!dc.m_hDC) return;
    CGdiObject bitmap(::CreateCompatibleBitmap(paint.m_hDC, width, height));
    SelectGuard selectBitmap(dc, bitmap.GetSafeHandle());
    CBrush brush;
    brush.CreateSolidBrush(ColourRef(background));
    ::FillRect(dc.m_hDC, &client, brush);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(ColourRef(textColour));

    const int room = width - 2 * kMargin;
    if (align == Align::Left) {
        PaintList(dc, width, height);
        ::BitBlt(paint.m_hDC, 0, 0, width, height, dc.m_hDC, 0, 0, SRCCOPY);
        return;
    }
    const UINT horizontal = align == Align::Centre ? DT_CENTER : DT_LEFT;
    // Each line at its nominal height, narrower where it would not fit the
    // width (a long single line) and wrapped where it is normal text; then
    // all of them smaller together until they fit the height.
    struct Placed {
        int fontHeight;
        int blockHeight;
        UINT format;
    };
    std::vector<Placed> placed(lines.size());
    int scalePercent = 100;
    int total = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        total = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const StatusLine& line = lines[i];
            int fontHeight = std::max(NominalHeight(line.size, height) * scalePercent / 100, 8);
            UINT format = horizontal | DT_NOPREFIX;
            RECT measure{0, 0, room, 0};
            {
                SelectGuard font(dc, FontFor(line.size, fontHeight));
                if (line.size == LineSize::Normal) {
                    format |= DT_WORDBREAK;
                    dc.DrawText(line.text.c_str(), static_cast<int>(line.text.size()), &measure, format | DT_CALCRECT);
                } else {
                    format |= DT_SINGLELINE;
                    dc.DrawText(line.text.c_str(), static_cast<int>(line.text.size()), &measure, format | DT_CALCRECT);
                    const int textWidth = measure.right - measure.left;
                    if (textWidth > room && textWidth > 0) {
                        fontHeight = std::max(fontHeight * room * 95 / (textWidth * 100), 8);
                        SelectGuard smaller(dc, FontFor(line.size, fontHeight));
                        measure = RECT{0, 0, room, 0};
                        dc.DrawText(line.text.c_str(), static_cast<int>(line.text.size()), &measure,
                                    format | DT_CALCRECT);
                    }
                }
            }
            placed[i] = {fontHeight, measure.bottom - measure.top, format};
            total += placed[i].blockHeight + placed[i].blockHeight * kGapPercent / 100;
        }
        if (total <= height - 2 * kMargin) break;
        scalePercent = scalePercent * (height - 2 * kMargin) / std::max(total, 1);
        scalePercent = std::max(scalePercent - 2, 10);
    }

    // Centred as a block in a field that centres, from the top in a list.
    int y = align == Align::Centre ? std::max((height - total) / 2, kMargin) : kMargin;
    for (size_t i = 0; i < lines.size(); ++i) {
        SelectGuard font(dc, FontFor(lines[i].size, placed[i].fontHeight));
        RECT line{kMargin, y, width - kMargin, y + placed[i].blockHeight};
        dc.DrawText(lines[i].text.c_str(), static_cast<int>(lines[i].text.size()), &line, placed[i].format);
        y += placed[i].blockHeight + placed[i].blockHeight * kGapPercent / 100;
    }
    ::BitBlt(paint.m_hDC, 0, 0, width, height, dc.m_hDC, 0, 0, SRCCOPY);
}
