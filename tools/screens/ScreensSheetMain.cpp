// quorscreenssheet: the screens sheet. Runs the game program headless on a
// program folder of the starter content at 800 x 600 and at 1024 x 768, goes
// through every screen of the front end, the HUD in each layout and every
// dialog of a running game (the tour the layout test checks), and draws each
// as the program showed it, at half size, into one picture: a row per
// window, 800 x 600 on the left and 1024 x 768 on the right.
//
//   quorscreenssheet <content folder> <sheet .bmp> [<folder for the full-size pictures>]
//
// The rows are listed on standard output, and every layout fault the tour
// finds on standard error (the layout test is the check; the sheet is for
// the eye). Exit codes: 0 the sheet is written, 1 a run or a write failed,
// 2 bad arguments.
#include "engine/files/DiskService.h"
#include "engine/files/File.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/display/OSWindow.h"
#include "game/app/GameMain.h"
#include "game/session/InputScript.h"
#include "tools/screens/ScreenTour.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kUsage[] = "usage: quorscreenssheet <content folder> <sheet.bmp> [<folder>]\n"
                      "  <content folder>  the starter content (a program folder with quor.ini)\n"
                      "  <sheet.bmp>       the sheet: every screen and dialog at half size, a row\n"
                      "                    each, 800 x 600 on the left and 1024 x 768 on the right\n"
                      "  <folder>          also every screen at full size, one .bmp each\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "quorscreenssheet: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// A program folder of the content's own for one run: every entry linked in
// but quor.ini, which is written with the HUD layout section `layout` (the
// screen size follows it). Removed with everything in it at the end.
class CProgramFolder {
public:
    CProgramFolder(const fs::path& content, const std::string& layout) {
        static const unsigned long long process =
            std::random_device{}() * 0x100000000ull + std::random_device{}();
        for (int n = 0;; ++n) {
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            m_root = fs::temp_directory_path() / ("quor-screens-" + std::to_string(process) + "-" +
                                                  std::to_string(stamp) + "-" + std::to_string(n));
            if (fs::create_directories(m_root))
                break;
        }
        std::string ini;
        for (const auto& entry : fs::directory_iterator(content)) {
            const std::string name = entry.path().filename().string();
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (lower == "quor.ini") {
                std::ifstream in(entry.path(), std::ios::binary);
                ini.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                continue;
            }
            // The program itself is not needed: it is this one.
            if (lower == "quor")
                continue;
            fs::create_symlink(fs::absolute(entry.path()), m_root / name);
        }
        const std::size_t at = ini.find("LAYOUT=");
        if (at != std::string::npos)
            ini.replace(at, ini.find('\n', at) - at, "LAYOUT=" + layout);
        m_ok = !ini.empty() && at != std::string::npos;
        std::ofstream(m_root / "quor.ini", std::ios::binary | std::ios::trunc) << ini;
    }
    ~CProgramFolder() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    CProgramFolder(const CProgramFolder&) = delete;
    CProgramFolder& operator=(const CProgramFolder&) = delete;

    // False when the content has no quor.ini with a layout.
    bool IsReady() const { return m_ok; }
    std::string Dir() const { return m_root.string() + "/"; }

private:
    fs::path m_root;
    bool m_ok = false;
};

// A window as the program showed it, at half size (each pixel the mean of
// four), in 8-bit red, green and blue.
struct TShot {
    std::string name;
    int width = 0, height = 0;       // the screen's
    std::vector<std::uint32_t> half; // 0x00RRGGBB, (width / 2) x (height / 2)
};

std::uint32_t Rgb(std::int32_t pixel, int kind) {
    if (pixel < 0)
        return 0;
    const std::uint32_t p = std::uint32_t(pixel);
    int r, g, b;
    if (kind == PIXEL_KIND_565) {
        r = int((p >> 11) & 31) * 255 / 31;
        g = int((p >> 5) & 63) * 255 / 63;
        b = int(p & 31) * 255 / 31;
    } else if (kind == PIXEL_KIND_555) {
        r = int((p >> 10) & 31) * 255 / 31;
        g = int((p >> 5) & 31) * 255 / 31;
        b = int(p & 31) * 255 / 31;
    } else {
        r = int((p >> 16) & 255);
        g = int((p >> 8) & 255);
        b = int(p & 255);
    }
    return std::uint32_t(r << 16 | g << 8 | b);
}

// The screen as it stands now; false without one.
bool TakeShot(const std::string& name, TShot& shot) {
    COSWindow* window = GetProgramState().window;
    const CBitmap* screen = window ? window->GetBackBitmap() : nullptr;
    if (!screen || screen->GetWidth() < 2 || screen->GetHeight() < 2)
        return false;
    shot.name = name;
    shot.width = screen->GetWidth();
    shot.height = screen->GetHeight();
    const int w = shot.width / 2, h = shot.height / 2;
    shot.half.assign(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint32_t c = Rgb(screen->GetPixel(2 * x + dx, 2 * y + dy), screen->GetKind());
                    sum[0] += int(c >> 16 & 255);
                    sum[1] += int(c >> 8 & 255);
                    sum[2] += int(c & 255);
                }
            shot.half[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                std::uint32_t((sum[0] / 4) << 16 | (sum[1] / 4) << 8 | (sum[2] / 4));
        }
    return true;
}

// Plays one tour in a run of the program; every window found goes into
// `shots` and, with `folder`, into a full-size picture of its own.
bool PlayTour(const CProgramFolder& program, const std::string& commandLine, std::vector<TTourStep> steps,
              std::function<bool()> ready, int width, const std::string& folder, std::vector<TShot>& shots,
              int& faults) {
    bool done = false;
    CScreenTour tour(
        std::move(steps), std::move(ready), [&](std::size_t, const TTourStep& step, CWindow* window) {
            const std::string name = step.name + " " + std::to_string(width);
            if (!window) {
                std::fprintf(stderr, "quorscreenssheet: %s did not open\n", name.c_str());
                ++faults;
                return;
            }
            CDesktop* desktop = GetProgramState().desktop;
            if (desktop)
                for (const std::string& f : LayoutFaults(*window, desktop->Rect(), step.centred)) {
                    std::fprintf(stderr, "quorscreenssheet: %s: %s\n", name.c_str(), f.c_str());
                    ++faults;
                }
            TShot shot;
            if (TakeShot(step.name, shot))
                shots.push_back(std::move(shot));
            if (!folder.empty()) {
                std::string file = step.name + "_" + std::to_string(width);
                for (char& c : file)
                    c = c == ' ' ? '_' : c;
                WriteScreenshot(folder + "/" + file + ".bmp");
            }
        });
    const int status = RunProgramHeadless(
        program.Dir(), commandLine,
        [&] {
            done = tour.Pass();
            return done;
        },
        6000);
    if (!done || status != 0) {
        std::fprintf(stderr, "quorscreenssheet: the program ended before the tour did (status %d)\n", status);
        return false;
    }
    return true;
}

// The sheet: a row per window, in the order of the tour, the 800 x 600 shot
// left and the 1024 x 768 shot right, on a dark grey ground.
bool WriteSheet(const std::string& path, const std::vector<TShot>& small, const std::vector<TShot>& large) {
    constexpr int kMargin = 8;
    const int leftWidth = 400 + 2 * kMargin, rightWidth = 512 + 2 * kMargin, rowHeight = 384 + 2 * kMargin;
    std::vector<std::string> names;
    for (const auto* shots : {&small, &large})
        for (const TShot& s : *shots)
            if (std::find(names.begin(), names.end(), s.name) == names.end())
                names.push_back(s.name);
    CBitmap sheet;
    if (sheet.Create(leftWidth + rightWidth, int(names.size()) * rowHeight, PIXEL_KIND_24, nullptr, -1, 0) !=
        nullptr)
        return false;
    auto put = [&sheet](int x, int y, std::uint32_t rgb) {
        // 24-bit pixels as blue | green << 8 | red << 16.
        sheet.PutPixel(x, y, rgb);
    };
    for (int y = 0; y < sheet.GetHeight(); ++y)
        for (int x = 0; x < sheet.GetWidth(); ++x)
            put(x, y, 0x303030);
    for (std::size_t row = 0; row < names.size(); ++row) {
        std::printf("row %zu: %s\n", row + 1, names[row].c_str());
        for (int column = 0; column < 2; ++column) {
            const std::vector<TShot>& shots = column == 0 ? small : large;
            auto it = std::find_if(shots.begin(), shots.end(),
                                   [&](const TShot& s) { return s.name == names[row]; });
            if (it == shots.end())
                continue;
            const int x0 = column == 0 ? kMargin : leftWidth + kMargin;
            const int y0 = int(row) * rowHeight + kMargin;
            const int w = it->width / 2, h = it->height / 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    put(x0 + x, y0 + y, it->half[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
        }
    }
    CDiskService disk;
    TError error = nullptr;
    CFile* file = disk.Open(path.c_str(), FILEMODE_WRITE | FILEMODE_CREATE | FILEMODE_REPLACE, &error);
    if (!file)
        return false;
    const TError written = WriteBmp(file, &sheet, FALSE);
    delete file;
    return written == nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3 || argc > 4)
        return Usage("it takes the content folder, the sheet and, if wanted, a folder");
    const fs::path content = argv[1];
    std::error_code ec;
    if (!fs::is_directory(content, ec) || !fs::is_regular_file(content / "quor.ini", ec))
        return Usage(std::string(argv[1]) + " is not a program folder with a quor.ini");
    if (fs::is_directory(argv[2], ec))
        return Usage(std::string(argv[2]) + " is a folder, not a picture to write");
    const std::string folder = argc == 4 ? argv[3] : "";
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec))
            return Usage("cannot make the folder " + folder);
    }
    std::map<int, std::vector<TShot>> shots;
    int faults = 0;
    for (int width : {800, 1024}) {
        const std::string layout = "LAYOUT" + std::to_string(width) + "L";
        {
            CProgramFolder program(content, layout);
            if (!program.IsReady())
                return Usage(std::string(argv[1]) + "quor.ini names no HUD layout (LAYOUT=)");
            if (!PlayTour(program, "", FrontEndTour(), FrontEndReady(), width, folder, shots[width], faults))
                return 1;
        }
        {
            CProgramFolder program(content, layout);
            if (!PlayTour(program, "", GameTour(), GameFromMenusReady("Two Camps.wmp"), width, folder,
                          shots[width], faults))
                return 1;
        }
    }
    if (!WriteSheet(argv[2], shots[800], shots[1024])) {
        std::fprintf(stderr, "quorscreenssheet: cannot write %s\n", argv[2]);
        return 1;
    }
    if (faults > 0)
        std::fprintf(stderr, "quorscreenssheet: %d layout faults (the layout test names them too)\n", faults);
    return 0;
}
