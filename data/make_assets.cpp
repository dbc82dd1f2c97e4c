// make_assets: draws and synthesises every picture and sound effect of the
// game and writes them into the data folder given as the only argument.
//
// Nothing here is copied from elsewhere: the pixel font and the bird frames
// are typed in below as text maps, the blocks and the background are drawn
// by small shape rules, and the sounds are sums of enveloped sine and
// square tones and noise, written down as recipes for the decoders'
// synthesiser. The program is deterministic, so every build produces the
// same bytes.
//
// Layouts the game relies on:
// - tmk_pixbloxis2.png: 192 x 64, six 32 x 32 cells per row; row 0 holds
//   kinds 1..6 in their first animation phase, row 1 the same kinds with the
//   shimmer (frames 0..11 in reading order).
// - birds.png: 56 x 8, seven 8 x 8 frames, one wing beat.
// - back.png: 192 x 416, the playfield's backdrop.
// - tilemarkfont.png: 92 cells of 12 x 16 in one row, codes 32..123.
// - plim_font.png: 96 cells of 8 x 10 in one row, codes 32..127, each glyph
//   inside a one-pixel transparent frame.
// - summ.wav, put.wav, remix.wav, gameover.wav, bonus.wav: 16-bit mono PCM.
// - With a second folder: the desktop icon as icon-N.png, N x N pixels, for
//   N = 16, 32, 48, 64, 128 and 256; and the web page's: icon-192.png and
//   icon-512.png (the same rounded tile), maskable-192.png and
//   maskable-512.png (the tile's colour to every edge, the picture inside
//   the central circle a launcher's mask always keeps) and
//   apple-touch-icon.png (180 px, square and opaque: iOS rounds it).
// - With --web, the page's data folder instead: the same pictures, and the
//   same sounds as their recipes (decode/tone_recipe.h) under the same
//   names, a few hundred bytes each, which the page's sound reader
//   synthesises into the desktop's very samples.
//
// [SECTION] Canvas
// [SECTION] Pixel font
// [SECTION] Blocks
// [SECTION] Birds
// [SECTION] Background
// [SECTION] Icon
// [SECTION] Sounds
// [SECTION] Main

#include <stb_image_write.h>

#include "decode/tone_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- [SECTION] Canvas

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

Rgba Colour(double r, double g, double b, double a = 255) {
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return Rgba{clamp(r), clamp(g), clamp(b), clamp(a)};
}

// Straight (not premultiplied) RGBA pixels, top row first, as PNG stores them.
struct Canvas {
  int width, height;
  std::vector<Rgba> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  Rgba At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  void Set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < width && y < height) At(x, y) = c;
  }
  bool Save(const std::string& path) const {
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
  }
};

Rgba Mix(Rgba a, Rgba b, double t) {
  return Colour(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t);
}

Rgba Scaled(Rgba c, double f) { return Colour(c.r * f, c.g * f, c.b * f, c.a); }

const Rgba White{255, 255, 255, 255};
const Rgba Black{0, 0, 0, 255};

// ---- [SECTION] Pixel font

// One glyph per line: the character (or "sp" for the blank), then up to
// eight rows of five pixels; missing rows are blank. Rows 0..6 carry the
// capitals and digits, row 7 the descenders. Names may mix "1" and "l", so
// the one has a long flag and a full foot and the ell ends in a hook.
const char* const FontSource = R"GLYPHS(
sp
! ..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..
" .#.#. .#.#.
# .#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.
$ ..#.. .#### #.#.. .###. ..#.# ####. ..#..
% ##... ##..# ...#. ..#.. .#... #..## ...##
& .##.. #..#. #.#.. .#... #.#.# #..#. .##.#
' ..#.. ..#.. .#...
( ...#. ..#.. .#... .#... .#... ..#.. ...#.
) .#... ..#.. ...#. ...#. ...#. ..#.. .#...
* ..... ..#.. #.#.# .###. #.#.# ..#..
+ ..... ..#.. ..#.. ##### ..#.. ..#..
, ..... ..... ..... ..... ..... .##.. ..#.. .#...
- ..... ..... ..... ##### 
. ..... ..... ..... ..... ..... .##.. .##..
/ ..... ....# ...#. ..#.. .#... #....
0 .###. #...# #..## #.#.# ##..# #...# .###.
1 ..#.. .##.. #.#.. ..#.. ..#.. ..#.. #####
2 .###. #...# ....# ...#. ..#.. .#... #####
3 ##### ...#. ..#.. ...#. ....# #...# .###.
4 ...#. ..##. .#.#. #..#. ##### ...#. ...#.
5 ##### #.... ####. ....# ....# #...# .###.
6 ..##. .#... #.... ####. #...# #...# .###.
7 ##### ....# ...#. ..#.. .#... .#... .#...
8 .###. #...# #...# .###. #...# #...# .###.
9 .###. #...# #...# .#### ....# ...#. .##..
: ..... .##.. .##.. ..... .##.. .##..
; ..... .##.. .##.. ..... .##.. ..#.. .#...
< ...#. ..#.. .#... #.... .#... ..#.. ...#.
= ..... ..... ##### ..... #####
> .#... ..#.. ...#. ....# ...#. ..#.. .#...
? .###. #...# ....# ...#. ..#.. ..... ..#..
@ .###. #...# ....# .##.# #.#.# #.#.# .###.
A .###. #...# #...# ##### #...# #...# #...#
B ####. #...# #...# ####. #...# #...# ####.
C .###. #...# #.... #.... #.... #...# .###.
D ###.. #..#. #...# #...# #...# #..#. ###..
E ##### #.... #.... ####. #.... #.... #####
F ##### #.... #.... ####. #.... #.... #....
G .###. #...# #.... #.### #...# #...# .####
H #...# #...# #...# ##### #...# #...# #...#
I .###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.
J ..### ...#. ...#. ...#. ...#. #..#. .##..
K #...# #..#. #.#.. ##... #.#.. #..#. #...#
L #.... #.... #.... #.... #.... #.... #####
M #...# ##.## #.#.# #.#.# #...# #...# #...#
N #...# #...# ##..# #.#.# #..## #...# #...#
O .###. #...# #...# #...# #...# #...# .###.
P ####. #...# #...# ####. #.... #.... #....
Q .###. #...# #...# #...# #.#.# #..#. .##.#
R ####. #...# #...# ####. #.#.. #..#. #...#
S .#### #.... #.... .###. ....# ....# ####.
T ##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
U #...# #...# #...# #...# #...# #...# .###.
V #...# #...# #...# #...# #...# .#.#. ..#..
W #...# #...# #...# #.#.# #.#.# #.#.# .#.#.
X #...# #...# .#.#. ..#.. .#.#. #...# #...#
Y #...# #...# .#.#. ..#.. ..#.. ..#.. ..#..
Z ##### ....# ...#. ..#.. .#... #.... #####
[ .###. .#... .#... .#... .#... .#... .###.
\ ..... #.... .#... ..#.. ...#. ....#
] .###. ...#. ...#. ...#. ...#. ...#. .###.
^ ..#.. .#.#. #...#
_ ..... ..... ..... ..... ..... ..... ..... #####
` .#... ..#.. ...#.
a ..... ..... .###. ....# .#### #...# .####
b #.... #.... #.##. ##..# #...# #...# ####.
c ..... ..... .###. #.... #.... #...# .###.
d ....# ....# .##.# #..## #...# #...# .####
e ..... ..... .###. #...# ##### #.... .###.
f ..##. .#..# .#... ###.. .#... .#... .#...
g ..... ..... .#### #...# #...# .#### ....# .###.
h #.... #.... #.##. ##..# #...# #...# #...#
i ..#.. ..... .##.. ..#.. ..#.. ..#.. .###.
j ...#. ..... ..##. ...#. ...#. ...#. #..#. .##..
k #.... #.... #..#. #.#.. ##... #.#.. #..#.
l .##.. ..#.. ..#.. ..#.. ..#.. ..#.. ...##
m ..... ..... ##.#. #.#.# #.#.# #...# #...#
n ..... ..... #.##. ##..# #...# #...# #...#
o ..... ..... .###. #...# #...# #...# .###.
p ..... ..... ####. #...# #...# ####. #.... #....
q ..... ..... .#### #...# #...# .#### ....# ....#
r ..... ..... #.##. ##..# #.... #.... #....
s ..... ..... .#### #.... .###. ....# ####.
t .#... .#... ###.. .#... .#... .#..# ..##.
u ..... ..... #...# #...# #...# #..## .##.#
v ..... ..... #...# #...# #...# .#.#. ..#..
w ..... ..... #...# #...# #.#.# #.#.# .#.#.
x ..... ..... #...# .#.#. ..#.. .#.#. #...#
y ..... ..... #...# #...# #...# .#### ....# .###.
z ..... ..... ##### ...#. ..#.. .#... #####
{ ...## ..#.. ..#.. .#... ..#.. ..#.. ...##
| ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
} ##... ..#.. ..#.. ...#. ..#.. ..#.. ##...
~ ..... ..... .#... #.#.# ...#.
del #.#.# .#.#. #.#.# .#.#. #.#.# .#.#. #.#.#
)GLYPHS";

constexpr int GlyphW = 5, GlyphH = 8;
using Glyph = std::vector<std::string>;  // GlyphH rows of GlyphW '.'/'#'

std::map<int, Glyph> ParseFont() {
  std::map<int, Glyph> font;
  std::istringstream lines(FontSource);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream parts(line);
    std::string key;
    if (!(parts >> key)) continue;
    int code = key == "sp" ? 32 : key == "del" ? 127 : static_cast<unsigned char>(key[0]);
    Glyph rows;
    std::string row;
    while (parts >> row) rows.push_back(row);
    rows.resize(GlyphH, std::string(GlyphW, '.'));
    font[code] = rows;
  }
  return font;
}

bool Lit(const Glyph& g, int x, int y) {
  return x >= 0 && y >= 0 && x < GlyphW && y < GlyphH && g[y][x] == '#';
}

// The game's font: glyphs doubled to 10 x 16, white with a black shadow one
// pixel down and right, so text stays readable over the blocks and over the
// background whatever colour it is drawn in.
Canvas MakeTileFont(const std::map<int, Glyph>& font) {
  const int cellW = 12, cellH = 16, first = 32, count = 92;
  Canvas c(cellW * count, cellH);
  for (int i = 0; i < count; ++i) {
    const Glyph& g = font.at(first + i);
    for (int y = 0; y < cellH; ++y) {
      for (int x = 0; x < cellW; ++x) {
        Rgba px{};
        if (Lit(g, x / 2, y / 2) && x < 2 * GlyphW) {
          px = White;
        } else if (x >= 1 && y >= 1 && x - 1 < 2 * GlyphW && Lit(g, (x - 1) / 2, (y - 1) / 2)) {
          px = Black;
        }
        c.Set(i * cellW + x, y, px);
      }
    }
  }
  return c;
}

// The framework's default font: 8 x 10 cells, a transparent one-pixel
// frame around a 6 x 8 glyph area holding the 5 x 8 glyph.
Canvas MakePlimFont(const std::map<int, Glyph>& font) {
  const int cellW = 8, cellH = 10, first = 32, count = 96;
  Canvas c(cellW * count, cellH);
  for (int i = 0; i < count; ++i) {
    const Glyph& g = font.at(first + i);
    for (int y = 0; y < GlyphH; ++y)
      for (int x = 0; x < GlyphW; ++x)
        if (Lit(g, x, y)) c.Set(i * cellW + 1 + x, 1 + y, White);
  }
  return c;
}

// ---- [SECTION] Blocks

// Each kind has its own hue, brightness and symbol, so no two kinds rely on
// colour alone to be told apart.
enum class Symbol { Circle, Triangle, Diamond, Star, Cross, Ring };

struct BlockKind {
  Rgba body;
  Symbol symbol;
};

const BlockKind Kinds[6] = {
    {{222, 52, 52, 255}, Symbol::Circle},     // 1: red, filled disc
    {{64, 186, 72, 255}, Symbol::Triangle},   // 2: green, upward triangle
    {{58, 104, 232, 255}, Symbol::Diamond},   // 3: blue, diamond
    {{246, 204, 44, 255}, Symbol::Star},      // 4: yellow, five-pointed star
    {{166, 72, 212, 255}, Symbol::Cross},     // 5: purple, diagonal cross
    {{236, 130, 36, 255}, Symbol::Ring},      // 6: orange, hollow ring
};

bool InsideStar(double x, double y) {
  // Point-in-polygon test against a five-pointed star of radius 10.5.
  const double Pi = 3.14159265358979;
  double px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    double r = (i % 2 == 0) ? 10.5 : 4.6;
    double a = -Pi / 2 + i * Pi / 5;
    px[i] = r * std::cos(a);
    py[i] = r * std::sin(a) + 1.0;
  }
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    if ((py[i] > y) != (py[j] > y) &&
        x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
      inside = !inside;
  }
  return inside;
}

// Whether the symbol covers the point (x, y), measured from the cell centre.
bool InsideSymbol(Symbol s, double x, double y) {
  switch (s) {
    case Symbol::Circle: return x * x + y * y <= 8.5 * 8.5;
    case Symbol::Triangle: return y >= -8.5 && y <= 7.5 && std::fabs(x) <= (y + 8.5) * 0.62;
    case Symbol::Diamond: return std::fabs(x) + std::fabs(y) <= 10.0;
    case Symbol::Star: return InsideStar(x, y);
    case Symbol::Cross:
      return std::max(std::fabs(x), std::fabs(y)) <= 8.5 &&
             (std::fabs(x - y) <= 2.6 || std::fabs(x + y) <= 2.6);
    case Symbol::Ring: {
      double d = std::sqrt(x * x + y * y);
      return d <= 9.5 && d >= 5.0;
    }
  }
  return false;
}

// The symbol in white with a dark outline, so its shape reads on any body.
void DrawSymbol(Canvas& c, int ox, int oy, const BlockKind& kind, double glow) {
  auto inside = [&](int x, int y) { return InsideSymbol(kind.symbol, x - 15.5, y - 15.5); };
  Rgba ink = Mix(Mix(kind.body, White, 0.85), White, glow);
  Rgba edge = Scaled(kind.body, 0.3);
  for (int y = 2; y < 30; ++y) {
    for (int x = 2; x < 30; ++x) {
      if (inside(x, y)) {
        c.Set(ox + x, oy + y, ink);
      } else if (inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1)) {
        c.Set(ox + x, oy + y, edge);
      }
    }
  }
}

// A bevelled square: dark outline, light top-left edges, dark bottom-right
// edges, a gentle vertical gradient inside. The second phase adds a bright
// diagonal band that sweeps across, so the block shimmers but stays itself.
void DrawBlock(Canvas& c, int ox, int oy, const BlockKind& kind, bool shimmer) {
  const Rgba outline = Scaled(kind.body, 0.35);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool corner = (x == 0 || x == 31) && (y == 0 || y == 31);
      Rgba px;
      if (corner) {
        px = Rgba{};
      } else if (x == 0 || y == 0 || x == 31 || y == 31) {
        px = outline;
      } else if (x <= 2 || y <= 2) {
        px = Mix(kind.body, White, x + y <= 30 ? 0.5 : 0.2);
      } else if (x >= 29 || y >= 29) {
        px = Scaled(kind.body, 0.62);
      } else {
        px = Mix(kind.body, Scaled(kind.body, 0.8), (y - 3) / 26.0);
      }
      if (shimmer && px.a != 0) {
        int band = x + y;
        if (band >= 18 && band <= 30) px = Mix(px, White, band >= 21 && band <= 27 ? 0.55 : 0.3);
        if ((x == 6 && y == 6) || (x == 25 && y == 9)) px = White;  // glints
      }
      c.Set(ox + x, oy + y, px);
    }
  }
  DrawSymbol(c, ox, oy, kind, shimmer ? 0.6 : 0.0);
}

Canvas MakeBlocks() {
  Canvas c(192, 64);
  for (int phase = 0; phase < 2; ++phase)
    for (int k = 0; k < 6; ++k) DrawBlock(c, 32 * k, 32 * phase, Kinds[k], phase == 1);
  return c;
}

// ---- [SECTION] Birds

// One wing beat: high, half up, level, down, lowest, level, half up; the
// frame after the last is the first again.
const char* const BirdFrames[7][8] = {
    {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "........", "........", "........"},
    {"........", "##....##", "..#..#..", "...##...", "...##...", "........", "........", "........"},
    {"........", "........", "........", "########", "...##...", "........", "........", "........"},
    {"........", "........", "........", ".######.", "#..##..#", "........", "........", "........"},
    {"........", "........", "........", "..####..", ".#.##.#.", "#......#", "........", "........"},
    {"........", "........", "........", "########", "...##...", "........", "........", "........"},
    {"........", "##....##", "..#..#..", "...##...", "...##...", "........", "........", "........"},
};

Canvas MakeBirds() {
  Canvas c(56, 8);
  const Rgba body{28, 24, 40, 255};
  for (int f = 0; f < 7; ++f)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (BirdFrames[f][y][x] == '#') c.Set(8 * f + x, y, body);
  return c;
}

// ---- [SECTION] Background

double HillHeight(double x, double base, double a1, double f1, double a2, double f2) {
  return base + a1 * std::sin(x * f1) + a2 * std::sin(x * f2 + 1.7);
}

// A dusk sky: lighter at the top where the birds pass (they are dark), deep
// blue below so the bright blocks stand out; two rows of hills at the foot.
Canvas MakeBackground() {
  const int w = 192, h = 416;
  Canvas c(w, h);
  const Rgba top{92, 104, 164, 255}, middle{46, 46, 100, 255}, bottom{20, 18, 44, 255};
  for (int y = 0; y < h; ++y) {
    double t = y / double(h - 1);
    Rgba sky = t < 0.45 ? Mix(top, middle, t / 0.45) : Mix(middle, bottom, (t - 0.45) / 0.55);
    for (int x = 0; x < w; ++x) c.Set(x, y, sky);
  }
  Scatter rnd;  // the recipes' noise generator, from the same seed
  for (int i = 0; i < 40; ++i) {  // faint stars in the darker middle
    int x = static_cast<int>(rnd.Next() * w), y = 120 + static_cast<int>(rnd.Next() * 200);
    c.Set(x, y, Mix(c.At(x, y), White, 0.25 + 0.3 * rnd.Next()));
  }
  for (int x = 0; x < w; ++x) {
    double far = HillHeight(x, 352, 12, 0.045, 6, 0.11);
    double near = HillHeight(x, 384, 9, 0.06, 5, 0.17);
    for (int y = 0; y < h; ++y) {
      if (y >= near) c.Set(x, y, Rgba{12, 12, 26, 255});
      else if (y >= far) c.Set(x, y, Rgba{26, 24, 54, 255});
    }
  }
  return c;
}

// ---- [SECTION] Icon

// The desktop icon shows what the game is about: a falling column has just
// landed and completed a run of three across. It is built from the game's
// own block frames on a dark rounded tile (so it reads on light and dark
// panels), drawn afresh at each size rather than scaled from one picture, and
// placed on whole pixels: at 16 px each block is still a 5 px square of its
// kind's colour, and the shape is a T of three red blocks under a blue and a
// yellow one.
constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};

// One source pixel in premultiplied form, so that averaging never pulls in
// the colour of transparent pixels.
struct Premultiplied {
  double r = 0, g = 0, b = 0, a = 0;
  void Add(Rgba c, double weight) {
    double alpha = c.a / 255.0 * weight;
    r += c.r * alpha;
    g += c.g * alpha;
    b += c.b * alpha;
    a += alpha;
  }
};

// Draws the 32 x 32 source square at (sx, sy) into a size x size square at
// (ox, oy) over what is there, each target pixel the area average of the
// source pixels it covers (fractional at the edges).
void DrawScaledBlock(Canvas& to, int ox, int oy, int size, const Canvas& from, int sx, int sy) {
  const double step = 32.0 / size;
  for (int ty = 0; ty < size; ++ty) {
    for (int tx = 0; tx < size; ++tx) {
      Premultiplied sum;
      double x0 = tx * step, x1 = x0 + step, y0 = ty * step, y1 = y0 + step;
      for (int y = static_cast<int>(y0); y < y1 && y < 32; ++y) {
        double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < x1 && x < 32; ++x) {
          double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
          sum.Add(from.At(sx + x, sy + y), wx * wy);
        }
      }
      double coverage = sum.a / (step * step);
      if (coverage <= 0) continue;
      Rgba under = to.At(ox + tx, oy + ty);
      Rgba block = Colour(sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 255);
      to.Set(ox + tx, oy + ty, Mix(under, block, std::min(1.0, coverage)));
    }
  }
}

// A rounded square filling the canvas, its corners anti-aliased by 4 x 4
// samples per pixel.
void DrawTile(Canvas& c, Rgba fill, double radius) {
  const int n = c.width;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      int inside = 0;
      for (int s = 0; s < 16; ++s) {
        double px = x + (s % 4 + 0.5) / 4, py = y + (s / 4 + 0.5) / 4;
        double dx = std::max({radius - px, px - (n - radius), 0.0});
        double dy = std::max({radius - py, py - (n - radius), 0.0});
        inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
      }
      Rgba px = fill;
      px.a = static_cast<uint8_t>(fill.a * inside / 16);
      c.Set(x, y, px);
    }
  }
}

// The web page's sizes: the plain and maskable icons of its manifest, and
// the home-screen icon iOS asks for.
constexpr int WebIconSizes[] = {192, 512};
constexpr int AppleTouchIconSize = 180;

// full: the tile's colour reaches every edge (no rounded corners, nothing
// transparent) and the picture keeps to the middle, inside the circle of
// 80 % of the side that any launcher's mask leaves whole (the T's corners
// are 28 % of the side from the centre, under its 40 % radius).
Canvas MakeIcon(int n, const Canvas& blocks, bool full = false) {
  Canvas c(n, n);
  DrawTile(c, Rgba{30, 30, 66, 255}, full ? 0.0 : n / 6.0);
  const int cell = full ? n * 6 / 32 : std::max(5, n * 9 / 32);
  const int origin = (n - 3 * cell) / 2;
  // (column, row, kind 1..6) of the T: the landed column over a red run.
  const int placed[5][3] = {{1, 0, 4}, {1, 1, 3}, {0, 2, 1}, {1, 2, 1}, {2, 2, 1}};
  for (const auto& p : placed)
    DrawScaledBlock(c, origin + p[0] * cell, origin + p[1] * cell, cell, blocks, 32 * (p[2] - 1), 0);
  return c;
}

bool SaveIcons(const std::string& dir) {
  const Canvas blocks = MakeBlocks();
  for (int n : IconSizes)
    if (!MakeIcon(n, blocks).Save(dir + "icon-" + std::to_string(n) + ".png")) return false;
  for (int n : WebIconSizes) {
    if (!MakeIcon(n, blocks).Save(dir + "icon-" + std::to_string(n) + ".png") ||
        !MakeIcon(n, blocks, true).Save(dir + "maskable-" + std::to_string(n) + ".png"))
      return false;
  }
  return MakeIcon(AppleTouchIconSize, blocks, true).Save(dir + "apple-touch-icon.png");
}

// ---- [SECTION] Sounds

// The sounds are recipes (decode/tone_recipe.h), synthesised by the decoders'
// own synthesiser: the desktop's files are their samples as 16-bit PCM, the
// page's files the recipes themselves, which its sound reader synthesises the
// same way as it loads them.

bool SaveWav(const std::string& path, const std::vector<int16_t>& pcm) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc((v >> (8 * i)) & 255, f); };
  auto u16 = [&](uint16_t v) { std::fputc(v & 255, f); std::fputc(v >> 8, f); };
  const uint32_t Rate = RecipeHertz;
  uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::fputs("RIFF", f); u32(36 + dataBytes); std::fputs("WAVE", f);
  std::fputs("fmt ", f); u32(16); u16(1); u16(1); u32(Rate); u32(Rate * 2); u16(2); u16(16);
  std::fputs("data", f); u32(dataBytes);
  for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
  return std::fclose(f) == 0;
}

bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A run cleared: a quick bright major arpeggio upwards (C6 E6 G6).
ToneRecipe MakeMatch() {
  ToneRecipe s{0.36, {}};
  s.Tone(0.00, 0.16, Note(15), 0.30, 0.3);
  s.Tone(0.06, 0.16, Note(19), 0.30, 0.3);
  s.Tone(0.12, 0.24, Note(22), 0.32, 0.3);
  return s;
}

// A piece lands: a short falling thump.
ToneRecipe MakePut() {
  ToneRecipe s{0.14, {}};
  s.Tone(0.0, 0.13, 180, 0.55, 0.0, -600);
  s.Noise(0.0, 0.06, 0.5);
  return s;
}

// The piece's blocks cycle: a tiny two-step blip. It is the shortest sound,
// so it is mixed about as loud (RMS) as the others to stay audible.
ToneRecipe MakeRemix() {
  ToneRecipe s{0.09, {}};
  s.Tone(0.00, 0.045, Note(10), 0.45, 0.6);
  s.Tone(0.04, 0.05, Note(17), 0.45, 0.6);
  return s;
}

// Game over: a slow falling minor line ending on a low chord.
ToneRecipe MakeGameOver() {
  ToneRecipe s{1.5, {}};
  const int line[] = {7, 3, 0, -5};
  for (int i = 0; i < 4; ++i) s.Tone(0.18 * i, 0.30, Note(line[i]), 0.30, 0.4);
  s.Tone(0.72, 0.75, Note(-12), 0.26, 0.2);
  s.Tone(0.72, 0.75, Note(-9), 0.18, 0.2);
  s.Tone(0.72, 0.75, Note(-5), 0.18, 0.2);
  return s;
}

// Every tenth run: a fanfare up the major chord to the octave, then the chord.
ToneRecipe MakeBonus() {
  ToneRecipe s{0.9, {}};
  const int line[] = {3, 7, 10, 15};
  for (int i = 0; i < 4; ++i) s.Tone(0.08 * i, 0.14, Note(line[i]), 0.26, 0.5);
  s.Tone(0.34, 0.5, Note(15), 0.22, 0.3);
  s.Tone(0.34, 0.5, Note(19), 0.16, 0.3);
  s.Tone(0.34, 0.5, Note(22), 0.16, 0.3);
  return s;
}

}  // namespace

// ---- [SECTION] Main

int main(int argc, char** argv) {
  const bool web = argc == 3 && std::string(argv[1]) == "--web";
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_assets DATA_FOLDER [ICON_FOLDER] | make_assets --web FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[web ? 2 : 1]) + "/";
  const std::map<int, Glyph> font = ParseFont();
  if (font.size() != 96) {
    std::fprintf(stderr, "make_assets: font table holds %zu glyphs, not 96\n", font.size());
    return 1;
  }
  bool ok = MakeBlocks().Save(dir + "tmk_pixbloxis2.png") && MakeBirds().Save(dir + "birds.png") &&
            MakeBackground().Save(dir + "back.png") &&
            MakeTileFont(font).Save(dir + "tilemarkfont.png") &&
            MakePlimFont(font).Save(dir + "plim_font.png");
  const std::pair<const char*, ToneRecipe> sounds[] = {{"summ.wav", MakeMatch()},
      {"put.wav", MakePut()}, {"remix.wav", MakeRemix()}, {"gameover.wav", MakeGameOver()},
      {"bonus.wav", MakeBonus()}};
  for (const auto& [name, recipe] : sounds) {
    // The page's reader refuses a recipe outside the bounds: say so here.
    if (!ToneRecipeWithin(recipe)) {
      std::fprintf(stderr, "make_assets: the recipe of %s is outside a recipe's bounds\n", name);
      return 1;
    }
    ok = ok && (web ? SaveBytes(dir + name, EncodeToneRecipe(recipe))
                    : SaveWav(dir + name, SynthesiseRecipe(recipe)));
  }
  if (!ok) {
    std::fprintf(stderr, "make_assets: could not write into %s\n", dir.c_str());
    return 1;
  }
  if (argc == 3 && !web && !SaveIcons(std::string(argv[2]) + "/")) {
    std::fprintf(stderr, "make_assets: could not write the icons into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
