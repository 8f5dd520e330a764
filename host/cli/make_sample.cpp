// starfilter-make-sample OUTPUT.png [WIDTH HEIGHT]: a deterministic night scene (sky with stars
// and a moon over a skyline of lit windows and street lamps) to feed the star filter. Lights have
// channels at 255, which the effect treats as highlights.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/cli/ImageFile.h"
#include "host/cli/RenderOptions.h"

namespace {

// xorshift32: the same scene on every machine.
class Random {
public:
    // The seed must be non-zero: a zero state stays zero under these shifts and xors, so every
    // draw would be 0.
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // n must be positive, since n of 0 divides by zero; callers wrap computed bounds in
    // std::max(1, ...).
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state_;
};

struct Rgb {
    float r, g, b;
};

class Canvas {
public:
    Canvas(int width, int height) {
        image_.width = width;
        image_.height = height;
        image_.depth = FileDepth::k8;
        // Every channel, alpha included, starts at 255; Set and Add touch only the first three, so
        // alpha stays opaque after Sky repaints the colour.
        image_.rgba.assign(static_cast<std::size_t>(width) * height * 4, 255.0f);
    }
    int width() const { return image_.width; }
    int height() const { return image_.height; }

    void Set(int x, int y, Rgb c) {
        // Out-of-frame pixels are dropped, so glows and buildings can run past the edges.
        if (x < 0 || y < 0 || x >= width() || y >= height()) return;
        float* p = image_.Pixel(x, y);
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    // Adds light, saturating at 255 as a camera would.
    void Add(int x, int y, Rgb c, float weight) {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return;
        float* p = image_.Pixel(x, y);
        // Rounding keeps values whole for the 8-bit file; for example, 250 plus 10 at weight 1
        // gives 260, clamped to 255.
        p[0] = std::min(255.0f, std::round(p[0] + c.r * weight));
        p[1] = std::min(255.0f, std::round(p[1] + c.g * weight));
        p[2] = std::min(255.0f, std::round(p[2] + c.b * weight));
    }
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, c);
    }
    // A light with a saturated core and a soft falloff around it.
    void Glow(int cx, int cy, float radius, Rgb c) {
        // Three radii cover the falloff: at d = 3r the weight is exp(−3), about 0.05. Radius 0.6
        // gives reach 2, a 5 × 5 square.
        const int reach = static_cast<int>(std::ceil(radius * 3));
        for (int y = cy - reach; y <= cy + reach; ++y)
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const float d = std::hypot(float(x - cx), float(y - cy));
                // Weight 4 in the core saturates any channel of 64 or more to 255, which makes the
                // light a highlight for the effect.
                Add(x, y, c, d <= radius ? 4.0f : std::exp(-(d - radius) * 1.5f / radius));
            }
    }
    const Image& image() const { return image_; }

private:
    Image image_;
};

void Sky(Canvas& canvas, int horizon) {
    for (int y = 0; y < canvas.height(); ++y) {
        // t runs from 0 on the top row to 1 at the horizon and stays 1 below. The colour goes from
        // (6, 10, 32) to (28, 34, 68).
        const float t = std::min(1.0f, float(y) / float(horizon));
        const Rgb c{std::round(6 + 22 * t), std::round(10 + 24 * t), std::round(32 + 36 * t)};
        for (int x = 0; x < canvas.width(); ++x) canvas.Set(x, y, c);
    }
}

void Stars(Canvas& canvas, Random& random, int horizon) {
    // At 640 × 360 the horizon is 240, so there are 640·240/900 = 170 faint stars. Their levels
    // run from 40 to 189, with blue 10 % higher.
    const int count = canvas.width() * horizon / 900;
    for (int i = 0; i < count; ++i) {
        const int x = random.Below(canvas.width());
        const int y = random.Below(std::max(1, horizon - 4));
        const float level = float(40 + random.Below(150));
        canvas.Add(x, y, Rgb{level, level, level * 1.1f}, 1.0f);
    }
    // Bright stars number count / 12, at least 3; that is 14 at 640 × 360.
    for (int i = 0; i < std::max(3, count / 12); ++i)
        canvas.Glow(random.Below(canvas.width()), random.Below(std::max(1, horizon - 8)),
                    0.6f, Rgb{230, 235, 255});
}

void Skyline(Canvas& canvas, Random& random, int horizon) {
    const Rgb wall{9, 9, 14}, window{255, 214, 130}, dim{200, 160, 90}, lamp{255, 236, 190};
    // At width 640 the unit is 8, so buildings are 24 to 56 wide.
    const int unit = std::max(2, canvas.width() / 80);
    for (int x = 0; x < canvas.width();) {
        const int w = unit * (3 + random.Below(5));
        // At 640 × 360 the top is 240 plus 0..59, minus 0..59, so it falls between 181 and 299.
        const int top = horizon + random.Below(std::max(1, (canvas.height() - horizon) / 2)) -
                        random.Below(std::max(1, canvas.height() / 6));
        canvas.Rect(x, top, x + w, canvas.height(), wall);
        // One window slot in 7 is lit, and one lit window in 4 uses the full window colour. The
        // number and order of draws fix the scene, so reordering changes it.
        for (int wy = top + unit; wy + unit < canvas.height(); wy += 2 * unit)
            for (int wx = x + unit / 2; wx + unit / 2 < x + w; wx += unit)
                if (random.Below(7) == 0)
                    canvas.Rect(wx, wy, wx + std::max(1, unit / 2), wy + std::max(1, unit * 2 / 3),
                                random.Below(4) == 0 ? window : dim);
        x += w + unit / 2;
    }
    // The street strip is height / 12 tall, 30 rows at height 360.
    const int street = canvas.height() - std::max(2, canvas.height() / 12);
    canvas.Rect(0, street, canvas.width(), canvas.height(), Rgb{14, 13, 16});
    // The step width / 5 is at least 3 because width ≥ 16. At width 640 the lamps sit at x = 64,
    // 192, 320, 448 and 576.
    for (int x = canvas.width() / 10; x < canvas.width(); x += canvas.width() / 5)
        canvas.Glow(x, street - std::max(2, canvas.height() / 20), 1.5f, lamp);
}

constexpr const char kUsage[] =
    "usage: starfilter-make-sample OUTPUT.png [WIDTH HEIGHT]\n"
    "Writes a night scene of WIDTH x HEIGHT pixels (16 to 8192 a side, default 640 x 360) as an\n"
    "8-bit PNG.\n";

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "starfilter-make-sample: %s (see --help)\n", problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long long number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A negative size is a size, not an option.
        if (arg.size() > 1 && arg[0] == '-' && !ReadInteger(arg, &number))
            return UsageError("unknown option " + arg);
        operands.push_back(arg);
    }
    if (operands.size() != 1 && operands.size() != 3)
        return UsageError("give OUTPUT.png, or OUTPUT.png WIDTH HEIGHT");
    // Defaults are replaced only when WIDTH and HEIGHT are given; operand i fills size[i − 1].
    long long size[2] = {640, 360};
    for (std::size_t i = 1; i < operands.size(); ++i)
        if (!ReadInteger(operands[i], &size[i - 1]))
            return UsageError("'" + operands[i] + "' is not a whole number");
    if (size[0] < 16 || size[1] < 16 || size[0] > 8192 || size[1] > 8192)
        return UsageError("the size must be 16 to 8192 a side");
    const int width = static_cast<int>(size[0]), height = static_cast<int>(size[1]);
    try {
        Canvas canvas(width, height);
        // A fixed seed gives the same scene on each run at a given size; other sizes draw
        // different counts and give different scenes.
        Random random(20240611u);
        const int horizon = height * 2 / 3;
        // Order matters: the sky paints every pixel, stars and the moon add onto it, and the
        // skyline overwrites the lower part.
        Sky(canvas, horizon);
        Stars(canvas, random, horizon);
        canvas.Glow(width * 4 / 5, height / 6, std::max(2.0f, height / 40.0f), Rgb{255, 248, 225});
        Skyline(canvas, random, horizon);
        WriteImageFile(operands[0], FileKind::kPng, canvas.image());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starfilter-make-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
