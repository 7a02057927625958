// make_icon: draws the icons of the payload's placeholder programs, so that no binary pictures
// need to be kept in the repository.
//
//   make_icon OUT.ico app|document RRGGBB LETTER
//
// "app" draws a rounded square, "document" a page with a folded corner, each in the colour
// RRGGBB with a white LETTER (one of C, F, L, S) on it, at 16, 32 and 48 pixels, 32-bit with
// alpha. The output depends only on the arguments.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 5 x 7 cells per letter, top row first, most significant of the five bits on the left.
struct Glyph {
  char letter;
  uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
};

struct Color {
  double r, g, b, a;
};

struct Style {
  bool document = false;
  double r = 0, g = 0, b = 0;
  const Glyph* glyph = nullptr;
};

bool InRoundedSquare(double x, double y) {
  const double lo = 0.06, hi = 0.94, radius = 0.2;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  const double cx = x < lo + radius ? lo + radius : (x > hi - radius ? hi - radius : x);
  const double cy = y < lo + radius ? lo + radius : (y > hi - radius ? hi - radius : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// The colour of the point (x, y) of the unit square, y growing downwards.
Color Sample(const Style& style, double x, double y) {
  const Color none{0, 0, 0, 0};
  double left = 0.22, top = 0.12, size = 0.56;  // the letter's box, in a document
  Color body{style.r, style.g, style.b, 1};
  if (style.document) {
    const double l = 0.16, r = 0.84, t = 0.04, b = 0.96, fold = 0.24;
    if (x < l || x > r || y < t || y > b) return none;
    if (x - (r - fold) > y - t) return none;  // cut corner
    if (x > r - fold && y < t + fold)
      return Color{0.55 * style.r, 0.55 * style.g, 0.55 * style.b, 1};
    left = 0.28, top = 0.36, size = 0.44;
  } else {
    if (!InRoundedSquare(x, y)) return none;
    const double shade = 1.1 - 0.25 * y;  // lighter at the top
    body = Color{std::fmin(1.0, style.r * shade), std::fmin(1.0, style.g * shade),
                 std::fmin(1.0, style.b * shade), 1};
    left = 0.25, top = 0.18, size = 0.64;
  }
  // The letter: 5 x 7 cells in a box |size| high, centred horizontally.
  const double cell = size / 7;
  const double gx = (x - left - cell) / cell, gy = (y - top) / cell;
  if (gx >= 0 && gx < 5 && gy >= 0 && gy < 7) {
    const int column = static_cast<int>(gx), row = static_cast<int>(gy);
    if (style.glyph->rows[row] & (0x10 >> column)) return Color{1, 1, 1, 1};
  }
  return body;
}

void Put16(std::vector<uint8_t>* out, unsigned value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>* out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One icon image: a BITMAPINFOHEADER, bottom-up BGRA rows and the AND mask.
std::vector<uint8_t> Image(const Style& style, unsigned size) {
  const unsigned maskStride = ((size + 31) / 32) * 4;
  std::vector<uint8_t> out;
  Put32(&out, 40);
  Put32(&out, size);
  Put32(&out, size * 2);
  Put16(&out, 1);
  Put16(&out, 32);
  Put32(&out, 0);
  Put32(&out, size * size * 4 + maskStride * size);
  for (int i = 0; i < 4; ++i) Put32(&out, 0);

  std::vector<uint8_t> mask(maskStride * size, 0);
  constexpr int kSub = 4;  // 4 x 4 samples per pixel for smooth edges
  for (unsigned row = 0; row < size; ++row) {
    const unsigned y = size - 1 - row;
    for (unsigned x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const Color c =
              Sample(style, (x + (sx + 0.5) / kSub) / size, (y + (sy + 0.5) / kSub) / size);
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      }
      const double n = kSub * kSub;
      const auto channel = [&](double premultiplied) {
        return static_cast<uint8_t>(a > 0 ? std::lround(255 * premultiplied / a) : 0);
      };
      out.push_back(channel(b));
      out.push_back(channel(g));
      out.push_back(channel(r));
      out.push_back(static_cast<uint8_t>(std::lround(255 * a / n)));
      if (a == 0) mask[row * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

int Usage() {
  std::fprintf(stderr, "usage: make_icon OUT.ico app|document RRGGBB C|F|L|S\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  Style style;
  const std::string shape = argv[2], color = argv[3];
  if (shape != "app" && shape != "document") return Usage();
  style.document = shape == "document";
  char* end = nullptr;
  const unsigned long rgb = std::strtoul(color.c_str(), &end, 16);
  if (color.size() != 6 || *end != '\0') return Usage();
  style.r = ((rgb >> 16) & 0xFF) / 255.0, style.g = ((rgb >> 8) & 0xFF) / 255.0;
  style.b = (rgb & 0xFF) / 255.0;
  for (const Glyph& glyph : kGlyphs) {
    if (std::strlen(argv[4]) == 1 && glyph.letter == argv[4][0]) style.glyph = &glyph;
  }
  if (!style.glyph) return Usage();

  const unsigned sizes[] = {16, 32, 48};
  std::vector<std::vector<uint8_t>> images;
  for (const unsigned size : sizes) images.push_back(Image(style, size));

  std::vector<uint8_t> file;
  Put16(&file, 0);
  Put16(&file, 1);  // icon
  Put16(&file, static_cast<unsigned>(images.size()));
  unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<uint8_t>(sizes[i]));
    file.push_back(static_cast<uint8_t>(sizes[i]));
    file.push_back(0);  // no palette
    file.push_back(0);
    Put16(&file, 1);   // planes
    Put16(&file, 32);  // bits per pixel
    Put32(&file, static_cast<unsigned>(images[i].size()));
    Put32(&file, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
