/*
 * Draws the interface's screens into canvases and packs them into one reduced sheet.
 * BuildScreenShots makes the HUD pictures first, then each composition at two widths, with narrow
 * backgrounds laid over a HUD of the same width. One painter serves the whole run, holding the
 * rendered font and the sheets painted so far. Frames and backgrounds are copied pixel by pixel,
 * and values of 0 or below count as see-through. BuildScreensSheet then places the shots purely by
 * their position in the list, so the order in which they were made decides the layout.
 */
#include "tools/content/ScreensSheet.h"

#include "tools/content/ArtKit.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/InterfacePictures.h"
#include "tools/font/FontWriter.h"

#include <algorithm>
#include <map>

namespace {

// The interface's text colour as the sheet shows it: a warm cream.
int CaptionInk() {
    return Ink(RAMP_SAND, 14);
}

// Draws text with a rendered anti-aliased font: full coverage in the text
// colour, partial coverage one shade darker, nothing below half.
void FontText(CCanvas& c, const TFontImage& font, int x, int y, const std::string& text, int colour,
              int soft) {
    for (char ch : text) {
        // Going through unsigned char keeps codes above 127 from becoming negative indexes where
        // char is signed.
        const int code = static_cast<unsigned char>(ch);
        const int cell = font.cells[code];
        const int width = font.widths[code];
        if (cell < font.cellCount && cell > 0) {
            for (int gy = 0; gy < font.height; ++gy)
                for (int gx = 0; gx < width; ++gx) {
                    // The glyph cells are stacked vertically in the font bitmap, each font.height
                    // rows tall. With a height of 16, row 2 of cell 3 is bitmap row 50.
                    const int v =
                        font.pixels[std::size_t(cell * font.height + gy) * std::size_t(font.bitmapWidth) +
                                    std::size_t(gx)];
                    // Values of 5 and more take the full colour, 3 and 4 the soft one, and 0 to 2
                    // leave the background as it is.
                    if (v >= 5)
                        c.Set(x + gx, y + gy, colour);
                    else if (v >= 3)
                        c.Set(x + gx, y + gy, soft);
                }
        }
        // The pen also advances for a character whose cell is 0 or out of range, leaving a gap of
        // its width. A width of 9 with an overlap of 2 moves it by 7.
        x += width - font.overlap;
    }
}

// Adds up the same advances as FontText, so a caption centred by this width matches what is drawn.
// Empty text gives 0.
int FontWidth(const TFontImage& font, const std::string& text) {
    int w = 0;
    for (char ch : text)
        w += font.widths[static_cast<unsigned char>(ch)] - font.overlap;
    return w;
}

// The frame `index` of a painted sheet (frames counted along the rows).
void PutFrame(CCanvas& target, const CCanvas& sheet, const TUiPicture& info, int index, int x, int y) {
    // With 2 columns and 3 rows, index 5 is column 1, row 2; index 6 wraps round to the first
    // frame.
    const int col = index % info.columns, row = (index / info.columns) % info.rows;
    for (int fy = 0; fy < info.frameHeight; ++fy)
        for (int fx = 0; fx < info.frameWidth; ++fx) {
            const std::int32_t v = sheet.At(col * info.frameWidth + fx, row * info.frameHeight + fy);
            if (v > 0)
                target.Set(x + fx, y + fy, v);
        }
}

// Compares paths without regard to case and returns the first match, or null when there is none.
// The pointer leads into the list that InterfacePictures() hands out, so it is good only as long
// as that list is.
const TUiPicture* FindPicture(const std::string& path) {
    std::string want;
    for (char ch : path)
        want += char(std::tolower(static_cast<unsigned char>(ch)));
    for (const TUiPicture& p : InterfacePictures()) {
        std::string have;
        for (char ch : p.path)
            have += char(std::tolower(static_cast<unsigned char>(ch)));
        if (have == want)
            return &p;
    }
    return nullptr;
}

class CPainter {
public:
    CPainter() : m_font(RenderFont(StarterFontStyle("LOCAL\\FONTS\\Arial12B_aa.fnt"))) {}

    // Paints a sheet on its first request and keeps it. The key is the path exactly as spelled,
    // which is why Compose passes the path from the picture list and not the placement's own
    // spelling. References stay valid while further sheets are added, because std::map does not
    // move its elements; MakeShots and Compose both hold one across later calls.
    const CCanvas& Sheet(const std::string& path) {
        auto it = m_sheets.find(path);
        if (it == m_sheets.end())
            it = m_sheets.emplace(path, PaintInterfacePicture(path)).first;
        return it->second;
    }

    // A composition drawn with its top-left corner at (x, y).
    void Compose(CCanvas& target, const TUiComposition& comp, int x, int y) {
        const CCanvas& back = Sheet(comp.background);
        for (int by = 0; by < back.Height(); ++by)
            for (int bx = 0; bx < back.Width(); ++bx) {
                const std::int32_t v = back.At(bx, by);
                if (v > 0)
                    target.Set(x + bx, y + by, v);
            }
        for (const TUiPlacement& p : comp.placements) {
            const TUiPicture* info = FindPicture(p.sheet);
            // A placement whose sheet is not in the list is passed over, its caption included.
            if (info == nullptr)
                continue;
            PutFrame(target, Sheet(info->path), *info, p.frame, x + p.x, y + p.y);
            if (!p.caption.empty()) {
                // Centres the caption in its frame: 60 pixels of text in a frame of 100 start 20
                // pixels in. Wider text gets a negative offset and sticks out on both sides.
                const int tw = FontWidth(m_font, p.caption);
                FontText(target, m_font, x + p.x + (info->frameWidth - tw) / 2,
                         y + p.y + (info->frameHeight - m_font.height) / 2, p.caption, CaptionInk(),
                         Ink(RAMP_SAND, 9));
            }
        }
    }

    void Caption(CCanvas& target, int x, int y, const std::string& text) {
        FontText(target, m_font, x, y, text, CaptionInk(), Ink(RAMP_SAND, 9));
    }

private:
    TFontImage m_font;
    std::map<std::string, CCanvas> m_sheets;
};

// The HUD of a layout with its buttons, the order icons in the grid, a green
// field in the view and the minimap, and sample numbers in the counters.
CCanvas HudShot(CPainter& painter, const THudLayout& l) {
    CCanvas c = PaintHudBackground(l);
    // The far corner is the last pixel inside the box, hence the - 1: x 10 and width 100 fill 10
    // to 109.
    c.FillRect(l.view.x, l.view.y, l.view.x + l.view.w - 1, l.view.y + l.view.h - 1, Ink(RAMP_GREEN, 6));
    c.FillRect(l.minimap.x, l.minimap.y, l.minimap.x + l.minimap.w - 1, l.minimap.y + l.minimap.h - 1,
               Ink(RAMP_GREEN, 5));
    const char* counts[5] = {"1250", "800", "640", "1520", "24/50"};
    for (int i = 0; i < 5; ++i) {
        const THudBox& b = i < 4 ? l.res[i] : l.poplimit;
        painter.Caption(c, b.x + 2, b.y + 5, counts[i]);
    }
    // The three buttons, the menu button with its caption; the chat button
    // shown pressed.
    auto first = [&c](const CCanvas& sheet, int w, int h, int frame, int x, int y) {
        // The frame number only moves along the top row: frame 1 of a button 30 wide is read from
        // column 30 onwards.
        for (int fy = 0; fy < h; ++fy)
            for (int fx = 0; fx < w; ++fx) {
                const std::int32_t v = sheet.At(frame * w + fx, fy);
                if (v > 0)
                    c.Set(x + fx, y + fy, v);
            }
    };
    first(StateSheet(l.menu.w, l.menu.h, "NS", false, MAT_WOOD), l.menu.w, l.menu.h, 0, l.menu.x, l.menu.y);
    first(StateSheet(l.diplomacy.w, l.diplomacy.h, "NS", false, MAT_WOOD, GLYPH_DOVE), l.diplomacy.w,
          l.diplomacy.h, 0, l.diplomacy.x, l.diplomacy.y);
    first(StateSheet(l.chat.w, l.chat.h, "NS", false, MAT_WOOD, GLYPH_SPEECH), l.chat.w, l.chat.h, 1,
          l.chat.x, l.chat.y);
    painter.Caption(c, l.menu.x + 28, l.menu.y + 5, "Menu");
    return c;
}

// Each composition adds its 800 shot and then its 1024 shot. The sheet shows them left and right
// only while the number of HUD shots before them is even; an odd number would swap the sides of
// every later pair.
std::vector<TScreenShot> MakeShots() {
    CPainter painter;
    std::vector<TScreenShot> shots;
    for (const THudLayout& l : HudLayouts())
        shots.push_back({"hud_" + l.section, HudShot(painter, l)});
    for (const TUiComposition& comp : InterfaceCompositions()) {
        std::string name;
        for (char ch : comp.title)
            name += ch == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(ch)));
        const CCanvas& back = painter.Sheet(comp.background);
        for (int width : {800, 1024}) {
            const int height = width == 800 ? 600 : 768;
            CCanvas c(width, height);
            if (back.Width() >= 800) {
                // An 800 wide background centred on a 1024 wide canvas leaves 112 pixels of this
                // grey at either side.
                c.FillRect(0, 0, width - 1, height - 1, Ink(RAMP_GREY, 1));
            } else {
                // A dialog stands over the running game.
                for (const THudLayout& l : HudLayouts())
                    if (l.width == width && l.style == 1)
                        c = HudShot(painter, l);
            }
            painter.Compose(c, comp, (width - back.Width()) / 2, (height - back.Height()) / 2);
            shots.push_back({name + "_" + std::to_string(width), c});
        }
    }
    return shots;
}

} // namespace

std::vector<TScreenShot> BuildScreenShots() {
    return MakeShots();
}

CCanvas BuildScreensSheet(const std::vector<TScreenShot>& shots) {
    // Two to a row at half size: 400 x 300 and 512 x 384 with a margin.
    const int cellW = 512 + 16, cellH = 384 + 16;
    // Rounds up, so 5 shots get 3 rows and the last cell stays empty.
    const int rows = (int(shots.size()) + 1) / 2;
    CCanvas sheet(2 * cellW, rows * cellH);
    sheet.FillRect(0, 0, sheet.Width() - 1, sheet.Height() - 1, Ink(RAMP_GREY, 9));
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const CCanvas& p = shots[i].picture;
        // The 8 pixels are half of the 16 added to each cell, giving an even margin. Shot 3 goes
        // to column 1, row 1, with its corner at 536, 408.
        const int x0 = int(i % 2) * cellW + 8, y0 = int(i / 2) * cellH + 8;
        // Keeps every second pixel of every second row. The values are palette indexes, which
        // cannot be averaged like colours, so a line one pixel wide on an odd row or column
        // disappears.
        for (int y = 0; y < p.Height() / 2; ++y)
            for (int x = 0; x < p.Width() / 2; ++x)
                sheet.Set(x0 + x, y0 + y, p.At(2 * x, 2 * y));
    }
    return sheet;
}
